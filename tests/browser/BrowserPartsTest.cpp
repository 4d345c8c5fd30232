#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/BrowserOptions.h"
#include "browser/PageLayout.h"
#include "browser/PageScript.h"
#include "browser/Browser.h"
#include "browser/RunWatchdog.h"
#include "browser/StopSignals.h"
#include "browser/UrlResolver.h"
#include "platform/win32/AsyncQuit.h"
#include "support/HeapInUse.h"
#include "support/PageBudgetLimit.h"

namespace {

// The stop signal's flags are written by the signal handler and read by the main thread and the
// watchdog's thread: lock-free atomics, as the window layer's quit is, never plain volatile
// variables, which only a handler and the thread it interrupts may share.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::is_constructible_v<CRunWatchdog, const std::atomic<int>&, const std::atomic<int>&,
                                      CRunWatchdog::Settings>);
static_assert(std::is_same_v<decltype(BrowserConfig::stopFlag), const std::atomic<int>*>);

TEST(UrlResolverTest, ServesFilesUnderThePageFolderOnly)
{
    char dir[] = "/tmp/vt-url-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string base = std::string(dir) + "/page";
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base + "/models").c_str(), 0700), 0);
    std::ofstream(base + "/models/a b.vtz") << "x";
    std::ofstream(std::string(dir) + "/secret.txt") << "s";
    ASSERT_EQ(::symlink((std::string(dir) + "/secret.txt").c_str(), (base + "/link.txt").c_str()), 0);

    CUrlResolver resolver(base);
    std::string path, url;
    for (const char* ok : {"models/a%20b.vtz", "./models/../models/a b.vtz", "models/a b.vtz?x=1"}) {
        EXPECT_TRUE(resolver.Resolve(ok, path, url)) << ok;
        EXPECT_EQ(path, resolver.GetBase() + "/models/a b.vtz");
    }
    EXPECT_TRUE(resolver.Resolve("file://" + resolver.GetBase() + "/models/a b.vtz", path, url));
    EXPECT_EQ(url, "file://" + resolver.GetBase() + "/models/a b.vtz");
    for (std::string bad : {std::string("../secret.txt"), std::string("link.txt"), std::string(dir) + "/secret.txt",
                            std::string("http://example.org/a.vtz"), std::string("file://host/x"),
                            std::string("models"), std::string("missing.xml"), std::string("a%2"),
                            std::string("%00"), std::string("")}) {
        std::string why;
        EXPECT_FALSE(resolver.Resolve(bad, path, url, &why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    ::unlink((base + "/link.txt").c_str());
    ::unlink((base + "/models/a b.vtz").c_str());
    ::unlink((std::string(dir) + "/secret.txt").c_str());
    ::rmdir((base + "/models").c_str());
    ::rmdir(base.c_str());
    ::rmdir(dir);
}

class RecordingHost : public CPageHost {
public:
    void OnAlert(const std::string& t) override
    {
        Fail("alert");
        log.push_back("alert: " + t);
    }
    void OnConsole(const std::string& t) override { log.push_back("console: " + t); }
    void OnScriptError(const std::string& t) override { log.push_back("error: " + t); }
    void OnStatus(const std::string& t) override { log.push_back("status: " + t); }
    void StartPageTimer(std::int32_t id, std::int32_t ms, bool repeat) override
    {
        Fail("start");
        log.push_back("start " + std::to_string(id) + " " + std::to_string(ms) + (repeat ? " repeat" : ""));
    }
    void StopPageTimer(std::int32_t id) override { log.push_back("stop " + std::to_string(id)); }
    void OnOutOfMemory(const std::string& where) override { log.push_back("out of memory: " + where); }
    std::optional<std::uint64_t> PageClock() override { return clock; }
    // Throws std::bad_alloc from the host call of that name ("alert", "start") when asked.
    void Fail(const std::string& call)
    {
        if (call == failing)
            throw std::bad_alloc();
    }
    std::vector<std::string> log;
    std::optional<std::uint64_t> clock;
    std::string failing;
};

TEST(PageScriptTest, TimersRunCodeOrFunctionsAndClampDelays)
{
    RecordingHost host;
    CPageScript page(host);
    ASSERT_TRUE(page.Run("var n = 0; var a = setTimeout('n += 1', -3); var b = setInterval(function(){ n += 10; }, 1e12);"
                         "var c = setTimeout('n += 100', NaN); clearTimeout(c);", "page"));
    EXPECT_EQ(host.log, (std::vector<std::string>{"start 1 0", "start 2 2147483647 repeat", "start 3 0", "stop 3"}));
    page.FireTimer(1);
    page.FireTimer(1); // already fired
    page.FireTimer(2);
    page.FireTimer(2);
    page.FireTimer(3); // cleared
    EXPECT_EQ(page.GetGlobalText("n"), "21");
    EXPECT_EQ(page.GetActiveTimerCount(), 1);
}

// A page holds a bounded number of timers: past the limit setTimeout and setInterval throw and
// start nothing; a timer that went (cleared, or fired once) makes room.
TEST(PageScriptTest, APageHoldsAtMostTheTimerLimit)
{
    RecordingHost host;
    CPageScript page(host);
    // Setting 100,000 timers is work that this counts, not a race with the clock: on a busy
    // machine it may take longer than a page script may.
    page.SetLimit(std::chrono::hours(1));
    const std::string limit = std::to_string(CPageScript::TIMER_LIMIT);
    ASSERT_TRUE(page.Run("var f = function () {}; for (var i = 0; i < " + limit + "; ++i) setTimeout(f, 10);", "page"));
    EXPECT_EQ(page.GetActiveTimerCount(), int(CPageScript::TIMER_LIMIT));
    for (const std::string call : {"setTimeout", "setInterval"}) {
        host.log.clear();
        ASSERT_TRUE(page.Run("var m = ''; try { " + call + "(f, 5); } catch (e) { m = e.message; }", "page"));
        EXPECT_EQ(page.GetGlobalText("m"), call + ": the page has " + limit + " timers, the most it may");
        EXPECT_TRUE(host.log.empty()) << host.log.front();
        std::string error;
        EXPECT_FALSE(page.Run(call + "('n = 1', 5);", "page", &error));
        EXPECT_NE(error.find(call + ": the page has " + limit + " timers"), std::string::npos) << error;
    }
    EXPECT_EQ(page.GetActiveTimerCount(), int(CPageScript::TIMER_LIMIT));
    page.FireTimer(2);
    ASSERT_TRUE(page.Run("clearTimeout(1); var a = setTimeout(f, 5), b = setInterval(f, 5);", "page"));
    EXPECT_NE(page.GetGlobalText("a"), page.GetGlobalText("b"));
    EXPECT_EQ(page.GetActiveTimerCount(), int(CPageScript::TIMER_LIMIT));
}

TEST(PageScriptTest, ExecReportsFailuresAndTimerIds)
{
    RecordingHost host;
    CPageScript page(host);
    std::int32_t last = 0;
    std::string error;
    EXPECT_FALSE(page.Exec("missing();", [&](std::int32_t id) { last = id; }, &error));
    EXPECT_NE(error.find("ReferenceError"), std::string::npos);
    EXPECT_FALSE(page.Exec("f(\"a\"", nullptr, &error));
    EXPECT_TRUE(page.Exec("setTimeout ('alert(\\'x\\')', 5);", [&](std::int32_t id) { last = id; }));
    EXPECT_EQ(last, 1);
    page.FireTimer(1);
    EXPECT_EQ(host.log.back(), "alert: x");
    EXPECT_TRUE(page.Run("console.log('a', 1, true)", "page"));
    EXPECT_EQ(host.log.back(), "console: a 1 true");
}

TEST(PageScriptTest, ObjectMethodsReceiveAndReturnValues)
{
    RecordingHost host;
    CPageScript page(host);
    std::vector<PageValue> seen;
    page.DefineObject("obj", {{"echo", [&](const std::vector<PageValue>& args) {
                                   seen = args;
                                   return PageValue::String("r:" + (args.empty() ? "" : args[0].text));
                               }}});
    ASSERT_TRUE(page.Run("var r = obj.echo('x\\u2028y', 2.5, null, undefined, false);", "page"));
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].number, 2.5);
    EXPECT_EQ(seen[2].type, PageValue::Type::Null);
    EXPECT_EQ(seen[3].type, PageValue::Type::Undefined);
    EXPECT_EQ(page.GetGlobalText("r"), "r:x\xe2\x80\xa8y");
}

