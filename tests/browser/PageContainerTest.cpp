/*
 * Tests the page container: it opens an XHTML page from a temporary site folder and hosts each
 * object whose class id the registry file maps to a library. It also runs the page's scripts
 * against that object's members and reports what it refuses as page errors or script errors. SetUp
 * writes a registry that maps the fake control's class to its library and points VANTRI_REGISTRY
 * at it. Open writes page.html and builds a headless 160 x 120 container. Lines and Errors then
 * read the browser's log and the page's log. TearDown destroys the page before it clears the
 * variable.
 */
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <zlib.h>

#include "browser/BrowserPage.h"
#include "browser/PageContainer.h"
#include "platform/com/Guid.h"
#include "platform/com/Registry.h"
#include "platform/html/PageDocument.h"
#include "platform/html/XmlIsland.h"
#include "support/ModelFixtures.h"
#include "support/FakeControl.h"
#include "support/ModelFixtures.h"

namespace {

// The guid string loses its first character and keeps the 36 that follow, the dashed digits alone,
// as in "clsid:00000000-1111-2222-3333-444444444444".
std::string fake_object(const std::string& params)
{
    return "<object id=\"fake\" classid=\"clsid:" + guid_to_string(CLSID_FakeControl).substr(1, 36) +
           "\" width=\"80\" height=\"60\">" + params + "</object>";
}

// A page folder with its registry file, played by the page container on the headless backend.
class PageContainerTest : public ::testing::Test {
protected:
    // The site folder must be new and must be made here: an assertion failing in SetUp ends the
    // test before its body runs.
    void SetUp() override
    {
        // The page lives in site/, so that "../" names a file of the test outside the page folder.
        ASSERT_EQ(::mkdir(dir.Path("site").c_str(), 0700), 0);
        ::setenv("VANTRI_REGISTRY", dir.Path("registry").c_str(), 1);
        // The registry lives beside site/, and the environment variable set above makes the
        // container read it instead of another one.
        Registry registry(dir.Path("registry"));
        registry.ClassesRoot()
            .CreatePath("CLSID\\" + guid_to_string(CLSID_FakeControl) + "\\InprocServer32")
            .SetValue("", VT_FAKE_CONTROL_PATH);
        std::string error;
        ASSERT_TRUE(registry.Save(error)) << error;
    }
    // The container goes first, while VANTRI_REGISTRY still names this test's registry file.
    void TearDown() override
    {
        page.reset();
        ::unsetenv("VANTRI_REGISTRY");
    }
    std::string Site(const std::string& name) const { return dir.Path("site/" + name); }
    // A name such as "../outside.vtz" lands in the temporary folder itself, outside the page
    // folder but still removed with it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(Site(name), std::ios::binary) << text; }
    bool Open(const std::string& html, std::string* error = nullptr)
    {
        // The default config has no message sink; the overload below fills in the headless size
        // whatever the caller passed.
        return Open(html, BrowserConfig{}, error);
    }
    // The config is taken by value, so a caller's message sink is kept while headless, width and
    // height are always overwritten here.
    bool Open(const std::string& html, BrowserConfig config, std::string* error = nullptr)
    {
        Write("page.html", html);
        config.headless = true;
        config.width = 160;
        config.height = 120;
        // Assigning a new container destroys the one an earlier Open made, after the new one is
        // built.
        page = std::make_unique<CPageContainer>(config);
        std::string why;
        bool ok = page->Open(Site("page.html"), why);
        // The reason is handed back whether or not the page opened, so a caller can also read an
        // empty one.
        if (error)
            *error = why;
        return ok;
    }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        // The prefix is cut from each line: Lines("console: fake: download") turns "console: fake:
        // download ../outside.vtz failed" into " ../outside.vtz failed".
        return lines_with_prefix(page->GetBrowser().GetLog(), prefix);
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        // Only lines that begin with "error: " count, with those seven characters removed; a
        // shorter line fails the compare and is skipped.
        for (const std::string& l : page->GetPageLog())
            if (l.compare(0, 7, "error: ") == 0)
                out.push_back(l.substr(7));
        return out;
    }

    static std::string FakeObject(const std::string& params) { return fake_object(params); }

    // Members are destroyed in reverse order, so the page goes before the folder holding its
    // files.
    CTempDir dir;
    std::unique_ptr<CPageContainer> page;
};

