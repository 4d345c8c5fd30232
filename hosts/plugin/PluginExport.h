#pragma once

// The plug-in library is built with hidden visibility; only what carries this mark is exported.
#define VT_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
