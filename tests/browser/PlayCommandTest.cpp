#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "BrowserPage.h"
#include "platform/com/Registry.h"
#include "support/BudgetFixtures.h"
#include "support/ModelFixtures.h"
#include "support/QemWriter.h"

namespace {

// The README's play command after its build step: scripts/play.sh with the vantri-browser of
// this build, on a machine without a display.
class PlayCommandTest : public BrowserPageTest {
protected:
    CommandResult Play(const std::string& scene, const std::string& options)
    {
        return run_command("timeout 120 env -u DISPLAY VANTRI_SNAPSHOTS='" + Folder() + "' '" VT_SOURCE_DIR
                           "/scripts/play.sh' '" VT_BROWSER_PATH "' '" + scene + "' " + options);
    }
    // vantri-browser itself, started in the page folder without a display.
    CommandResult Browser(const std::string& arguments)
    {
        // A run that would not end fails the test instead of holding it up.
        return run_command("cd '" + Folder() + "' && timeout 120 env -u DISPLAY '" VT_BROWSER_PATH "' " + arguments);
    }
    // Plays source in the page folder until the page logs "console: running", then sends the
    // signal: the run ends with 128 + the signal, says so, writes the snapshot (or, when no frame
    // was drawn, says that instead and writes none) and leaves no temporary folder behind. A
    // script the signal cut short is no failure of the page.
    // Answers how long the run took to end after the signal, in milliseconds.
    long ExpectStoppedCleanly(const std::string& source, const std::string& signal, bool framesDrawn = true)
    {
        const std::string tmp = Path("tmp-" + signal);
        const std::string log = Path("log.txt");
        Track("log.txt");
        Track("out.png");
        CommandResult r = run_command("cd '" + Folder() + "' && mkdir '" + tmp + "' && { TMPDIR='" + tmp +
                                      "' env -u DISPLAY '" VT_BROWSER_PATH "' --time 86400000 --log "
                                      "--snapshot out.png " + source + " > '" + log + "' 2>&1 & pid=$!; "
                                      "for i in $(seq 600); do grep -q 'console: running' '" + log +
                                      "' && break; sleep 0.05; done; sent=$(date +%s%N); kill -" + signal +
                                      " $pid; wait $pid; status=$?; echo \"took $((($(date +%s%N) - sent) / "
                                      "1000000)) ms\"; echo \"status $status\"; cat '" + log +
                                      "'; ls -A '" + tmp + "'; rmdir '" + tmp + "'; }");
        const int status = 128 + (signal == "INT" ? 2 : 15);
        EXPECT_NE(r.output.find("status " + std::to_string(status) + "\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("stopped by SIG" + signal), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("page script error"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("failed"), std::string::npos) << r.output;
        EXPECT_EQ(r.exitCode, 0) << "a temporary folder stayed: " << r.output;
        PngPixels pixels;
        if (framesDrawn) {
            EXPECT_NE(r.output.find("the last frame is in out.png"), std::string::npos) << r.output;
            EXPECT_TRUE(pixels.Read(Path("out.png")));
        } else {
            EXPECT_NE(r.output.find("no frame was drawn, so out.png was not written"), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("the last frame is in"), std::string::npos) << r.output;
            EXPECT_NE(::access(Path("out.png").c_str(), F_OK), 0) << "a snapshot of no frame was written";
        }
        ::unlink(Path("out.png").c_str());
        const std::size_t took = r.output.find("took ");
        return took == std::string::npos ? -1 : std::stol(r.output.substr(took + 5));
    }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(PlayCommandTest, HeadlessPlayWritesAPngOfTheSceneAndSaysWhere)
{
    CommandResult r = Play(VT_SOURCE_DIR "/examples/bounce.xml", "--time 1500 --size 160x120");
    const std::string png = Path("bounce.png");
    Track("bounce.png");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("the last frame is in " + png), std::string::npos) << r.output;
    // The page's script ran: the ball hit the block and the page said so.
    EXPECT_NE(r.output.find("console: hit 1"), std::string::npos) << r.output;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(png));
    EXPECT_EQ(pixels.width, 160);
    EXPECT_EQ(pixels.height, 120);
    // The block and the ball cover a good part of the frame.
    EXPECT_GT(pixels.CountOtherThanCorner(), 160 * 120 / 10);
}

// A DISPLAY that names a display which cannot be opened plays headless, saying which display,
// and the run still ends with the PNG that a run without a display writes.
TEST_F(PlayCommandTest, UnopenableDisplayPlaysHeadlessAndWritesThePng)
{
    const std::string png = Path("bounce.png");
    Track("bounce.png");
    CommandResult r = run_command("timeout 120 env DISPLAY=:4093 VANTRI_HEADLESS= VANTRI_SNAPSHOTS='" + Folder() +
                                  "' '" VT_SOURCE_DIR "/scripts/play.sh' '" VT_BROWSER_PATH "' '" VT_SOURCE_DIR
                                  "/examples/bounce.xml' --time 300 --size 160x120");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("vantri-browser: the display :4093 could not be opened; playing headless for 300 ms\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("the last frame is in " + png), std::string::npos) << r.output;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(png)) << r.output;
    EXPECT_EQ(pixels.width, 160);
}

// A page file with a script of the same name beside it plays without the warning about --page:
// the script beside a scene is the browser's own choice, play.sh adds no --page of its own.
TEST_F(PlayCommandTest, PageFilePlaysWithoutAPageOptionWarning)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    Write("page.html", "<html><body><embed src=\"scene.xml\" type=\"application/x-vtz\"/></body></html>");
    Write("page.js", "console.log('page beside');");
    Track("page.png");
    CommandResult r = Play(Path("page.html"), "--time 100");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("are ignored for a page file"), std::string::npos) << r.output;
}

TEST_F(PlayCommandTest, MissingSceneOrBadOptionFailsWithAMessage)
{
    CommandResult missing = Play(Path("missing.xml"), "--time 100");
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("missing.xml"), std::string::npos) << missing.output;
    CommandResult bad = Play(VT_SOURCE_DIR "/examples/bounce.xml", "--time soon");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("--time needs milliseconds"), std::string::npos) << bad.output;
    CommandResult notAScene = Play(VT_SOURCE_DIR "/README.md", "--time 100");
    EXPECT_EQ(notAScene.exitCode, 1);
    EXPECT_NE(notAScene.output.find("not a scene or a model file: "), std::string::npos) << notAScene.output;
    EXPECT_NE(notAScene.output.find("the play of " VT_SOURCE_DIR "/README.md failed"), std::string::npos)
        << notAScene.output;
    EXPECT_EQ(notAScene.output.find("last frame"), std::string::npos) << notAScene.output;
}

