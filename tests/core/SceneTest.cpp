/*
 * Tests CScene's bookkeeping and the handler call strings it builds: Limit walls and object ids,
 * the simulation clock, global forces, event filing, collision, proximity, mouse and key scripts,
 * element lookup, solid removal, FindSolid under shared names, and reset. Helpers add a positioned
 * solid and return a pointer the scene keeps owning, build numbered names, and build a Limit from
 * -5 to 5 with a given effect. Scripts take the form handler("owner","event",extra...), where
 * owner is the solid's name or, for events added to the scene itself, the scene's name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <string>

#include "core/events/CollideEvent.h"
#include "core/geoms/GeomCube.h"
#include "core/forces/GravityForce.h"
#include "core/settings/Limit.h"
#include "core/events/ProximityEvent.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/forces/SpringForce.h"
#include "core/events/TimerEvent.h"
#include "core/events/UserEvent.h"
#include "platform/physics/PhysicsKit.h"

namespace {

// Ownership moves into the scene; the returned pointer stays valid until the solid is removed or
// the scene cleared.
CSolid* AddSolid(CScene& scene, const char* name, Point position = Point())
{
    auto s = std::make_unique<CSolid>(name, &scene);
    s->SetPosition(position);
    CSolid* raw = s.get();
    scene.AddSolid(std::move(s));
    return raw;
}

// Gives "n0", "n1" and so on, so the random test can both add and look up names by number.
std::string solid_name(unsigned n)
{
    std::string name = "n";
    name += std::to_string(n);
    return name;
}

std::unique_ptr<CLimit> MakeLimit(const char* name, const char* effect)
{
    auto limit = std::make_unique<CLimit>();
    limit->SetName(name);
    limit->SetEffect(effect);
    limit->SetMin(Point(-5, -5, -5));
    limit->SetMax(Point(5, 5, 5));
    return limit;
}

} // namespace

TEST(Scene, PickingIdsIncludeLimitWalls)
{
    CScene scene;
    // AddSetting returns nullptr when it keeps the setting; a collidable Limit adds six fixed wall
    // solids with bodies, ids 1 to 6 in the listed order.
    EXPECT_EQ(scene.AddSetting(MakeLimit("box", "collidable")), nullptr);
    ASSERT_EQ(scene.GetSolidCount(), 6);
    const char* walls[] = {"InternalLimitGround", "InternalLimitCeiling", "InternalLimitWallLeft",
                           "InternalLimitWallRight", "InternalLimitForeground", "InternalLimitBackground"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(scene.GetSolid(i)->GetName(), walls[i]);
        EXPECT_EQ(scene.GetSolid(i)->GetObjectId(), i + 1);
        EXPECT_TRUE(scene.GetSolid(i)->IsFixed());
        EXPECT_NE(scene.GetSolid(i)->GetBody(), nullptr);
    }
    // Ids continue after the walls, so the first user solid gets 7.
    EXPECT_EQ(AddSolid(scene, "ball")->GetObjectId(), 7);
    // A second Limit of the same name adds no walls and is not filed.
    EXPECT_NE(scene.AddSetting(MakeLimit("box", "absorb")), nullptr);
    EXPECT_EQ(scene.GetSolidCount(), 7);
    EXPECT_EQ(scene.GetSettingCount(), 1);
    EXPECT_EQ(scene.FindLimit()->GetEffect(), CLimit::EFFECT_COLLIDABLE);
    // Ids start at 1, so id 3 is the solid at index 2.
    EXPECT_EQ(scene.FindSolidById(3), scene.GetSolid(2));
}

TEST(Scene, ClockStartsAtZeroAndStandsStillWhileStopped)
{
    CScene scene;
    scene.SetRunning(true);
    // The first running tick only records its start of 5000 ms, giving time 0; later ticks add the
    // difference, 5040 giving 40 and 6000 giving 1000.
    scene.Simulate(5000);
    EXPECT_EQ(scene.GetTime(), 0);
    scene.Simulate(5040);
    EXPECT_EQ(scene.GetTime(), 40);
    scene.Simulate(6000);
    EXPECT_EQ(scene.GetTime(), 1000);
    scene.SetRunning(false);
    scene.Simulate(6000);
    EXPECT_EQ(scene.GetTime(), 1000);
    scene.Simulate(9000);
    EXPECT_EQ(scene.GetTime(), 1000);
    // After a restart the first tick again only records its start, so the 3000 ms stop and the 500
    // ms up to 9500 are not counted; 9600 adds 100 for 1100.
    scene.SetRunning(true);
    scene.Simulate(9500);
    EXPECT_EQ(scene.GetTime(), 1000);
    scene.Simulate(9600);
    EXPECT_EQ(scene.GetTime(), 1100);
    // The environment keeps time in seconds, 1.1, within one physics step.
    EXPECT_NEAR(scene.GetEnvironment()->GetTime(), 1.1, scene.GetEnvironment()->GetStep());
}

TEST(Scene, GlobalForcesAndGravity)
{
    CScene scene;
    auto spring = std::make_unique<CSpringForce>(&scene);
    // A spring is not scene-wide, so it is handed back and nothing is filed.
    EXPECT_NE(scene.AddGlobalForce(std::move(spring)), nullptr); // not scene-wide: handed back
    EXPECT_EQ(scene.GetGlobalForceCount(), 0);

    auto gravity = std::make_unique<CGravityForce>(&scene);
    gravity->SetName("g");
    CGravityForce* g = gravity.get();
    EXPECT_EQ(scene.AddGlobalForce(std::move(gravity)), nullptr);
    // Adding gravity sets the environment's y gravity to -9.81 as a float widened to double;
    // removing it returns ownership and sets y back to 0.
    EXPECT_DOUBLE_EQ(scene.GetEnvironment()->GetGravity()[1], double(-9.81f));
    EXPECT_EQ(scene.FindGlobalForce("g"), g);
    std::unique_ptr<CForce> back = scene.RemoveGlobalForce(g);
    EXPECT_EQ(back.get(), g);
    EXPECT_EQ(scene.GetEnvironment()->GetGravity()[1], 0.0);
}

TEST(Scene, CollideScriptListsPartnersOnce)
{
    CScene scene;
    CSolid* box = AddSolid(scene, "box");
    // A raw new keeps the pointer after the solid takes ownership; FileEvent registers the event
    // with the scene so it is checked.
    auto* event = new CCollideEvent();
    event->SetName("hit");
    event->SetHandler("onHit");
    event->SetTargets("ball;wall");
    event->SetOwner(box);
    box->AddEvent(std::unique_ptr<CEvent>(event));
    scene.FileEvent(event);
    event->OnCollision("ball");
    event->OnCollision("wall");
    // A repeated partner is reported once, in first-collision order, and reading the script
    // empties it, so the second read is "".
    event->OnCollision("ball");
    EXPECT_EQ(scene.GetCollisionEventScript(), "onHit(\"box\",\"hit\",\"ball\");onHit(\"box\",\"hit\",\"wall\");");
    EXPECT_EQ(scene.GetCollisionEventScript(), "");
    EXPECT_EQ(scene.GetCheckedEventCount(), 1);
}

TEST(Scene, ProximityInOutFiresFirstForEveryTargetThenOnCrossings)
{
    CScene scene;
    CSolid* near = AddSolid(scene, "near", Point(1, 0, 0));
    CSolid* far = AddSolid(scene, "far", Point(10, 0, 0));
    auto event = std::make_unique<CProximityEvent>();
    event->SetName("zone");
    event->SetHandler("onNear");
    event->SetRadius(2);
    CProximityEvent* e = event.get();
    scene.AddEvent(std::move(event));
    // Without a "when" set, the first check reports every solid in scene order whether in or out
    // of the radius; with nothing changed the next check is empty, and far moving to 1.5 is
    // reported as a crossing.
    EXPECT_EQ(scene.GetProximityEventScript(), "onNear(\"\",\"zone\",\"near\");onNear(\"\",\"zone\",\"far\");");
    EXPECT_EQ(scene.GetProximityEventScript(), "");
    far->SetPosition(Point(1.5f, 0, 0));
    EXPECT_EQ(scene.GetProximityEventScript(), "onNear(\"\",\"zone\",\"far\");");
    // With "in", only crossings into the radius are reported.
    e->SetWhen("in");
    near->SetPosition(Point(9, 0, 0));
    EXPECT_EQ(scene.GetProximityEventScript(), ""); // leaving does not report "in"
    near->SetPosition(Point(0, 0, 0));
    EXPECT_EQ(scene.GetProximityEventScript(), "onNear(\"\",\"zone\",\"near\");");
}

TEST(Scene, ProximityOfASolidAgainstNamedTargets)
{
    CScene scene;
    CSolid* owner = AddSolid(scene, "owner", Point(0, 0, 0));
    AddSolid(scene, "a", Point(1, 0, 0));
    AddSolid(scene, "b", Point(5, 0, 0));
    auto* e = new CProximityEvent();
    e->SetName("p");
    e->SetHandler("f");
    e->SetRadius(2);
    e->SetWhen("in");
    // "nobody" names no solid and is skipped; a at distance 1 is within radius 2 of owner, b at 5
    // is not, so only a is reported.
    e->SetTargets("b;nobody;a");
    e->SetOwner(owner);
    owner->AddEvent(std::unique_ptr<CEvent>(e));
    scene.FileEvent(e);
    EXPECT_EQ(scene.GetProximityEventScript(), "f(\"owner\",\"p\",\"a\");");
}

TEST(Scene, MouseAndKeyScriptsOfTheScenesOwnEvents)
{
    CScene scene;
    scene.SetName("world");
    auto click = std::make_unique<CUserEvent>();
    click->SetName("c");
    click->SetHandler("onClick");
    click->SetEventType("left_click_down");
    scene.AddEvent(std::move(click));
    auto key = std::make_unique<CUserEvent>();
    key->SetName("k");
    key->SetHandler("onKey");
    key->SetEventType("key_down");
    key->SetKey("a");
    scene.AddEvent(std::move(key));
    EXPECT_TRUE(scene.HasUserEvents());
    // The mouse coordinates follow the owner and event name as quoted strings.
    EXPECT_EQ(scene.GetMouseEventScript(EVENT_LEFT_CLICK_DOWN, 3, -4), "onClick(\"world\",\"c\",\"3\",\"-4\");");
    EXPECT_EQ(scene.GetKeyEventScript(EVENT_KEY_DOWN, 65, 'a'), "onKey(\"world\",\"k\");");
    // The key matches on the character: 'a' matches key "a" and 'A' does not, though both come
    // with code 65.
    EXPECT_EQ(scene.GetKeyEventScript(EVENT_KEY_DOWN, 65, 'A'), "");
}

TEST(Scene, FindElementWalksEverything)
{
    CScene scene;
    scene.SetName("world");
    CSolid* s = AddSolid(scene, "ball");
    s->SetGeometry(std::make_unique<CGeomCube>("ballGeom", 1.0f));
    auto timer = std::make_unique<CTimerEvent>();
    timer->SetName("tick");
    scene.AddEvent(std::move(timer));
    // FindElement checks the scene's own name, then solids, their geometries and the scene's
    // events; a null name gives nullptr.
    EXPECT_EQ(scene.FindElement("world"), &scene);
    EXPECT_EQ(scene.FindElement("ball"), s);
    EXPECT_EQ(scene.FindElement("ballGeom"), s->GetGeometry());
    EXPECT_EQ(scene.FindElement("tick"), scene.GetTimerEvent(0));
    EXPECT_EQ(scene.FindElement("nothing"), nullptr);
    EXPECT_EQ(scene.FindElement(nullptr), nullptr);
}

TEST(Scene, RemoveSolidClearsReferencesAndUnfilesEvents)
{
    CScene scene;
    CSolid* a = AddSolid(scene, "a");
    CSolid* b = AddSolid(scene, "b");
    auto spring = std::make_unique<CSpringForce>(&scene);
    spring->SetSolid(a);
    spring->SetTarget(b);
    CSpringForce* sp = spring.get();
    a->AddForce(std::move(spring));
    auto* t = new CTimerEvent();
    t->SetOwner(b);
    b->AddEvent(std::unique_ptr<CEvent>(t));
    scene.FileEvent(t);
    // Removing b clears the spring's target on a and unfiles b's timer event, leaving only a.
    scene.RemoveSolid(b);
    EXPECT_EQ(sp->GetTarget(), nullptr);
    EXPECT_EQ(scene.GetTimerEventCount(), 0);
    EXPECT_EQ(scene.GetSolidCount(), 1);
}

TEST(Scene, FindSolidAnswersTheFirstOfANameThroughAddsAndRemovals)
{
    CScene scene;
    CSolid* first = AddSolid(scene, "twin");
    EXPECT_EQ(scene.FindSolid("twin"), first);
    CSolid* second = AddSolid(scene, "twin"); // a later solid of the same name stays behind
    EXPECT_EQ(scene.FindSolid("twin"), first);
    CSolid* other = AddSolid(scene, "other");
    EXPECT_EQ(scene.FindSolid("other"), other);
    // Removing the first solid of a name makes the later one of that name the answer.
    scene.RemoveSolid(first);
    EXPECT_EQ(scene.FindSolid("twin"), second);
    scene.RemoveSolid(second);
    EXPECT_EQ(scene.FindSolid("twin"), nullptr);
    EXPECT_EQ(scene.FindSolid("other"), other);
    // Clear empties the lookup too, and a null name never matches.
    scene.Clear();
    EXPECT_EQ(scene.FindSolid("other"), nullptr);
    EXPECT_EQ(scene.FindSolid(nullptr), nullptr);
}

// Random adds and removals over few names (long runs in the name table, many solids sharing a
// name) and many: FindSolid always answers the first solid of the name in scene order.
TEST(Scene, FindSolidAgreesWithTheSceneOrderThroughRandomEdits)
{
    // At most `most` solids: a few keep the table small, and its runs often wrap around its end.
    for (const auto& [names, most] : {std::pair{3u, 2000}, std::pair{40u, 2000}, std::pair{3000u, 2000},
                                     std::pair{3000u, 12}, std::pair{3000u, 40}}) {
        SCOPED_TRACE(testing::Message() << names << " names, at most " << most << " solids");
        CScene scene;
        // The seed comes from the configuration, so each run repeats the same edits.
        std::mt19937 random{names + unsigned(most)};
        for (int step = 0; step < 4000; ++step) {
            // Remove a random solid at the cap or with chance 1 in 3 while any exist; otherwise
            // add a solid with a random name.
            if (scene.GetSolidCount() >= most || (scene.GetSolidCount() > 0 && random() % 3 == 0))
                scene.RemoveSolid(scene.GetSolid(int(random() % unsigned(scene.GetSolidCount()))));
            else
                AddSolid(scene, solid_name(random() % names).c_str());
            // Large caps are checked every 500 steps and small ones every 7, since small scenes
            // change shape faster.
            if (step % (most > 100 ? 500 : 7) != 0)
                continue;
            // Up to 200 names are checked against a linear scan that finds the first solid of each
            // name in scene order, or null.
            for (unsigned n = 0; n < names && n < 200; ++n) {
                const std::string name = solid_name(n);
                CSolid* first = nullptr;
                for (int i = 0; i < scene.GetSolidCount() && !first; ++i)
                    if (name == scene.GetSolid(i)->GetName())
                        first = scene.GetSolid(i);
                ASSERT_EQ(scene.FindSolid(name.c_str()), first) << name;
            }
        }
    }
}

TEST(Scene, ClearAndInitializeGiveAnEmptyScene)
{
    CScene scene;
    scene.SetName("world");
    scene.AddSetting(MakeLimit("box", "none"));
    scene.SetRunning(true);
    scene.Clear();
    scene.Initialize();
    EXPECT_EQ(scene.GetSolidCount(), 0);
    EXPECT_STREQ(scene.GetName(), "");
    EXPECT_NE(scene.GetEnvironment(), nullptr);
    EXPECT_TRUE(scene.IsRunning()); // only the running switch survives
    // Ids restart at 1 after the reset.
    EXPECT_EQ(AddSolid(scene, "x")->GetObjectId(), 1);
}

TEST(Scene, SwitchingBeforeTheFirstTickDoesNotStartTheClock)
{
    CScene scene;
    scene.SetRunning(true);
    scene.SetRunning(false);
    scene.Simulate(123456789); // stopped before any running tick: nothing to pause
    EXPECT_EQ(scene.GetTime(), 0);
    scene.SetRunning(true);
    // The first running tick only records its start, so time stays 0; the next adds 900 minus 800,
    // which is 100.
    scene.Simulate(123456800);
    EXPECT_EQ(scene.GetTime(), 0);
    scene.Simulate(123456900);
    EXPECT_EQ(scene.GetTime(), 100);
}

TEST(Scene, EventsWithoutAHandlerMakeNoCall)
{
    CScene scene;
    auto click = std::make_unique<CUserEvent>();
    click->SetName("c");
    click->SetEventType("left_click_down");
    scene.AddEvent(std::move(click));
    // With no handler the event produces no call, leaving the script empty.
    EXPECT_EQ(scene.GetMouseEventScript(EVENT_LEFT_CLICK_DOWN, 1, 1), "");
}
