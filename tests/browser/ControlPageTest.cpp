#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/BrowserPage.h"
#include "browser/ErrorList.h"
#include "browser/PageContainer.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/UserDialogs.h"
#include "platform/win32/WindowSystem.h"
#include "support/ImageBudgetLimit.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"
#include "support/Watchdog.h"

namespace {

using Rgb = bool (*)(int r, int g, int b);
bool red(int r, int g, int b) { return r > 150 && g < 110 && b < 110; }
bool orange(int r, int g, int b) { return r > 150 && g > 70 && g < 170 && b < 60; }
bool yellow(int r, int g, int b) { return r > 140 && g > 120 && b < 90 && r - g < 60; }
bool green(int r, int g, int b) { return g > 110 && r < 110 && b < 110; }
bool blue(int r, int g, int b) { return b > 130 && b > r + 60 && b > g + 20; }
bool grey(int r, int g, int b) { return r > 60 && r < 210 && std::abs(r - g) < 15 && std::abs(r - b) < 25; }

int count(const PngPixels& png, Rgb colour)
{
    int n = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const std::uint8_t* p = png.At(x, y);
            n += colour(p[0], p[1], p[2]);
        }
    return n;
}

std::string control_object(const std::string& params)
{
    return "<object id=\"vt\" classid=\"clsid:3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01\" width=\"160\" "
           "height=\"120\">" +
           params + "</object>";
}

// Pages that host the control of this build, registered into a registry file of the test as
// vantri-regsvr does it. The log (the browser's lines and the page's, in order) is kept whole.
class ControlPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(register_control(dir.Path("registry"), VT_CONTROL_PATH));
        ASSERT_EQ(::mkdir(dir.Path("site").c_str(), 0700), 0);
    }
    void TearDown() override
    {
        page.reset();
        ::unsetenv("VANTRI_REGISTRY");
    }
    std::string Site(const std::string& name) const { return dir.Path("site/" + name); }
    std::chrono::milliseconds scriptLimit{10000};
    void Open(const std::string& path)
    {
        BrowserConfig config;
        config.headless = true;
        config.keepLog = false;
        config.scriptLimit = scriptLimit;
        config.logSink = [this](const std::string& line) {
            if (line.compare(0, 16, "status: Drawing ") != 0)
                log.push_back(line);
        };
        config.messageSink = [this](const std::string& line) { said.push_back(line); };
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
    static std::string Object(const std::string& params) { return control_object(params); }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        return lines_with_prefix(log, prefix);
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
    std::vector<std::string> said; // the messages for the user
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

// A TimerEvent with both times starts two page timers of one call, its one-shot one and its
// interval, whose texts the control writes in two ways: a handler that never returns is one
// failure, reported once whichever timer met it first.
TEST_F(ControlPageTest, AnEndlessHandlerOfBothTimersOfAnEventIsReportedOnce)
{
    scriptLimit = std::chrono::milliseconds(200);
    OpenHtml(Object("<param name=\"XMLID\" value=\"s\"/>") +
             "<xml id=\"s\"><![CDATA[<Scene id=\"s\"><Solid id=\"b\"><GeomSphere id=\"g\"/></Solid>"
             "<TimerEvent id=\"t\" at=\"100\" every=\"300\" handler=\"spin\"/></Scene>]]></xml>"
             "<script>var calls = 0; function spin() { console.log('spin ' + ++calls); for (;;) {} }</script>");
    page->Run(1500);
    EXPECT_GE(Lines("console: spin ").size(), 2u) << "both timers called the handler";
    const std::vector<std::string> errors = page->GetBrowser().GetScriptErrors();
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("a page script ran for more than 200 ms and was stopped (called by a timer: spin(\"s\",", 0),
              0u)
        << errors[0];
    EXPECT_EQ(page->GetBrowser().GetScriptErrorCount(), 1u);
}

