#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/BrowserPage.h"
#include "browser/PageContainer.h"
#include "platform/services/PageBudget.h"
#include "support/ModelFixtures.h"
#include "support/Watchdog.h"

namespace {

constexpr const char* kControlClass = "clsid:3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01";
constexpr int kWidth = 64;
constexpr int kHeight = 48;

enum class Host { Plugin, Control };

const char* host_name(Host host)
{
    return host == Host::Plugin ? "the plug-in" : "the control";
}

// A scene of one solid, with more inside it.
std::string scene(const std::string& inside = {})
{
    return "<Scene id=\"w\"><Solid id=\"a\" fixed=\"1\"><GeomCube id=\"c\" length=\"1\"/></Solid>" + inside + "</Scene>";
}

// A file whose document is far larger than its text, within the parser's expansion limits: one
// entity of `characters` used 999 times in an attribute.
std::string expanding_scene(std::size_t characters)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE Scene [<!ENTITY e \"" + std::string(characters, 'x') +
           "\">]>\n<Scene id=\"w\"><Solid id=\"a\" fixed=\"1\" note=\"" + [] {
               std::string uses;
               for (int i = 0; i < 999; ++i)
                   uses += "&e;";
               return uses;
           }() + "\"/></Scene>\n";
}

// The page's instances: embeds p0, p1 ... of s.xml, or objects vt0, vt1 ... on island "i".
std::string instances(Host host, int count, const std::string& island = scene())
{
    std::string body = host == Host::Control ? "<xml id=\"i\">" + island + "</xml>" : std::string();
    for (int k = 0; k < count; ++k) {
        const std::string size = " width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\"";
        if (host == Host::Plugin)
            body += "<embed id=\"p" + std::to_string(k) + "\" src=\"s.xml\"" + size + "/>";
        else
            body += "<object id=\"vt" + std::to_string(k) + "\" classid=\"" + kControlClass + "\"" + size +
                    "><param name=\"XMLID\" value=\"i\"/></object>";
    }
    return body;
}

// The page object of instance k in the page's scripts.
std::string player(Host host, int k)
{
    return (host == Host::Plugin ? "p" : "vt") + std::to_string(k);
}

// A script that runs once the instances have their scenes.
std::string later(const std::string& code)
{
    return "<script><![CDATA[setTimeout(function () {\n" + code + "\n}, 300);]]></script>";
}

// Pages played in-process with both hosts (the control of this build registered into a registry
// of the test), with a page budget of their own. A script never races the clock: the time limit
// is far beyond what the work takes on a busy machine, and the watchdog only ends a hang.
class PageLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(register_control(dir.Path("registry"), VT_CONTROL_PATH));
        ASSERT_EQ(::mkdir(dir.Path("site").c_str(), 0700), 0);
        Write("s.xml", scene());
    }
    void TearDown() override
    {
        page.reset();
        ::unsetenv("VANTRI_REGISTRY");
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir.Path("site/" + name)) << text; }
    // Plays the page of this body for ms of the page's clock with a budget of `budget` bytes.
    void Play(const std::string& body, std::size_t budget, int ms, const std::function<void(BrowserConfig&)>& more = {})
    {
        Write("page.html", "<html><body>" + body + "</body></html>");
        log.clear();
        said.clear();
        BrowserConfig config;
        config.headless = true;
        config.keepLog = false;
        config.width = kWidth;
        config.height = kHeight;
        config.scriptLimit = std::chrono::hours(1);
        config.pageMemory = budget;
        config.logSink = [this](const std::string& line) {
            if (line.compare(0, 8, "status: ") != 0 && line.compare(0, 8, "script: ") != 0)
                log.push_back(line);
        };
        config.messageSink = [this](const std::string& line) { said.push_back(line); };
        if (more)
            more(config);
        CPageBudget::Get().ResetPeak();
        page = std::make_unique<CPageContainer>(config);
        std::string error;
        ASSERT_TRUE(page->Open(dir.Path("site/page.html"), error)) << error;
        page->Run(ms);
    }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        return lines_with_prefix(log, prefix);
    }
    // Every failure the page met, as the run reports them: its errors, its scripts' and its
    // components'.
    std::vector<std::string> Failures() const
    {
        std::vector<std::string> out = Lines("page: error: ");
        for (const std::string& e : page->GetBrowser().GetScriptErrors())
            out.push_back(e);
        for (const std::string& e : page->GetBrowser().GetPlayErrors())
            out.push_back(e);
        return out;
    }
    static std::size_t Instance() { return CPageBudget::InstanceCost(kWidth, kHeight) + 64; }

    CTempDir dir;
    std::unique_ptr<CPageContainer> page;
    std::vector<std::string> log;
    std::vector<std::string> said;
};