// A handler stopped at a limit loses its timer: left, it would be stopped again at every tick,
// each time after the whole of the limit, and a page could hold the run for ever.
TEST(PageScriptTest, TimerWhoseHandlerIsStoppedAtALimitIsCleared)
{
    struct Case {
        const char* what;
        const char* handler;
        const char* error;
    };
    const Case cases[] = {
        {"time", "function () { ++n; for (;;) {} }",
         "error: a page script ran for more than 100 ms and was stopped (in a function without a name, called by a "
         "timer)"},
        {"code", "'++n; for (;;) {}'",
         "error: a page script ran for more than 100 ms and was stopped (called by a timer: ++n; for (;;) {})"},
        {"memory", "function () { ++n; var s = 'x'; for (;;) s = s + s; }",
         "error: a page script used more than 8 MB of memory and was stopped (in a function without a name, called "
         "by a timer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        CPageScript page(host);
        page.SetLimit(std::chrono::milliseconds(100));
        page.SetMemoryLimit(std::size_t(8) << 20);
        ASSERT_TRUE(page.Run(std::string("var n = 0; setInterval(") + c.handler +
                                 ", 20); setInterval(function () { console.log('other'); }, 20);",
                             "page"));
        for (int tick = 0; tick < 3; ++tick) {
            page.FireTimer(1);
            page.FireTimer(2);
        }
        EXPECT_EQ(page.GetGlobalText("n"), "1");
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), std::string(c.error)), 1) << host.log.back();
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), std::string("stop 1")), 1);
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), std::string("console: other")), 3);
        EXPECT_EQ(page.GetActiveTimerCount(), 1);
    }
}