// A handler the control calls that never returns is stopped at the limit as a script error; its
// timer is cleared, so it is not stopped again at every tick, and the page plays on.
TEST_F(ControlPageTest, EndlessHandlerIsStoppedAtTheLimitAndItsTimerCleared)
{
    scriptLimit = std::chrono::milliseconds(200);
    OpenHtml(Object("<param name=\"XMLID\" value=\"s\"/>") +
             "<xml id=\"s\"><![CDATA[<Scene id=\"s\"><Solid id=\"b\"><GeomSphere id=\"g\"/></Solid>"
             "<TimerEvent id=\"t\" every=\"100\" handler=\"onTick\"/></Scene>]]></xml><script>var ticks = 0;"
             " function onTick() { console.log('tick ' + ++ticks); for (;;) {} }"
             " setInterval(function () { console.log('page'); }, 100);</script>");
    page->Run(600);
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(),
              std::vector<std::string>{
                  "a page script ran for more than 200 ms and was stopped (called by a timer: onTick(\"s\",\"t\");)"});
    EXPECT_EQ(Lines("console: tick "), std::vector<std::string>{"1"});
    EXPECT_GE(Lines("console: page").size(), 4u) << "the page plays on";
}

// A page that appends a node into itself is refused: the call throws in the page the exception
// the control gave with its reason (DISP_E_EXCEPTION). A catch sees it, and what the page does next
// works; uncaught, it is a script error naming the call. Nothing goes round for ever.
TEST_F(ControlPageTest, AppendingANodeIntoItselfIsARefusedCall)
{
    Watchdog watchdog(std::chrono::seconds(60), "the page's self append");
    OpenHtml(Object("<param name=\"XMLID\" value=\"s\"/>") +
             "<xml id=\"s\"><Scene id=\"w\"><Solid id=\"a\"><GeomSphere id=\"g\"/></Solid></Scene></xml>"
             "<script><![CDATA[setTimeout(function () {"
             "  vt.VTCreateNode('Solid', 'n');"
             "  try { vt.VTAppendChild('n', 'n'); console.log('appended'); }"
             "  catch (e) { console.log(e.name + ': ' + e.message); }"
             "  vt.VTUpdateNode('n'); vt.VTSetExtraParam('n', 'p', 'v'); console.log(vt.VTGetExtraParam('n', 'p'));"
             "}, 100);"
             "setTimeout(function append() { vt.VTAppendChild('n', 'n'); console.log('appended'); }, 200);"
             "]]></script>");
    page->Run(300);
    const std::string refused =
        "Error: vt.VTAppendChild: cannot append \"n\" to \"n\": the element would contain itself";
    EXPECT_EQ(Lines("console: "), (std::vector<std::string>{refused, "v"}));
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(),
              std::vector<std::string>{Site("page.html") + ":1: " + refused + " (in append, called by a timer)"});
}

// A thousand spheres heaped at one point in an island stop the simulation in their first step;
// the control says so once, naming the island, the page plays on, and the browser counts it as a
// failure of the run, with the words of the alert.
TEST_F(ControlPageTest, HeapedBodiesInAnIslandStopTheSimulationWithAMessage)
{
    std::string scene = "<Scene id=\"s\">";
    for (int i = 0; i < 1000; ++i)
        scene += "<Solid id=\"s" + std::to_string(i) + "\"><VolSphere id=\"v" + std::to_string(i) + "\"/></Solid>";
    OpenHtml(Object("<param name=\"XMLID\" value=\"heap\"/>") + "<xml id=\"heap\">" + scene +
             "</Scene></xml><script>setInterval(function () { console.log('page'); }, 100);</script>");
    page->Run(2000);
    const std::vector<std::string> alerts = Lines("alert: ");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().rfind("the XML data island \"heap\": the simulation stopped: too many bodies lie inside "
                                   "each other (more than 131072 pairs overlap",
                                   0),
              0u)
        << alerts.front();
    EXPECT_EQ(page->GetBrowser().GetPlayErrors(), alerts);
    EXPECT_GE(Lines("console: page").size(), 10u) << "the page plays on";
}