// What a new user types: each run says what it did or what failed, naming the user's own files.
TEST_F(PlayCommandTest, CommandLinesAnswerWithTheirOwnNamesAndStatus)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    // The page beside the scene is taken without --page.
    Write("scene.js", "console.log('page beside'); alert('hello');");
    Write("notes.md", "# notes");
    Write("world.x3d", "<X3D><Scene><Shape/></Scene></X3D>");
    Write("world.wrl", "#VRML V2.0 utf8\nShape {}\n");
    Write("lower.xml", "<scene id=\"s\"/>");
    MakeFolder("site");
    Write("bad.js", "function (");
    Write("page.html", "<html><body><script src=\"nothere.js\"></script></body></html>");
    Write("plain.html", "<html><body><p>words only</p></body></html>");
    // A pipe that nobody reads: the check must not wait for a reader.
    ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0600), 0);
    Track("pipe.png");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string said;
    };
    const Case cases[] = {
        {"--version", 0, "vantri-browser 0."},
        {"--help", 0, "Examine, as --param examiner=on does"},
        {"-v", 0, "vantri-browser 0."},
        {"notes.md", 1,
         "vantri-browser: not a scene or a model file: notes.md (an XML file whose root element is Scene, or a "
         ".vtz model)\n"},
        // What a user of other 3-D formats tries first, and what they are told to give instead.
        {"world.x3d", 1, "not a scene or a model file: world.x3d (an XML file whose root element is Scene, or a .vtz "
                         "model)\n"},
        {"world.wrl", 1, "not a scene or a model file: world.wrl (an XML file whose root element is Scene"},
        {"lower.xml", 1, "not a scene or a model file: lower.xml (its root element is scene: a scene's is Scene)\n"},
        {"site", 1, "vantri-browser: cannot load site: a folder; give a scene (.xml), a model (.vtz) or a page "
                    "file (.html)\n"},
        {"site/", 1, "vantri-browser: cannot load site/: a folder; "},
        {"missing.xml", 1, "vantri-browser: cannot load missing.xml: "},
        {"--snapshot /nonexistent/dir/x.png scene.xml", 1,
         "cannot write the snapshot /nonexistent/dir/x.png: No such file or directory"},
        {"--snapshot . scene.xml", 1, "cannot write the snapshot .: Is a directory"},
        {"--snapshot pipe.png scene.xml", 1, "cannot write the snapshot pipe.png: "},
        {"--time=100 --log -- scene.xml", 0, "console: page beside"},
        {"--page= --time 100 --log scene.xml", 0, "status: "},
        {"--time 5 --log scene.xml", 0, "console: page beside"},
        {"nowhere/scene.xml", 1, "vantri-browser: cannot load nowhere/scene.xml: no such file"},
        {"--page bad.js --time 100 scene.xml", 1, "vantri-browser: the page's scripts failed 1 time"},
        {"--time 100 page.html", 1, "vantri-browser: cannot load the script nothere.js: "},
        {"--time 100 --snapshot out.png plain.html", 1,
         "vantri-browser: plain.html shows no plug-in or control to take a snapshot of"},
    };
    for (const Case& c : cases) {
        CommandResult r = Browser(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.arguments << ": " << r.output;
        EXPECT_EQ(r.output.find(Folder()), std::string::npos) << c.arguments << ": " << r.output;
    }
    EXPECT_EQ(Browser("--page= --time 100 --log scene.xml").output.find("page beside"), std::string::npos);

    // With the log and stderr in one place, each alert and the snapshot's place show once.
    Track("out.png");
    CommandResult logged = Browser("--time 100 --log --snapshot out.png scene.xml");
    EXPECT_EQ(Count(logged.output, "hello"), 1) << logged.output;
    EXPECT_EQ(Count(logged.output, "out.png"), 1) << logged.output;
}