// Objects and embeds cost the page's budget themselves: past it, the next is not hosted, said as
// an error of the page that names it, and the page plays on with those it has.
TEST_F(PageLimitsTest, ObjectsAndEmbedsAreCharged)
{
    Watchdog watchdog(std::chrono::seconds(240), "the instances");
    for (Host host : {Host::Plugin, Host::Control}) {
        SCOPED_TRACE(host_name(host));
        const std::size_t budget = 4 * Instance() + (std::size_t(4) << 20);
        Play(instances(host, 8), budget, 200);
        const std::string name = host == Host::Plugin ? "embed p" : "object vt";
        std::vector<std::string> expected;
        for (int k = 4; k < 8; ++k)
            expected.push_back("the " + name + std::to_string(k) + " cannot be hosted: " + CPageBudget::Get().RefusalText());
        EXPECT_EQ(Failures(), expected);
        EXPECT_LE(CPageBudget::Get().GetPeak(), budget);
        page.reset();
    }
}

// What a page's scripts set through the instances is the page's: the texts one instance may hold
// stop at its document's bound, and those of several instances together at the page's budget,
// whichever instance they go through. A refused call throws, naming the call and the reason, and
// what was set before stays.
TEST_F(PageLimitsTest, TextsAreBoundedByTheDocumentAndByThePage)
{
    Watchdog watchdog(std::chrono::seconds(400), "the texts");
    struct Case {
        const char* what;
        int instances;
        std::size_t textBytes;
        std::size_t budget; // beside the instances
        std::string reason;
    };
    const Case cases[] = {
        {"one instance: the document's bound", 1, std::size_t(1) << 20, std::size_t(256) << 20,
         "the page's edits would hold more than 128 MB of the scene's document"},
        {"three instances: the page's budget", 3, std::size_t(256) << 10, std::size_t(24) << 20, ""},
    };
    for (Host host : {Host::Plugin, Host::Control}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(host_name(host)) + ", " + c.what);
            std::string fill = "var big = 'x'; while (big.length < " + std::to_string(c.textBytes) + ") big += big;\n"
                               "big = big.substring(0, " + std::to_string(c.textBytes) + ");\n"
                               "function fill(o, name) { var made = 0;\n"
                               "  for (var i = 0; i < 400; ++i) { try { o.VTCreateNode('Solid', name + i);\n"
                               "    o.VTSetAttribute(name + i, 'note', big); ++made; }\n"
                               "  catch (e) { console.log(name + ' ' + made + ' ' + e.message.replace(/\"t[0-9]+_[0-9]+\"/, '\"t\"')); return; } }\n"
                               "  console.log(name + ' ' + made); }\n";
            for (int k = 0; k < c.instances; ++k)
                fill += "fill(" + player(host, k) + ", 't" + std::to_string(k) + "_');\n";
            const std::size_t budget = std::size_t(c.instances) * Instance() + c.budget;
            Play(instances(host, c.instances) + later(fill), budget, 600);
            const std::string reason = c.reason.empty() ? CPageBudget::Get().RefusalText() : c.reason;
            const std::vector<std::string> console = Lines("console: ");
            ASSERT_EQ(console.size(), std::size_t(c.instances)) << ::testing::PrintToString(log);
            const std::string call = player(host, 0) + ".VTSetAttribute: cannot set \"note\" of \"t\": " + reason;
            // The first instance made some before it was refused; the others had none left.
            const std::string first = console[0];
            EXPECT_EQ(first.substr(first.find(' ', 4) + 1), call) << first;
            EXPECT_GT(std::stoi(first.substr(4)), 10);
            for (int k = 1; k < c.instances; ++k)
                EXPECT_EQ(console[std::size_t(k)].rfind("t" + std::to_string(k) + "_ 0 ", 0), 0u) << console[std::size_t(k)];
            EXPECT_LE(CPageBudget::Get().GetPeak(), budget);
            page.reset();
        }
    }
}