// The script heap has a limit: a script that would go past it is stopped as a script error that
// no catch or finally survives, and what it held comes back; later scripts run.
TEST(PageScriptTest, ScriptHeapIsHeldToItsLimit)
{
    RecordingHost host;
    CPageScript page(host);
    page.SetMemoryLimit(std::size_t(16) << 20);
    const std::size_t before = page.GetHeapUse();
    const char* runaways[] = {
        "(function () { var s = 'x'; for (;;) s = s + s; })();",
        "(function () { var chunk = 'y', kept = []; for (var i = 0; i < 17; ++i) chunk += chunk;"
        " for (;;) { try { kept.push(chunk + kept.length); } catch (e) {} finally { continue; } } })();",
    };
    for (const char* code : runaways) {
        std::string error;
        EXPECT_FALSE(page.Run(code, "page", &error)) << code;
        EXPECT_EQ(error, "a page script used more than 16 MB of memory and was stopped") << code;
        EXPECT_LT(page.GetHeapUse(), before + (std::size_t(1) << 20)) << code;
    }
    std::string error;
    ASSERT_TRUE(page.Run("var small = 'ok';", "page", &error)) << error;
    EXPECT_EQ(page.GetGlobalText("small"), "ok");
}

// A refused allocation stops the script where it stands: no catch takes the refusal, no finally
// runs, however the script wraps the allocation.
TEST(PageScriptTest, NoCatchOrFinallyRunsAfterARefusedAllocation)
{
    const char* grow = "var s = 'x'; for (;;) s = s + s;";
    const std::string wrappings[] = {
        std::string("for (var i = 0; i < 4; ++i) { try { ") + grow + " } catch (e) { ++caught; } }",
        std::string("try { ") + grow + " } finally { ++finished; }",
        std::string("try { try { ") + grow + " } finally { ++finished; } } catch (e) { ++caught; }",
        std::string("function g() { ") + grow + " } for (;;) { try { g(); } catch (e) { ++caught; } finally { ++finished; } }",
    };
    for (const std::string& code : wrappings) {
        SCOPED_TRACE(code);
        RecordingHost host;
        CPageScript page(host);
        page.SetMemoryLimit(std::size_t(16) << 20);
        ASSERT_TRUE(page.Run("var caught = 0, finished = 0;", "page"));
        std::string error;
        EXPECT_FALSE(page.Run("(function () { " + code + " })();", "page", &error));
        EXPECT_EQ(error, "a page script used more than 16 MB of memory and was stopped");
        EXPECT_EQ(page.GetGlobalText("caught"), "0");
        EXPECT_EQ(page.GetGlobalText("finished"), "0");
    }
}

// Garbage that only the engine's collector can free (objects in cycles) does not count against
// the limit: when a refused allocation fits once the engine has collected, the script goes on.
TEST(PageScriptTest, CollectableGarbageFitsUnderTheHeapLimit)
{
    RecordingHost host;
    CPageScript page(host);
    page.SetMemoryLimit(std::size_t(16) << 20);
    std::string error;
    ASSERT_TRUE(page.Run("var made = 0; for (var i = 0; i < 64; ++i) {"
                         " var a = {}; a.self = a; a.big = new Uint8Array(1 << 20); made = i + 1; }",
                         "page", &error))
        << error;
    EXPECT_EQ(page.GetGlobalText("made"), "64");
}

