#pragma once

// The data types of the Netscape plug-in interface that the plug-in and the browser stand-in
// share. Values and field orders are those the interface fixes; the browser owns every record
// it hands over and the plug-in copies what it keeps.

#include <cstdint>

using NPError = std::int16_t;
using NPReason = std::int16_t;
using NPBool = std::uint8_t;
using NPMIMEType = char*;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using int16 = std::int16_t;
using int32 = std::int32_t;

// Interface version: the major number in the high byte, the minor number in the low byte.
constexpr int NP_VERSION_MAJOR = 0;
constexpr int NP_VERSION_MINOR = 11;
// The first minor version with URL notifications and LiveConnect.
constexpr int NPVERS_HAS_NOTIFICATION = 9;
constexpr int NPVERS_HAS_LIVECONNECT = 9;

constexpr NPError NPERR_NO_ERROR = 0;
constexpr NPError NPERR_GENERIC_ERROR = 1;
constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
constexpr NPError NPERR_MODULE_LOAD_FAILED_ERROR = 4;
constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
constexpr NPError NPERR_INVALID_PLUGIN_ERROR = 6;
constexpr NPError NPERR_INVALID_PLUGIN_DIR_ERROR = 7;
constexpr NPError NPERR_INCOMPATIBLE_VERSION_ERROR = 8;
constexpr NPError NPERR_INVALID_PARAM = 9;
constexpr NPError NPERR_INVALID_URL = 10;
constexpr NPError NPERR_FILE_NOT_FOUND = 11;

// Why a stream or a URL request ended.
constexpr NPReason NPRES_DONE = 0;
constexpr NPReason NPRES_NETWORK_ERR = 1;
constexpr NPReason NPRES_USER_BREAK = 2;

// Stream types a plug-in may ask for in NPP_NewStream.
constexpr uint16 NP_NORMAL = 1;
constexpr uint16 NP_SEEK = 2;
constexpr uint16 NP_ASFILE = 3;
constexpr uint16 NP_ASFILEONLY = 4;

// Instance modes.
constexpr uint16 NP_EMBED = 1;
constexpr uint16 NP_FULL = 2;

// One plug-in instance (one embedding tag). pdata belongs to the plug-in, ndata to the browser.
struct NPP_t {
    void* pdata;
    void* ndata;
};
using NPP = NPP_t*;

// A stream of data from the browser to an instance.
struct NPStream {
    void* pdata;       // the plug-in's
    void* ndata;       // the browser's
    const char* url;
    uint32 end;        // length in bytes, 0 when unknown
    uint32 lastmodified;
    void* notifyData;  // what the plug-in passed to NPN_GetURLNotify; null for other streams
};

struct NPRect {
    uint16 top;
    uint16 left;
    uint16 bottom;
    uint16 right;
};

enum NPWindowType : std::int32_t {
    NPWindowTypeWindow = 1,
    NPWindowTypeDrawable = 2
};

// The page area the browser gives an instance; window is the native window handle.
struct NPWindow {
    void* window;
    int32 x;
    int32 y;
    uint32 width;
    uint32 height;
    NPRect clipRect;
    NPWindowType type;
};

struct NPSavedData {
    int32 len;
    void* buf;
};

struct NPPrint {
    uint16 mode;
    void* platformPrint;
};
