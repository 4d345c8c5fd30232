#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "browser/BrowserPage.h"
#include "browser/PageContainer.h"
#include "platform/com/ClassFactory.h"
#include "support/ModelFixtures.h"

namespace {

// Pages that host the control of this build, registered into a registry file of the test as
// vantri-regsvr does it. The log (the browser's lines and the page's, in order) is kept whole.
class ControlPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("VANTRI_REGISTRY", dir.Path("registry").c_str(), 1);
        void* library = ::dlopen(VT_CONTROL_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        auto reg = reinterpret_cast<DllRegisterServerFunc>(::dlsym(library, kDllRegisterServerName));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        ASSERT_EQ(::mkdir(dir.Path("site").c_str(), 0700), 0);
    }
    void TearDown() override
    {
        page.reset();
        ::unsetenv("VANTRI_REGISTRY");
    }
    std::string Site(const std::string& name) const { return dir.Path("site/" + name); }
    void Open(const std::string& path)
    {
        BrowserConfig config;
        config.headless = true;
        config.keepLog = false;
        config.logSink = [this](const std::string& line) {
            if (line.compare(0, 16, "status: Drawing ") != 0)
                log.push_back(line);
        };
        page = std::make_unique<CPageContainer>(config);
        std::string error;
        ASSERT_TRUE(page->Open(path, error)) << error;
    }
    void OpenHtml(const std::string& body)
    {
        std::vector<unsigned char> model = cube_model();
        std::ofstream(Site("cube.vtz"), std::ios::binary)
            .write(reinterpret_cast<const char*>(model.data()), std::streamsize(model.size()));
        std::ofstream(Site("page.html")) << "<html><body bgcolor=\"#203040\">" << body << "</body></html>";
        Open(Site("page.html"));
    }
    static std::string Object(const std::string& params)
    {
        return "<object id=\"vt\" classid=\"clsid:3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01\" width=\"160\" "
               "height=\"120\">" +
               params + "</object>";
    }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : log)
            if (l.compare(0, prefix.size(), prefix) == 0)
                out.push_back(l.substr(prefix.size()));
        return out;
    }
    std::size_t IndexOf(const std::string& line) const
    {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i] == line)
                return i;
        return log.size();
    }
    PngPixels Snapshot(const std::string& name)
    {
        PngPixels pixels;
        std::string error;
        EXPECT_TRUE(page->WriteSnapshot(Site(name), error)) << error;
        EXPECT_TRUE(pixels.Read(Site(name)));
        return pixels;
    }

    CTempDir dir;
    std::unique_ptr<CPageContainer> page;
    std::vector<std::string> log;
};

TEST_F(ControlPageTest, ExamplePageShowsTheModelAndItsScriptDrivesTheControl)
{
    Open(VT_SOURCE_DIR "/examples/control.html");
    page->Run(2500);
    EXPECT_EQ(Lines("console: "),
              (std::vector<std::string>{"renderer OpenGL, statistics ON, model cube.vtz", "wireframe"}));
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(), std::vector<std::string>{});
    int wireframe = Snapshot("wireframe.png").CountOtherThanCorner();
    page->Run(1000);
    EXPECT_EQ(Lines("console: ").back(), "solid");
    PngPixels solid = Snapshot("solid.png");
    EXPECT_EQ(solid.width, 640);
    EXPECT_EQ(solid.At(0, 0)[0], 0x20) << "the page's bgColor is the control's background";
    EXPECT_GT(solid.CountOtherThanCorner(), 640 * 480 / 10) << "the model fills a good part of the window";
    EXPECT_GT(solid.CountOtherThanCorner(), 3 * wireframe) << "the wireframe draws only the edges";
}