// No exception crosses the engine's frames: what a native function's C++ side throws is a script
// error of the call, which a catch takes; memory that runs out there ends the page, and the script
// stops where it stands, with no catch or finally run and no script of the page after it.
TEST(PageScriptTest, NativeFunctionsKeepTheirExceptionsOnTheirSide)
{
    struct Case {
        const char* what;
        const char* failing;     // the host call that runs out of memory
        const char* call;        // the script's call
        std::string caught;      // what the script's catch took; empty: it did not run
        std::string outOfMemory; // what the host heard; empty: nothing
    };
    const Case cases[] = {
        {"a method that throws", "", "obj.boom()", "a page object's method: boom", ""},
        {"a method out of memory", "", "obj.starve()", "", "the memory ran out in a page object's method"},
        {"an alert out of memory", "alert", "alert('a')", "", "the memory ran out in alert"},
        {"a timer out of memory", "start", "setTimeout(function () {}, 5)", "", "the memory ran out in setTimeout"},
        {"an interval out of memory", "start", "setInterval('n', 5)", "", "the memory ran out in setInterval"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        CPageScript page(host);
        page.DefineObject("obj", {{"boom", [](const std::vector<PageValue>&) -> PageValue { throw std::runtime_error("boom"); }},
                                  {"starve", [](const std::vector<PageValue>&) -> PageValue { throw std::bad_alloc(); }}});
        ASSERT_TRUE(page.Run("var caught = '', finished = 0;", "page"));
        host.failing = c.failing;
        const bool ok = page.Run(std::string("try { ") + c.call + "; } catch (e) { caught = e.message; } finally { ++finished; }",
                                 "page");
        host.failing.clear();
        const bool ended = !c.outOfMemory.empty();
        EXPECT_EQ(ok, !ended);
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "out of memory: " + c.outOfMemory), ended ? 1 : 0);
        if (ended) {
            // The page has ended: the script stopped, and nothing of the page runs any more.
            EXPECT_TRUE(page.GetFailure().byStopSignal) << page.GetFailure().text;
            EXPECT_FALSE(page.Run("caught = 'later';", "page"));
        }
        EXPECT_EQ(page.GetGlobalText("caught"), c.caught);
        EXPECT_EQ(page.GetGlobalText("finished"), ended ? "0" : "1");
    }
}

// An answer the engine refuses to take (a text past the script heap's limit) stops the script for
// its memory; nothing the browser made for the answer is left behind.
TEST(PageScriptTest, AnAnswerTheEngineRefusesLeavesNothingBehind)
{
    RecordingHost host;
    CPageScript page(host);
    page.SetMemoryLimit(std::size_t(4) << 20);
    const std::string big(std::size_t(8) << 20, 'b');
    page.DefineObject("obj", {{"big", [&](const std::vector<PageValue>&) { return PageValue::String(big); }}});
    const std::size_t before = heap_in_use();
    for (int i = 0; i < 4; ++i) {
        std::string error;
        EXPECT_FALSE(page.Run("var got = obj.big();", "page", &error));
        EXPECT_EQ(error, "a page script used more than 4 MB of memory and was stopped");
    }
    EXPECT_LT(heap_in_use(), before + (std::size_t(4) << 20));
}

