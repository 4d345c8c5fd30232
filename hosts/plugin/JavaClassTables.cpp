#include "hosts/plugin/JavaClassTables.h"

#include <string_view>

namespace {

constexpr bool member_is(const JavaMember& m, const char* name, const char* signature)
{
    return std::string_view(m.name) == name && std::string_view(m.signature) == signature;
}

static_assert(member_is(kJavaVantriPlayerMembers[VP_EXEC_SCRIPT], "execScript", "(Ljava/lang/String;)Ljava/lang/Object;"));
static_assert(member_is(kJavaVantriPlayerMembers[VP_GET_ERROR_EXEC_SCRIPT], "getErrorExecScript", "()Z"));
static_assert(member_is(kJavaVantriPlayerMembers[VP_GET_TIMER_ID], "getTimerId", "()I"));
static_assert(member_is(kJavaPluginMembers[PL_GET_PEER], "getPeer", "()I"));
static_assert(std::size(kJavaVantriPlayerMembers) == 35 + 27, "fields, Java methods and the 27 natives");

} // namespace

std::span<const JavaMember> java_vantri_player_members()
{
    return kJavaVantriPlayerMembers;
}

std::span<const JavaMember> java_plugin_members()
{
    return kJavaPluginMembers;
}

std::span<const JavaMember> java_object_members()
{
    return kJavaObjectMembers;
}
