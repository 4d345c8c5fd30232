#pragma once

// The plug-in's entry points and the instance callbacks the browser calls through the plug-in
// table. Every callback checks the instance and its player before forwarding.

#include "hosts/plugin/PluginExport.h"
#include "platform/npapi/NpapiFunctions.h"

class CPluginPlayer;

VT_PLUGIN_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
VT_PLUGIN_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browserFuncs);
VT_PLUGIN_EXPORT NPError NP_Shutdown();
// What the browser registers the plug-in by (the version resource's facts).
VT_PLUGIN_EXPORT const NPVersionResource NP_VersionResource;

NPError NPP_Initialize();

NPError NPP_New(NPMIMEType type, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[],
                NPSavedData* saved);
NPError NPP_Destroy(NPP instance, NPSavedData** save);
NPError NPP_SetWindow(NPP instance, NPWindow* window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16* stype);
int32 NPP_WriteReady(NPP instance, NPStream* stream);
int32 NPP_Write(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname);
void NPP_Print(NPP instance, NPPrint* platformPrint);
void NPP_URLNotify(NPP instance, const char* url, NPReason reason, void* notifyData);

// Creates the instance's player, binds it to the instance (which becomes live and current) and
// hands it the embedding tag's parameters; null for a null instance.
CPluginPlayer* NewPluginInstance(NPP instance, int argc, char* argn[], char* argv[]);