// A timer keeps its function's name only to name it in failures, cut short, and charges what it
// holds to the page's budget: a page that sets timers of a function with a huge name holds little,
// and one that the budget cannot afford is not started.
TEST(PageScriptTest, TimersChargeThePageBudgetAndKeepNamesShort)
{
    RecordingHost host;
    CPageScript page(host);
    page.SetLimit(std::chrono::hours(1));
    ASSERT_TRUE(page.Run("var name = 'f'; for (var k = 0; k < 20; ++k) name += name;"
                         "var f = eval('(function ' + name + '() {})'); name = null;", "page"));
    const std::size_t budgetBefore = CPageBudget::Get().GetUsed();
    const std::size_t heapBefore = heap_in_use();
    ASSERT_TRUE(page.Run("for (var i = 0; i < 2000; ++i) setTimeout(f, 100000);", "page"));
    const std::size_t perTimer = (CPageBudget::Get().GetUsed() - budgetBefore) / 2000;
    EXPECT_GE(perTimer, CPageScript::TIMER_COST);
    EXPECT_LE(perTimer, CPageScript::TIMER_COST + CPageScript::HANDLER_NAME_LIMIT + 32);
    EXPECT_LT(heap_in_use(), heapBefore + (std::size_t(16) << 20)) << "2,000 copies of a megabyte's name";

    CPageBudgetLimit budget(CPageBudget::Get().GetUsed() + 10 * perTimer + perTimer / 2);
    ASSERT_TRUE(page.Run("var refused = ''; for (var i = 0; i < 20 && !refused; ++i)"
                         " try { setInterval(f, 5); } catch (e) { refused = e.message; }", "page"));
    EXPECT_EQ(page.GetGlobalText("refused"), "setInterval: " + CPageBudget::Get().RefusalText());
    EXPECT_EQ(page.GetActiveTimerCount(), 2000 + 10);
    ASSERT_TRUE(page.Run("for (var id = 1; id <= 2010; ++id) clearTimeout(id);", "page"));
    EXPECT_EQ(CPageBudget::Get().GetUsed(), budgetBefore);
}

// A page runs at most so many timer callbacks in a second of its clock: a tick past them waits
// for the next second, and an interval then goes on at its own period.
TEST(PageScriptTest, TimerCallbacksAreBoundedPerSecondOfThePageClock)
{
    RecordingHost host;
    CPageScript page(host);
    page.SetCallbackLimit(3);
    host.clock = 250;
    ASSERT_TRUE(page.Run("var n = 0; for (var i = 0; i < 5; ++i) setInterval(function () { ++n; }, 20);", "page"));
    host.log.clear();
    for (std::int32_t id = 1; id <= 5; ++id)
        page.FireTimer(id);
    EXPECT_EQ(page.GetGlobalText("n"), "3");
    EXPECT_EQ(page.GetDeferredTicks(), 2u);
    EXPECT_EQ(host.log, (std::vector<std::string>{"start 4 750 repeat", "start 5 750 repeat"}));
    host.clock = 1000;
    host.log.clear();
    for (std::int32_t id = 4; id <= 5; ++id)
        page.FireTimer(id);
    EXPECT_EQ(page.GetGlobalText("n"), "5");
    EXPECT_EQ(host.log, (std::vector<std::string>{"start 4 20 repeat", "start 5 20 repeat"}));
}

// The time limit is the page's: entries at one moment of the page's clock, or within one turn
// (the page's loading), share it, so that many runaway scripts together hold the browser no
// longer than one. Entries at other moments have it whole. Counted in reads of a clock that
// moves a millisecond a read, at about one read a check.
TEST(PageScriptTest, EntriesAtOneMomentShareTheTimeLimit)
{
    struct Case {
        const char* what;
        bool turn;
        bool moving; // the page's clock moves between the entries
        bool shared;
    };
    const Case cases[] = {
        {"one moment of the page's clock", false, false, true},
        {"moments apart", false, true, false},
        {"one turn at moments apart", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        CPageScript page(host);
        std::int64_t reads = 0;
        page.SetClock([&] { return CPageScript::Clock::time_point(std::chrono::milliseconds(++reads)); });
        page.SetLimit(std::chrono::milliseconds(100));
        host.clock = 40;
        std::optional<CPageScript::Turn> turn;
        if (c.turn)
            turn.emplace(page);
        for (int i = 0; i < 3; ++i) {
            std::string error;
            EXPECT_FALSE(page.Run("for (;;) {}", "page", &error));
            EXPECT_EQ(error, "a page script ran for more than 100 ms and was stopped");
            if (c.moving)
                *host.clock += 10;
        }
        if (c.shared)
            EXPECT_LT(reads, 150);
        else
            EXPECT_GE(reads, 300);
    }
}

TEST(BrowserOptionsTest, ParsesTheCommandLineAndRefusesBadOptions)
{
    const char* good[] = {"vantri-browser", "--page", "p.js",      "--param", "animation=off", "--param",
                          "href=a=b",       "--size", "320x200",   "--headless", "--time", "100",
                          "--snapshot",     "o.png",  "--log",     "s.xml"};
    BrowserOptions o;
    std::string error;
    ASSERT_TRUE(browser_parse_options(int(std::size(good)), good, o, error)) << error;
    EXPECT_EQ(o.source, "s.xml");
    ASSERT_EQ(o.params.size(), 2u);
    EXPECT_EQ(o.params[1], (std::pair<std::string, std::string>{"href", "a=b"}));
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 200);
    EXPECT_EQ(o.timeMs, 100);
    EXPECT_TRUE(o.headless && o.log);
    EXPECT_EQ(o.scriptMemoryMb, 256);
    const char* memory[] = {"vantri-browser", "--script-memory", "64", "s.xml"};
    BrowserOptions withMemory;
    ASSERT_TRUE(browser_parse_options(int(std::size(memory)), memory, withMemory, error)) << error;
    EXPECT_EQ(withMemory.scriptMemoryMb, 64);
    EXPECT_EQ(withMemory.pageMemoryMb, 256);
    EXPECT_EQ(withMemory.heapLimitMb, 4096);
    const char* limits[] = {"vantri-browser", "--page-memory", "32", "--heap-limit=0", "s.xml"};
    BrowserOptions withLimits;
    ASSERT_TRUE(browser_parse_options(int(std::size(limits)), limits, withLimits, error)) << error;
    EXPECT_EQ(withLimits.pageMemoryMb, 32);
    EXPECT_EQ(withLimits.heapLimitMb, 0);

    std::vector<std::vector<const char*>> bad = {
        {"b"}, {"b", "--size", "0x10", "s"}, {"b", "--size", "10", "s"}, {"b", "--time", "-1", "s"},
        {"b", "--param", "=x", "s"}, {"b", "--bogus", "s"}, {"b", "s", "t"}, {"b", "s", "--page"},
        {"b", "--script-memory", "0", "s"}, {"b", "--script-memory", "lots", "s"}, {"b", "--page-memory", "0", "s"},
        {"b", "--heap-limit", "-1", "s"}, {"b", "--heap-limit", "8GB", "s"}};
    for (const auto& args : bad) {
        BrowserOptions x;
        error.clear();
        EXPECT_FALSE(browser_parse_options(int(args.size()), args.data(), x, error)) << args.size();
        EXPECT_FALSE(error.empty());
    }
}