// Data islands that read a file through src are the page's documents: those the budget cannot
// afford stay empty, each an error of the page naming the island and its file, and those loaded
// before stay.
TEST_F(PageLimitsTest, IslandsReadThroughSrcAreCharged)
{
    Watchdog watchdog(std::chrono::seconds(240), "the islands");
    Write("q.xml", expanding_scene(4000)); // 4 million characters, 8 MB as the DOM holds them
    std::string body;
    for (int k = 0; k < 12; ++k)
        body += "<xml id=\"q" + std::to_string(k) + "\" src=\"q.xml\"></xml>";
    const std::size_t budget = std::size_t(40) << 20;
    Play(body, budget, 50);
    const std::vector<std::string> failures = Failures();
    ASSERT_GE(failures.size(), 6u);
    ASSERT_LE(failures.size(), 9u) << "an island of 8 MB fits a budget of 40 MB four times";
    for (std::size_t i = 0; i < failures.size(); ++i) {
        const std::size_t k = 12 - failures.size() + i;
        EXPECT_EQ(failures[i], "the island q" + std::to_string(k) + " (q.xml): " + CPageBudget::Get().RefusalText());
    }
    EXPECT_LE(CPageBudget::Get().GetPeak(), budget);
}

// A source a page gives later is a document of the page too. The plug-in keeps an earlier source's
// document while an element the page created in it is not appended: each such source stays
// charged, and one the budget cannot afford is a failure of the run that names the file, while the
// scene shown stays. The control loads every source into its one island, in place of the last.
TEST_F(PageLimitsTest, SourcesAPageSetsAreCharged)
{
    Watchdog watchdog(std::chrono::seconds(240), "the sources");
    Write("q.xml", expanding_scene(4000));
    for (Host host : {Host::Plugin, Host::Control}) {
        SCOPED_TRACE(std::string(host_name(host)) + ", a source larger than the budget");
        const std::string source = player(host, 0) + ".VTSetSource('q.xml'); console.log('set');";
        const std::size_t budget = Instance() + (std::size_t(6) << 20);
        Play(instances(host, 1) + later(source), budget, 1000);
        EXPECT_EQ(Lines("console: "), std::vector<std::string>{"set"});
        EXPECT_EQ(Failures(), std::vector<std::string>{"q.xml: " + CPageBudget::Get().RefusalText()});
        // Said once, not again in an alert about the parse.
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [](const std::string& line) {
                                    return line.find(CPageBudget::Get().RefusalText()) != std::string::npos;
                                }),
                  1)
            << ::testing::PrintToString(said);
        EXPECT_LE(CPageBudget::Get().GetPeak(), budget);
        page.reset();
    }
    for (Host host : {Host::Plugin, Host::Control}) {
        SCOPED_TRACE(host_name(host));
        const std::string o = player(host, 0);
        const std::string script = "var n = 0; function step() { if (n == 10) { console.log('done'); return; }\n"
                                   "  " + o + ".VTCreateNode('Solid', 'k' + n); " + o + ".VTSetSource('q.xml'); ++n;\n"
                                   "  setTimeout(step, 100); }\n"
                                   "step();";
        const std::size_t budget = Instance() + (std::size_t(48) << 20);
        Play(instances(host, 1) + later(script), budget, 2500);
        EXPECT_EQ(Lines("console: "), std::vector<std::string>{"done"});
        const std::vector<std::string> failures = Failures();
        if (host == Host::Plugin) {
            ASSERT_FALSE(failures.empty());
            EXPECT_EQ(failures[0], "q.xml: " + CPageBudget::Get().RefusalText());
        } else {
            EXPECT_EQ(failures, std::vector<std::string>{});
        }
        EXPECT_LE(CPageBudget::Get().GetPeak(), budget);
        page.reset();
    }
}

