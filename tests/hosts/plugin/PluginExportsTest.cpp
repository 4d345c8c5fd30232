#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

namespace {

// The names the built library exports (its defined dynamic symbols), read with nm.
std::set<std::string> exported_names(const std::string& library)
{
    std::set<std::string> names;
    FILE* pipe = ::popen(("nm -D --defined-only --format=posix '" + library + "'").c_str(), "r");
    if (!pipe)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        names.insert(text.substr(0, text.find(' ')));
    }
    ::pclose(pipe);
    return names;
}

TEST(PluginExportsTest, TheLibraryExportsItsEntryPointsAndNothingElse)
{
    const std::set<std::string> names = exported_names(VT_PLUGIN_LIBRARY);
    for (const char* entry : {"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown", "NP_VersionResource",
                              "use_VantriPlayer", "unuse_java_lang_Object", "vt_win32_window_system",
                              "native_VantriPlayer_setSourceNative", "Java_VantriPlayer_setSourceNative_stub"})
        EXPECT_EQ(names.count(entry), 1u) << entry;
    const std::regex allowed("NP_(GetEntryPoints|Initialize|Shutdown|VersionResource)|"
                             "(un)?use_(VantriPlayer|netscape_plugin_Plugin|java_lang_Object)|"
                             "native_VantriPlayer_[A-Za-z]+Native|Java_VantriPlayer_[A-Za-z]+Native_stub|"
                             "vt_win32_window_system");
    int natives = 0;
    for (const std::string& name : names) {
        EXPECT_TRUE(std::regex_match(name, allowed)) << name;
        natives += name.compare(0, 20, "native_VantriPlayer_") == 0;
    }
    EXPECT_EQ(natives, 27);
}

} // namespace
