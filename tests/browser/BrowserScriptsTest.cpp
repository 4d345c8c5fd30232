#include <gtest/gtest.h>

#include <algorithm>

#include "BrowserPage.h"
#include "browser/ErrorList.h"
#include "support/HeapInUse.h"
#include "platform/win32/HeadlessControl.h"
#include "support/Watchdog.h"

namespace {

// Ids with both quotes: every script text the plug-in builds must still be one well-formed call.
// The ball drops onto the floor and stays there (one collide event), the backdrop answers clicks,
// and the scene has a timer event.
constexpr const char* kEventScene = R"(<Scene id="w'o&quot;rld">
  <GravityForce id="gravity" vector="0 -9.81 0"/>
  <SolidCamera id="camera" position="0 0 10" targetPoint="0 0 0" fixed="1"/>
  <Solid id="back" fixed="1" position="0 0 -4">
    <GeomBlock id="backShape" lengthX="20" lengthY="20" lengthZ="1"/>
    <UserEvent id="cl'ick" eventType="left_click_down" handler="onClick"/>
  </Solid>
  <Solid id="fl'oor" fixed="1" position="-3 -3 0">
    <GeomBlock id="floorShape" lengthX="3" lengthY="1" lengthZ="3"/>
    <VolBox id="floorVolume" lengthX="3" lengthY="1" lengthZ="3"/>
  </Solid>
  <Solid id="b&quot;all" position="-3 -1.5 0" stiffness="0">
    <GeomSphere id="ballShape" radius="0.4"/>
    <VolSphere id="ballVolume" radius="0.4"/>
    <CollideEvent id="h'it" target="fl'oor" handler="onHit"/>
  </Solid>
  <TimerEvent id="t&quot;ick" at="100" every="300" handler="onTick"/>
</Scene>)";

constexpr const char* kEventPage = R"(
function onTick(owner, event) { console.log('tick ' + owner + ' ' + event); }
function onHit(solid, event, partner) { console.log('hit ' + solid + ' ' + event + ' ' + partner); }
function onClick(solid, event, x, y) { console.log('click ' + solid + ' ' + event + ' ' + x + ' ' + y); }
)";

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return int(std::count(lines.begin(), lines.end(), line));
}

class BrowserScriptsTest : public BrowserPageTest {
protected:
    // A click now, between two ticks of the view: whatever was due runs first.
    void Click(int index, int x, int y)
    {
        headless_pump();
        HWND window = browser->GetPluginWindow(index);
        headless_mouse_down(window, HeadlessButton::Left, x, y);
        headless_mouse_up(window, HeadlessButton::Left, x, y);
    }
};