TEST_F(PageContainerTest, ObjectActivatesWhileLoadingAndScriptsCallItsMembers)
{
    // A model the page's reader accepts: one it refused would be an error of the page.
    const std::vector<unsigned char> model = cube_model();
    // The bytes are copied into a string so that the binary write keeps them unchanged.
    Write("model.vtz", std::string(model.begin(), model.end()));
    // The expected log shows the order of loading: the control hears its params and activates
    // while readyState is still "loading". It downloads its model, and only then do the inline
    // scripts run, COLOR reading back in either case.
    ASSERT_TRUE(Open("<html><body bgcolor=\"#102030\">" +
                     FakeObject("<param name=\"url\" value=\"model.vtz\"/><param name=\"COLOR\" value=\"blue\"/>") +
                     R"(<script><![CDATA[
console.log('color ' + fake.COLOR);
fake.COLOR = 'red';
console.log('color ' + fake.color + ' ' + fake.Echo('hi') + ' ' + typeof fake.Nothing);
console.log('same ' + (document.getElementById('fake') === fake) + ' ' + document.readyState);
setTimeout(function () { console.log('later ' + fake.Ready()); }, 40);
]]></script></body></html>)"));
    // Held open here, the module keeps its record after the page lets it go.
    std::unique_ptr<void, int (*)(void*)> module(::dlopen(VT_FAKE_CONTROL_PATH, RTLD_NOW), ::dlclose);
    // Loading the library the registry names gives the test its own handle, so the record can be
    // read after the page has released the control.
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto record = reinterpret_cast<const char* (*)()>(::dlsym(module.get(), "FakeControlRecord"));
    ASSERT_NE(record, nullptr);
    // 100 ms of play lets the 40 ms timer fire, by which time the document reads "complete".
    page->Run(100);
    EXPECT_EQ(Lines("console: "),
              (std::vector<std::string>{"fake: param URL=model.vtz", "fake: param COLOR=blue",
                                        "fake: active readyState=loading bgColor=#102030", "fake: download model.vtz ok",
                                        "color blue", "color red echo:hi undefined", "same true loading",
                                        "later complete"}));
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(), std::vector<std::string>{});
    // The record keeps growing across tests in this process, so only what the page's reset appends
    // is compared.
    const std::string before = record(); // what earlier tests' controls left
    page.reset();
    EXPECT_EQ(record(), before + "deactivated\nreleased\n");
}

TEST_F(PageContainerTest, AnObjectsIdShadowsNoGlobalOfThePage)
{
    std::string object = FakeObject("");
    // Nine characters is the length of id="fake", which becomes id="document".
    object.replace(object.find("id=\"fake\""), 9, "id=\"document\"");
    ASSERT_TRUE(Open("<html><body>" + object +
                     "<script>console.log(document.readyState + ' ' + document.getElementById('document').Echo('x'));"
                     "</script></body></html>"));
    // "loading" shows that the global document is still the page's, while getElementById still
    // finds the object with that id.
    EXPECT_EQ(Lines("console: ").back(), "loading echo:x");
}

// A call or a property put that the control refuses throws in the page, as a browser's script
// engine does: caught, the script goes on; uncaught, it is a script error. Each says which member
// and what was wrong, in words.
TEST_F(PageContainerTest, ScriptCallsTheControlRefusesAreScriptErrors)
{
    ASSERT_TRUE(Open("<html><body>" + FakeObject("") +
                     "<script>\nfake.Echo();</script>\n<script>fake.Echo('a', 'b');</script>\n"
                     "<script>fake.Nothing = 1;</script>\n"
                     "<script>try { fake.Echo(); } catch (e) { console.log('caught ' + e.message); }"
                     " console.log('goes on');</script></body></html>"));
    const std::vector<std::string> console = Lines("console: ");
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(console.end() - 2, console.end()),
              (std::vector<std::string>{"caught fake.Echo: wrong number of arguments (0x8002000E)", "goes on"}));
    const std::string file = Site("page.html");
    // A script error reads file:line: type: message, with the page's full path for inline scripts.
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(),
              (std::vector<std::string>{file + ":2: Error: fake.Echo: wrong number of arguments (0x8002000E)",
                                        file + ":3: Error: fake.Echo: wrong number of arguments (0x8002000E)",
                                        file + ":4: Error: fake.Nothing: no such member"}));
}

// A script of a page file that fails is reported at its line in the page (an inline script) or
// in its own file (a script with src), once.
TEST_F(PageContainerTest, ScriptErrorsGiveThePageLineOrTheScriptFile)
{
    Write("lib.js", "var ok = 1;\nvar broken = ;\n");
    ASSERT_TRUE(Open("<html>\n<body>\n<script src=\"lib.js\"></script>\n<script>\nvar a = 1;\n"
                     "function f( {\n</script>\n<script><![CDATA[\n\nnull.g();]]></script>\n</body>\n</html>\n"));
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(),
              (std::vector<std::string>{"lib.js:2: SyntaxError: empty expression not allowed",
                                        Site("page.html") + ":6: SyntaxError: expected identifier",
                                        Site("page.html") + ":10: TypeError: cannot read property 'g' of null"}));
}