// The bounds of a page's edits hold on both faces: the call past one is refused with the reason,
// as a script error of the call, and the page goes on.
TEST_F(ControlPageTest, EditsPastTheirBoundsAreRefusedCallsOnBothFaces)
{
    Watchdog watchdog(std::chrono::seconds(120), "the page's edits");
    // Thousands of edits in one script are work this counts, not a race with the script limit.
    scriptLimit = std::chrono::hours(1);
    const char* scene = "<Scene id=\"w\"><Solid id=\"a\"><GeomSphere id=\"g\"/></Solid></Scene>";
    std::ofstream(Site("scene.xml")) << scene;
    OpenHtml("<embed id=\"p\" src=\"scene.xml\" type=\"application/x-vtz\"/>" +
             Object("<param name=\"XMLID\" value=\"s\"/>") + "<xml id=\"s\">" + scene +
             "</xml><script><![CDATA[function refused(call) {"
             "  try { call(); console.log('done'); } catch (e) { console.log(e.message); }"
             "}"
             "function edit(face) {"
             "  for (var i = 0; i < 4096; ++i) face.VTCreateNode('T' + i, 't' + i);"
             "  refused(function () { face.VTCreateNode('Fresh', 'f'); });"
             "  var above = 'w';"
             "  for (var level = 2; level < 257; ++level) {"
             "    face.VTCreateNode('T0', 'c' + level); face.VTAppendChild(above, 'c' + level); above = 'c' + level;"
             "  }"
             "  face.VTCreateNode('T0', 'c257');"
             "  refused(function () { face.VTAppendChild(above, 'c257'); });"
             "}"
             "setTimeout(function () { edit(vt); edit(p); }, 200);]]></script>");
    page->Run(400);
    // Each refusal is thrown in the page, which catches it: no script error is left over.
    EXPECT_TRUE(page->GetBrowser().GetScriptErrors().empty());
    std::vector<std::string> expected;
    for (const char* face : {"vt", "p"}) {
        expected.push_back(std::string(face) +
                           ".VTCreateNode: cannot create \"f\": the page's edits may use at most 4096 different element "
                           "and attribute names");
        expected.push_back(std::string(face) +
                           ".VTAppendChild: cannot append \"c257\" to \"c256\": it would lie more than 256 levels deep");
    }
    EXPECT_EQ(Lines("console: "), expected);
}