TEST(BrowserOptionsTest, TakesJoinedValuesVersionAndTheEndOfOptions)
{
    struct Case {
        std::vector<const char*> args;
        std::string source;
        std::string snapshot;
        long timeMs;
        bool version;
        bool pageGiven;
    };
    const Case cases[] = {
        {{"b", "--time=250", "--snapshot=a=b.png", "s.xml"}, "s.xml", "a=b.png", 250, false, false},
        {{"b", "--", "--odd name.xml"}, "--odd name.xml", "", -1, false, false},
        {{"b", "--time", "7", "--", "-s.xml"}, "-s.xml", "", 7, false, false},
        {{"b", "--page=", "s.xml"}, "s.xml", "", -1, false, true},
        {{"b", "--version"}, "", "", -1, true, false},
        {{"b", "-v"}, "", "", -1, true, false},
    };
    for (const Case& c : cases) {
        BrowserOptions o;
        std::string error;
        ASSERT_TRUE(browser_parse_options(int(c.args.size()), c.args.data(), o, error)) << c.args[1] << ": " << error;
        EXPECT_EQ(o.source, c.source) << c.args[1];
        EXPECT_EQ(o.snapshot, c.snapshot) << c.args[1];
        EXPECT_EQ(o.timeMs, c.timeMs) << c.args[1];
        EXPECT_EQ(o.version, c.version) << c.args[1];
        EXPECT_EQ(o.pageGiven, c.pageGiven) << c.args[1];
    }
    std::vector<std::vector<const char*>> bad = {
        {"b", "--log=yes", "s"}, {"b", "--time=", "s"}, {"b", "--bogus=1", "s"}, {"b", "--", "s", "t"}};
    for (const auto& args : bad) {
        BrowserOptions x;
        std::string error;
        EXPECT_FALSE(browser_parse_options(int(args.size()), args.data(), x, error)) << args[1];
        EXPECT_FALSE(error.empty());
    }
}

} // namespace

