#pragma once

// The browser's download into its cache, as a control calls it.

#include "platform/com/Unknown.h"

class IBindStatusCallback; // named only: no callback is ever called

constexpr HRESULT INET_E_DOWNLOAD_FAILURE = hresult_from_bits(0x800C0008u);

// Copies url (resolved under the folder of the page the browser shows) into the browser's
// private cache at once, on the calling thread, and writes the cache file's path into fileName
// (bufferSize characters with the terminator). A refused URL, a device, a FIFO, a directory, no
// open page or a path that does not fit answers a failure with fileName empty (when it has
// room). caller, reserved and callback are not used.
extern "C" HRESULT URLDownloadToCacheFileA(IUnknown* caller, const char* url, char* fileName, DWORD bufferSize,
                                           DWORD reserved, IBindStatusCallback* callback);