// A page hosting the plug-in and the control has one image budget, the process's: the program,
// the plug-in and the control reach the same one. It is charged with the images and textures of
// both components, and a limit the program sets holds for both together.
TEST_F(ControlPageTest, PluginAndControlShareTheProcesssImageBudget)
{
    const auto scene = [](const char* image) {
        return std::string("<Scene id=\"s\"><SolidCamera id=\"c\" position=\"0 0 5\" targetPoint=\"0 0 0\" fixed=\"1\"/>"
                           "<Solid id=\"globe\" fixed=\"1\"><GeomSphere id=\"g\" radius=\"1\"><EnvMap id=\"sky\" url=\"") +
               image + "\"/></GeomSphere></Solid></Scene>";
    };
    for (const char* image : {"one.jpg", "two.jpg"}) {
        const std::vector<unsigned char> jpeg = jpeg_make_solid(512, 512, {30, 60, 200});
        std::ofstream(Site(image), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    std::ofstream(Site("scene.xml")) << scene("one.jpg");
    const std::string body = "<embed src=\"scene.xml\" type=\"application/x-vtz\"/>" +
                             Object("<param name=\"XMLID\" value=\"island\"/>") + "<xml id=\"island\"><![CDATA[" +
                             scene("two.jpg") + "]]></xml>";
    constexpr std::int64_t kDecoded = 512 * 512 * 3;
    std::int64_t both = 0;
    {
        CImageBudgetLimit roomy(std::int64_t(256) << 20);
        OpenHtml(body);
        page->Run(500);
        both = CImageBudget::Get().GetUsed();
        EXPECT_GE(both, 2 * kDecoded) << "the images of both components are charged to the program's budget";
        page.reset();
        EXPECT_EQ(CImageBudget::Get().GetUsed(), 0) << "and given back when they go";
    }
    // A limit that affords one component's image and texture but not both.
    const std::int64_t limit = both / 2 + kDecoded / 2;
    CImageBudgetLimit tight(limit);
    log.clear();
    OpenHtml(body);
    page->Run(500);
    EXPECT_GT(CImageBudget::Get().GetUsed(), 0);
    EXPECT_LE(CImageBudget::Get().GetPeak(), limit);
}

// An image that the control's scene asks for and cannot use fails the run with its name and the
// reason, as through the plug-in; one whose download the page refused (larger than an image file
// may be) is that one error of the page.
TEST_F(ControlPageTest, ImagesTheSceneCannotUseAreNamedWithTheirReason)
{
    std::ofstream(Site("noise.jpg")) << "\x13\x37 no image at all";
    const std::vector<unsigned char> big = jpeg_make_solid(1024, 1024, {30, 60, 200});
    std::ofstream(Site("big.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(big.data()), std::streamsize(big.size()));
    std::ofstream(Site("huge.jpg")).close(); // made sparse: no bytes are written
    ASSERT_EQ(::truncate(Site("huge.jpg").c_str(), std::int64_t(65) << 20), 0);
    CImageBudgetLimit budget(std::int64_t(2) << 20);
    const auto globe = [](const char* id, const char* image) {
        return std::string("<Solid id=\"") + id + "\" fixed=\"1\"><GeomSphere id=\"g" + id + "\"><EnvMap id=\"e" + id +
               "\" url=\"" + image + "\"/></GeomSphere></Solid>";
    };
    OpenHtml(Object("<param name=\"XMLID\" value=\"s\"/>") + "<xml id=\"s\"><Scene id=\"s\">" + globe("a", "noise.jpg") +
             globe("b", "big.jpg") + globe("c", "huge.jpg") + "</Scene></xml>");
    page->Run(300);
    std::vector<std::string> errors = page->GetBrowser().GetFileErrors();
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"big.jpg: the image budget of 2 MiB cannot afford it",
                                                "noise.jpg: not a JPEG image"}));
    EXPECT_EQ(Lines("page: error: the object vt cannot download huge.jpg").size(), 1u);
}

// A handler the control calls that throws is a page script error, named as the plug-in's are:
// the page's line, the function and what the control called.
TEST_F(ControlPageTest, HandlerThatThrowsSaysWhereAndWhatTheControlCalled)
{
    OpenHtml(Object("<param name=\"XMLID\" value=\"s\"/>") +
             "<xml id=\"s\"><![CDATA[<Scene id=\"s\" onLoad=\"init()\"><Solid id=\"b\"><GeomSphere id=\"g\"/>"
             "</Solid></Scene>]]></xml>\n<script>\nfunction init() {\n  null.f();\n}\n</script>");
    page->Run(500);
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(),
              std::vector<std::string>{Site("page.html") +
                                       ":4: TypeError: cannot read property 'f' of null (in init, called by a control: init())"});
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

struct UnshownCase {
    const char* name;
    std::string body;
    const char* said; // part of a message box ("CAPTION: TEXT") or of the page's log
};

class ControlPageUnshown : public ControlPageTest, public ::testing::WithParamInterface<UnshownCase> {};

// A scene the control cannot show is said, in the control's message box or by the page, and the
// page counts it as failed.
TEST_P(ControlPageUnshown, SaysWhyAndFailsThePage)
{
    std::ofstream(Site("notes.txt")) << "plain words";
    std::ofstream(Site("broken.xml")) << "<Scene id=\"s\"><Solid></Scene>";
    std::ofstream(Site("short.vtz")) << "KQEM";
    OpenHtml(GetParam().body);
    page->Run(200);
    // The page's browser started the window system afresh: its boxes are this page's.
    std::string shown;
    for (const auto& box : CWindowSystem::Instance().Dialogs().messageBoxes)
        shown += box.caption + ": " + box.text + "\n";
    for (const std::string& line : log)
        shown += line + "\n";
    EXPECT_NE(shown.find(GetParam().said), std::string::npos) << shown;
    EXPECT_GE(page->GetErrorCount(), 1u) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlPageUnshown,
    ::testing::Values(
        UnshownCase{"SourceNotAScene",
                    control_object("") + "<script>vt.VTSetSource('notes.txt');</script>",
                    "error: not a scene or a model file: notes.txt"},
        UnshownCase{"SourceNotWellFormed",
                    control_object("") + "<script>vt.VTSetSource('broken.xml');</script>",
                    "error: broken.xml: line 1, column "},
        UnshownCase{"UrlNotAModel", control_object("<param name=\"URL\" value=\"notes.txt\"/>"),
                    "VantriCtl: not a model file: notes.txt"},
        // The model reader refuses this one without a message box of its own.
        UnshownCase{"ModelTooShort", control_object("<param name=\"URL\" value=\"short.vtz\"/>"),
                    "error: short.vtz: the file is shorter than"},
        UnshownCase{"MissingIsland", control_object("<param name=\"XMLID\" value=\"nowhere\"/>"),
                    "no XML data island \"nowhere\""},
        UnshownCase{"EmptyIsland", control_object("<param name=\"XMLID\" value=\"s\"/>") + "<xml id=\"s\"></xml>",
                    "VantriCtl: the XML data island \"s\" holds no Scene"},
        UnshownCase{"IslandOfWords", control_object("<param name=\"XMLID\" value=\"s\"/>") + "<xml id=\"s\"><p>hello</p></xml>",
                    "VantriCtl: the XML data island \"s\" holds no Scene"},
        UnshownCase{"IslandOfAPage",
                    control_object("<param name=\"XMLID\" value=\"s\"/>") + "<xml id=\"s\" src=\"page.html\"></xml>",
                    "VantriCtl: the XML data island \"s\" holds no Scene"},
        UnshownCase{"MalformedIsland",
                    control_object("<param name=\"XMLID\" value=\"s\"/>") +
                        "<xml id=\"s\"><![CDATA[<Scene><Solid></Scene>]]></xml>",
                    "XML Error line 1, column 17 of the XML data island \"s\": expected end of tag 'Solid'"},
        // The file of an island's src is named as the page wrote it.
        UnshownCase{"MalformedIslandFile",
                    control_object("<param name=\"XMLID\" value=\"s\"/>") + "<xml id=\"s\" src=\"broken.xml\"></xml>",
                    "XML Error line 1, column 24 of broken.xml: expected end of tag 'Solid'"}),
    [](const auto& info) { return std::string(info.param.name); });

// An island whose src cannot be read (missing, outside the page folder) is said in one line that
// names the island, the file as the page wrote it and why: it has no line of text to point at.
TEST_F(ControlPageTest, AnIslandFileThatCannotBeReadIsSaidInOneLine)
{
    std::ofstream(dir.Path("outside.xml")) << "<Scene id=\"s\"/>";
    struct Case {
        const char* src;
        std::string text;
    };
    for (const Case& c : {Case{"missing.xml", "cannot load missing.xml: no such file"},
                          Case{"../outside.xml", "cannot load ../outside.xml: outside the page folder"}}) {
        SCOPED_TRACE(c.src);
        log.clear();
        OpenHtml(Object("<param name=\"XMLID\" value=\"s\"/>") + "<xml id=\"s\" src=\"" + c.src + "\"></xml>");
        page->Run(200);
        const auto& boxes = CWindowSystem::Instance().Dialogs().messageBoxes;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "XML Error of the XML data island \"s\"");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(page->GetErrorCount(), 1u);
        EXPECT_EQ(Lines("page: island s: "), std::vector<std::string>{c.text});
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

// A scene source set by a script comes through the page's cache into the control's own island.
TEST_F(ControlPageTest, ScriptSourceIsPlayedFromThePageCacheThroughAnIsland)
{
    std::ofstream(Site("ball.xml")) << R"(<Scene id="w"><Solid id="ball" fixed="1">)"
                                       R"(<GeomSphere id="ballShape" radius="1" color="0.9 0.1 0.1"/></Solid></Scene>)";
    OpenHtml(Object("") + R"(<script><![CDATA[
setTimeout(function () { vt.VTSetSource('ball.xml'); console.log(vt.VTGetAttribute('ballShape', 'radius')); }, 100);
]]></script>)");
    page->Run(300);
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(), std::vector<std::string>{});
    EXPECT_EQ(Lines("console: "), std::vector<std::string>{"1.000000"});
    EXPECT_GT(count(Snapshot("ball.png"), red), 200);
}