namespace {

// Sets an environment variable for the life of the object, putting back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

// Every setting, an option's value or a variable of the environment, is read by one reader and
// refused the same way: the name as the user gave it, what it needs and what it got.
TEST(BrowserOptionsTest, EverySettingIsRefusedTheSameWay)
{
    struct Case {
        const char* variable; // null: the value is an option's
        const char* value;
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {"VANTRI_IMAGE_BUDGET_MB", "abc", {}, "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not abc"},
        {"VANTRI_IMAGE_BUDGET_MB", "0", {}, "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not 0"},
        {"VANTRI_IMAGE_BUDGET_MB", "1.5", {}, "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not 1.5"},
        {"VANTRI_IMAGE_BUDGET_MB", "8MB", {}, "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not 8MB"},
        {"VANTRI_IMAGE_BUDGET_MB", "2000000000", {},
         "VANTRI_IMAGE_BUDGET_MB needs MiB from 1 to 1073741824, not 2000000000"},
        {"VANTRI_SCRIPT_LIMIT", "abc", {}, "VANTRI_SCRIPT_LIMIT needs milliseconds from 1 to 86400000, not abc"},
        {"VANTRI_SCRIPT_MEMORY", " 64", {}, "VANTRI_SCRIPT_MEMORY needs megabytes from 1 to 65536, not  64"},
        {"VANTRI_HEADLESS", "yes", {}, "VANTRI_HEADLESS needs 0 or 1, not yes"},
        {"VANTRI_JPEG_TRACE", "traces", {}, "VANTRI_JPEG_TRACE needs the absolute path of a folder, not traces"},
        {"VANTRI_JPEG_TRACE", "/nonexistent/traces", {},
         "VANTRI_JPEG_TRACE needs the absolute path of a folder, not /nonexistent/traces"},
        {nullptr, nullptr, {"--time", "+100"}, "--time needs milliseconds from 0 to 86400000, not +100"},
        {nullptr, nullptr, {"--time", "1e3"}, "--time needs milliseconds from 0 to 86400000, not 1e3"},
        {nullptr, nullptr, {"--time="}, "--time needs milliseconds from 0 to 86400000, not an empty value"},
        {nullptr, nullptr, {"--script-limit", "0x10"}, "--script-limit needs milliseconds from 1 to 86400000, not 0x10"},
        {nullptr, nullptr, {"--script-memory=1.5"}, "--script-memory needs megabytes from 1 to 65536, not 1.5"},
        {nullptr, nullptr, {"--size", "+3x4"}, "--size needs WxH with sizes from 1 to 8192, not +3x4"},
    };
    for (const Case& c : cases) {
        const char* name = c.variable ? c.variable : c.args[0];
        ScopedVariable variable(c.variable ? c.variable : "VANTRI_UNUSED_SETTING", c.value);
        std::vector<const char*> args{"b"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("s.xml");
        BrowserOptions o;
        std::string error;
        EXPECT_FALSE(browser_parse_options(int(args.size()), args.data(), o, error)) << name << " " << c.value;
        EXPECT_EQ(error, c.error) << name;
        // The usage and the version need no setting.
        const char* help[] = {"b", "--help"};
        EXPECT_TRUE(browser_parse_options(2, help, o, error)) << name << ": " << error;
    }
}
TEST(BrowserOptionsTest, SettingsComeFromTheEnvironmentAndOptionsWin)
{
    const ScopedVariable budget("VANTRI_IMAGE_BUDGET_MB", "64");
    const ScopedVariable limit("VANTRI_SCRIPT_LIMIT", "500");
    const ScopedVariable headless("VANTRI_HEADLESS", "1");
    const ScopedVariable trace("VANTRI_JPEG_TRACE", "/tmp");
    const char* args[] = {"b", "--script-limit", "700", "s.xml"};
    BrowserOptions o;
    std::string error;
    ASSERT_TRUE(browser_parse_options(int(std::size(args)), args, o, error)) << error;
    EXPECT_EQ(o.imageBudgetMb, 64);
    EXPECT_EQ(o.scriptLimitMs, 700);
    EXPECT_TRUE(o.headless);
    const ScopedVariable window("VANTRI_HEADLESS", "0");
    const ScopedVariable unset("VANTRI_IMAGE_BUDGET_MB", "");
    BrowserOptions defaults;
    ASSERT_TRUE(browser_parse_options(int(std::size(args)), args, defaults, error)) << error;
    EXPECT_FALSE(defaults.headless);
    EXPECT_EQ(defaults.imageBudgetMb, 0) << "an empty variable is not set";
}

// A stop signal may come while the code it interrupts is about to read errno: the handler leaves
// errno as it found it, also when waking the loop fails (the wake pipe full).
TEST(StopSignalsTest, AStopSignalLeavesErrnoAsItFound)
{
    const CStopSignals signals;
    const int wake = async_quit_wake_descriptor();
    ASSERT_GE(wake, 0);
    // Each quit asked writes one byte: as many as the pipe holds fill it.
    const int room = ::fcntl(wake, F_GETPIPE_SZ);
    ASSERT_GT(room, 0);
    for (int i = 0; i < room; ++i)
        async_quit_request(0);
    errno = EDOM;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(errno, EDOM);
    EXPECT_EQ(CStopSignals::Signal().load(), SIGTERM);
    EXPECT_EQ(CStopSignals::Count().load(), 1);
    async_quit_reset();
}

// The instances of a page, plug-ins and controls alike, sit side by side in document order,
// each at its own width and height; those without a width share what the others leave.
TEST(PageLayoutTest, InstancesSitSideBySideEachAtItsOwnSize)
{
    struct Instance {
        int width;
        int height;
        bool removed;
    };
    struct Case {
        const char* name;
        std::vector<Instance> instances;
        std::vector<RECT> rects; // of the instances not removed, in order
    };
    const Case cases[] = {
        {"one without a size fills the page", {{0, 0, false}}, {{0, 0, 640, 480}}},
        {"two without a size share the page", {{0, 0, false}, {0, 0, false}}, {{0, 0, 320, 480}, {320, 0, 640, 480}}},
        {"an embed beside a control of 160 x 120",
         {{0, 0, false}, {160, 120, false}},
         {{0, 0, 480, 480}, {480, 0, 640, 120}}},
        {"sized ones past the page leave the page's width to one without",
         {{320, 240, false}, {400, 0, false}, {0, 100, false}},
         {{0, 0, 320, 240}, {320, 0, 720, 480}, {720, 0, 1360, 100}}},
        {"one that went takes no room", {{0, 0, false}, {0, 0, true}, {0, 0, false}}, {{0, 0, 320, 480}, {320, 0, 640, 480}}},
    };
    for (const Case& c : cases) {
        CPageLayout layout;
        std::vector<int> kept;
        std::vector<RECT> placed(c.instances.size());
        for (const Instance& i : c.instances) {
            const int index = layout.Add(i.width, i.height);
            layout.SetWindow(index, reinterpret_cast<HWND>(std::uintptr_t(index + 1)),
                             [&placed, index](const RECT& r) { placed[std::size_t(index)] = r; });
            if (i.removed)
                layout.Remove(index);
            else
                kept.push_back(index);
        }
        layout.Arrange(640, 480);
        ASSERT_EQ(kept.size(), c.rects.size()) << c.name;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const RECT want = c.rects[k];
            for (const RECT& got : {layout.RectOf(kept[k]), placed[std::size_t(kept[k])]})
                EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right &&
                            got.bottom == want.bottom)
                    << c.name << ", instance " << kept[k] << ": " << got.left << "," << got.top << " " << got.right
                    << "," << got.bottom;
        }
    }
}

