#pragma once

// The native methods of the Java peer class VantriPlayer, each exported under its own name and
// through its stub (see JavaNatives.cpp), and the class registration of the plug-in.

#include <string>

#include "hosts/plugin/PluginExport.h"
#include "platform/jri/JriTypes.h"
#include "platform/npapi/NpapiTypes.h"

class CPluginPlayer;

// The instance a native acts on: the one its peer names when the peer answers getPeer (an
// unknown or destroyed instance gives null), else the current instance.
NPP java_resolve_instance(JRIEnv* env, jref self);
CPluginPlayer* java_resolve_player(JRIEnv* env, jref self);
// The narrow string of a Java string (from its UTF bytes); empty for null.
std::string java_narrow_string(JRIEnv* env, jstring string);

// With the browser's Java environment: registers VantriPlayer, then netscape.plugin.Plugin, and
// answers a new global reference to VantriPlayer (null when the class is missing or there is no
// Java environment).
JRIGlobalRef NPP_GetJavaClass();
// Releases VantriPlayer, then netscape.plugin.Plugin.
void NPP_Shutdown();

VT_PLUGIN_EXPORT jclass use_VantriPlayer(JRIEnv* env);
VT_PLUGIN_EXPORT void unuse_VantriPlayer(JRIEnv* env);
VT_PLUGIN_EXPORT jclass use_netscape_plugin_Plugin(JRIEnv* env);
VT_PLUGIN_EXPORT void unuse_netscape_plugin_Plugin(JRIEnv* env);
VT_PLUGIN_EXPORT jclass use_java_lang_Object(JRIEnv* env);
VT_PLUGIN_EXPORT void unuse_java_lang_Object(JRIEnv* env);

VT_PLUGIN_EXPORT void native_VantriPlayer_setAnimationNative(JRIEnv* env, jref self, jstring text);
VT_PLUGIN_EXPORT jbool native_VantriPlayer_getAnimationNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_setBackColorNative(JRIEnv* env, jref self, jstring text);
VT_PLUGIN_EXPORT jstring native_VantriPlayer_getBackColorNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_setContextMenuNative(JRIEnv* env, jref self, jstring text);
VT_PLUGIN_EXPORT jbool native_VantriPlayer_getContextMenuNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_setExaminerNative(JRIEnv* env, jref self, jstring text);
VT_PLUGIN_EXPORT jbool native_VantriPlayer_getExaminerNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_setFramesPerSecondNative(JRIEnv* env, jref self, jfloat fps);
VT_PLUGIN_EXPORT jfloat native_VantriPlayer_getFramesPerSecondNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_setHrefNative(JRIEnv* env, jref self, jstring text);
VT_PLUGIN_EXPORT jstring native_VantriPlayer_getHrefNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_setShowStatsNative(JRIEnv* env, jref self, jstring text);
VT_PLUGIN_EXPORT jbool native_VantriPlayer_getShowStatsNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_setTrianglesPerSecondNative(JRIEnv* env, jref self, jfloat value);
VT_PLUGIN_EXPORT jfloat native_VantriPlayer_getTrianglesPerSecondNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_appendChildNative(JRIEnv* env, jref self, jstring parentId, jstring nodeId);
VT_PLUGIN_EXPORT jstring native_VantriPlayer_getAttributeNative(JRIEnv* env, jref self, jstring nodeId,
                                                                jstring attrName);
VT_PLUGIN_EXPORT jstring native_VantriPlayer_getExtraParamNative(JRIEnv* env, jref self, jstring nodeId,
                                                                 jstring param);
VT_PLUGIN_EXPORT void native_VantriPlayer_setExtraParamNative(JRIEnv* env, jref self, jstring parent,
                                                              jstring paramName, jstring paramText);
VT_PLUGIN_EXPORT void native_VantriPlayer_createNodeNative(JRIEnv* env, jref self, jstring nodeType, jstring nodeId);
VT_PLUGIN_EXPORT void native_VantriPlayer_initScriptNative(JRIEnv* env, jref self);
VT_PLUGIN_EXPORT void native_VantriPlayer_removeXMLNodeNative(JRIEnv* env, jref self, jstring nodeId);
VT_PLUGIN_EXPORT void native_VantriPlayer_setAttributeNative(JRIEnv* env, jref self, jstring nodeId,
                                                             jstring attributeName, jstring attributeValue);
VT_PLUGIN_EXPORT void native_VantriPlayer_setSourceNative(JRIEnv* env, jref self, jstring url);
VT_PLUGIN_EXPORT void native_VantriPlayer_updateXMLNodeNative(JRIEnv* env, jref self, jstring nodeId);
VT_PLUGIN_EXPORT void native_VantriPlayer_updateXMLNodeAttrNative(JRIEnv* env, jref self, jstring nodeId,
                                                                  jstring attrName, jstring attrValue);

// The stubs, one per native: the peer in args[0], the Java arguments in the following slots,
// the result back into args[0].
#define VT_VANTRI_PLAYER_NATIVES(X)                                                                               \
    X(setAnimationNative) X(getAnimationNative) X(setBackColorNative) X(getBackColorNative)                       \
    X(setContextMenuNative) X(getContextMenuNative) X(setExaminerNative) X(getExaminerNative)                     \
    X(setFramesPerSecondNative) X(getFramesPerSecondNative) X(setHrefNative) X(getHrefNative)                     \
    X(setShowStatsNative) X(getShowStatsNative) X(setTrianglesPerSecondNative) X(getTrianglesPerSecondNative)     \
    X(appendChildNative) X(getAttributeNative) X(getExtraParamNative) X(setExtraParamNative) X(createNodeNative)   \
    X(initScriptNative) X(removeXMLNodeNative) X(setAttributeNative) X(setSourceNative) X(updateXMLNodeNative)    \
    X(updateXMLNodeAttrNative)

#define VT_DECLARE_STUB(name) VT_PLUGIN_EXPORT void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env);
VT_VANTRI_PLAYER_NATIVES(VT_DECLARE_STUB)
#undef VT_DECLARE_STUB