// A page that fails anew at every tick (here a source that does not parse, set again and again)
// has every error counted, but a browser that keeps no log keeps none of them in the page's log
// either, and only the first are said.
TEST_F(ControlPageTest, EndlessPageErrorsAreCountedButOnlyTheFirstAreSaid)
{
    std::ofstream(Site("bad.xml")) << "<Scene id=\"x\"><Solid";
    OpenHtml(Object("") + "<script><![CDATA[\nvar n = 0;\n"
                          "setInterval(function () { ++n; vt.VTSetSource('bad.xml'); }, 10);\n]]></script>");
    const std::size_t opened = page->GetPageLog().size();
    page->Run(3000);
    const std::size_t ticks = std::stoul(page->GetBrowser().GetPage().GetGlobalText("n"));
    EXPECT_GT(ticks, CErrorList::KEPT + 50);
    EXPECT_EQ(page->GetErrorCount(), ticks);
    EXPECT_EQ(page->GetPageLog().size(), opened);
    ASSERT_EQ(said.size(), CErrorList::KEPT + 1);
    EXPECT_EQ(said.front(), "vantri-browser: bad.xml: line 1, column 21: unexpected end of input");
    EXPECT_EQ(said.back(), "vantri-browser: more errors of the page are counted, not shown");
}