// The page's picture holds each instance's frame where the instance sits, on the page's colour,
// and covers the instances only.
TEST(PageLayoutTest, ThePictureShowsEveryInstanceWhereItSits)
{
    CPageLayout layout;
    const HWND wide = reinterpret_cast<HWND>(std::uintptr_t(1));
    const HWND tall = reinterpret_cast<HWND>(std::uintptr_t(2));
    layout.SetWindow(layout.Add(2, 1), wide, [](const RECT&) {});
    layout.SetWindow(layout.Add(1, 2), tall, [](const RECT&) {});
    layout.Arrange(640, 480);
    WglImage picture;
    ASSERT_TRUE(layout.Compose(
        [&](HWND window, WglImage& frame) {
            frame = CPageLayout::Blank(window == wide ? 2 : 1, window == wide ? 1 : 2, window == wide ? 0xff0000 : 0x00ff00);
            return true;
        },
        0x203040, picture));
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &picture.rgba[(std::size_t(y) * 3 + std::size_t(x)) * 4];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(at(0, 0), 0xff0000u);
    EXPECT_EQ(at(1, 0), 0xff0000u);
    EXPECT_EQ(at(2, 0), 0x00ff00u);
    EXPECT_EQ(at(2, 1), 0x00ff00u);
    EXPECT_EQ(at(0, 1), 0x203040u) << "the page itself below the wide one";
    EXPECT_EQ(layout.PlaceOf(tall, 0)->x, 2);
    EXPECT_FALSE(layout.PlaceOf(reinterpret_cast<HWND>(std::uintptr_t(3)), 0).has_value());
    EXPECT_FALSE(layout.Compose([](HWND, WglImage&) { return false; }, 0, picture)) << "no instance drew a frame";
}
