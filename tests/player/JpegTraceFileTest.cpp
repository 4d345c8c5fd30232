/*
 * Tests the JPEG load trace. jpeg_trace_install_from_environment turns it on only when the
 * variable named by CJpegTraceFile::kEnvironmentName holds an existing absolute folder. Once on,
 * each jpeg_load_file appends lines to myDebug.txt in that folder. The fixture writes a 4 x 4 test
 * image and moves the working folder into an empty temporary one. At teardown it clears the
 * variable and the sink, returns to the old folder and checks that no myDebug.txt appeared in the
 * temporary one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "geometry/images/JpegImage.h"
#include "geometry/images/JpegTrace.h"
#include "player/JpegTraceFile.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

namespace {

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts newline characters, so a last line without one is not counted.
int count_lines(const std::string& text)
{
    int n = 0;
    for (char ch : text)
        n += ch == '\n' ? 1 : 0;
    return n;
}

class JpegTraceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(write_bytes(dir.Path("t.jpg"), jpeg_make_solid(4, 4, {0, 200, 0})));
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        cwd = here;
        // The current folder is one the trace must never write into.
        ASSERT_EQ(chdir(current.Path("").c_str()), 0);
    }
    void TearDown() override
    {
        // Cleared so that neither the setting nor an installed sink carries over into the next
        // test.
        unsetenv(CJpegTraceFile::kEnvironmentName);
        jpeg_set_trace_sink(nullptr);
        EXPECT_EQ(chdir(cwd.c_str()), 0);
        EXPECT_EQ(access(current.Path("myDebug.txt").c_str(), F_OK), -1);
    }
    void Load()
    {
        int w = 0, h = 0, c = 0;
        ImagePixels px;
        // Each load must succeed, returning 1, whether or not a trace is on.
        ASSERT_EQ(jpeg_load_file(dir.Path("t.jpg"), w, h, c, px), 1);
    }

    CTempDir dir;
    CTempDir current;
    CTempDir traces;
    std::string cwd;
};

} // namespace

TEST_F(JpegTraceFileTest, OffUnlessTheEnvironmentNamesAnAbsoluteFolder)
{
    // Unset, empty, ".", a relative path and a missing absolute folder must all leave the trace
    // off. Loading still works, and TearDown checks that nothing was written to the working
    // folder.
    for (const char* setting : {static_cast<const char*>(nullptr), "", ".", "relative/folder", "/no/such/folder"}) {
        if (setting)
            setenv(CJpegTraceFile::kEnvironmentName, setting, 1);
        else
            unsetenv(CJpegTraceFile::kEnvironmentName);
        EXPECT_FALSE(jpeg_trace_install_from_environment()) << (setting ? setting : "unset");
        Load();
    }
}

TEST_F(JpegTraceFileTest, EveryLoadAppendsFiveLinesToTheFolderFile)
{
    setenv(CJpegTraceFile::kEnvironmentName, traces.Path("").c_str(), 1);
    ASSERT_TRUE(jpeg_trace_install_from_environment());
    Load();
    Load();
    const std::string text = read_text(traces.Path("myDebug.txt"));
    // Five lines per load, and two loads.
    EXPECT_EQ(count_lines(text), 10);
    EXPECT_EQ(text.rfind("before buffer width = 4, height = 4, nbComponents = 3, row_stride = 12\n", 0), 0u);
    // The last 16 characters are the closing line of the second load.
    EXPECT_EQ(text.substr(text.size() - 16), "before return 1\n");

    // Installing again without the setting turns the trace off.
    unsetenv(CJpegTraceFile::kEnvironmentName);
    EXPECT_FALSE(jpeg_trace_install_from_environment());
    Load();
    // Still 10 lines: the third load wrote nothing.
    EXPECT_EQ(count_lines(read_text(traces.Path("myDebug.txt"))), 10);
}

TEST_F(JpegTraceFileTest, ALinkInTheFilesPlaceIsNotFollowed)
{
    const std::string victim = dir.Path("victim.txt");
    {
        std::ofstream(victim) << "keep\n";
    }
    // The file's place holds a link to another file before the trace opens it.
    ASSERT_EQ(symlink(victim.c_str(), traces.Path("myDebug.txt").c_str()), 0);
    CJpegTraceFile file(traces.Path(""));
    ASSERT_TRUE(file.IsOpen());
    // Opening the folder succeeds, but appending through the link is refused and the linked file
    // keeps its text.
    EXPECT_FALSE(file.Append("line"));
    EXPECT_EQ(read_text(victim), "keep\n");
}