TEST_F(BrowserScriptsTest, TimerCollideAndClickScriptsAreExactAndRunAsOneCallEach)
{
    Write("scene.xml", kEventScene);
    CBrowser& b = Open(kEventPage);
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(250);
    Click(0, 80, 60);
    b.Run(1250);

    // The timer event asks the page for a timeout, then its interval; the code inside each
    // single-quoted literal is escaped once more.
    const std::string tick = R"(onTick(\"w\\\'o\\\"rld\",\"t\\\"ick\");)";
    std::vector<std::string> scripts = Lines("script: ");
    ASSERT_GE(scripts.size(), 5u);
    EXPECT_EQ(scripts[0], "setTimeout ('" + tick + "', 100);");
    EXPECT_EQ(scripts[1], "clearInterval (0);");
    EXPECT_EQ(Count(scripts, "setInterval ('" + tick + "', 300);"), 1);
    EXPECT_EQ(Count(scripts, R"(onClick("back","cl\'ick","80","60");)"), 1);
    EXPECT_GE(Count(scripts, R"(onHit("b\"all","h\'it","fl\'oor");)"), 1);
    for (const std::string& s : scripts)
        EXPECT_TRUE(s.rfind("setTimeout (", 0) == 0 || s.rfind("setInterval (", 0) == 0 ||
                    s.rfind("clearInterval (", 0) == 0 || s.rfind("onClick(", 0) == 0 || s.rfind("onHit(", 0) == 0)
            << s;

    // Each reached its handler with the ids intact.
    std::vector<std::string> console = Console();
    EXPECT_TRUE(Contains(console, "click back cl'ick 80 60"));
    EXPECT_TRUE(Contains(console, "hit b\"all h'it fl'oor"));
    // The timeout at 100 ms, then the interval every 300 ms up to 1.5 s.
    EXPECT_GE(Count(console, "tick w'o\"rld t\"ick"), 4);
    EXPECT_TRUE(b.GetScriptErrors().empty());
}

TEST_F(BrowserScriptsTest, HandlerNotDefinedYetIsRetriedOnceAtTheNextTick)
{
    Write("scene.xml", kEventScene);
    CBrowser& b = Open("function onTick() {} function onHit() {}");
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(600);  // the ball has landed: its call comes before the clicks
    const std::string call = R"(onClick("back","cl\'ick","10","10");)";

    Click(0, 10, 10); // no onClick yet: the call fails and is kept
    Script("function onClick(solid, event, x, y) { console.log('late ' + solid); }");
    b.Run(200);
    EXPECT_EQ(Count(Lines("script: "), call), 2);
    EXPECT_EQ(Console(), std::vector<std::string>{"late back"});

    // The call that failed first ran when it was retried: no error.
    EXPECT_TRUE(b.GetScriptErrors().empty());

    // Calls to a handler that never comes are tried twice in all, the retries joined into one
    // script, then given up: one error, the same each time.
    Script("onClick = undefined;");
    Click(0, 10, 10);
    Click(0, 20, 20);
    b.Run(300);
    const std::string call20 = R"(onClick("back","cl\'ick","20","20");)";
    std::vector<std::string> scripts = Lines("script: ");
    ASSERT_GE(scripts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(scripts.end() - 3, scripts.end()),
              (std::vector<std::string>{call, call20, call + ";\n" + call20}));
    EXPECT_EQ(Console(), std::vector<std::string>{"late back"});
    b.SettleScriptErrors();
    EXPECT_EQ(b.GetScriptErrors(),
              std::vector<std::string>{"TypeError: undefined not callable (called by the player: " + call + ")"});
}

// Each failing page script is reported once, where it failed (the file and line of the page's
// code), with the handler that was called; an onLoad that the player retries until the page is
// ready is no error once a retry runs; a script that does not compile brings no follow-on
// errors for the names it would have defined.
TEST_F(BrowserScriptsTest, ScriptErrorsSayWhereAndWhichHandlerOnce)
{
    struct Case {
        const char* what;
        std::string scene; // the Scene element's attributes and its events
        std::string page;
        std::vector<std::string> errors; // after the page's path and a colon
        const char* console;             // a line the page logs, or null
    };
    const std::string onLoad = "onLoad=\"init()\">";
    const std::string ticks = "<TimerEvent id=\"t\" at=\"100\" every=\"200\" handler=\"onTick\"/>";
    const Case cases[] = {
        {"a page script that does not compile", onLoad + ticks,
         "function init() {}\n\nfunction onTick( {\n}\n", {"3: SyntaxError: expected identifier"}, nullptr},
        {"a handler that throws on every tick", ">" + ticks, "var x = 1;\nfunction onTick() {\n  x.y.z = 3;\n}\n",
         {"3: TypeError: cannot write property 'z' of undefined (in onTick, called by a timer: "
          "onTick(\"s\",\"t\");)"},
         nullptr},
        {"an onLoad that throws on every retry", onLoad, "function init() {\n  null.f();\n}\n",
         {"2: TypeError: cannot read property 'f' of null (in init, called by the player: init())"}, nullptr},
        {"an onLoad retried until the page defines it", onLoad,
         "setTimeout(function () { window.init = function () { console.log('init ran'); }; }, 300);\n", {},
         "init ran"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("scene.xml", "<Scene id=\"s\" " + c.scene + "<Solid id=\"b\"><GeomSphere id=\"g\"/></Solid></Scene>");
        CBrowser& b = Open(c.page);
        ASSERT_EQ(Embed("scene.xml"), 0);
        b.Run(3000);
        b.SettleScriptErrors();
        std::vector<std::string> expected;
        for (const std::string& e : c.errors)
            expected.push_back(Path("page.js") + ":" + e);
        EXPECT_EQ(b.GetScriptErrors(), expected);
        if (c.console) {
            EXPECT_EQ(Count(Console(), c.console), 1);
        }
    }
}

TEST_F(BrowserScriptsTest, TagParametersChangeTheSettings)
{
    Write("scene.xml", R"(<Scene id="world"><GravityForce id="gravity" vector="0 -9.81 0"/>
  <SolidCamera id="camera" position="0 0 10" targetPoint="0 0 0" fixed="1"/>
  <Solid id="ball"><GeomSphere id="ballShape" radius="1"/><VolSphere id="ballVolume" radius="1"/></Solid>
</Scene>)");
    CBrowser& b = Open("");
    ASSERT_EQ(Embed("scene.xml", {{"ANIMATION", "on"},
                                  {"animation", "off"},
                                  {"BackColor", "#ff0000"},
                                  {"contextmenu", "off"},
                                  {"examiner", "on"},
                                  {"showStats", "on"},
                                  {"trianglesPerSecond", "5000"},
                                  {"framesPerSecond", "many"},
                                  {"href", "next.html"},
                                  {"colour", "blue"},
                                  {"noValue", ""}}),
              0);
    b.Run(300);
    Script("console.log([player.getAnimation(), player.getBackColor(), player.getContextMenu(), player.getExaminer(),"
           "             player.getShowStats(), player.getTrianglesPerSecond(), player.getHref()].join(' '));");
    EXPECT_EQ(Console(), std::vector<std::string>{"off #ff0000 off on on 5000 next.html"});

    // Without animation the ball stays where it was; the window shows the red background.
    const std::string before = "player.VTGetAttribute('ball', 'position')";
    Script("var p = " + before + ";");
    b.Run(500);
    Script("console.log(String(p == " + before + "));");
    EXPECT_EQ(Console().back(), "true");
    PngPixels pixels = Snapshot();
    ASSERT_GT(pixels.width, 0);
    const std::uint8_t* corner = pixels.At(0, 0);
    EXPECT_EQ(int(corner[0]), 255);
    EXPECT_EQ(int(corner[1]), 0);
    EXPECT_EQ(int(corner[2]), 0);
}

TEST_F(BrowserScriptsTest, TwoInstancesInOnePageDoNotDriveEachOther)
{
    Write("scene.xml", kEventScene);
    CBrowser& b = Open(kEventPage);
    ASSERT_EQ(Embed("scene.xml"), 0);
    ASSERT_EQ(Embed("scene.xml", {}, "player2"), 1);
    b.Run(200);
    // Natives act on the instance of the peer that calls them, whichever was made current last.
    Script("player2.initScript(); player.VTUpdateNodeAttribute('b\"all', 'position', '2 3 4');"
           "player.setAnimation('off');");
    Script("console.log(player.VTGetAttribute('b\"all', 'position') + '|' + player2.VTGetAttribute('b\"all', "
           "'position') + '|' + player.getAnimation() + ' ' + player2.getAnimation());");
    std::vector<std::string> console = Console();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back().rfind("2.000000 3.000000 4.000000|-3.000000 ", 0), 0u) << console.back();
    EXPECT_NE(console.back().find("|off on"), std::string::npos) << console.back();

    // The first goes; the second plays on: its ball reaches the floor and calls the page.
    b.DestroyEmbed(0);
    b.Run(1000);
    EXPECT_EQ(Count(Console(), "hit b\"all h'it fl'oor"), 1);
    Script("console.log(String(player.getAnimation()) + ' ' + player2.getAnimation());");
    EXPECT_EQ(Console().back(), "undefined on");
    EXPECT_TRUE(b.GetScriptErrors().empty());
}

TEST_F(BrowserScriptsTest, HandlersThatRemoveNodesDuringAFrameLeaveAWorkingScene)
{
    Write("scene.xml", R"(<Scene id="world">
  <GravityForce id="gravity" vector="0 -9.81 0"/>
  <SolidCamera id="camera" position="0 0 10" targetPoint="0 0 0" fixed="1"/>
  <Solid id="back" fixed="1" position="0 0 -4">
    <GeomBlock id="backShape" lengthX="20" lengthY="20" lengthZ="1"/>
    <UserEvent id="click" eventType="left_click_down" handler="onClick"/>
  </Solid>
  <Solid id="floor" fixed="1" position="0 -3 0">
    <GeomBlock id="floorShape" lengthX="8" lengthY="1" lengthZ="3"/>
    <VolBox id="floorVolume" lengthX="8" lengthY="1" lengthZ="3"/>
  </Solid>
  <Solid id="ball" position="-1 -1.5 0">
    <GeomSphere id="ballShape" radius="0.4"/>
    <VolSphere id="ballVolume" radius="0.4"/>
    <ParticleSystem id="sparks" emission="100" maximumNumber="50" lifeSpan="100" state="1"/>
    <CollideEvent id="hit" target="floor" handler="onHit"/>
  </Solid>
  <Solid id="ball2" position="1 -1.5 0">
    <GeomSphere id="ball2Shape" radius="0.4"/>
    <VolSphere id="ball2Volume" radius="0.4"/>
    <CollideEvent id="hit2" target="floor" handler="onHit"/>
  </Solid>
  <TimerEvent id="tick" at="0" every="100" handler="onTick"/>
</Scene>)");
    // Each collision removes both balls and the floor while the scene's collide calls are still
    // being run; the timer removes itself; a click removes the clicked backdrop.
    CBrowser& b = Open(R"(
var hits = 0, ticks = 0;
function onHit(solid, event, partner) {
  hits++;
  player.VTRemoveNode('ball'); player.VTRemoveNode('ball2'); player.VTRemoveNode('floor');
}
function onTick(owner, event) { ticks++; if (ticks == 2) player.VTRemoveNode('tick'); }
function onClick(solid) { player.VTRemoveNode(solid); }
)");
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(1000);
    HWND window = b.GetPluginWindow(0);
    headless_mouse_down(window, HeadlessButton::Left, 80, 60);
    headless_mouse_move(window, 90, 70);
    headless_mouse_up(window, HeadlessButton::Left, 90, 70);
    b.Run(300);
    Script("console.log(hits + ' ' + ticks + ' [' + player.VTGetAttribute('ball', 'position') + player.VTGetAttribute("
           "'floor', 'position') + player.VTGetAttribute('back', 'position') + ']');");
    // Both balls hit the floor in the same step: the second call still runs, and finds nothing.
    EXPECT_EQ(Console(), std::vector<std::string>{"2 2 []"});
    // Frames go on drawing the emptied scene; the removed ball's sparks have died out.
    EXPECT_EQ(Snapshot().CountOtherThanCorner(), 0);
    EXPECT_TRUE(b.GetScriptErrors().empty());
}

TEST_F(BrowserScriptsTest, WithoutItsJavaClassThePluginPlaysButCannotBeScripted)
{
    Write("scene.xml", kEventScene);
    CBrowser& b = Open(kEventPage);
    ASSERT_EQ(Embed("scene.xml"), 0);
    EXPECT_NE(b.GetPluginFuncs().javaClass, nullptr);
    EXPECT_TRUE(b.GetJavaErrors().empty());
    browser.reset();

    BrowserConfig config;
    config.withVantriPlayerClass = false;
    CBrowser& c = Open(kEventPage, config);
    EXPECT_EQ(c.GetPluginFuncs().javaClass, nullptr);
    EXPECT_EQ(c.GetJavaErrors(), std::vector<std::string>{"java/lang/ClassNotFoundException: VantriPlayer"});
    ASSERT_EQ(Embed("scene.xml"), 0);
    c.Run(500);
    Script("console.log(String(player.getContextMenu()) + ' ' + String(player.VTGetAttribute('back', 'position')));");
    EXPECT_EQ(Console(), std::vector<std::string>{"undefined undefined"});
    EXPECT_TRUE(Lines("script: ").empty());
    EXPECT_GT(Snapshot().CountOtherThanCorner(), 0);
}

} // namespace

TEST_F(BrowserScriptsTest, RemovedTimersNeverCallTheirHandlersAgain)
{
    Write("scene.xml", R"(<Scene id="world">
  <Solid id="holder" fixed="1"><TimerEvent id="solidTick" at="0" every="100" handler="onTick"/>
    <TimerEvent id="late" at="3000" handler="onTick"/></Solid>
  <TimerEvent id="sceneTick" at="0" every="100" handler="onTick"/>
</Scene>)");
    // Whatever goes, the solid or the event element, its page time-outs and intervals go with
    // it; the other timers go on.
    struct Case {
        const char* removed;
        const char* stillTicking;
    };
    for (Case c : {Case{"holder", "sceneTick"}, Case{"solidTick", "late,sceneTick"}, Case{"sceneTick", "late,solidTick"}}) {
        SCOPED_TRACE(c.removed);
        CBrowser& b = Open(R"(
var ticks = {}, before = {};
function onTick(owner, event) { ticks[event] = (ticks[event] || 0) + 1; }
function changed() {
  var out = [];
  for (var k in ticks) if (ticks[k] !== before[k]) out.push(k);
  return out.sort().join(',');
}
)");
        ASSERT_EQ(Embed("scene.xml"), 0);
        b.Run(500);
        Script(std::string("player.VTRemoveNode('") + c.removed + "'); before = JSON.parse(JSON.stringify(ticks));");
        b.Run(4000);
        Script("console.log(changed());");
        EXPECT_EQ(Console(), std::vector<std::string>{c.stillTicking});
        EXPECT_TRUE(b.GetScriptErrors().empty());
    }
}

// A page that appends a node into itself is refused: the call throws in the page, as LiveConnect
// hands the page the Java exception the plug-in raised. A catch sees the exception's class and the
// reason, and what the page does next works; uncaught, it is a script error naming the call.
// Nothing goes round for ever.
TEST_F(BrowserScriptsTest, AppendingANodeIntoItselfIsARefusedCall)
{
    Watchdog watchdog(std::chrono::seconds(60), "the page's self append");
    Write("scene.xml", R"(<Scene id="world"><Solid id="a" fixed="1"><GeomCube id="cube"/></Solid></Scene>)");
    CBrowser& b = Open("function append() {\n  player.VTAppendChild('n', 'n'); console.log('appended'); }");
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(100);
    const std::string refused =
        "java.lang.IllegalArgumentException: player.VTAppendChild: cannot append \"n\" to \"n\": the element "
        "would contain itself";
    std::string error;
    EXPECT_TRUE(b.RunScript(R"(player.VTCreateNode("Solid", "n");
try { player.VTAppendChild("n", "n"); console.log("appended"); } catch (e) { console.log(e.name + ": " + e.message); }
player.VTUpdateNode("n"); player.VTSetExtraParam("n", "p", "v"); console.log(player.VTGetExtraParam("n", "p"));)",
                            &error))
        << error;
    Script("setTimeout(append, 10);");
    b.Run(100);
    EXPECT_EQ(Console(), (std::vector<std::string>{refused, "v"}));
    EXPECT_EQ(b.GetScriptErrors(),
              std::vector<std::string>{Path("page.js") + ":2: " + refused + " (in append, called by a timer)"});
}