// Texts an update leaves in the scene only (VTUpdateNodeAttribute) are charged while the scene
// keeps them: past the budget the update is refused, and an update of the same attribute again
// takes the place of the first.
TEST_F(PageLimitsTest, SceneOnlyTextsAreCharged)
{
    Watchdog watchdog(std::chrono::seconds(240), "the scene texts");
    std::string events;
    for (int k = 0; k < 24; ++k)
        events += "<UserEvent id=\"e" + std::to_string(k) + "\" eventType=\"left_click_down\" handler=\"h\"/>";
    Write("s.xml", scene(events));
    for (Host host : {Host::Plugin, Host::Control}) {
        SCOPED_TRACE(host_name(host));
        const std::string o = player(host, 0);
        const std::string script =
            "var big = 'h'; while (big.length < (1 << 20)) big += big;\n"
            "for (var again = 0; again < 3; ++again) " + o + ".VTUpdateNodeAttribute('e0', 'handler', big);\n"
            "var made = 0; try { for (var k = 0; k < 24; ++k) { " + o + ".VTUpdateNodeAttribute('e' + k, 'handler', big); ++made; } }\n"
            "catch (e) { console.log(made + ' ' + e.message); }";
        const std::size_t budget = Instance() + (std::size_t(12) << 20);
        Play(instances(host, 1, scene(events)) + later(script), budget, 600);
        const std::vector<std::string> console = Lines("console: ");
        ASSERT_EQ(console.size(), 1u);
        const int made = std::stoi(console[0]);
        EXPECT_GE(made, 4);
        EXPECT_LE(made, 12);
        EXPECT_EQ(console[0], std::to_string(made) + " " + o + ".VTUpdateNodeAttribute: cannot update \"handler\" of \"e" +
                                  std::to_string(made) + "\": " + CPageBudget::Get().RefusalText());
        EXPECT_LE(CPageBudget::Get().GetPeak(), budget);
        page.reset();
    }
    Write("s.xml", scene());
}

// The timers of a page's scripts are the page's, whichever instance the page hosts: past the
// budget, setTimeout throws and starts nothing.
TEST_F(PageLimitsTest, TimersAreCharged)
{
    Watchdog watchdog(std::chrono::seconds(120), "the timers");
    for (Host host : {Host::Plugin, Host::Control}) {
        SCOPED_TRACE(host_name(host));
        const std::string script = "var name = 'f'; for (var k = 0; k < 20; ++k) name += name;\n"
                                   "var f = eval('(function ' + name + '() {})'), set = 0;\n"
                                   "try { for (;;) { setTimeout(f, 100000); ++set; } } catch (e) { console.log(set + ' ' + e.message); }";
        const std::size_t budget = Instance() + (std::size_t(512) << 10);
        Play(instances(host, 1) + later(script), budget, 600);
        const std::vector<std::string> console = Lines("console: ");
        ASSERT_EQ(console.size(), 1u);
        const std::string refusal = "setTimeout: " + CPageBudget::Get().RefusalText();
        EXPECT_EQ(console[0].substr(console[0].find(' ') + 1), refusal);
        EXPECT_GT(std::stoi(console[0]), 500);
        EXPECT_LE(CPageBudget::Get().GetPeak(), budget);
        page.reset();
    }
}

