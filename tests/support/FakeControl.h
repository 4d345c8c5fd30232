#pragma once

#include "platform/com/Guid.h"

// A small control library for the page container's tests (the module vt_fake_control): one
// class with a property bag, in-place activation and two scripting members, that reports what
// it sees of the page through the page window's execScript, as console.log lines:
// "fake: param NAME=VALUE", "fake: active readyState=STATE bgColor=COLOR",
// "fake: download URL ok|failed", "fake: deactivated".
// Scripting: property COLOR (text), method Echo(text) answering "echo:" + text, method Ready()
// answering the page's readyState as the control reads it. The module's exported
// `const char* FakeControlRecord()` lists "deactivated" and "released" lines as its controls were
// deactivated and destroyed. Built as the modules vt_fake_control (the stamp of this build),
// vt_fake_control_other (another build's stamp) and vt_fake_control_unstamped (none).
constexpr CLSID CLSID_FakeControl = *guid_from_string("{6B0C9A21-4F3E-4C7D-8A15-2E9D3B7C5F10}");