// A model that cannot be read fails the run with its name and the reader's reason, whether it is
// the source or a file of the scene; one in two gzip members is a model like any other.
TEST_F(PlayCommandTest, FailedModelLoadsFailTheRunNamingTheFileAndTheReason)
{
    std::vector<unsigned char> badSum = cube_model();
    badSum[12] ^= 1;
    WriteBytes("sum.vtz", badSum);
    Write("short.vtz", "KQEM\1");
    WriteBytes("two.vtz", CQemWriter::GzipMembers(column_model(), {1000}));
    Write("missing.xml", "<Scene id=\"s\"><Solid id=\"a\"><GeomURL id=\"g\" url=\"gone.vtz\"/></Solid></Scene>");
    Write("sum.xml", "<Scene id=\"s\"><Solid id=\"a\"><GeomURL id=\"g\" url=\"sum.vtz\"/></Solid></Scene>");
    // Four NURBS sheets in a few hundred bytes that would take seconds and gigabytes to build.
    WriteBytes("sheets.vtz", CQemWriter::Gzip(nurbs_sheets_model(4, 256)));
    Write("sheets.xml", "<Scene id=\"s\"><Solid id=\"a\"><GeomURL id=\"g\" url=\"sheets.vtz\"/></Solid></Scene>");
    const std::string budget = ": the model asks for more generated geometry than the work budget of a model file";
    struct Case {
        const char* arguments;
        int exitCode;
        std::string said;
    };
    const Case cases[] = {
        {"--time 100 two.vtz", 0, ""},
        {"--time 100 sum.vtz", 1, "vantri-browser: sum.vtz: the checksum does not match\n"},
        {"--time 100 short.vtz", 1, "vantri-browser: short.vtz: the file is shorter than"},
        {"--time 100 missing.xml", 1, "vantri-browser: cannot load gone.vtz: no such file\n"},
        {"--time 100 sum.xml", 1, "vantri-browser: sum.vtz: the checksum does not match\n"},
        {"--time 100 sheets.vtz", 1, "vantri-browser: sheets.vtz" + budget},
        {"--time 100 sheets.xml", 1, "vantri-browser: sheets.vtz" + budget},
    };
    for (const Case& c : cases) {
        CommandResult r = Browser(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.arguments << ": " << r.output;
    }
}

// A source or a model of the scene that cannot be used is said once, on the browser's line that
// names it as the user did, with the reason: the model reader's, whatever the size of the file or
// how it is damaged (its own message box about the file adds nothing), or, for a scene or a model
// under a name the player does not take, that the name is what is refused.
TEST_F(PlayCommandTest, RefusedFilesAreSaidOnceWithTheirReason)
{
    std::vector<unsigned char> gzipCrc = CQemWriter::Gzip(cube_model());
    gzipCrc[gzipCrc.size() - 8] ^= 0xff;
    std::vector<unsigned char> badSum = cube_model();
    badSum[12] ^= 1;
    std::vector<unsigned char> half = cube_model();
    half.resize(half.size() / 2);
    WriteBytes("crc.vtz", gzipCrc);
    WriteBytes("sum.vtz", badSum);
    WriteBytes("half.vtz", half);
    Write("empty.vtz", "");
    Write("noise.vtz", "\x13\x37 no model at all");
    WriteBytes("model.bin", cube_model());
    const std::string scene = "<Scene id=\"s\"><Solid id=\"a\"><GeomSphere id=\"g\"/></Solid></Scene>";
    for (const char* name : {"scene.x3d", "scene.txt", "scene", "scene.XML"})
        Write(name, scene);
    for (const char* model : {"crc", "sum", "half"})
        Write(std::string("with-") + model + ".xml", std::string("<Scene id=\"s\"><Solid id=\"a\"><GeomURL id=\"g\" url=\"") +
                                                         model + ".vtz\"/></Solid></Scene>");
    struct Case {
        const char* source;
        std::string said;
    };
    const Case cases[] = {
        {"crc.vtz", "vantri-browser: crc.vtz: the gzip stream is corrupt\n"},
        {"sum.vtz", "vantri-browser: sum.vtz: the checksum does not match\n"},
        {"half.vtz", "vantri-browser: half.vtz: the checksum does not match\n"},
        {"empty.vtz", "vantri-browser: empty.vtz: the file is shorter than a model's header (8 bytes)\n"},
        {"noise.vtz", "vantri-browser: noise.vtz: the file is no model: it does not start with the tag KQEM\n"},
        {"with-crc.xml", "vantri-browser: crc.vtz: the gzip stream is corrupt\n"},
        {"with-sum.xml", "vantri-browser: sum.vtz: the checksum does not match\n"},
        {"with-half.xml", "vantri-browser: half.vtz: the checksum does not match\n"},
        {"scene.x3d", "vantri-browser: scene.x3d holds a scene, which the player takes only from a file whose name "
                      "ends in \".xml\"\n"},
        {"scene.txt", "vantri-browser: scene.txt holds a scene, which the player takes only from a file whose name "
                      "ends in \".xml\"\n"},
        {"scene", "vantri-browser: scene holds a scene, which the player takes only from a file whose name ends in "
                  "\".xml\"\n"},
        {"scene.XML", "vantri-browser: scene.XML holds a scene, which the player takes only from a file whose name "
                      "ends in \".xml\"\n"},
        {"model.bin", "vantri-browser: model.bin holds a model, which the player takes only from a file whose name "
                      "ends in \".vtz\"\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = Browser(std::string("--headless --time 100 ") + c.source);
        EXPECT_EQ(r.exitCode, 1) << c.source << ": " << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.source << ": " << r.output;
        EXPECT_EQ(Count(r.output, "\n"), 1) << c.source << ": " << r.output;
    }
}

// A page file's embed whose source cannot be shown (a scene under another name, a scene that
// does not parse, a model the reader refuses, bytes that are nothing, a missing file) is one
// error of the page, said once with the file as the page named it and the reason, with or
// without the log.
TEST_F(PlayCommandTest, RefusedEmbedSourcesOfAPageFileAreSaidOnceWithTheirReason)
{
    std::vector<unsigned char> badSum = cube_model();
    badSum[12] ^= 1;
    WriteBytes("sum.vtz", badSum);
    Write("noise.vtz", "\x13\x37 no model at all");
    Write("scene.x3d", "<Scene id=\"s\"><Solid id=\"a\"><GeomSphere id=\"g\"/></Solid></Scene>");
    Write("broken.xml", "<Scene id=\"s\"><Solid></Scene>");
    struct Case {
        const char* source;
        std::string said;
    };
    const Case cases[] = {
        {"scene.x3d", "vantri-browser: scene.x3d holds a scene, which the player takes only from a file whose name "
                      "ends in \".xml\"\n"},
        {"broken.xml", "vantri-browser: broken.xml: line 1, column 24: expected end of tag 'Solid'\n"},
        {"sum.vtz", "vantri-browser: sum.vtz: the checksum does not match\n"},
        {"noise.vtz", "vantri-browser: noise.vtz: the file is no model: it does not start with the tag KQEM\n"},
        {"missing.xml", "vantri-browser: cannot load missing.xml: no such file\n"},
    };
    Track("page.html");
    for (const Case& c : cases) {
        Write("page.html", std::string("<html><body><embed src=\"") + c.source + "\"/></body></html>");
        for (const char* log : {"", "--log "}) {
            SCOPED_TRACE(std::string(c.source) + " " + log);
            CommandResult r = Browser(std::string("--headless --time 100 ") + log + "page.html");
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_EQ(Count(r.output, c.said), 1) << r.output;
            EXPECT_EQ(Count(r.output, "vantri-browser: the page had 1 error\n"), 1) << r.output;
        }
    }
}

// A scene that does not parse is reported once, on one line that names the file as the user
// named it, with the line and column: the plug-in's own alert about it adds nothing.
TEST_F(PlayCommandTest, SceneParseErrorIsReportedOnceWhereItIs)
{
    Write("bad.xml", "<Scene id=\"s\">\n  <Solid id=\"ball\"><GeomSphere id=\"g\"/>\n</Scene>\n");
    Write("good.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    Write("later.js", "setTimeout(function () { player.VTSetSource('bad.xml'); }, 100);");
    const std::string said = "vantri-browser: bad.xml: line 3, column 3: expected end of tag 'Solid'\n";
    for (const char* run : {"--time 300 --log bad.xml", "--time 300 --log --page later.js good.xml"}) {
        CommandResult r = Browser(run);
        EXPECT_EQ(r.exitCode, 1) << run << ": " << r.output;
        EXPECT_NE(r.output.find(said), std::string::npos) << run << ": " << r.output;
        EXPECT_EQ(Count(r.output, "expected end of tag"), 1) << run << ": " << r.output;
        EXPECT_EQ(r.output.find("file:"), std::string::npos) << run << ": " << r.output;
    }
}

// A thousand spheres heaped at one point pass the physics kit's limits on pairs and contacts in
// their first step: the run ends on time, the scene stays shown, the component says once, naming
// the scene's source as the page or the command line named it, that the simulation stopped and
// why, and the run fails, through the plug-in (a scene given on the command line, a page's embed,
// a source a page script set) and through a page's control.
TEST_F(PlayCommandTest, HeapedBodiesStopTheSimulationWithAMessage)
{
    std::string xml = "<Scene id=\"s\">";
    for (int i = 0; i < 1000; ++i)
        xml += "<Solid id=\"s" + std::to_string(i) + "\"><VolSphere id=\"v" + std::to_string(i) + "\"/></Solid>";
    Write("heap.xml", xml + "</Scene>");
    Write("embed.html", "<html><body><embed src=\"heap.xml\" type=\"text/xml\"/></body></html>");
    Write("control.html", "<html><body><object id=\"vt\" classid=\"clsid:3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01\">"
                          "<param name=\"XMLID\" value=\"heap\"/></object><xml id=\"heap\" src=\"heap.xml\"></xml>"
                          "</body></html>");
    Write("good.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    Write("later.js", "setTimeout(function () { player.VTSetSource('heap.xml'); }, 100);");
    Track("out.png");
    Track("registry");
    CommandResult registered = run_command("VANTRI_REGISTRY='" + Path("registry") + "' '" VT_REGSVR_PATH "' '"
                                           VT_CONTROL_PATH "'");
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    struct Case {
        const char* source;
        const char* named; // how the message names the scene's source
    };
    for (const Case& c : {Case{"heap.xml", "heap.xml"}, Case{"embed.html", "heap.xml"},
                          Case{"--page later.js good.xml", "heap.xml"},
                          Case{"control.html", "the XML data island \"heap\""}}) {
        SCOPED_TRACE(c.source);
        CommandResult r = run_command("cd '" + Folder() + "' && VANTRI_REGISTRY='" + Path("registry") +
                                      "' timeout 120 env -u DISPLAY '" VT_BROWSER_PATH
                                      "' --time 2000 --snapshot out.png " + c.source);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(std::string(c.named) + ": the simulation stopped: too many bodies lie inside each "
                                "other (more than 131072 pairs overlap, the most for "),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(Count(r.output, "the simulation stopped"), 1) << r.output;
        // Said as every failure of the run is, not as the page's alert.
        EXPECT_NE(r.output.find(std::string("vantri-browser: ") + c.named + ": the simulation stopped: "),
                  std::string::npos)
            << r.output;
        // The file as the page or the command named it, not as the browser resolved it.
        EXPECT_EQ(r.output.find("file:"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("the last frame is in out.png"), std::string::npos) << r.output;
    }
}

// What a scene's files and page ask of the simulation is charged before it is made, against
// limits the scene holds: two bodies of a model's 1,000 equal triangles each at one point (a
// 138-byte model that took 2.5 GB and a quarter of a minute), particle systems asking for a
// million particles each, from the scene or from the page, a volume of more pieces than a
// scene may hold, and the display lists of a drawn model of a million materials (a 29 KB file
// that was not drawn in ten minutes). Each ends the run with one line naming the source and the
// limit, quickly.
TEST_F(PlayCommandTest, ScenesAskingForMoreThanTheirLimitsFailTheRunNamingThem)
{
    WriteBytes("same.vtz", CQemWriter::Gzip(same_triangles_model(1000)));
    WriteBytes("many.vtz", CQemWriter::Gzip(same_triangles_model(270000)));
    WriteBytes("materials.vtz", CQemWriter::Gzip(materials_model(1000000, 1)));
    const auto solid = [](const std::string& id, const std::string& inside) {
        return "<Solid id=\"" + id + "\" position=\"0 2 0\">" + inside + "</Solid>";
    };
    Write("pair.xml", "<Scene id=\"s\">" + solid("a", "<VolGeom id=\"va\" url=\"same.vtz\"/>") +
                          solid("b", "<VolGeom id=\"vb\" url=\"same.vtz\"/>") + "</Scene>");
    std::string systems;
    for (int i = 0; i < 100; ++i)
        systems += "<ParticleSystem id=\"p" + std::to_string(i) + "\" maximumNumber=\"1000000\"/>";
    Write("particles.xml", "<Scene id=\"s\">" + solid("a", "<GeomSphere id=\"g\"/>" + systems) + "</Scene>");
    Write("pieces.xml", "<Scene id=\"s\">" + solid("a", "<VolGeom id=\"va\" url=\"many.vtz\"/>") + "</Scene>");
    Write("empty.xml", "<Scene id=\"s\">" + solid("a", "<GeomSphere id=\"g\"/>") + "</Scene>");
    Write("materials.xml", "<Scene id=\"s\">" + solid("a", "<GeomURL id=\"g\" url=\"materials.vtz\"/>") + "</Scene>");
    Write("page.js", "setTimeout(function () {\n"
                     "  for (var i = 0; i < 100; ++i) {\n"
                     "    player.VTCreateNode('ParticleSystem', 'p' + i);\n"
                     "    player.VTSetAttribute('p' + i, 'maximumNumber', '1000000');\n"
                     "    player.VTAppendChild('a', 'p' + i);\n"
                     "    player.VTUpdateNode('p' + i);\n"
                     "  }\n"
                     "}, 50);\n");
    const std::string particles = ": the particle system \"p2\" asks for 100000 particles, more than the 0 left of the "
                                  "200000 a scene may hold (and 97 more were refused)";
    struct Case {
        const char* arguments;
        std::string said;
    };
    const Case cases[] = {
        {"--time 200 pair.xml", "pair.xml: the simulation stopped: two bodies touch in too many places (more than "
                                "16000, 16 for each of the 1000 pieces of the larger)"},
        {"--time 200 particles.xml", "particles.xml" + particles},
        {"--time 200 --page page.js empty.xml", "empty.xml" + particles},
        {"--time 200 pieces.xml", "pieces.xml: the collision volume \"va\" of many.vtz asks for 270000 collision "
                                  "pieces, more than the 262144 left of the 262144 a scene may hold"},
        // Read: 1,000,000 materials, a triangle and its points, a shape and a group (1,000,020);
        // drawn: 64 a material's record and two for the triangle's corners.
        {"--time 200 materials.xml", "materials.xml: the geometry \"g\" of materials.vtz asks for 64000002 units of "
                                     "work, more than the 15777196 left of the 16777216 a scene may hold"},
    };
    for (const Case& c : cases) {
        CommandResult r = Browser(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments << ": " << r.output;
        EXPECT_EQ(Count(r.output, c.said), 1) << c.arguments << ": " << r.output;
    }
}

// A model that the reader refuses, cut short or of random bytes, given to a page's control as its
// URL or asked for by an element of its island's scene, asked for by an element of a page's
// plug-in or set as the plug-in's source by a page script: the run fails with one line about it,
// the browser's, which names the file and the reason; the reader's message box and the control's
// own about the same file are held back and do not count as further errors of the page.
TEST_F(PlayCommandTest, RefusedModelOfAPageIsOneLineNamingTheFileAndTheReason)
{
    std::vector<unsigned char> cut = cube_model();
    cut.resize(cut.size() - 40);
    WriteBytes("cut.vtz", cut);
    Write("noise.vtz", "\x13\x37 no model at all, nor a gzip stream");
    const std::string object = "<object id=\"vt\" classid=\"clsid:3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01\">";
    const auto page = [](const std::string& body) { return "<html><body>" + body + "</body></html>"; };
    const auto geometry = [](const std::string& model) {
        return "<Scene id=\"w\"><Solid id=\"a\" fixed=\"1\"><GeomURL id=\"g\" url=\"" + model +
               "\"/></Solid></Scene>";
    };
    Write("url.html", page(object + "<param name=\"URL\" value=\"cut.vtz\"/></object>"));
    Write("noise.html", page(object + "<param name=\"URL\" value=\"noise.vtz\"/></object>"));
    // What the control shows about a later source is its own again.
    Write("bad.xml", "<Scene id=\"w\"><Solid id=\"a\"></Scene>");
    Write("then.html", page(object + "<param name=\"URL\" value=\"cut.vtz\"/></object><xml id=\"bad\" "
                                     "src=\"bad.xml\"></xml><script>setTimeout(function () { vt.XMLID = 'bad'; }, "
                                     "200);</script>"));
    Write("island.html", page(object + "<param name=\"XMLID\" value=\"s\"/></object><xml id=\"s\">" +
                              geometry("cut.vtz") + "</xml>"));
    Write("scene.xml", geometry("cut.vtz"));
    Write("embed.html", page("<embed src=\"scene.xml\" type=\"text/xml\"/>"));
    Write("good.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    Write("later.js", "setTimeout(function () { player.VTSetSource('cut.vtz'); }, 100);");
    Track("registry");
    CommandResult registered = run_command("VANTRI_REGISTRY='" + Path("registry") + "' '" VT_REGSVR_PATH "' '"
                                           VT_CONTROL_PATH "'");
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    struct Case {
        const char* play;       // what the browser is given
        const char* said;       // the one line about the model
        const char* pageErrors; // the page's count of its errors, or null for none said
    };
    for (const Case& c :
         {Case{"url.html", "vantri-browser: cut.vtz: the checksum does not match\n", "the page had 1 error\n"},
          Case{"island.html", "vantri-browser: cut.vtz: the checksum does not match\n", "the page had 1 error\n"},
          Case{"noise.html", "vantri-browser: noise.vtz: the file is no model: it does not start with the tag KQEM\n",
               "the page had 1 error\n"},
          Case{"then.html", "vantri-browser: cut.vtz: the checksum does not match\n", "the page had 2 errors\n"},
          Case{"embed.html", "vantri-browser: cut.vtz: the checksum does not match\n", nullptr},
          Case{"--page later.js good.xml", "vantri-browser: cut.vtz: the checksum does not match\n", nullptr}}) {
        SCOPED_TRACE(c.play);
        CommandResult r = run_command("cd '" + Folder() + "' && VANTRI_REGISTRY='" + Path("registry") +
                                      "' timeout 120 env -u DISPLAY '" VT_BROWSER_PATH "' --time 500 " + c.play);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_EQ(Count(r.output, ".vtz"), 1) << r.output;
        EXPECT_EQ(Count(r.output, "QEM reader"), 0) << r.output;
        EXPECT_EQ(Count(r.output, "CQEMReader"), 0) << r.output;
        if (c.pageErrors)
            EXPECT_NE(r.output.find(c.pageErrors), std::string::npos) << r.output;
        else
            EXPECT_EQ(r.output.find("the page had"), std::string::npos) << r.output;
    }
}

// A page whose control is not registered says how to register it.
// The command it gives writes the registry the browser reads: with VANTRI_REGISTRY set, the command
// sets it too, so that following it does not write the user's own registry instead.
TEST_F(PlayCommandTest, UnregisteredControlSaysHowToRegisterIt)
{
    Write("page.html", "<html><body><object id=\"vt\" classid=\"clsid:11111111-2222-3333-4444-555555555555\"/>"
                       "</body></html>");
    struct Case {
        std::string environment;
        std::string registry; // the file the browser reads
        std::string command;  // what registers this build's control in it
    };
    const Case cases[] = {
        {"VANTRI_REGISTRY='" + Path("registry") + "'", Path("registry"),
         "VANTRI_REGISTRY=" + Path("registry") + " " VT_REGSVR_PATH " " VT_CONTROL_PATH "\n"},
        {"HOME='" + Folder() + "' XDG_CONFIG_HOME= VANTRI_REGISTRY=", Folder() + "/.config/vantri/registry",
         "registers with " VT_REGSVR_PATH " " VT_CONTROL_PATH "\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = run_command("cd '" + Folder() + "' && " + c.environment + " timeout 120 env -u DISPLAY '"
                                      VT_BROWSER_PATH "' --time 100 page.html");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("the class {11111111-2222-3333-4444-555555555555} is not registered in " + c.registry +
                                ": register the library of its control with vantri-regsvr LIBRARY"),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(c.command), std::string::npos) << r.output;
    }
}

// The example page with a control that cannot be hosted, because its class is not registered or
// the library registered for it is of another build (another stamp, or an older build's without
// one): one report, which names what registers this build's control; the page plays on without
// the object (its timers use it after 2 and 3 s) and the run ends with exit status 1, not a crash.
TEST_F(PlayCommandTest, ControlThatCannotBeHostedIsReportedOnce)
{
    struct Case {
        const char* library; // registered for the example's class; null: none
        const char* said;
    };
    Track("registry");
    for (const Case& c : {Case{nullptr, "is not registered in "},
                          Case{VT_FAKE_CONTROL_OTHER_PATH, VT_FAKE_CONTROL_OTHER_PATH ", registered for "},
                          Case{VT_FAKE_CONTROL_UNSTAMPED_PATH, VT_FAKE_CONTROL_UNSTAMPED_PATH ", registered for "}}) {
        Registry registry(Path("registry"));
        if (c.library)
            registry.ClassesRoot()
                .CreatePath("CLSID\\{3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01}\\InprocServer32")
                .SetValue("", c.library);
        std::string error;
        ASSERT_TRUE(registry.Save(error)) << error;
        CommandResult r = run_command("VANTRI_REGISTRY='" + Path("registry") + "' timeout 120 env -u DISPLAY '"
                                      VT_BROWSER_PATH "' --time 3500 '" VT_SOURCE_DIR "/examples/control.html'");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(Count(r.output, c.said), 1) << r.output;
        EXPECT_NE(r.output.find(" " VT_REGSVR_PATH " " VT_CONTROL_PATH "\n"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("script"), std::string::npos) << r.output;
    }
}

TEST_F(PlayCommandTest, RunShHelpPrintsTheUsage)
{
    CommandResult r = run_command("'" VT_SOURCE_DIR "/run.sh' --help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.rfind("usage: ./run.sh SCENE", 0), 0u) << r.output;
}

// The README, --help and docs/browser.md say how the view turns after a drag as it does: by the
// drag's last step, also after the mouse was held still or a Shift-drag zoomed, until a click.
TEST_F(PlayCommandTest, ReadmeHelpAndDocsSayHowTheViewKeepsTurning)
{
    const auto words = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            const bool blank = c == ' ' || c == '\n' || c == '\t';
            if (!(blank && (out.empty() || out.back() == ' ')))
                out += blank ? ' ' : c;
        }
        return out;
    };
    const auto file = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::pair<std::string, std::string> texts[] = {
        {"README.md", file(VT_SOURCE_DIR "/README.md")},
        {"docs/browser.md", file(VT_SOURCE_DIR "/docs/browser.md")},
        {"--help", Browser("--help").output},
    };
    for (const auto& [name, text] : texts) {
        const std::string said = words(text);
        for (const char* part : {"keeps turning by the drag's last step", "held still", "Shift-drag zoom",
                                 "stops it (press and release without moving)"})
            EXPECT_NE(said.find(part), std::string::npos) << name << " does not say: " << part;
        EXPECT_EQ(said.find("released while"), std::string::npos) << name;
    }
}

// --help lists every failure that ends a run with a status other than 0, each of which is said
// on a line that begins "vantri-browser:".
TEST_F(PlayCommandTest, HelpListsEveryFailureOfARun)
{
    std::string said;
    for (char c : Browser("--help").output)
        if (!(c == '\n' || c == ' ') || (!said.empty() && said.back() != ' '))
            said += c == '\n' ? ' ' : c;
    for (const char* part : {"a failed load", "a file of the scene that cannot be used",
                             "a simulation that stops at the physics limits", "an element of a page file that fails",
                             "a page script that failed", "a stop signal", "a bad option",
                             "exits non-zero, with a message on stderr that begins \"vantri-browser:\""})
        EXPECT_NE(said.find(part), std::string::npos) << "--help does not say: " << part << "\n" << said;
}

// run.sh refuses what it cannot play before it builds anything, saying what is wrong and naming
// the path as the user typed it, with the status vantri-browser gives for the same source.
TEST_F(PlayCommandTest, RunShRefusesWhatItCannotPlayBeforeBuilding)
{
    MakeFolder("site");
    struct Case {
        const char* argument;
        const char* said;
    };
    const Case cases[] = {
        {"site", "run.sh: site is a folder, not a scene: give a scene (.xml), a model (.vtz) or a page file (.html)\n"},
        {"site/", "run.sh: site/ is a folder, not a scene: give a scene (.xml), a model (.vtz) or a page file "
                  "(.html)\n"},
        {"missing.xml", "run.sh: no such scene: missing.xml\n"},
        {"site/missing.xml", "run.sh: no such scene: site/missing.xml\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = run_command("cd '" + Folder() + "' && '" VT_SOURCE_DIR "/run.sh' " + c.argument);
        EXPECT_EQ(r.exitCode, Browser(c.argument).exitCode) << c.argument << ": " << r.output;
        EXPECT_EQ(r.exitCode, 1) << c.argument << ": " << r.output;
        EXPECT_EQ(r.output.rfind(c.said, 0), 0u) << c.argument << ": " << r.output;
    }
}

// A command line that run.sh cannot take says what is wrong and where the usage is, in one line,
// and ends with status 2 as vantri-browser's bad options do.
TEST_F(PlayCommandTest, RunShBadCommandLineSaysWhereTheUsageIs)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    struct Case {
        const char* environment;
        const char* arguments;
        const char* said;
    };
    const Case cases[] = {
        {"", "", "run.sh: give a scene to play (./run.sh --help gives the usage)\n"},
        {"", "-x scene.xml", "run.sh: SCENE comes first, not the option -x (./run.sh --help gives the usage)\n"},
        {"", "--time 100 scene.xml",
         "run.sh: SCENE comes first, not the option --time (./run.sh --help gives the usage)\n"},
        // The settings of the build and of the play, refused before anything is built.
        {"VANTRI_JOBS=abc", "scene.xml",
         "run.sh: VANTRI_JOBS needs a number of build jobs from 1 to 1024, not abc (./run.sh --help gives the usage)\n"},
        {"VANTRI_JOBS=0", "scene.xml",
         "run.sh: VANTRI_JOBS needs a number of build jobs from 1 to 1024, not 0 (./run.sh --help gives the usage)\n"},
        {"VANTRI_HEADLESS=yes", "scene.xml",
         "run.sh: VANTRI_HEADLESS needs 0 or 1, not yes (./run.sh --help gives the usage)\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = run_command("cd '" + Folder() + "' && env " + c.environment + " '" VT_SOURCE_DIR "/run.sh' " +
                                      c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments << ": " << r.output;
        EXPECT_EQ(r.output, c.said) << c.arguments;
    }
}

// The test and fuzz commands refuse a setting they cannot use before they install or build
// anything, in one line with status 2, as run.sh does.
TEST_F(PlayCommandTest, TestAndFuzzCommandsRefuseSettingsBeforeBuilding)
{
    struct Case {
        const char* environment;
        const char* command;
        const char* said;
    };
    const Case cases[] = {
        {"VANTRI_JOBS=abc", "test.sh",
         "test.sh: VANTRI_JOBS needs a number of build jobs from 1 to 1024, not abc (README.md lists the settings)\n"},
        {"VANTRI_JOBS=0", "test.sh",
         "test.sh: VANTRI_JOBS needs a number of build jobs from 1 to 1024, not 0 (README.md lists the settings)\n"},
        {"VANTRI_JOBS=2x", "scripts/fuzz.sh",
         "fuzz.sh: VANTRI_JOBS needs a number of build jobs from 1 to 1024, not 2x (docs/fuzzing.md lists the "
         "settings)\n"},
        {"VANTRI_FUZZ_RUNS=-5", "scripts/fuzz.sh",
         "fuzz.sh: VANTRI_FUZZ_RUNS needs a number of inputs a target runs from 1 to 1000000000, not -5 "
         "(docs/fuzzing.md lists the settings)\n"},
        {"VANTRI_FUZZ_RUNS=1e3", "scripts/fuzz.sh",
         "fuzz.sh: VANTRI_FUZZ_RUNS needs a number of inputs a target runs from 1 to 1000000000, not 1e3 "
         "(docs/fuzzing.md lists the settings)\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = run_command("env " + std::string(c.environment) + " '" VT_SOURCE_DIR "/" + c.command + "'");
        EXPECT_EQ(r.exitCode, 2) << c.environment << ": " << r.output;
        EXPECT_EQ(r.output, c.said) << c.environment;
    }
}

// The play step reads two settings of its own and refuses them as vantri-browser refuses its own,
// in one line, with status 2.
TEST_F(PlayCommandTest, PlayShRefusesSettingsItCannotUse)
{
    struct Case {
        std::string environment;
        std::string said;
    };
    const Case cases[] = {
        {"VANTRI_HEADLESS=maybe", "play.sh: VANTRI_HEADLESS needs 0 or 1, not maybe\n"},
        {"VANTRI_SNAPSHOTS=/proc/none", "play.sh: VANTRI_SNAPSHOTS needs a folder it can write the PNG in, not /proc/none\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = run_command("env -u DISPLAY " + c.environment + " '" VT_SOURCE_DIR "/scripts/play.sh' '"
                                      VT_BROWSER_PATH "' '" VT_SOURCE_DIR "/examples/bounce.xml' --time 100");
        EXPECT_EQ(r.exitCode, 2) << c.environment << ": " << r.output;
        EXPECT_EQ(r.output, c.said) << c.environment;
    }
}

// SIGINT and SIGTERM end a long run at once and cleanly: the snapshot is written and no
// temporary folder of the browser or the plug-in stays.
TEST_F(PlayCommandTest, StopSignalsEndTheRunCleanly)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    Write("scene.js", "setTimeout(function() { console.log('running'); }, 100);");
    // A page file plays the same scene through its embed element and runs the same script.
    Write("page.html", "<html><body><embed src=\"scene.xml\" type=\"application/x-vtz\"/>"
                       "<script>setTimeout(function() { console.log('running'); }, 100);</script></body></html>");
    for (const char* source : {"scene.xml", "page.html"})
        for (const char* signal : {"INT", "TERM"}) {
            SCOPED_TRACE(std::string(source) + " SIG" + signal);
            ExpectStoppedCleanly(source, signal);
        }
}

// A page that fails anew at every tick is said for its first 100 errors, one line says that the
// rest are counted, and the end of the run gives the whole count and how many went unsaid.
TEST_F(PlayCommandTest, EndlessErrorsAreSaidFirstAndCountedWhole)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    Write("fail.js", "var n = 0;\nsetInterval(function () { throw new Error('tick ' + ++n); }, 10);");
    CommandResult r = Browser("--time 3000 --page fail.js scene.xml");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(Count(r.output, "vantri-browser: page script error: "), 100) << r.output;
    EXPECT_EQ(Count(r.output, "vantri-browser: more page script errors are counted, not shown\n"), 1) << r.output;
    const std::size_t at = r.output.find("vantri-browser: the page's scripts failed ");
    ASSERT_NE(at, std::string::npos) << r.output;
    const long failed = std::stol(r.output.substr(at + 42));
    EXPECT_GT(failed, 200);
    EXPECT_NE(r.output.find(" times (" + std::to_string(failed - 100) + " of them not shown)\n", at), std::string::npos)
        << r.output;
}

// Output that nobody reads (a pipe to a reader that stopped reading) does not hold the run: once
// the pipe is full, the page's log or its messages wait for it, and so did the watchdog's last
// words. A stop signal still ends the run cleanly, with the last frame drawn as the snapshot.
TEST_F(PlayCommandTest, StopSignalEndsARunWhoseOutputNobodyReads)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    // Past half a second, each tick logs a long line, or fails at a new place with a long message.
    Write("log.js", "var pad = new Array(70000).join('x');\n"
                    "setTimeout(function () { setInterval(function () { console.log(pad); }, 10); }, 500);");
    Write("fail.js", "var pad = new Array(70000).join('x'), n = 0;\n"
                     "setTimeout(function () { setInterval(function () { throw new Error(++n + pad); }, 10); }, 500);");
    for (const char* arguments : {"--log --page log.js scene.xml", "--page fail.js scene.xml"}) {
        SCOPED_TRACE(arguments);
        const std::string tmp = Path("tmp");
        Track("out.png");
        Track("pipe");
        // The pipe is held open for writing and reading by the shell, which never reads it: the
        // run's writes wait once it is full. Whatever does not end by itself is killed.
        CommandResult r = run_command(
            "cd '" + Folder() + "' && mkdir '" + tmp + "' && mkfifo pipe && exec 7<>pipe && { TMPDIR='" + tmp +
            "' env -u DISPLAY '" VT_BROWSER_PATH "' --time 86400000 --snapshot out.png " + arguments +
            " > pipe 2>&1 & pid=$!; for i in $(seq 600); do grep -q pipe_write /proc/$pid/wchan 2>/dev/null && "
            "break; sleep 0.05; done; echo \"waits: $(cat /proc/$pid/wchan)\"; kill -TERM $pid; "
            "for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
            "kill -0 $pid 2>/dev/null && { echo 'did not end'; kill -KILL $pid; }; wait $pid; echo \"status $?\"; "
            "ls -A '" + tmp + "'; rmdir '" + tmp + "'; }");
        EXPECT_NE(r.output.find("pipe_write"), std::string::npos) << "the run never waited for the pipe: " << r.output;
        EXPECT_NE(r.output.find("status 143\n"), std::string::npos) << r.output;
        EXPECT_EQ(r.exitCode, 0) << "a temporary folder stayed: " << r.output;
        PngPixels pixels;
        EXPECT_TRUE(pixels.Read(Path("out.png"))) << r.output;
        ::unlink(Path("out.png").c_str());
        ::unlink(Path("pipe").c_str());
    }
}

// A script that never returns does not hold the run: the stop signal ends it at once.
TEST_F(PlayCommandTest, StopSignalInterruptsAnEndlessScript)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    const std::string endless = "setTimeout(function() { console.log('running'); for (;;) {} }, 100);";
    Write("scene.js", endless);
    Write("page.html", "<html><body><embed src=\"scene.xml\" type=\"application/x-vtz\"/><script>" + endless +
                           "</script></body></html>");
    for (const char* source : {"scene.xml", "page.html"}) {
        SCOPED_TRACE(source);
        ExpectStoppedCleanly(source, "TERM");
    }
}

// Native code that a page sets going for minutes (here the engine's own matching of a regular
// expression that backtracks at every start) looks neither at the stop flag nor at the script
// limit. The run ends all the same about a second later, as cleanly as ever: the last frame
// written, no temporary folder left, the status of a stopped or failed run.
TEST_F(PlayCommandTest, BusyNativeCodeCannotHoldTheRun)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    const std::string busy =
        "function busy() { 'xxxxxxxxxxxxxxxxxxxxxxz'.repeat(200).replace(/(x+x+)+y|z/g, ''); }\n";
    Write("scene.js", busy + "setTimeout(function() { console.log('running'); busy(); }, 500);");
    const long took = ExpectStoppedCleanly("scene.xml", "TERM");
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 30000) << "the stop waited for the native code";

    Write("limit.js", busy + "setTimeout(busy, 500);");
    Track("limit.png");
    const auto started = std::chrono::steady_clock::now();
    CommandResult r = Browser("--script-limit 1000 --time 5000 --snapshot limit.png --page limit.js scene.xml");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << r.output;
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("vantri-browser: a page script ran for more than 1 s and could not be stopped inside "
                            "the player: the run ends"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("the last frame is in limit.png"), std::string::npos) << r.output;
    PngPixels pixels;
    EXPECT_TRUE(pixels.Read(Path("limit.png")));
}

// The same when the native code holds the very first slice of the run: the frames drawn before
// it are kept as they are drawn, so the last of them is the snapshot. When it comes before any
// frame was drawn, the run says so and writes no snapshot.
TEST_F(PlayCommandTest, BusyNativeCodeInTheFirstSliceKeepsTheLastDrawnFrame)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid>"
                       "<TimerEvent id=\"t\" at=\"50\" handler=\"onBusy\"/></Scene>");
    const std::string busy =
        "function busy() { 'xxxxxxxxxxxxxxxxxxxxxxz'.repeat(200).replace(/(x+x+)+y|z/g, ''); }\n";
    Write("scene.js", busy + "function onBusy() { console.log('running'); busy(); }");
    ExpectStoppedCleanly("scene.xml", "TERM");
    Write("early.js", busy + "console.log('running'); busy();");
    ExpectStoppedCleanly("--page early.js scene.xml", "TERM", false);
}

