#include "hosts/plugin/JavaNatives.h"

#include <cmath>

#include "hosts/plugin/BrowserCalls.h"
#include "hosts/plugin/JavaClassTables.h"
#include "hosts/plugin/PluginPlayer.h"
#include "hosts/plugin/PluginState.h"
#include "player/SceneDocument.h"

// --- registration

jclass use_VantriPlayer(JRIEnv* env)
{
    return CPluginState::Get().vantriPlayerClass.Use(env);
}

void unuse_VantriPlayer(JRIEnv* env)
{
    CPluginState::Get().vantriPlayerClass.Unuse(env);
}

jclass use_netscape_plugin_Plugin(JRIEnv* env)
{
    return CPluginState::Get().pluginClass.Use(env);
}

void unuse_netscape_plugin_Plugin(JRIEnv* env)
{
    CPluginState::Get().pluginClass.Unuse(env);
}

jclass use_java_lang_Object(JRIEnv* env)
{
    return CPluginState::Get().objectClass.Use(env);
}

void unuse_java_lang_Object(JRIEnv* env)
{
    CPluginState::Get().objectClass.Unuse(env);
}

JRIGlobalRef NPP_GetJavaClass()
{
    JRIEnv* env = NPN_GetJavaEnv();
    if (!env || !*env)
        return nullptr;
    jclass clazz = use_VantriPlayer(env);
    use_netscape_plugin_Plugin(env);
    return clazz ? (*env)->NewGlobalRef(env, clazz) : nullptr;
}

void NPP_Shutdown()
{
    JRIEnv* env = NPN_GetJavaEnv();
    if (!env || !*env)
        return;
    unuse_VantriPlayer(env);
    unuse_netscape_plugin_Plugin(env);
}

// --- resolving the instance

NPP java_resolve_instance(JRIEnv* env, jref self)
{
    CPluginState& state = CPluginState::Get();
    JRIMethodID getPeer = state.pluginClass.GetId(PL_GET_PEER);
    if (self && env && *env && getPeer != JRIUninitialized) {
        // The peer's number is only matched against live instances, never used as an address.
        jint peer = (*env)->CallMethodInt(env, self, getPeer, nullptr, 0);
        return state.instances.FindByPeer(peer);
    }
    return state.instances.GetCurrent();
}

CPluginPlayer* java_resolve_player(JRIEnv* env, jref self)
{
    NPP instance = java_resolve_instance(env, self);
    return instance ? static_cast<CPluginPlayer*>(instance->pdata) : nullptr;
}

std::string java_narrow_string(JRIEnv* env, jstring string)
{
    if (!env || !*env || !string)
        return std::string();
    const char* chars = (*env)->GetStringUTFChars(env, string);
    jint length = (*env)->GetStringUTFLength(env, string);
    if (!chars || length <= 0)
        return std::string();
    return std::string(chars, std::size_t(length));
}