// The part of the error is a substring looked for in all of the page's errors joined by newlines.
struct BadPageCase {
    const char* name;
    std::string body;
    const char* error; // part of the reported error
};

class PageContainerRefusals : public PageContainerTest, public ::testing::WithParamInterface<BadPageCase> {};

TEST_P(PageContainerRefusals, ReportsAndTheRestOfThePagePlays)
{
    // The file exists, so refusing it comes from its place outside site/ and not from its absence.
    Write("../outside.vtz", "x");
    ASSERT_TRUE(Open("<html><body>" + GetParam().body + "<script>console.log('after');</script></body></html>"));
    std::vector<std::string> errors = Errors();
    std::string all;
    for (const auto& e : errors)
        all += e + "\n";
    EXPECT_NE(all.find(GetParam().error), std::string::npos) << all;
    // The script after the refused tag still runs, and the document still reaches "complete".
    EXPECT_EQ(Lines("console: ").back(), "after");
    EXPECT_EQ(page->GetPageWindow().GetDocument().GetReadyState(), "complete");
}

// gtest takes each case's name from its name field; these names hold only letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageContainerRefusals,
    ::testing::Values(
        BadPageCase{"UnregisteredClass", "<object id=\"x\" classid=\"clsid:00000000-1111-2222-3333-444444444444\"/>",
                    "is not registered"},
        BadPageCase{"NoClassId", "<object id=\"x\" classid=\"java:Applet\"/>", "names no class id"},
        BadPageCase{"EmbedOutsideThePage", "<embed src=\"../outside.vtz\" type=\"application/x-vtz\"/>",
                    "outside the page folder"},
        BadPageCase{"ScriptOutsideThePage", "<script src=\"/etc/hostname\"></script>", "cannot load the script"},
        BadPageCase{"OtherLanguage", "<script language=\"vbscript\">MsgBox 1</script>", "another language"},
        BadPageCase{"ControlDownloadOutsideThePage", fake_object("<param name=\"URL\" value=\"../outside.vtz\"/>"),
                    "the object fake cannot download ../outside.vtz: "},
        BadPageCase{"ControlDownloadMissing", fake_object("<param name=\"URL\" value=\"nothere.vtz\"/>"),
                    "the object fake cannot download nothere.vtz: "}),
    [](const auto& info) { return std::string(info.param.name); });

// An object whose control cannot be hosted (its class is not registered, or the library
// registered for it is missing, no library, a library that is no control or a control of another
// build) is one error of the page, which says what the file is and what registers this build's
// control; the page's scripts go on, and what they do with the object does nothing.
struct UnhostedCase {
    const char* name;
    // An empty library leaves the class out of the registry, which is the unregistered case.
    std::string library; // registered for the class; empty: none
    std::vector<std::string> said;
};

// The file of the library that holds the symbol.
std::string library_of(const void* symbol)
{
    Dl_info info{};
    // An empty string comes back when dladdr finds no library or no file name for the symbol.
    return ::dladdr(symbol, &info) != 0 && info.dli_fname ? info.dli_fname : "";
}

class UnhostedObjects : public PageContainerTest, public ::testing::WithParamInterface<UnhostedCase> {};

