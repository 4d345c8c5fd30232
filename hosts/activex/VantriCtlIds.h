#pragma once

// The control's identities: class, type library and scripting interface, and its ProgIDs.

#include "platform/com/Guid.h"

constexpr CLSID CLSID_CVantriCtl = *guid_from_string("{3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01}");
constexpr GUID LIBID_MYVantriCtlLib = *guid_from_string("{3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A02}");
constexpr IID IID_IVantri = *guid_from_string("{3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A03}");

constexpr const char* kVantriProgId = "CVantriCtl.CVantriCtl.1";
constexpr const char* kVantriVersionIndependentProgId = "CVantriCtl.CVantriCtl";