namespace {

jstring java_string(JRIEnv* env, const std::string& text)
{
    if (!env || !*env)
        return nullptr;
    return (*env)->NewStringUTF(env, text.data(), jint(text.size()));
}

CSceneDocument* resolve_document(JRIEnv* env, jref self)
{
    CPluginPlayer* player = java_resolve_player(env, self);
    return player ? player->GetSceneDocument() : nullptr;
}

// A call the scene document refused comes back to the page as a Java exception carrying the
// reason, as a Java method refuses an argument.
void throw_refusal(JRIEnv* env, const std::string& refusal)
{
    if (refusal.empty() || !env || !*env)
        return;
    if (jclass refused = (*env)->FindClass(env, "java/lang/IllegalArgumentException"))
        (*env)->ThrowNew(env, refused, refusal.c_str());
}

// A node operation of the scene document; a call the document refused throws its reason.
template <class Edit>
void edit_document(JRIEnv* env, jref self, Edit edit)
{
    if (CSceneDocument* d = resolve_document(env, self)) {
        edit(*d);
        throw_refusal(env, d->TakeRefusal());
    }
}

// A rate from the page: a value that is not a finite number counts as 0.
float finite_or_zero(jfloat v)
{
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

// --- the natives

void native_VantriPlayer_setAnimationNative(JRIEnv* env, jref self, jstring text)
{
    if (CPluginPlayer* p = java_resolve_player(env, self))
        p->SetAnimationText(java_narrow_string(env, text));
}

jbool native_VantriPlayer_getAnimationNative(JRIEnv* env, jref self)
{
    CPluginPlayer* p = java_resolve_player(env, self);
    return p && p->GetAnimation() ? 1 : 0;
}

void native_VantriPlayer_setBackColorNative(JRIEnv* env, jref self, jstring text)
{
    if (CPluginPlayer* p = java_resolve_player(env, self))
        p->SetBackColorText(java_narrow_string(env, text));
}

jstring native_VantriPlayer_getBackColorNative(JRIEnv* env, jref self)
{
    CPluginPlayer* p = java_resolve_player(env, self);
    return p ? java_string(env, p->GetBackColorText()) : nullptr;
}

void native_VantriPlayer_setContextMenuNative(JRIEnv* env, jref self, jstring text)
{
    if (CPluginPlayer* p = java_resolve_player(env, self))
        p->SetContextMenuText(java_narrow_string(env, text));
}

jbool native_VantriPlayer_getContextMenuNative(JRIEnv* env, jref self)
{
    CPluginPlayer* p = java_resolve_player(env, self);
    return !p || p->GetContextMenu() ? 1 : 0;
}

void native_VantriPlayer_setExaminerNative(JRIEnv* env, jref self, jstring text)
{
    if (CPluginPlayer* p = java_resolve_player(env, self))
        p->SetExaminerText(java_narrow_string(env, text));
}

jbool native_VantriPlayer_getExaminerNative(JRIEnv* env, jref self)
{
    CPluginPlayer* p = java_resolve_player(env, self);
    return p && p->GetExaminer() ? 1 : 0;
}

void native_VantriPlayer_setFramesPerSecondNative(JRIEnv* env, jref self, jfloat fps)
{
    if (CPluginPlayer* p = java_resolve_player(env, self))
        p->SetFramesPerSecond(finite_or_zero(fps));
}

jfloat native_VantriPlayer_getFramesPerSecondNative(JRIEnv* env, jref self)
{
    CPluginPlayer* p = java_resolve_player(env, self);
    return p ? p->GetMeasuredFramesPerSecond() : 0.0f;
}

void native_VantriPlayer_setHrefNative(JRIEnv* env, jref self, jstring text)
{
    if (CPluginPlayer* p = java_resolve_player(env, self))
        p->SetHref(java_narrow_string(env, text));
}

jstring native_VantriPlayer_getHrefNative(JRIEnv* env, jref self)
{
    CPluginPlayer* p = java_resolve_player(env, self);
    return p ? java_string(env, p->GetHref()) : nullptr;
}

void native_VantriPlayer_setShowStatsNative(JRIEnv* env, jref self, jstring text)
{
    if (CPluginPlayer* p = java_resolve_player(env, self))
        p->SetShowStatsText(java_narrow_string(env, text));
}

jbool native_VantriPlayer_getShowStatsNative(JRIEnv* env, jref self)
{
    CPluginPlayer* p = java_resolve_player(env, self);
    return p && p->GetShowStats() ? 1 : 0;
}

void native_VantriPlayer_setTrianglesPerSecondNative(JRIEnv* env, jref self, jfloat value)
{
    if (CPluginPlayer* p = java_resolve_player(env, self))
        p->SetTrianglesPerSecond(finite_or_zero(value));
}

jfloat native_VantriPlayer_getTrianglesPerSecondNative(JRIEnv* env, jref self)
{
    CPluginPlayer* p = java_resolve_player(env, self);
    return p ? p->GetTrianglesPerSecond() : 0.0f;
}

void native_VantriPlayer_appendChildNative(JRIEnv* env, jref self, jstring parentId, jstring nodeId)
{
    edit_document(env, self, [&](CSceneDocument& d) {
        d.AppendChild(java_narrow_string(env, parentId), java_narrow_string(env, nodeId));
    });
}

jstring native_VantriPlayer_getAttributeNative(JRIEnv* env, jref self, jstring nodeId, jstring attrName)
{
    CSceneDocument* d = resolve_document(env, self);
    if (!d)
        return nullptr;
    return java_string(env, d->GetAttribute(java_narrow_string(env, nodeId), java_narrow_string(env, attrName)));
}

jstring native_VantriPlayer_getExtraParamNative(JRIEnv* env, jref self, jstring nodeId, jstring param)
{
    CSceneDocument* d = resolve_document(env, self);
    if (!d)
        return nullptr;
    return java_string(env, d->GetExtraParam(java_narrow_string(env, nodeId), java_narrow_string(env, param)));
}

void native_VantriPlayer_setExtraParamNative(JRIEnv* env, jref self, jstring parent, jstring paramName,
                                             jstring paramText)
{
    edit_document(env, self, [&](CSceneDocument& d) {
        d.SetExtraParam(java_narrow_string(env, parent), java_narrow_string(env, paramName),
                        java_narrow_string(env, paramText));
    });
}

void native_VantriPlayer_createNodeNative(JRIEnv* env, jref self, jstring nodeType, jstring nodeId)
{
    edit_document(env, self, [&](CSceneDocument& d) {
        d.CreateNode(java_narrow_string(env, nodeType), java_narrow_string(env, nodeId));
    });
}

void native_VantriPlayer_initScriptNative(JRIEnv* env, jref self)
{
    if (NPP instance = java_resolve_instance(env, self))
        CPluginState::Get().instances.SetCurrent(instance);
}

void native_VantriPlayer_removeXMLNodeNative(JRIEnv* env, jref self, jstring nodeId)
{
    edit_document(env, self, [&](CSceneDocument& d) { d.RemoveXMLNode(java_narrow_string(env, nodeId)); });
}

void native_VantriPlayer_setAttributeNative(JRIEnv* env, jref self, jstring nodeId, jstring attributeName,
                                            jstring attributeValue)
{
    edit_document(env, self, [&](CSceneDocument& d) {
        d.SetAttribute(java_narrow_string(env, nodeId), java_narrow_string(env, attributeName),
                       java_narrow_string(env, attributeValue));
    });
}

void native_VantriPlayer_setSourceNative(JRIEnv* env, jref self, jstring url)
{
    NPP instance = java_resolve_instance(env, self);
    if (!instance)
        return;
    auto* player = static_cast<CPluginPlayer*>(instance->pdata);
    std::string text = java_narrow_string(env, url);
    if (player) {
        player->SetDisplayPending(true);
        player->NoteSourceName(text);
    }
    NPN_GetURL(instance, text.c_str(), nullptr);
}

void native_VantriPlayer_updateXMLNodeNative(JRIEnv* env, jref self, jstring nodeId)
{
    edit_document(env, self, [&](CSceneDocument& d) { d.UpdateXMLNode(java_narrow_string(env, nodeId)); });
}

void native_VantriPlayer_updateXMLNodeAttrNative(JRIEnv* env, jref self, jstring nodeId, jstring attrName,
                                                 jstring attrValue)
{
    edit_document(env, self, [&](CSceneDocument& d) {
        d.UpdateXMLNodeAttr(java_narrow_string(env, nodeId), java_narrow_string(env, attrName),
                            java_narrow_string(env, attrValue));
    });
}

// --- the stubs

#define VT_STUB_V0(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args)                                                                                                 \
            native_VantriPlayer_##name(env, args[0].l);                                                           \
    }
#define VT_STUB_V1(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args)                                                                                                 \
            native_VantriPlayer_##name(env, args[0].l, args[1].l);                                                \
    }
