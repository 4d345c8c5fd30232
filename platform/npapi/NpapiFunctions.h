#pragma once

// The two function tables of the plug-in interface and the entry points a plug-in exports.
// The browser fills NPNetscapeFuncs; the plug-in fills NPPluginFuncs in NP_GetEntryPoints.

#include "platform/jri/JriTypes.h"
#include "platform/npapi/NpapiTypes.h"

// Plug-in side: the instance callbacks.
using NPP_NewProcPtr = NPError (*)(NPMIMEType type, NPP instance, uint16 mode, int16 argc, char* argn[],
                                   char* argv[], NPSavedData* saved);
using NPP_DestroyProcPtr = NPError (*)(NPP instance, NPSavedData** save);
using NPP_SetWindowProcPtr = NPError (*)(NPP instance, NPWindow* window);
using NPP_NewStreamProcPtr = NPError (*)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                         uint16* stype);
using NPP_DestroyStreamProcPtr = NPError (*)(NPP instance, NPStream* stream, NPReason reason);
using NPP_StreamAsFileProcPtr = void (*)(NPP instance, NPStream* stream, const char* fname);
using NPP_WriteReadyProcPtr = int32 (*)(NPP instance, NPStream* stream);
using NPP_WriteProcPtr = int32 (*)(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
using NPP_PrintProcPtr = void (*)(NPP instance, NPPrint* platformPrint);
using NPP_HandleEventProcPtr = int16 (*)(NPP instance, void* event);
using NPP_URLNotifyProcPtr = void (*)(NPP instance, const char* url, NPReason reason, void* notifyData);

struct NPPluginFuncs {
    uint16 size;
    uint16 version;
    NPP_NewProcPtr newp;
    NPP_DestroyProcPtr destroy;
    NPP_SetWindowProcPtr setwindow;
    NPP_NewStreamProcPtr newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr asfile;
    NPP_WriteReadyProcPtr writeready;
    NPP_WriteProcPtr write;
    NPP_PrintProcPtr print;
    NPP_HandleEventProcPtr event;
    NPP_URLNotifyProcPtr urlnotify;
    JRIGlobalRef javaClass;
};

// Browser side: the calls a plug-in may make.
using NPN_GetURLProcPtr = NPError (*)(NPP instance, const char* url, const char* target);
using NPN_GetURLNotifyProcPtr = NPError (*)(NPP instance, const char* url, const char* target, void* notifyData);
using NPN_StatusProcPtr = void (*)(NPP instance, const char* message);
using NPN_UserAgentProcPtr = const char* (*)(NPP instance);
using NPN_GetJavaEnvProcPtr = JRIEnv* (*)();
using NPN_GetJavaPeerProcPtr = jref (*)(NPP instance);

struct NPNetscapeFuncs {
    uint16 size;
    uint16 version;
    NPN_GetURLProcPtr geturl;
    NPN_StatusProcPtr status;
    NPN_UserAgentProcPtr uagent;
    NPN_GetJavaEnvProcPtr getJavaEnv;
    NPN_GetJavaPeerProcPtr getJavaPeer;
    NPN_GetURLNotifyProcPtr geturlnotify;
};

// The exports of a plug-in library, as the browser looks them up.
using NP_GetEntryPointsFunc = NPError (*)(NPPluginFuncs* pluginFuncs);
using NP_InitializeFunc = NPError (*)(NPNetscapeFuncs* browserFuncs);
using NP_ShutdownFunc = NPError (*)();

// The facts a browser registers a plug-in by (MIME type, file extension, open-dialog name,
// internal name), which a plug-in library on this platform exports as data under the name
// NP_VersionResource.
struct NPVersionResource {
    const char* mimeType;
    const char* fileExtents;
    const char* fileOpenName;
    const char* internalName;
    const char* fileDescription;
    const char* productName;
    const char* fileVersion;
    const char* productVersion;
    uint16 language;
    uint16 codePage;
};