TEST_P(UnhostedObjects, AreOneErrorAndThePageGoesOnWithoutThem)
{
    // This replaces the registry that SetUp wrote, so the fixture's own mapping does not apply
    // here.
    Registry registry(dir.Path("registry")); // written afresh, without the fixture's class
    if (!GetParam().library.empty())
        registry.ClassesRoot()
            .CreatePath("CLSID\\" + guid_to_string(CLSID_FakeControl) + "\\InprocServer32")
            .SetValue("", GetParam().library);
    std::string error;
    ASSERT_TRUE(registry.Save(error)) << error;

    // The script uses the object as if hosted; with no control, puts and calls do nothing and give
    // undefined, and the element itself still answers getElementById.
    ASSERT_TRUE(Open("<html><body>" + FakeObject("<param name=\"COLOR\" value=\"blue\"/>") + R"(<script><![CDATA[
fake.COLOR = 'red';
console.log('color ' + fake.COLOR + ' ' + fake.Echo('hi'));
setTimeout(function () { fake.Ready(); console.log('later ' + (document.getElementById('fake') === fake)); }, 20);
]]></script></body></html>)"));
    page->Run(100);
    std::vector<std::string> errors = Errors();
    // However many members the script touches, only the failed hosting is reported.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    std::vector<std::string> parts = GetParam().said;
    // The literals join into one string: a space, the registration tool and this build's control
    // library, the command the error suggests.
    parts.push_back(" " VT_REGSVR_PATH " " VT_CONTROL_PATH); // what registers this build's control
    for (const std::string& part : parts)
        EXPECT_NE(errors.front().find(part), std::string::npos) << part << " in " << errors.front();
    // Only a control is of another build.
    const bool otherBuild = std::find(parts.begin(), parts.end(), "another build") != parts.end();
    // "another build" may appear only in the two cases that list it, not for a missing file, a
    // non-library or a library without the control.
    EXPECT_EQ(errors.front().find("another build") != std::string::npos, otherBuild) << errors.front();
    EXPECT_EQ(page->GetBrowser().GetScriptErrors(), std::vector<std::string>{});
    // No script error arises from an unhosted object: COLOR and Echo read as undefined, and the
    // timer still fires.
    EXPECT_EQ(Lines("console: "), (std::vector<std::string>{"color undefined undefined", "later true"}));
}

