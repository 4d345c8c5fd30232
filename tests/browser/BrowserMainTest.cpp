#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrowserPage.h"

extern char** environ;

namespace {

// vantri-browser as a user runs it, in the page folder without a display.
class BrowserMainTest : public BrowserPageTest {
protected:
    // The run's exit status and what it wrote on stderr; its standard output goes to a file.
    CommandResult Run(const std::string& arguments, const std::string& environment = "")
    {
        Track("stdout.txt");
        return run_command("{ cd '" + Folder() + "' && timeout 120 env -u DISPLAY " + environment + " '" VT_BROWSER_PATH
                           "' " + arguments + " > stdout.txt; }");
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::vector<std::string> LinesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// Runs vantri-browser in the folder with its standard output a pipe whose reader has gone, as
// after "| head -2" once head has its lines, and SIGPIPE as a shell leaves it (the default). The
// wait status; stderr goes to the file.
int run_with_a_closed_pipe_for_stdout(const std::string& folder, std::vector<std::string> arguments,
                                      const std::string& stderrFile)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    ::close(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // A run that would not end fails the test instead of holding it up.
    arguments.insert(arguments.begin(), {"timeout", "120", VT_BROWSER_PATH});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "timeout", &actions, &attributes, argv.data(), environ);
    ::close(ends[1]);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    int status = -1;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

// Output that nobody reads any more is an error the run handles: the log stops, the run plays to
// its end as it would without the log, and the snapshot is written.
TEST_F(BrowserMainTest, ALogWhoseReaderHasGoneStopsAndThePlayEndsAsAsked)
{
    Track("out.png");
    Track("stderr.txt");
    const int status = run_with_a_closed_pipe_for_stdout(
        Folder(), {"--headless", "--time", "500", "--log", "--snapshot", "out.png", VT_SOURCE_DIR "/examples/geometry.xml"},
        Path("stderr.txt"));
    const std::string said = Read("stderr.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": "
                                   << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_NE(said.find("vantri-browser: the log cannot be written any more (Broken pipe): it stops here\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("vantri-browser: the last frame is in out.png\n"), std::string::npos) << said;
    PngPixels pixels;
    EXPECT_TRUE(pixels.Read(Path("out.png")));
}

// Every line that vantri-browser writes on stderr begins with "vantri-browser:", whoever in the
// process had it to say (the page, an alert of the plug-in, a message box of a control, the physics
// kit), and names each file as the page or the user wrote it; a text that is not shown as it is (an
// empty island, one of binary bytes) is said for what it is.
TEST_F(BrowserMainTest, EveryLineOnStderrBeginsWithTheProgramsName)
{
    Track("registry");
    CommandResult registered = run_command("VANTRI_REGISTRY='" + Path("registry") + "' '" VT_REGSVR_PATH "' '"
                                           VT_CONTROL_PATH "'");
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    Write("lost.xml", "<Scene id=\"w\"><Solid id=\"lost\"><GeomURL id=\"g\" url=\"missing.vtz\"/>"
                      "<VolSphere id=\"v\" radius=\"0.3\"/></Solid></Scene>");
    Write("empty.xml", "");
    Write("binary.xml", std::string("\x89\x01\x02\xfe\xff\x00\x1b[2Jbytes\x07", 16));
    Write("broken.xml", "<Scene><Solid></Scene>");
    Write("big.xml", "");
    ASSERT_EQ(::truncate(Path("big.xml").c_str(), (off_t(64) << 20) + 1), 0) << "a sparse file past the limit";
    const auto island = [this](const std::string& name, const std::string& src) {
        Write(name, "<html><body><object id=\"vt\" classid=\"clsid:3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01\" "
                    "width=\"160\" height=\"120\"><param name=\"XMLID\" value=\"s\"/></object>"
                    "<xml id=\"s\" src=\"" + src + "\"></xml></body></html>");
    };
    island("empty.html", "empty.xml");
    island("binary.html", "binary.xml");
    island("broken.html", "broken.xml");
    island("big.html", "big.xml");
    // A wind needs a hull of the scene's limits, which the physics kit cannot build from a flat box.
    Write("flat.xml", "<Scene id=\"w\"><Limit id=\"lim\" min=\"-9 0 -9\" max=\"9 0 9\"/>"
                      "<WindForce id=\"wind\" vector=\"1 0 0\" variation=\"0\"/></Scene>");
    struct Case {
        const char* play;
        std::string said; // lines it says, one after the other
        int exitCode = 1;
    };
    const Case cases[] = {
        {"lost.xml", "vantri-browser: alert: Error while downloading file: missing.vtz\n"},
        {"flat.xml",
         "vantri-browser: *** IVP_SurfaceBuilder_Pointsoup::convert_pointsoup_to_template_polygon - couldn't build "
         "convex hull! Skipping object...\n",
         0},
        {"broken.html", "vantri-browser: XML Error line 1, column 17 of broken.xml: expected end of tag 'Solid'\n"
                        "vantri-browser:   <Scene><Solid></Scene>\n"},
        {"empty.html", "vantri-browser: XML Error of the XML data island \"s\": empty.xml is empty\n"},
        {"binary.html", "\nvantri-browser:   (line 1 holds bytes that are not text)\n"},
        {"big.html", "vantri-browser: XML Error of the XML data island \"s\": big.xml is larger than 67108864 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play);
        CommandResult r = Run(std::string("--time 200 ") + c.play, "VANTRI_REGISTRY='" + Path("registry") + "'");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        for (const std::string& line : LinesOf(r.output))
            EXPECT_EQ(line.rfind("vantri-browser: ", 0), 0u) << "[" << line << "]";
        EXPECT_EQ(r.output.find(Folder()), std::string::npos) << "a file named by its absolute path: " << r.output;
        EXPECT_EQ(r.output.find("bytes\x07"), std::string::npos) << "the island's bytes as they are";
    }
}

// A bad setting or option says what is wrong and where the usage is, in one line, and the run
// ends with status 2 before anything plays.
TEST_F(BrowserMainTest, ABadSettingOrOptionIsOneLineThatSaysWhereTheUsageIs)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    struct Case {
        const char* environment;
        const char* arguments;
        const char* said;
    };
    const Case cases[] = {
        {"VANTRI_IMAGE_BUDGET_MB=abc", "scene.xml", "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not abc"},
        {"VANTRI_IMAGE_BUDGET_MB=0", "scene.xml", "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not 0"},
        {"VANTRI_IMAGE_BUDGET_MB=1.5", "scene.xml", "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not 1.5"},
        {"VANTRI_IMAGE_BUDGET_MB=8MB", "scene.xml", "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not 8MB"},
        {"VANTRI_SCRIPT_LIMIT=abc", "scene.xml", "VANTRI_SCRIPT_LIMIT needs milliseconds from 1 to 86400000, not abc"},
        {"VANTRI_HEADLESS=yes", "scene.xml", "VANTRI_HEADLESS needs 0 or 1, not yes"},
        {"", "--bogus scene.xml", "unknown option --bogus"},
        {"", "--time soon scene.xml", "--time needs milliseconds from 0 to 86400000, not soon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        CommandResult r = Run(std::string("--headless ") + c.arguments, c.environment);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_EQ(r.output, std::string("vantri-browser: ") + c.said + " (vantri-browser --help gives the usage)\n");
    }
}

// A snapshot that cannot be written does not hide the rest of the run's end: the page's errors
// are counted as for any run.
TEST_F(BrowserMainTest, ASnapshotThatCannotBeTakenStillGivesThePagesErrors)
{
    Write("plain.html", "<html><body><script src=\"nothere.js\"></script></body></html>");
    CommandResult r = Run("--time 100 --snapshot out.png plain.html");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("vantri-browser: plain.html shows no plug-in or control to take a snapshot of\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("vantri-browser: the page had 1 error\n"), std::string::npos) << r.output;
}

} // namespace
