#pragma once

// The plug-in's calls into the browser, over the kept browser table. Without a table (before
// NP_Initialize, after NP_Shutdown) or without the entry, nothing is called: error answers are
// NPERR_INVALID_FUNCTABLE_ERROR, pointers null.

#include "platform/npapi/NpapiFunctions.h"

// NPERR_INCOMPATIBLE_VERSION_ERROR without calling the browser when its minor version is below 9.
NPError NPN_GetURLNotify(NPP instance, const char* url, const char* target, void* notifyData);
NPError NPN_GetURL(NPP instance, const char* url, const char* target);
void NPN_Status(NPP instance, const char* message);
JRIEnv* NPN_GetJavaEnv();
jref NPN_GetJavaPeer(NPP instance);