// The zlib case takes a real shared library found through dladdr on zlibVersion, one that loads
// but holds no control.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnhostedObjects,
    ::testing::Values(
        UnhostedCase{"Unregistered", "",
                     {"the class " + guid_to_string(CLSID_FakeControl) + " is not registered in ",
                      "vantri-regsvr LIBRARY"}},
        UnhostedCase{"OfAnotherBuild", VT_FAKE_CONTROL_OTHER_PATH,
                     {VT_FAKE_CONTROL_OTHER_PATH, "another build", "Vantri 0.1 /elsewhere/build"}},
        UnhostedCase{"OfABuildWithoutStamps", VT_FAKE_CONTROL_UNSTAMPED_PATH,
                     {VT_FAKE_CONTROL_UNSTAMPED_PATH, "another build", "no build stamp"}},
        UnhostedCase{"Missing", VT_SOURCE_DIR "/nowhere/libVantriCtl.so",
                     {VT_SOURCE_DIR "/nowhere/libVantriCtl.so, registered for ", "does not exist"}},
        UnhostedCase{"NotALibrary", VT_SOURCE_DIR "/README.md",
                     {VT_SOURCE_DIR "/README.md, registered for ", "is not a library"}},
        UnhostedCase{"Zlib", library_of(reinterpret_cast<const void*>(&zlibVersion)),
                     {library_of(reinterpret_cast<const void*>(&zlibVersion)) + ", registered for ", "is no control"}},
        UnhostedCase{"ThisBuildsPlugin", VT_PLUGIN_PATH, {VT_PLUGIN_PATH ", registered for ", "is no control"}},
        UnhostedCase{"ThisBuildsServices", VT_SERVICES_PATH,
                     {VT_SERVICES_PATH ", registered for ", "is no control"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A page's error lines go where the browser's messages go (the command line erases its
// progress line there first), not around it.
TEST_F(PageContainerTest, PageErrorsGoThroughTheMessageSink)
{
    std::vector<std::string> said;
    BrowserConfig config;
    // The sink collects every message line the browser would print.
    config.messageSink = [&said](const std::string& line) { said.push_back(line); };
    ASSERT_TRUE(Open("<html><body><script src=\"nothere.js\"></script></body></html>", config));
    ASSERT_EQ(Errors().size(), 1u);
    // The one error for the missing script reaches the sink with the "vantri-browser: " prefix.
    EXPECT_EQ(said, std::vector<std::string>{"vantri-browser: " + Errors().front()});
}

TEST_F(PageContainerTest, DownloadsOfTheControlStayInThePageFolder)
{
    Write("../outside.vtz", "x");
    ASSERT_TRUE(Open("<html><body>" + FakeObject("<param name=\"URL\" value=\"../outside.vtz\"/>") + "</body></html>"));
    // The control logs exactly one download line for the outside file, and that line says the
    // download failed.
    EXPECT_EQ(Lines("console: fake: download").size(), 1u);
    EXPECT_EQ(Lines("console: fake: download").front(), " ../outside.vtz failed");
}

TEST_F(PageContainerTest, IslandsInlineFromFilesAndMalformed)
{
    Write("scene.xml", "<Scene id=\"fromFile\"/>");
    // Each island shows one case: inline content, a file in the page folder, a file outside it and
    // malformed XML inside CDATA.
    ASSERT_TRUE(Open(R"(<html><body>
<xml id="inline"><Scene id="s"><Solid id="a"/></Scene></xml>
<xml id="file" src="scene.xml"></xml>
<xml id="outside" src="/etc/hostname"></xml>
<xml id="broken"><![CDATA[<Scene>
<Solid id="a">
</Scene>]]></xml>
</body></html>)"));
    CPageDocument& doc = page->GetPageWindow().GetDocument();
    auto island = [&](const char* id) { return doc.GetElementById(id)->AsIsland(); };
    EXPECT_NE(island("inline")->GetXmlDocument().NodeFromId("a"), nullptr);
    EXPECT_NE(island("file")->GetXmlDocument().NodeFromId("fromFile"), nullptr);
    // The island outside the page folder has an empty document whose parse error says unreadable.
    EXPECT_EQ(island("outside")->GetXmlDocument().GetParseError().errorCode, XML_ERROR_UNREADABLE);
    const XmlParseError& e = island("broken")->GetXmlDocument().GetParseError();
    EXPECT_EQ(e.errorCode, XML_ERROR_SYNTAX);
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.srcText, "</Scene>");
}

TEST_F(PageContainerTest, MalformedPagesAreRefusedWithTheirLine)
{
    std::string error;
    EXPECT_FALSE(Open("<html><body>\n<p>\n</body></html>", &error));
    EXPECT_NE(error.find("page.html:3:"), std::string::npos) << error;
    EXPECT_FALSE(Open("<scene/>", &error));
    EXPECT_NE(error.find("not an XHTML page"), std::string::npos) << error;
    // An external entity reads as nothing.
    ASSERT_TRUE(Open("<!DOCTYPE html [<!ENTITY x SYSTEM \"/etc/hostname\">]><html><script>console.log('[&x;]');"
                     "</script></html>",
                     &error))
        << error;
    // The external entity expands to nothing, so the brackets meet with nothing between them.
    EXPECT_EQ(Lines("console: "), std::vector<std::string>{"[]"});
}

TEST_F(PageContainerTest, DeepPagesAndIslandsOpenAndClose)
{
    // 50 000 nested divs and 50 000 nested elements inside the island must both parse and later be
    // destroyed.
    const int depth = 50000;
    std::string html = "<html><body>";
    for (int i = 0; i < depth; ++i)
        html += "<div>";
    html += "<xml id=\"i\">";
    for (int i = 0; i < depth; ++i)
        html += "<a>";
    html += "<b id=\"deep\"/>";
    for (int i = 0; i < depth; ++i)
        html += "</a>";
    html += "</xml>";
    for (int i = 0; i < depth; ++i)
        html += "</div>";
    ASSERT_TRUE(Open(html + "<script>console.log(document.readyState);</script></body></html>"));
    // The script after the deep nesting still runs while the page is loading.
    EXPECT_EQ(Lines("console: "), std::vector<std::string>{"loading"});
    CXmlIsland* island = page->GetPageWindow().GetDocument().GetElementById("i")->AsIsland();
    EXPECT_NE(island->GetXmlDocument().NodeFromId("deep"), nullptr);
    // Destroying the page inside the test tears down both deep trees here, not in TearDown.
    page.reset();
}

TEST_F(PageContainerTest, EmbedPagePlaysTheModelWithTheTagsParameters)
{
    std::vector<unsigned char> model = cube_model();
    std::ofstream(Site("cube.vtz"), std::ios::binary).write(reinterpret_cast<const char*>(model.data()),
                                                                 std::streamsize(model.size()));
    // The embed's id also becomes a global of the page, and backColor is passed to the plug-in as
    // a parameter.
    ASSERT_TRUE(Open(R"(<html><body>
<embed id="p" src="cube.vtz" type="application/x-vtz" backColor="#204060"/>
<script>console.log('same ' + (document.getElementById('p') === p));</script>
</body></html>)"));
    page->Run(300);
    EXPECT_EQ(Lines("console: "), std::vector<std::string>{"same true"});
    EXPECT_EQ(page->GetBrowser().GetLoadError(), "");
    std::string path = Site("snapshot.png"), error;
    ASSERT_TRUE(page->WriteSnapshot(path, error)) << error;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(path));
    // The corner pixel is the background: red 0x20 and blue 0x60 from "#204060". The count of
    // pixels unlike the corner shows that the cube was drawn.
    EXPECT_EQ(pixels.At(0, 0)[0], 0x20);
    EXPECT_EQ(pixels.At(0, 0)[2], 0x60);
    EXPECT_GT(pixels.CountOtherThanCorner(), 500);
}

} // namespace
