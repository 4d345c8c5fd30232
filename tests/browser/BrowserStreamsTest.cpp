#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <unistd.h>

#include "BrowserPage.h"
#include "browser/ErrorList.h"
#include "support/HeapInUse.h"
#include "platform/win32/HeadlessControl.h"
#include "support/ImageBudgetLimit.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"
#include "support/Watchdog.h"

namespace {

using BrowserStreamsTest = BrowserPageTest;

// A private TMPDIR while it lives; the names made in it can be listed.
class ScopedTmpDir {
public:
    ScopedTmpDir()
    {
        const char* old = std::getenv("TMPDIR");
        m_hadOld = old != nullptr;
        m_old = old ? old : "";
        char pattern[] = "/tmp/vt-browser-tmpdir-XXXXXX";
        if (::mkdtemp(pattern))
            m_path = pattern;
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;
    ~ScopedTmpDir()
    {
        if (m_hadOld)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ::rmdir(m_path.c_str());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(m_path.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};

// The y coordinate of a position text "x y z".
float YOf(const std::string& position)
{
    float x = 0, y = 0, z = 0;
    if (std::sscanf(position.c_str(), "%f %f %f", &x, &y, &z) != 3)
        return 1e9f;
    return y;
}

TEST_F(BrowserStreamsTest, ModelAndTextureDownloadsInterleaveAndEachElementGetsItsOwnFile)
{
    WriteBytes("cube.vtz", cube_model());
    WriteBytes("sky.jpg", jpeg_make_solid(16, 16, {40, 90, 200}));
    Write("scene.xml", R"(<Scene id="world">
  <GravityForce id="gravity" vector="0 -9.81 0"/>
  <SolidCamera id="camera" position="0 0 8" targetPoint="0 0 0" fixed="1"/>
  <SolidPointLight id="lamp" position="2 4 8" fixed="1"/>
  <Solid id="box" position="-2 0 0">
    <GeomURL id="boxShape" url="cube.vtz"/>
    <VolGeom id="boxVolume" url="cube.vtz"/>
  </Solid>
  <Solid id="globe" position="1.5 0 0" fixed="1">
    <GeomSphere id="globeShape" radius="1"><EnvMap id="sky" url="sky.jpg"/></GeomSphere>
  </Solid>
  <Solid id="lost" position="0 2 0">
    <GeomURL id="lostShape" url="missing.vtz"/>
    <VolSphere id="lostVolume" radius="0.3"/>
  </Solid>
</Scene>)");
    CBrowser& b = Open("");
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(400);

    // One download per url, started while the scene is read; the browser steps the streams in
    // turn, so the texture's stream runs inside the model's.
    EXPECT_EQ(b.GetStreamTrace(),
              (std::vector<std::string>{"new scene.xml", "file scene.xml", "end scene.xml", "new cube.vtz",
                                        "new sky.jpg", "notify missing.vtz 1", "file cube.vtz", "file sky.jpg",
                                        "end cube.vtz", "end sky.jpg", "notify cube.vtz 0", "notify sky.jpg 0"}));
    // Only the missing file fails; every solid got its body all the same and falls.
    EXPECT_EQ(Lines("alert: "), std::vector<std::string>{"Error while downloading file: missing.vtz"});
    Script("console.log(player.VTGetAttribute('box', 'position') + '|' + player.VTGetAttribute('lost', 'position'));");
    std::vector<std::string> console = Console();
    ASSERT_EQ(console.size(), 1u);
    std::size_t bar = console[0].find('|');
    EXPECT_LT(YOf(console[0].substr(0, bar)), -0.1f) << console[0];
    EXPECT_LT(YOf(console[0].substr(bar + 1)), 1.9f) << console[0];
    EXPECT_GT(Snapshot().CountOtherThanCorner(), 500);
}

TEST_F(BrowserStreamsTest, ModelWithABadChecksumShowsTheReadersMessageBox)
{
    std::vector<unsigned char> model = cube_model();
    model.back() ^= 0x5a;
    WriteBytes("bad.vtz", model);
    Write("scene.xml", R"(<Scene id="world"><Solid id="box"><GeomURL id="boxShape" url="bad.vtz"/></Solid></Scene>)");
    CBrowser& b = Open("");
    const std::size_t boxes = headless_message_boxes().size();
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(300);
    ASSERT_EQ(headless_message_boxes().size(), boxes + 1);
    EXPECT_EQ(headless_message_boxes().back().text, "Invalid Checksum in QEM file");
    EXPECT_EQ(headless_message_boxes().back().caption, "QEM reader error");
}

TEST_F(BrowserStreamsTest, SetSourceLoadsANewSceneOrModelAndAFailedOneKeepsTheScene)
{
    WriteBytes("cube.vtz", cube_model());
    Write("first.xml", R"(<Scene id="first"><Solid id="one" position="1 2 3"><GeomCube id="g"/></Solid></Scene>)");
    Write("second.xml", R"(<Scene id="second"><Solid id="two" position="4 5 6"><GeomCube id="g"/></Solid>
  <TimerEvent id="t" at="0" handler="onSecond"/></Scene>)");
    CBrowser& b = Open(R"(
function onSecond(owner) { console.log('loaded ' + owner); }
function report() {
  console.log('[' + player.VTGetAttribute('one', 'position') + '][' + player.VTGetAttribute('two', 'position') +
              '][' + (player.VTGetAttribute('mySolid', 'position') != '') + ']');
}
)");
    ASSERT_EQ(Embed("first.xml"), 0);
    b.Run(200);
    Script("player.VTSetSource('second.xml');");
    b.Run(300);
    Script("report();");
    EXPECT_EQ(Console(), (std::vector<std::string>{"loaded second", "[][4.000000 5.000000 6.000000][false]"}));

    // A model source is wrapped in the default scene, although the window has long been there.
    Script("player.VTSetSource('cube.vtz');");
    b.Run(300);
    Script("report();");
    EXPECT_EQ(Console().back(), "[][][true]");
    EXPECT_GT(Snapshot().CountOtherThanCorner(), 100);

    // A source that cannot be loaded leaves what is shown.
    Script("player.VTSetSource('first.xml');");
    b.Run(300);
    Script("player.VTSetSource('nowhere.xml');");
    b.Run(300);
    Script("report();");
    EXPECT_EQ(Console().back(), "[1.000000 2.000000 3.000000][][false]");
    EXPECT_NE(b.GetLoadError().find("nowhere.xml"), std::string::npos);
    EXPECT_TRUE(b.GetScriptErrors().empty());
}

// A source that cannot be shown is the load error, named as the page named it; that is the one
// report of it: the plug-in's own alert about it is not logged again.
TEST_F(BrowserStreamsTest, SourcesThatAreNoSceneAreLoadErrorsNamedAsThePageNamedThem)
{
    struct Case {
        const char* name;
        std::string content;
        std::string loadError;
    };
    const std::vector<unsigned char> cube = cube_model();
    std::string wide = "<Scene id=\"s\"><Solid";
    for (int i = 0; i < 4096; ++i)
        wide += " a" + std::to_string(i) + "=\"\"";
    wide += "/>";
    std::vector<unsigned char> badSum = cube;
    badSum.back() ^= 0x5a;
    const Case cases[] = {
        {"broken.xml", "<Scene><Solid>", "broken.xml: line 1, column 15: input ended before"},
        {"badsum.vtz", std::string(badSum.begin(), badSum.end()), "badsum.vtz: the checksum does not match"},
        // The reader refuses a file this short without a word of its own.
        {"short.vtz", "KQEM\1\2", "short.vtz: the file is shorter than"},
        {"empty.xml", "", "empty.xml: line 1, column 1: "},
        // Checked within the plug-in's own limits: no expansion into gigabytes.
        {"long.xml", "<!DOCTYPE Scene [<!ENTITY a \"" + std::string(20000, 'x') + "\">]><Scene id=\"&a;\"/>",
         "long.xml: the entity 'a' has more than 16384 characters"},
        {"laughs.xml",
         "<!DOCTYPE Scene [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<Scene id=\"&d;&d;\"/>",
         "laughs.xml: line 1, column "},
        // Held to the names and document types the plug-in's parser takes.
        // Placed at the name that passed the limit (Scene, id, Solid, a0 to a4092 came before).
        {"wide.xml", wide + "</Scene>",
         "wide.xml: line 1, column " + std::to_string(wide.find(" a4093=") + 2) +
             ": the text uses more than 4096 different element and attribute names"},
        {"defaults.xml", "<!DOCTYPE Scene [<!ATTLIST Solid mass CDATA \"1\">]><Scene id=\"s\"/>",
         "defaults.xml: line 1, column 48: default attribute values are not accepted (the attribute \"mass\" of "
         "\"Solid\")"},
        {"other.xml", "<Page/>", "not a scene or a model file: other.xml"},
        // Named as a model, a file is the reader's to judge.
        {"text.vtz", "hello", "text.vtz: the file is shorter than a model's header"},
        {"notes.md", "# notes", "not a scene or a model file: notes.md"},
        {"scene.xml", "<Scene id=\"s\"/>", ""},
        {"cube.vtz", std::string(cube.begin(), cube.end()), ""},
    };
    for (const Case& c : cases) {
        Write(c.name, c.content);
        CBrowser& b = Open("");
        ASSERT_EQ(Embed(c.name), 0);
        b.Run(200);
        EXPECT_EQ(b.GetLoadError().substr(0, c.loadError.size()), c.loadError) << c.name;
        EXPECT_EQ(b.GetLoadError().empty(), c.loadError.empty()) << b.GetLoadError();
        EXPECT_EQ(Lines("alert: "), std::vector<std::string>{}) << c.name;
    }
}

// A model stored as several gzip members, or with zero padding after its stream, is the same
// model: the plug-in draws the same frame from each packing (once it drew nothing at all).
TEST_F(BrowserStreamsTest, ModelsPackedInSeveralGzipMembersDrawAsOne)
{
    const std::vector<unsigned char> column = column_model();
    const std::size_t n = column.size();
    std::vector<unsigned char> padded = CQemWriter::Gzip(column);
    padded.insert(padded.end(), 1024, 0);
    const std::pair<const char*, std::vector<unsigned char>> packings[] = {
        {"one.vtz", CQemWriter::Gzip(column)},
        {"two.vtz", CQemWriter::GzipMembers(column, {n / 2})},
        {"three.vtz", CQemWriter::GzipMembers(column, {n / 3, 2 * n / 3})},
        {"padded.vtz", padded},
    };
    PngPixels first;
    for (const auto& [name, bytes] : packings) {
        WriteBytes(name, bytes);
        CBrowser& b = Open("");
        ASSERT_EQ(Embed(name), 0);
        b.Run(300);
        EXPECT_EQ(b.GetLoadError(), "") << name;
        PngPixels frame = Snapshot();
        if (first.rgba.empty()) {
            first = frame;
            EXPECT_GT(first.CountOtherThanCorner(), 1000);
        } else {
            EXPECT_TRUE(frame.rgba == first.rgba) << name << " draws another frame";
        }
    }
}

// A file that an element of the scene asks for and that cannot serve it (missing, not a file, a
// model the reader refuses, silently or with its message box) is named with the reason; the scene
// plays on without it and the run fails.
TEST_F(BrowserStreamsTest, FilesOfTheSceneThatCannotBeLoadedAreNamedWithTheirReason)
{
    std::vector<unsigned char> badSum = cube_model();
    badSum[12] ^= 1;
    WriteBytes("cube.vtz", cube_model());
    WriteBytes("sum.vtz", badSum);
    Write("short.vtz", "KQEM");
    WriteBytes("two.vtz", CQemWriter::GzipMembers(cube_model(), {40}));
    MakeFolder("folder.vtz");
    Write("scene.xml", R"(<Scene id="world">
  <SolidCamera id="camera" position="0 0 8" targetPoint="0 0 0" fixed="1"/>
  <Solid id="a"><GeomURL id="ga" url="cube.vtz"/></Solid>
  <Solid id="b"><GeomURL id="gb" url="missing.vtz"/></Solid>
  <Solid id="c"><GeomURL id="gc" url="sum.vtz"/></Solid>
  <Solid id="d"><GeomURL id="gd" url="short.vtz"/></Solid>
  <Solid id="e"><VolGeom id="ve" url="folder.vtz"/></Solid>
  <Solid id="f"><GeomURL id="gf" url="two.vtz"/></Solid>
</Scene>)");
    CBrowser& b = Open("");
    const std::size_t boxes = headless_message_boxes().size();
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(400);
    EXPECT_EQ(b.GetLoadError(), "");
    std::vector<std::string> errors = b.GetFileErrors();
    std::sort(errors.begin(), errors.end());
    ASSERT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "cannot load folder.vtz: not a file");
    EXPECT_EQ(errors[1], "cannot load missing.vtz: no such file");
    EXPECT_EQ(errors[2].rfind("short.vtz: the file is shorter than", 0), 0u) << errors[2];
    EXPECT_EQ(errors[3], "sum.vtz: the checksum does not match");
    // The plug-in's own words stay as they were: the download alerts and the reader's box.
    std::vector<std::string> alerts = Lines("alert: ");
    std::sort(alerts.begin(), alerts.end());
    EXPECT_EQ(alerts, (std::vector<std::string>{"Error while downloading file: folder.vtz",
                                                "Error while downloading file: missing.vtz"}));
    ASSERT_EQ(headless_message_boxes().size(), boxes + 1);
    EXPECT_EQ(headless_message_boxes().back().text, "Invalid Checksum in QEM file");
}

// An image that an element of the scene asks for and that the player cannot use is named with the
// reason, as a file that cannot be delivered is: one that is no JPEG, one cut short, an empty one,
// one the image budget refuses. The scene plays on without them and the run fails; an image the
// player uses is no error.
TEST_F(BrowserStreamsTest, ImagesOfTheSceneThatCannotBeUsedAreNamedWithTheirReason)
{
    std::vector<unsigned char> cut = jpeg_make_rgb(256, 256, [](int x, int y) {
        return JpegPixel{static_cast<unsigned char>(x), static_cast<unsigned char>(y), 90};
    });
    cut.resize(cut.size() / 2);
    WriteBytes("good.jpg", jpeg_make_solid(32, 32, {200, 40, 40}));
    WriteBytes("cut.jpg", cut);
    WriteBytes("big.jpg", jpeg_make_solid(1024, 1024, {30, 60, 200}));
    // Its decoder's work arrays (every coefficient of the image, 6.75 MiB) are what does not fit.
    WriteBytes("progressive.jpg", jpeg_make_progressive(1536, 1536, {30, 60, 200}));
    Write("noise.jpg", "\x13\x37 no image at all");
    Write("empty.jpg", "");
    Write("scene.xml", R"(<Scene id="world">
  <SolidCamera id="camera" position="0 0 8" targetPoint="0 0 0" fixed="1"/>
  <Solid id="a" fixed="1"><GeomSphere id="ga"><EnvMap id="ea" url="good.jpg"/></GeomSphere></Solid>
  <Solid id="b" fixed="1"><GeomSphere id="gb"><EnvMap id="eb" url="noise.jpg"/></GeomSphere></Solid>
  <Solid id="c" fixed="1"><GeomSphere id="gc"><EnvMap id="ec" url="cut.jpg"/></GeomSphere></Solid>
  <Solid id="d" fixed="1"><GeomSphere id="gd"><EnvMap id="ed" url="big.jpg"/></GeomSphere></Solid>
  <Solid id="p" fixed="1"><GeomSphere id="gp"><EnvMap id="ep" url="progressive.jpg"/></GeomSphere></Solid>
  <Solid id="e" fixed="1"><ParticleSystem id="pe" particleTexture="empty.jpg" state="1"/></Solid>
  <Solid id="f" fixed="1"><ParticleSystem id="pf" particleTexture="noise.jpg" state="1"/></Solid>
</Scene>)");
    // Room for the small image, not for the big one (3 MiB decoded).
    CImageBudgetLimit budget(std::int64_t(2) << 20);
    CBrowser& b = Open("");
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(400);
    EXPECT_EQ(b.GetLoadError(), "");
    std::vector<std::string> errors = b.GetFileErrors();
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"big.jpg: the image budget of 2 MiB cannot afford it",
                                                "cut.jpg: the JPEG image is damaged, cut short or too large",
                                                "empty.jpg: the file is empty", "noise.jpg: not a JPEG image",
                                                "progressive.jpg: the image budget of 2 MiB cannot afford it"}));
}

