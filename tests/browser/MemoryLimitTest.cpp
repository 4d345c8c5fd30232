// Where memory runs out (a limit on the process's address space, as a container or `ulimit -v`
// sets), what the source asked for that could not get memory is left undone and the run ends with
// a message naming the scene and the file, the last frame written and exit status 1: never a
// signal. Each model here is within every limit; it is the memory left that they pass.
//
// Only a build without the address sanitizer can run under such a limit (the sanitizer reserves
// terabytes of address space before the program starts, and its allocator ends the process rather
// than fail an allocation): the sanitizer build skips these tests, and test.sh runs them from a
// plain build too.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/ModelFixtures.h"

namespace {

struct Result {
    int exitCode;
    std::string output;
};

Result run_command(const std::string& command)
{
    Result r{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.output.append(buffer, got);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "a memory limit cannot hold a sanitizer build; test.sh runs this from a plain build";
#endif
        std::ofstream(m_dir.Path("fonts.conf"))
            << "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</dir><cachedir>" << m_dir.Path("fonts")
            << "</cachedir></fontconfig>\n";
    }

    // Plays under a limit of `kb` KiB of address space; the software renderer without worker
    // threads, each of which would take stack space of its own. The libraries that keep caches on
    // disk keep them here or nowhere: the font configuration, run out of memory while it scans the
    // fonts, writes an empty cache, and the machine's would then hide every font.
    Result Play(long kb, const std::string& arguments)
    {
        return run_command("cd '" + m_dir.Path("") + "' && LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true "
                           "FONTCONFIG_FILE='" + m_dir.Path("fonts.conf") + "' bash -c 'ulimit -v " +
                           std::to_string(kb) + "; exec timeout 120 env -u DISPLAY \"" VT_BROWSER_PATH
                           "\" --headless " + arguments + "'");
    }

    // The least limit (in steps of 50 MiB) under which a scene of one sphere plays and its frame
    // is written, the libraries saying nothing: what the player itself, the renderer and its
    // libraries take. (Below it the software renderer and the font configuration do not start;
    // some of them end the process.)
    long Baseline()
    {
        std::ofstream(m_dir.Path("small.xml"))
            << "<Scene id=\"s\"><Solid id=\"a\"><GeomSphere id=\"g\"/></Solid></Scene>";
        for (long kb = 204800; kb <= 8 * 1048576; kb += 51200) {
            const Result r = Play(kb, "--time 100 --snapshot small.png small.xml");
            if (r.exitCode == 0 && r.output == "vantri-browser: the last frame is in small.png\n")
                return kb;
        }
        return 0;
    }

    void WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        std::ofstream(m_dir.Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
    }

    CTempDir m_dir;
};

} // namespace

TEST_F(MemoryLimit, ModelsThatTheMemoryLeftCannotHoldEndTheRunWithAMessage)
{
    const long baseline = Baseline();
    ASSERT_GT(baseline, 0) << "a scene of one sphere did not play under any limit";
    // A Catmull-Clark sheet asking for level 5 (built at 4: 3.1 M points and triangles, about
    // 190 MB while it is built), as the source and six times in a scene.
    const std::vector<unsigned char> sheet = CQemWriter::Gzip(subdivided_sheets_model(1, 65, 63, 5, 2));
    std::string scene = "<Scene id=\"s\">";
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        WriteBytes("sheet" + n + ".vtz", sheet);
        scene += "<Solid id=\"a" + n + "\" position=\"" + std::to_string(8 * i) + " 0 0\" fixed=\"1\"><GeomURL id=\"g" +
                 n + "\" url=\"sheet" + n + ".vtz\"/></Solid>";
    }
    std::ofstream(m_dir.Path("sheets.xml")) << scene << "</Scene>";
    struct Case {
        const char* arguments;
        const char* said;
    };
    for (const Case& c : {Case{"--time 100 --snapshot out.png sheets.xml", "sheets.xml: sheet"},
                          Case{"--time 100 --snapshot out.png sheet0.vtz", "sheet0.vtz: the memory ran out"}}) {
        const Result r = Play(baseline + 102400, c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find("the memory ran out while"), std::string::npos) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find("the last frame is in out.png"), std::string::npos) << c.arguments << ": " << r.output;
    }
}

// Two solids showing one model, under limits from where the model itself cannot be built to where
// all of it fits: wherever the memory runs out, the model's build or its instances' display lists
// (Mesa ends the process when it runs out while it compiles a list: SIGSEGV at some of these limits
// before the lists' memory was asked for first), the run ends with the message or plays.
TEST_F(MemoryLimit, DisplayListsThatTheMemoryLeftCannotHoldEndTheRunWithAMessage)
{
    const long baseline = Baseline();
    ASSERT_GT(baseline, 0) << "a scene of one sphere did not play under any limit";
    WriteBytes("sheet.vtz", CQemWriter::Gzip(subdivided_sheets_model(1, 65, 63, 5, 2)));
    std::ofstream(m_dir.Path("two.xml"))
        << "<Scene id=\"s\"><Solid id=\"a\" fixed=\"1\"><GeomURL id=\"g0\" url=\"sheet.vtz\"/></Solid><Solid id=\"b\" "
           "position=\"8 0 0\" fixed=\"1\"><GeomURL id=\"g1\" url=\"sheet.vtz\"/></Solid></Scene>";
    int ranOut = 0, played = 0;
    for (long extra = 102400; extra <= 512000; extra += 51200) {
        const Result r = Play(baseline + extra, "--time 100 --snapshot out.png two.xml");
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << extra << " KiB more: " << r.output;
        EXPECT_NE(r.output.find("the last frame is in out.png"), std::string::npos) << extra << ": " << r.output;
        if (r.exitCode == 1) {
            EXPECT_EQ(r.output.rfind("vantri-browser: two.xml: ", 0), 0u) << extra << ": " << r.output;
            EXPECT_NE(r.output.find("the memory ran out while "), std::string::npos) << extra << ": " << r.output;
            ++ranOut;
        } else {
            ++played;
        }
    }
    EXPECT_GT(ranOut, 0);
    EXPECT_GT(played, 0);
}