// Past the heap limit the page ends: nothing more of it runs, the run is told why, and the frame
// it showed last can still be written. Counted here in what the page's budget holds, which the
// scene documents of the sources it sets grow.
TEST_F(PageLimitsTest, APagePastTheHeapLimitEnds)
{
    Watchdog watchdog(std::chrono::seconds(240), "the heap limit");
    Write("q.xml", expanding_scene(4000));
    const std::string script = "var n = 0; function step() { console.log('step ' + n);\n"
                               "  p0.VTCreateNode('Solid', 'k' + n); p0.VTSetSource('q.xml'); ++n; setTimeout(step, 100); }\n"
                               "step();";
    const std::size_t limit = Instance() + (std::size_t(20) << 20);
    Play(instances(Host::Plugin, 1) + later(script), std::size_t(1) << 30, 2000, [&](BrowserConfig& config) {
        config.heapLimit = limit;
        config.heapSampler = [] { return CPageBudget::Get().GetUsed(); };
    });
    const std::string& end = page->GetBrowser().GetMemoryEnd();
    EXPECT_EQ(end.rfind("the process holds ", 0), 0u) << end;
    EXPECT_NE(end.find(", more than the heap limit of "), std::string::npos) << end;
    const std::vector<std::string> console = Lines("console: ");
    EXPECT_GE(console.size(), 2u);
    EXPECT_LE(console.size(), 4u) << "a source of 8 MB kept each time passes a limit of 20 MB on the third";
    EXPECT_FALSE(page->Run(500));
    EXPECT_EQ(Lines("console: "), console) << "nothing of the page runs once it has ended";
    std::string error;
    EXPECT_TRUE(page->WriteSnapshot(dir.Path("last.png"), error)) << error;
}

// A page's timers run at most so many callbacks in a second of its clock: a hundred zero-delay
// intervals, each of which would tick a hundred times a second, run the page's allowance a second
// and wait for the next with the rest; the page's other scripts go on.
TEST_F(PageLimitsTest, TimerCallbacksAreBoundedPerSecond)
{
    Watchdog watchdog(std::chrono::seconds(120), "the callbacks");
    const std::string script = "<script><![CDATA[var ticks = 0;\n"
                               "for (var i = 0; i < 100; ++i) setInterval(function () { ++ticks; }, 0);\n"
                               "setInterval(function () { console.log('second ' + ticks); }, 1000);]]></script>";
    Play(script, CPageBudget::kDefaultLimit, 3050, [](BrowserConfig& config) { config.timerCallbacks = 1000; });
    const std::vector<std::string> console = Lines("console: ");
    ASSERT_EQ(console.size(), 3u) << ::testing::PrintToString(console);
    // Each second's allowance (the one that says it takes one), and those of the next second that
    // came due with it; 10,000 a second without the bound.
    for (std::size_t second = 0; second < 3; ++second) {
        const int ticks = std::stoi(console[second].substr(7));
        EXPECT_GE(ticks, int(second + 1) * 999) << console[second];
        EXPECT_LE(ticks, int(second + 1) * 1000 + 100) << console[second];
    }
    EXPECT_EQ(page->GetBrowser().GetScriptErrorCount(), 0u);
}

// A page's scripts share the time limit while it loads: several that never return are stopped
// within one limit in all, not one each; once the first has used it up, the others are stopped
// before they do anything, each said. Counted in reads of a clock that moves a millisecond a
// read.
TEST_F(PageLimitsTest, ThePageScriptsShareTheTimeLimitWhileItLoads)
{
    Watchdog watchdog(std::chrono::seconds(120), "the runaway scripts");
    std::string body = "<script>var started = 0;</script>";
    for (int i = 0; i < 5; ++i)
        body += "\n<script>++started; for (;;) {}</script>";
    std::int64_t reads = 0;
    Play(body, CPageBudget::kDefaultLimit, 50, [&](BrowserConfig& config) {
        config.scriptLimit = std::chrono::milliseconds(400);
        config.scriptClock = [&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(++reads)); };
    });
    EXPECT_EQ(page->GetBrowser().GetPage().GetGlobalText("started"), "1");
    EXPECT_EQ(page->GetBrowser().GetScriptErrorCount(), 5u);
    EXPECT_LT(reads, 2 * 400) << "five runaway scripts took five limits";
}