// A page that makes the control show a message box at every tick (a source that is no model,
// which the page says in its own words, or an island that is not there) has each one counted as
// an error of the page, but only the first are said, and the window layer records only the first.
TEST_F(ControlPageTest, EndlessMessageBoxesAreCountedButOnlyTheFirstKept)
{
    Watchdog watchdog(std::chrono::seconds(300), "the boxes of every tick");
    std::ofstream(Site("notes.vtz")) << "plain words";
    struct Case {
        const char* what;
        std::string tick;
        std::string first;
        std::string leftOut;
    };
    const Case cases[] = {
        {"a source that is no model", "vt.URL = 'notes.vtz'; vt.URL = '';",
         "vantri-browser: notes.vtz: the file is no model: it does not start with the tag KQEM",
         "vantri-browser: more errors of the page are counted, not shown"},
        {"an island that is not there", "vt.XMLID = 'nowhere'; vt.XMLID = '';",
         "vantri-browser: VantriCtl: no XML data island \"nowhere\" on the page",
         "vantri-browser: more message boxes are counted, not shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.reset();
        said.clear();
        OpenHtml(Object("") + "<script><![CDATA[\nvar n = 0;\nsetInterval(function () { ++n; " + c.tick +
                 " }, 10);\n]]></script>");
        page->Run(12000);
        const std::size_t ticks = std::stoul(page->GetBrowser().GetPage().GetGlobalText("n"));
        EXPECT_GT(ticks, CUserDialogs::RECORD_LIMIT + 100);
        EXPECT_EQ(page->GetErrorCount(), ticks);
        EXPECT_LE(headless_message_boxes().size(), CUserDialogs::RECORD_LIMIT);
        EXPECT_EQ(said.size(), CErrorList::KEPT + 1);
        EXPECT_EQ(said.empty() ? "" : said.front(), c.first);
        EXPECT_EQ(said.empty() ? "" : said.back(), c.leftOut);
    }
}

// The example pages whose scene lives in a data island, played as ./run.sh plays them without a
// display (five seconds, 640 x 480): what their comments claim, as log lines and as pixels of the
// last frame (at least, or exactly 0 where something must be gone).
TEST_F(ControlPageTest, IslandExamplePagesShowWhatTheirCommentsSay)
{
    struct Pixels {
        const char* what;
        Rgb colour;
        int atLeast; // 0: none at all
    };
    struct Claim {
        const char* page;
        std::vector<std::string> console;
        std::vector<Pixels> pixels;
    };
    const std::vector<Claim> claims = {
        // No Limit and no camera in the island: the control's own box and camera show all three.
        {"island",
         {"limit -3.600000 -1.100000 -3.600000 to 3.600000 1.600000 3.600000", "cam at 7.200000 2.950000 7.200000"},
         {{"cube", red, 1500}, {"ball", blue, 1500}, {"ground", green, 5000}}},
        // The island loads tower.xml; its timer event calls the page.
        {"tower",
         {"tower timer: tower started"},
         {{"top", red, 2000}, {"middle", orange, 2000}, {"bottom", yellow, 2000}, {"plinth", grey, 5000}}},
        // The script's edits: a yellow lamp built from created elements, the box read back, its
        // label, the green ball removed; the rebuilt box is blue again.
        {"island-editing",
         {"box colour 0.950000 0.500000 0.050000", "box label: the crate", "edited",
          "box colour 0.100000 0.200000 0.900000"},
         {{"lamp", yellow, 1000}, {"box", blue, 2000}, {"removed ball", green, 0}}},
    };
    for (const Claim& claim : claims) {
        const std::string page = claim.page;
        CommandResult r = run_command("timeout 120 env -u DISPLAY VANTRI_SNAPSHOTS='" + dir.Path("site") + "' '" VT_SOURCE_DIR
                                      "/scripts/play.sh' '" VT_BROWSER_PATH "' '" VT_SOURCE_DIR "/examples/" +
                                      page + ".html'");
        ASSERT_EQ(r.exitCode, 0) << page << ": " << r.output;
        EXPECT_EQ(r.output.find("error"), std::string::npos) << page << ": " << r.output;
        std::vector<std::string> console;
        for (std::size_t at = r.output.find("console: "); at != std::string::npos; at = r.output.find("console: ", at + 1))
            console.push_back(r.output.substr(at + 9, r.output.find('\n', at) - at - 9));
        EXPECT_EQ(console, claim.console) << page;
        PngPixels png;
        ASSERT_TRUE(png.Read(Site(page + ".png"))) << page << ": " << r.output;
        ASSERT_EQ(png.width, 640);
        for (const Pixels& p : claim.pixels) {
            if (p.atLeast == 0)
                EXPECT_EQ(count(png, p.colour), 0) << page << ": " << p.what;
            else
                EXPECT_GE(count(png, p.colour), p.atLeast) << page << ": " << p.what;
        }
    }
}

// Between the edit and the rebuild, the box shows the colour the script gave the scene only.
TEST_F(ControlPageTest, EditedBoxIsOrangeUntilTheIslandRebuildsIt)
{
    Open(VT_SOURCE_DIR "/examples/island-editing.html");
    page->Run(2000);
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(), std::vector<std::string>{});
    PngPixels edited = Snapshot("edited.png");
    EXPECT_GE(count(edited, orange), 2000);
    EXPECT_EQ(count(edited, blue), 0);
    EXPECT_EQ(count(edited, green), 0);
}

} // namespace