// Every copy and temporary folder goes with the browser, whatever the size of the files.
TEST_F(BrowserStreamsTest, EmptyFilesStreamAsCopiesAndNoTemporaryFolderStays)
{
    char tmp[] = "/tmp/vt-browser-tmpdir-XXXXXX";
    ASSERT_NE(::mkdtemp(tmp), nullptr);
    const char* old = std::getenv("TMPDIR");
    const std::string oldTmp = old ? old : "";
    ::setenv("TMPDIR", tmp, 1);
    Write("empty.xml", "");
    Write("scene.xml", "<Scene id=\"s\"/>");
    CBrowser& b = Open("");
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(100);
    Script("player.VTSetSource('empty.xml');");
    b.Run(200);
    EXPECT_EQ(b.GetLoadError().find("cannot load"), std::string::npos) << b.GetLoadError();
    browser.reset();
    if (old)
        ::setenv("TMPDIR", oldTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(::rmdir(tmp), 0) << "something was left in " << tmp;
}

} // namespace

TEST_F(BrowserStreamsTest, RelativeUrlFormsReachTheirElements)
{
    MakeFolder("sub");
    MakeFolder("models");
    WriteBytes("cube.vtz", cube_model());
    WriteBytes("models/cube.vtz", cube_model());
    const char* const forms[] = {"sub/../cube.vtz", "models/./cube.vtz", "cube.vtz?v=1", "cube.vtz#top"};
    ScopedTmpDir tmp;
    for (const char* url : forms) {
        SCOPED_TRACE(url);
        Write("scene.xml", std::string(R"(<Scene id="world"><GravityForce id="g" vector="0 -9.81 0"/>
  <Solid id="box"><GeomURL id="shape" url=")") + url + R"("/><VolSphere id="v" radius="0.5"/></Solid></Scene>)");
        CBrowser& b = Open("");
        ASSERT_EQ(Embed("scene.xml"), 0);
        b.Run(400);
        // The solid got its model and its body: the scene runs and the box falls.
        Script("console.log(player.VTGetAttribute('box', 'position'));");
        ASSERT_EQ(Console().size(), 1u);
        EXPECT_LT(YOf(Console()[0]), -0.1f) << Console()[0];
        EXPECT_TRUE(Lines("alert: ").empty());
        // Files of the page folder are handed over as they are: the browser wrote no copy. The
        // only temporary files are the plug-in's own stream copies.
        for (const std::string& name : tmp.Names())
            EXPECT_EQ(name.rfind("vantri-plugin-", 0), 0u) << name;
    }
}

