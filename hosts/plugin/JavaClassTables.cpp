#include "hosts/plugin/JavaClassTables.h"

#include <string_view>

namespace {

constexpr const char* kString = "(Ljava/lang/String;)V";
constexpr const char* kGetString = "()Ljava/lang/String;";
constexpr const char* kTwoStrings = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kTwoStringsToString = "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kThreeStrings = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

constexpr JavaMember kVantriPlayer[] = {
    // 0..2: fields
    {"m_errorExecScript", "Z", true},
    {"m_timerId", "I", true},
    {"m_win", "Lnetscape/javascript/JSObject;", true},
    // 3..: Java methods
    {"<init>", "()V", false},
    {"setAnimation", kString, false},
    {"setBackColor", kString, false},
    {"setContextMenu", kString, false},
    {"setExaminer", kString, false},
    {"setHref", kString, false},
    {"setShowStats", kString, false},
    {"getAnimation", kGetString, false},
    {"getBackColor", kGetString, false},
    {"getContextMenu", kGetString, false},
    {"getExaminer", kGetString, false},
    {"getErrorExecScript", "()Z", false}, // 14
    {"getHref", kGetString, false},
    {"getShowStats", kGetString, false},
    {"setFramesPerSecond", "(F)V", false},
    {"setTrianglesPerSecond", "(F)V", false},
    {"getFramesPerSecond", "()F", false},
    {"getTrianglesPerSecond", "()F", false},
    {"VTAppendChild", kTwoStrings, false},
    {"execScript", "(Ljava/lang/String;)Ljava/lang/Object;", false}, // 22
    {"execScript", "(Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;", false},
    {"VTCreateNode", kTwoStrings, false},
    {"getTimerId", "()I", false}, // 25
    {"VTGetAttribute", kTwoStringsToString, false},
    {"VTGetExtraParam", kTwoStringsToString, false},
    {"initScript", "()V", false},
    {"VTSetExtraParam", kThreeStrings, false},
    {"VTSetAttribute", kThreeStrings, false},
    {"VTUpdateNodeAttribute", kThreeStrings, false},
    {"VTRemoveNode", kString, false},
    {"VTSetSource", kString, false},
    {"VTUpdateNode", kString, false},
    // the natives, in registration order
    {"setAnimationNative", kString, false},
    {"getAnimationNative", "()Z", false},
    {"setBackColorNative", kString, false},
    {"getBackColorNative", kGetString, false},
    {"setContextMenuNative", kString, false},
    {"getContextMenuNative", "()Z", false},
    {"setExaminerNative", kString, false},
    {"getExaminerNative", "()Z", false},
    {"setFramesPerSecondNative", "(F)V", false},
    {"getFramesPerSecondNative", "()F", false},
    {"setHrefNative", kString, false},
    {"getHrefNative", kGetString, false},
    {"setShowStatsNative", kString, false},
    {"getShowStatsNative", "()Z", false},
    {"setTrianglesPerSecondNative", "(F)V", false},
    {"getTrianglesPerSecondNative", "()F", false},
    {"appendChildNative", kTwoStrings, false},
    {"getAttributeNative", kTwoStringsToString, false},
    {"getExtraParamNative", kTwoStringsToString, false},
    {"setExtraParamNative", kThreeStrings, false},
    {"createNodeNative", kTwoStrings, false},
    {"initScriptNative", "()V", false},
    {"removeXMLNodeNative", kString, false},
    {"setAttributeNative", kThreeStrings, false},
    {"setSourceNative", kString, false},
    {"updateXMLNodeNative", kString, false},
    {"updateXMLNodeAttrNative", kThreeStrings, false},
};

constexpr JavaMember kPlugin[] = {
    {"peer", "I", true},
    {"window", "Lnetscape/javascript/JSObject;", true},
    {"getPeer", "()I", false}, // 2
    {"init", "()V", false},
    {"destroy", "()V", false},
    {"isActive", "()Z", false},
    {"getWindow", "()Lnetscape/javascript/JSObject;", false},
    {"<init>", "()V", false},
};

constexpr JavaMember kObject[] = {
    {"getClass", "()Ljava/lang/Class;", false},
    {"hashCode", "()I", false},
    {"equals", "(Ljava/lang/Object;)Z", false},
    {"clone", "()Ljava/lang/Object;", false},
    {"toString", "()Ljava/lang/String;", false},
    {"notify", "()V", false},
    {"notifyAll", "()V", false},
    {"wait", "(J)V", false},
    {"wait", "(JI)V", false},
    {"wait", "()V", false},
    {"finalize", "()V", false},
    {"<init>", "()V", false},
};

constexpr bool member_is(const JavaMember& m, const char* name, const char* signature)
{
    return std::string_view(m.name) == name && std::string_view(m.signature) == signature;
}

static_assert(member_is(kVantriPlayer[VP_EXEC_SCRIPT], "execScript", "(Ljava/lang/String;)Ljava/lang/Object;"));
static_assert(member_is(kVantriPlayer[VP_GET_ERROR_EXEC_SCRIPT], "getErrorExecScript", "()Z"));
static_assert(member_is(kVantriPlayer[VP_GET_TIMER_ID], "getTimerId", "()I"));
static_assert(member_is(kPlugin[PL_GET_PEER], "getPeer", "()I"));
static_assert(std::size(kVantriPlayer) == 35 + 27, "fields, Java methods and the 27 natives");

} // namespace

std::span<const JavaMember> java_vantri_player_members()
{
    return kVantriPlayer;
}

std::span<const JavaMember> java_plugin_members()
{
    return kPlugin;
}

std::span<const JavaMember> java_object_members()
{
    return kObject;
}