// Every handler stopped at a limit is a failure of its own, reported once and named: by its
// function, by its code, or, for a function without a name, by where the page set its timer.
TEST_F(BrowserScriptsTest, EachStoppedHandlerIsReportedOnceWithItsName)
{
    Watchdog watchdog(std::chrono::seconds(120), "the stopped handlers");
    const std::string time = "a page script ran for more than 100 ms and was stopped";
    const std::string memory = "a page script used more than 8 MB of memory and was stopped";
    const std::string grow = "{ var s = 'x'; for (;;) s = s + s; }";
    struct Case {
        const char* what;
        std::string page;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"two functions out of time",
         "function spinA() { for (;;) {} }\nfunction spinB() { for (;;) {} }\nsetTimeout(spinA, 10);"
         " setInterval(spinB, 20);",
         {time + " (in spinA, called by a timer)", time + " (in spinB, called by a timer)"}},
        {"two functions out of memory",
         "function growA() " + grow + "\nfunction growB() " + grow + "\nsetInterval(growA, 10); setTimeout(growB, 20);",
         {memory + " (in growA, called by a timer)", memory + " (in growB, called by a timer)"}},
        {"one function stopped twice", "function spin() { for (;;) {} }\nsetTimeout(spin, 10); setTimeout(spin, 20);",
         {time + " (in spin, called by a timer)"}},
        {"two codes", "setTimeout('for (;;) {}', 10); setTimeout('var s = 1; for (;;) {}', 20);",
         {time + " (called by a timer: for (;;) {})", time + " (called by a timer: var s = 1; for (;;) {})"}},
        // Blanks between its parts and a closing semicolon do not make another call.
        {"one call written two ways",
         "function spin() { for (;;) {} }\nsetTimeout('spin(\"w\", \"t\")', 10); setInterval('spin(\"w\",\"t\");', 20);",
         {time + " (called by a timer: spin(\"w\", \"t\"))"}},
        {"calls of other texts", "function spin() { for (;;) {} }\nsetTimeout('spin(\"w x\")', 10); setTimeout('spin(\"wx\")', 20);",
         {time + " (called by a timer: spin(\"w x\"))", time + " (called by a timer: spin(\"wx\"))"}},
        {"two functions without a name",
         "setTimeout(function () { for (;;) {} }, 10);\nsetTimeout(function () " + grow + ", 20);",
         {time + " (in a function without a name, set at " + Path("page.js") + ":1, called by a timer)",
          memory + " (in a function without a name, set at " + Path("page.js") + ":2, called by a timer)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserConfig config;
        config.scriptLimit = std::chrono::milliseconds(100);
        config.scriptMemory = std::size_t(8) << 20;
        CBrowser& b = Open(c.page, config);
        b.Run(200);
        EXPECT_EQ(b.GetScriptErrors(), c.errors);
    }
}

// A page that fails anew at every tick (as a refused call names what it refused) is counted
// whole, but only its first errors are said and kept, each cut to a bounded length: however long
// it plays, neither the memory nor the messages grow with it.
TEST_F(BrowserScriptsTest, EndlessNewErrorsAreCountedButOnlyTheFirstAreKept)
{
    Watchdog watchdog(std::chrono::seconds(120), "the failing ticks");
    std::vector<std::string> said;
    BrowserConfig config;
    config.messageSink = [&said](const std::string& line) { said.push_back(line); };
    CBrowser& b = Open("var n = 0, pad = new Array(20000).join('x');\n"
                       "function tick() { ++n; throw new Error(n + pad); }\n"
                       "setInterval(tick, 10);",
                       config);
    b.Run(3000);
    const std::size_t heap = heap_in_use();
    b.Run(20000);
    const long long grown = static_cast<long long>(heap_in_use()) - static_cast<long long>(heap);
    EXPECT_LT(grown, 4ll << 20) << "the errors of 2,000 ticks are kept";
    const int ticks = std::stoi(b.GetPage().GetGlobalText("n"));
    EXPECT_GT(ticks, 2000);
    EXPECT_EQ(b.GetScriptErrorCount(), std::size_t(ticks));
    EXPECT_EQ(b.GetScriptErrorsLeftOut(), std::size_t(ticks) - CErrorList::KEPT);
    EXPECT_EQ(b.GetScriptErrors().size(), CErrorList::KEPT);
    std::size_t longest = 0;
    for (const std::string& error : b.GetScriptErrors())
        longest = std::max(longest, error.size());
    EXPECT_LE(longest, CErrorList::TEXT_LIMIT + 40);
    ASSERT_EQ(said.size(), CErrorList::KEPT + 1);
    EXPECT_EQ(said.back(), "vantri-browser: more page script errors are counted, not shown");
}