// A page that meets a new failure at every tick (a source, or a file a scene element asks for,
// that cannot be loaded) has each one counted, but only the first are said; a browser that keeps
// no log keeps no trace of the streams either. However long it plays, its memory stays flat.
TEST_F(BrowserStreamsTest, EndlessFailedLoadsAreCountedButOnlyTheFirstAreSaid)
{
    Watchdog watchdog(std::chrono::seconds(300), "the failing loads");
    Write("scene.xml", R"(<Scene id="world"><Solid id="a" fixed="1"><GeomCube id="cube"/></Solid></Scene>)");
    struct Case {
        const char* what;
        std::string tick;
        std::string leftOut;
        std::size_t (CBrowser::*count)() const;
    };
    const Case cases[] = {
        {"sources", "player.VTSetSource('nowhere' + n + '.xml');",
         "vantri-browser: more sources that could not be shown are counted, not shown", &CBrowser::GetSourceErrorCount},
        {"files",
         "player.VTCreateNode('Solid', 's'); player.VTCreateNode('GeomURL', 'g');"
         " player.VTSetAttribute('g', 'url', 'missing' + n + '.vtz'); player.VTAppendChild('s', 'g');"
         " player.VTAppendChild('world', 's'); player.VTUpdateNode('s'); player.VTRemoveNode('s');",
         "vantri-browser: more files that could not be used are counted, not shown", &CBrowser::GetFileErrorCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> said;
        BrowserConfig config;
        config.keepLog = false;
        config.messageSink = [&said](const std::string& line) { said.push_back(line); };
        CBrowser& b = Open("var n = 0;\nfunction tick() { ++n; " + c.tick + " }", config);
        ASSERT_EQ(Embed("scene.xml"), 0);
        b.Run(200);
        Script("setInterval(tick, 10);");
        b.Run(3000);
        const std::size_t heap = heap_in_use();
        b.Run(10000);
        const long long grown = static_cast<long long>(heap_in_use()) - static_cast<long long>(heap);
        EXPECT_LT(grown, 2ll << 20) << "the failures of 1,000 ticks are kept";
        const std::size_t ticks = std::stoul(b.GetPage().GetGlobalText("n"));
        EXPECT_GT(ticks, 1000u);
        EXPECT_GE((b.*c.count)(), ticks - 1);
        EXPECT_EQ(said.size(), CErrorList::KEPT + 1);
        EXPECT_EQ(said.empty() ? "" : said.back(), c.leftOut);
        EXPECT_EQ(b.GetStreamTrace(), std::vector<std::string>{});
        EXPECT_TRUE(b.GetScriptErrors().empty()) << b.GetScriptErrors().front();
    }
}
