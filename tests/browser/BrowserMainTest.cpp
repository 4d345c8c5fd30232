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

} // namespace
