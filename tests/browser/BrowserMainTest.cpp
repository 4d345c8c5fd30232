#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BrowserPage.h"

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