namespace {

// How many pixels of the snapshot's rectangle [x0, x1) x [y0, y1) are of the colour.
int count_in(const PngPixels& png, Rgb colour, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < std::min(y1, png.height); ++y)
        for (int x = x0; x < std::min(x1, png.width); ++x) {
            const std::uint8_t* p = png.At(x, y);
            n += colour(p[0], p[1], p[2]);
        }
    return n;
}

bool page_background(int r, int g, int b)
{
    return r == 0x20 && g == 0x30 && b == 0x40;
}

} // namespace

// The plug-in and the control of one page are laid out as one: side by side in document order,
// each at its own width and height (one without a width takes what the others leave of the
// page's), and the snapshot shows them all as they sit on the page.
TEST_F(ControlPageTest, AnEmbedAndAnObjectSitSideBySideAndTheSnapshotShowsBoth)
{
    std::ofstream(Site("ball.xml")) << R"(<Scene id="w"><SolidCamera id="c" position="0 0 5" targetPoint="0 0 0" )"
                                       R"(fixed="1"/><Solid id="ball" fixed="1"><GeomSphere id="g" radius="1.5" )"
                                       R"(color="0.9 0.1 0.1"/></Solid></Scene>)";
    OpenHtml("<embed id=\"p\" src=\"ball.xml\" type=\"text/xml\" backColor=\"#000000\"/>" +
             Object("<param name=\"URL\" value=\"cube.vtz\"/>"));
    page->Run(300);
    PngPixels shown = Snapshot("both.png");
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    // The plug-in: the page's width that the control (160 wide) leaves, and the page's height.
    EXPECT_GT(count_in(shown, red, 0, 0, 480, 480), 2000) << "the ball of the plug-in";
    EXPECT_EQ(count_in(shown, red, 480, 0, 640, 480), 0);
    // The control beside it, 160 x 120, showing its cube on the page's colour.
    EXPECT_GT(160 * 120 - count_in(shown, page_background, 480, 0, 640, 120), 500) << "the control's cube";
    // Below the control, the page itself.
    EXPECT_EQ(count_in(shown, page_background, 480, 120, 640, 480), 160 * 360);
}