// Scripts that never return are stopped at the limit as script errors; the run goes on (a later
// timer still runs) and fails.
TEST_F(PlayCommandTest, EndlessScriptsAreStoppedAtTheLimit)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid>"
                       "<TimerEvent id=\"t\" at=\"0\" handler=\"onTick\"/></Scene>");
    const std::string after = "setTimeout(function() { console.log('after'); }, 500);\n";
    struct Case {
        const char* what;
        std::string page;
    };
    const Case cases[] = {
        {"page script", after + "while (true) {}"},
        {"page script that catches", after + "for (;;) { try { while (true) {} } catch (e) {} finally { continue; } }"},
        {"handler", after + "function onTick() { while (true) {} }"},
        {"timer", after + "setTimeout(function() { for (;;) {} }, 10);"},
        {"interval", after + "setInterval('while (true) {}', 400);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("page.js", c.page);
        Write("page.html", "<html><body><embed src=\"scene.xml\" type=\"application/x-vtz\"/><script>" + c.page +
                               "</script></body></html>");
        for (const char* run : {"--page page.js scene.xml", "page.html"}) {
            CommandResult r = Browser(std::string("--script-limit 200 --time 1000 --log ") + run);
            EXPECT_EQ(r.exitCode, 1) << run << ": " << r.output;
            EXPECT_NE(r.output.find("a page script ran for more than 200 ms and was stopped"), std::string::npos)
                << run << ": " << r.output;
            EXPECT_NE(r.output.find("console: after"), std::string::npos) << run << ": " << r.output;
        }
    }
    // The limit comes from the environment too, and a bad one is refused.
    Write("endless.js", "while (true) {}");
    CommandResult fromEnv = run_command("cd '" + Folder() + "' && VANTRI_SCRIPT_LIMIT=1000 timeout 120 env -u DISPLAY '"
                                        VT_BROWSER_PATH "' --time 100 --page endless.js scene.xml");
    EXPECT_NE(fromEnv.output.find("a page script ran for more than 1 s and was stopped"), std::string::npos)
        << fromEnv.output;
    CommandResult bad = Browser("--script-limit 0 scene.xml");
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
    EXPECT_NE(bad.output.find("--script-limit needs milliseconds"), std::string::npos) << bad.output;
}

// On a terminal, a long headless run shows how far it got on one updating line.
TEST_F(PlayCommandTest, HeadlessRunShowsProgressOnATerminal)
{
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    Write("scene.js", "setInterval(function() { console.log('tick'); }, 300);");
    CommandResult r = run_command("cd '" + Folder() + "' && script -qec \"env -u DISPLAY '" VT_BROWSER_PATH
                                  "' --log --time 2000 scene.xml\" /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\rplaying: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" s of 2.0 s, "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" frames, "), std::string::npos) << r.output;
    // Other lines start on a line of their own: the progress line is erased before each.
    int ticks = 0;
    for (std::size_t at = r.output.find("console: tick"); at != std::string::npos;
         at = r.output.find("console: tick", at + 1), ++ticks)
        EXPECT_TRUE(at >= 4 && (r.output[at - 1] == '\n' || r.output.compare(at - 4, 4, "\r\033[K") == 0))
            << r.output.substr(at < 40 ? 0 : at - 40, 60);
    EXPECT_GT(ticks, 3);
    // Without a terminal there is no such line.
    EXPECT_EQ(Browser("--time 2000 scene.xml").output.find("playing: "), std::string::npos);
}

} // namespace