// A page whose own code makes a page object run page code again (here a replaced setTimeout that
// a scene's timer event calls, running the handler, which updates the event) re-enters its
// scripts without end; past the nesting limit it is stopped and said as a page script error, once.
TEST_F(PageLimitsTest, AScriptThatReEntersItselfIsAPageScriptError)
{
    Watchdog watchdog(std::chrono::seconds(120), "the re-entry");
    const std::string events = "<TimerEvent id=\"tick\" at=\"10\" handler=\"onTick\"/>";
    Write("s.xml", scene(events));
    for (Host host : {Host::Plugin, Host::Control}) {
        SCOPED_TRACE(host_name(host));
        const std::string script = "<script><![CDATA[var level = 0, depth = 0;\n"
                                   "function onTick() { depth = Math.max(depth, ++level);\n"
                                   "  try { " + player(host, 0) + ".VTUpdateNode('tick'); } finally { --level; } }\n"
                                   "var later = setTimeout;\n"
                                   "later(function () { setTimeout = function (code) {\n"
                                   "  if (typeof code == 'string') eval(code); else code(); return 1; };\n"
                                   "  " + player(host, 0) + ".VTUpdateNode('tick'); }, 300);\n"
                                   "later(function () { console.log('depth ' + depth); }, 1000);]]></script>";
        Play(instances(host, 1, scene(events)) + script, CPageBudget::kDefaultLimit, 1200);
        const std::vector<std::string> console = Lines("console: ");
        ASSERT_EQ(console.size(), 1u);
        EXPECT_LE(std::stoi(console[0].substr(6)), CPageScript::NESTING_LIMIT);
        // Said once for each call that went too deep (the event's timer, and the plug-in's clearing
        // of it), however often the page went that deep again.
        const std::vector<std::string>& errors = page->GetBrowser().GetScriptErrors();
        ASSERT_FALSE(errors.empty());
        EXPECT_LE(errors.size(), 2u) << ::testing::PrintToString(errors);
        for (const std::string& e : errors)
            EXPECT_EQ(e.rfind("a page script re-entered the page's scripts more than " +
                                  std::to_string(CPageScript::NESTING_LIMIT) + " levels deep and was stopped (called by ",
                              0),
                      0u)
                << e;
        page.reset();
    }
    Write("s.xml", scene());
}

// The heap limit of vantri-browser, for a scene with its page script as for a page file: the run
// ends with a message that names the source and says why, the last frame written, and status 1.
// The sources the page sets, each kept by an element it created there, grow the process past it.
TEST_F(PageLimitsTest, TheBrowserEndsARunPastItsHeapLimit)
{
    Watchdog watchdog(std::chrono::seconds(300), "the heap limit of the browser");
    Write("q.xml", expanding_scene(4000));
    const std::string grow = "var n = 0; function step() { player.VTCreateNode('Solid', 'k' + n);\n"
                             "  player.VTSetSource('q.xml'); ++n; if (n < 40) setTimeout(step, 100); }\n"
                             "setTimeout(step, 300);\n";
    Write("scene.js", grow);
    Write("scene.xml", scene());
    Write("grow.html", "<html><body><embed id=\"player\" src=\"s.xml\"/><script><![CDATA[" + grow +
                           "]]></script></body></html>");
    struct Case {
        const char* source;
        const char* how; // the setting
    };
    const Case cases[] = {{"scene.xml", "--heap-limit 48"}, {"grow.html", "--heap-limit=48"}, {"scene.xml", "env"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.how);
        ::unlink(dir.Path("site/last.png").c_str());
        const bool env = std::string(c.how) == "env";
        const CommandResult r = run_command("cd '" + dir.Path("site") + "' && timeout 240 env -u DISPLAY " +
                                            (env ? "VANTRI_HEAP_LIMIT=48 " : "") + "'" VT_BROWSER_PATH "' " +
                                            (env ? "" : c.how) +
                                            " --page-memory 4096 --headless --time 6000 --snapshot last.png " + c.source);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const std::string ends = std::string("vantri-browser: ") + c.source + ": the process holds ";
        EXPECT_NE(r.output.find(ends), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(", more than the heap limit of 48 MB: the run ends\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("vantri-browser: the last frame is in last.png"), std::string::npos) << r.output;
        PngPixels png;
        EXPECT_TRUE(png.Read(dir.Path("site/last.png")));
    }
}

} // namespace