#define VT_STUB_V2(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args)                                                                                                 \
            native_VantriPlayer_##name(env, args[0].l, args[1].l, args[2].l);                                     \
    }
#define VT_STUB_V3(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args)                                                                                                 \
            native_VantriPlayer_##name(env, args[0].l, args[1].l, args[2].l, args[3].l);                          \
    }
#define VT_STUB_F1(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args)                                                                                                 \
            native_VantriPlayer_##name(env, args[0].l, args[1].f);                                                \
    }
#define VT_STUB_Z0(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args) {                                                                                               \
            jbool r = native_VantriPlayer_##name(env, args[0].l);                                                 \
            args[0].i = 0;                                                                                        \
            args[0].z = r ? 1 : 0;                                                                                \
        }                                                                                                         \
    }
#define VT_STUB_F0(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args)                                                                                                 \
            args[0].f = native_VantriPlayer_##name(env, args[0].l);                                               \
    }
#define VT_STUB_S0(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args)                                                                                                 \
            args[0].l = native_VantriPlayer_##name(env, args[0].l);                                               \
    }
#define VT_STUB_S2(name)                                                                                           \
    void Java_VantriPlayer_##name##_stub(JRISlot* args, JRIEnv* env)                                              \
    {                                                                                                             \
        if (args)                                                                                                 \
            args[0].l = native_VantriPlayer_##name(env, args[0].l, args[1].l, args[2].l);                         \
    }

VT_STUB_V1(setAnimationNative)
VT_STUB_Z0(getAnimationNative)
VT_STUB_V1(setBackColorNative)
VT_STUB_S0(getBackColorNative)
VT_STUB_V1(setContextMenuNative)
VT_STUB_Z0(getContextMenuNative)
VT_STUB_V1(setExaminerNative)
VT_STUB_Z0(getExaminerNative)
VT_STUB_F1(setFramesPerSecondNative)
VT_STUB_F0(getFramesPerSecondNative)
VT_STUB_V1(setHrefNative)
VT_STUB_S0(getHrefNative)
VT_STUB_V1(setShowStatsNative)
VT_STUB_Z0(getShowStatsNative)
VT_STUB_F1(setTrianglesPerSecondNative)
VT_STUB_F0(getTrianglesPerSecondNative)
VT_STUB_V2(appendChildNative)
VT_STUB_S2(getAttributeNative)
VT_STUB_S2(getExtraParamNative)
VT_STUB_V3(setExtraParamNative)
VT_STUB_V2(createNodeNative)
VT_STUB_V0(initScriptNative)
VT_STUB_V1(removeXMLNodeNative)
VT_STUB_V3(setAttributeNative)
VT_STUB_V1(setSourceNative)
VT_STUB_V1(updateXMLNodeNative)
VT_STUB_V3(updateXMLNodeAttrNative)