TEST_F(ControlPageTest, ActivationSeesLoadingAndTheSceneAppearsOnceThePageIsComplete)
{
    OpenHtml(Object("<param name=\"URL\" value=\"cube.vtz\"/>"));
    EXPECT_EQ(Lines("page: readyState: "), (std::vector<std::string>{"loading", "complete"}));
    EXPECT_EQ(Lines("status: "), std::vector<std::string>{}) << "nothing is shown while the page loads";
    page->Run(21); // the first tick of the page timer, due 20 ms after activation
    std::size_t complete = IndexOf("page: readyState: complete");
    std::size_t displaying = IndexOf("status: Displaying...");
    EXPECT_LT(complete, displaying);
    EXPECT_LT(displaying, log.size()) << "the scene appears within one page-timer tick";
    EXPECT_GT(Snapshot("frame.png").CountOtherThanCorner(), 100);
}

TEST_F(ControlPageTest, PageScriptsReachTheMembersThroughInvoke)
{
    OpenHtml(Object("<param name=\"URL\" value=\"cube.vtz\"/>") + R"(<script><![CDATA[
function show(names) {
  console.log(names.map(function (n) { return n + '=' + vt[n]; }).join(' '));
}
show(['URL', 'RENDERER', 'SHOWSTATS', 'ANIMATION', 'EXAMINER', 'CONTEXTMENU', 'XMLID', 'BACKCOLOR']);
vt.RENDERER = 'Direct3D';
vt.SHOWSTATS = 'on';
vt.ANIMATION = 'off';
vt.HREF = 'next.html';
show(['RENDERER', 'SHOWSTATS', 'ANIMATION', 'HREF']);
console.log([vt.ZoomIn(), vt.ZoomOut(), vt.IncreaseTesselation('a'), vt.DecreaseTesselation('a')].join(','));
console.log('before activation: [' + vt.VTGetAttribute('mySolid', 'position') + '] ' + typeof vt.FRAMESPERSECOND);
vt.VTSetAttribute('ball', 'color', '1 0 0');
]]></script>)");
    EXPECT_EQ(Lines("console: "),
              (std::vector<std::string>{
                  "URL=cube.vtz RENDERER=OpenGL SHOWSTATS=OFF ANIMATION=ON EXAMINER=OFF CONTEXTMENU=ON XMLID= "
                  "BACKCOLOR=#203040",
                  "RENDERER=OpenGL SHOWSTATS=ON ANIMATION=OFF HREF=next.html", ",,,", "before activation: [] number"}));
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(), std::vector<std::string>{});
}

TEST_F(ControlPageTest, ModelsOutsideThePageFolderOrNotFilesAreNotShown)
{
    ASSERT_EQ(::mkfifo(Site("fifo.vtz").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Site("folder.vtz").c_str(), 0700), 0);
    std::vector<unsigned char> model = cube_model();
    std::ofstream(dir.Path("outside.vtz"), std::ios::binary)
        .write(reinterpret_cast<const char*>(model.data()), std::streamsize(model.size()));
    for (const char* url : {"fifo.vtz", "folder.vtz", "../outside.vtz", "/dev/zero"}) {
        log.clear();
        OpenHtml(Object(std::string("<param name=\"URL\" value=\"") + url + "\"/>"));
        page->Run(100);
        EXPECT_EQ(Lines("page: readyState: ").back(), "complete") << url;
        EXPECT_EQ(Snapshot("frame.png").CountOtherThanCorner(), 0) << url;
    }
}

TEST_F(ControlPageTest, PlayCommandPlaysThePageFileHeadless)
{
    CommandResult r = run_command("env -u DISPLAY VANTRI_SNAPSHOTS='" + dir.Path("site") + "' '" VT_SOURCE_DIR
                                  "/scripts/play.sh' '" VT_BROWSER_PATH "' '" VT_SOURCE_DIR
                                  "/examples/control.html' --time 1000");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("page: readyState: complete"), std::string::npos) << r.output;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(Site("control.png"))) << r.output;
    EXPECT_GT(pixels.CountOtherThanCorner(), pixels.width * pixels.height / 10);
}

} // namespace
