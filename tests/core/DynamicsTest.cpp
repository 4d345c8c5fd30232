/*
 * Checks the scene's events, forces, links and collision volumes, mostly one attribute or build
 * rule at a time. Three full runs close the file: a piece limit shared by geometry volumes, a
 * hinged door, and a box sliding along a wall. Solids reach the scene through AddSolid. Kit
 * objects such as joints, springs and surfaces appear only once bodies or shapes are built, so
 * most checks call CreateBody or BuildVolumeShape first. Enumerated attributes match without
 * regard to case and read back lower-cased.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/links/AxisLink.h"
#include "core/events/CollideEvent.h"
#include "core/events/CollisionListener.h"
#include "core/links/CylindricalLink.h"
#include "core/forces/DampingForce.h"
#include "core/forces/DragForce.h"
#include "core/geoms/GeomCube.h"
#include "core/forces/GravityForce.h"
#include "core/settings/Limit.h"
#include "core/events/ProximityEvent.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/links/SphericalLink.h"
#include "core/links/SphericalPlanLink.h"
#include "core/forces/SpringForce.h"
#include "core/events/TimerEvent.h"
#include "core/events/UserEvent.h"
#include "core/volumes/VolBounding.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolCylinder.h"
#include "core/volumes/VolGeom.h"
#include "core/volumes/VolPlan.h"
#include "core/volumes/VolSphere.h"
#include "core/forces/WindForce.h"
#include "platform/physics/PhysicsKit.h"
#include "geometry/model/QEMReader.h"
#include "support/ModelFixtures.h"

namespace {

// The scene takes ownership and the returned pointer stays usable while the scene holds the solid;
// fixed is set before the solid is added.
CSolid* AddSolid(CScene& scene, const char* name, bool fixed = false)
{
    auto s = std::make_unique<CSolid>(name, &scene);
    s->SetFixed(fixed);
    CSolid* raw = s.get();
    scene.AddSolid(std::move(s));
    return raw;
}

} // namespace

TEST(Events, UserEventKeysAndTypes)
{
    CUserEvent e;
    EXPECT_EQ(e.GetAttribute("eventType"), "");
    // The type name matches regardless of case and reads back lower-cased; an unknown name such as
    // "wiggle" keeps the previous type.
    e.SetEventType("Mouse_Over");
    EXPECT_EQ(e.GetEventType(), 11);
    EXPECT_EQ(e.GetAttribute("eventType"), "mouse_over");
    e.SetEventType("wiggle");
    EXPECT_EQ(e.GetEventType(), 11);
    // A named key gets a key code and is not a character key. A single letter gets code -1 and
    // matches on its character, case-sensitively, so 'A' fails. An empty key matches nothing, not
    // even code 0 with character 0.
    e.SetKey("F5");
    EXPECT_EQ(e.GetKeyCode(), 116);
    EXPECT_FALSE(e.IsCharKey());
    EXPECT_EQ(e.GetAttribute("key"), "F5");
    e.SetKey("a");
    EXPECT_EQ(e.GetKeyCode(), -1);
    EXPECT_TRUE(e.MatchesKey(65, 'a'));
    EXPECT_FALSE(e.MatchesKey(65, 'A'));
    e.SetKey("");
    EXPECT_FALSE(e.MatchesKey(0, 0));
}

TEST(Events, CollideTargetsAreASubstringTest)
{
    CCollideEvent e;
    e.OnCollision("ball"); // no targets: nothing
    EXPECT_EQ(e.GetPendingCount(), 0);
    // A name is accepted when it is a substring of the target list, so "bal" counts and "cone"
    // does not. The repeated "ball" is not queued twice, leaving ball, box, bal. An index past the
    // end reads as empty.
    e.SetTargets("ball;box");
    for (const char* n : {"ball", "box", "bal", "ball", "cone"})
        e.OnCollision(n);
    ASSERT_EQ(e.GetPendingCount(), 3);
    EXPECT_EQ(e.GetPending(2), "bal");
    EXPECT_EQ(e.GetPending(5), "");
    EXPECT_EQ(e.GetAttribute("target"), "ball;box");
}

TEST(Events, ListenerPicksThePartner)
{
    CScene scene;
    CSolid* owner = AddSolid(scene, "owner");
    CSolid* other = AddSolid(scene, "other");
    CSolid* third = AddSolid(scene, "third");
    for (CSolid* s : {owner, other, third})
        s->CreateBody();
    // e stays usable after the owner takes it.
    auto* e = new CCollideEvent();
    e->SetTargets("owner;other;third");
    e->SetOwner(owner);
    owner->AddEvent(std::unique_ptr<CEvent>(e));
    CCollisionListener listener(e);
    // For each pair the listener queues the name of the body that is not the owner. When neither
    // is, it takes the first body's, here other again, which is dropped as a duplicate.
    listener.OnCollision({{owner->GetBody(), other->GetBody()}});
    listener.OnCollision({{third->GetBody(), owner->GetBody()}});
    listener.OnCollision({{other->GetBody(), third->GetBody()}}); // neither is the owner: the first
    ASSERT_EQ(e->GetPendingCount(), 2);
    EXPECT_EQ(e->GetPending(0), "other");
    EXPECT_EQ(e->GetPending(1), "third");
}

TEST(Events, ProximityAndTimerDefaults)
{
    CProximityEvent p;
    EXPECT_EQ(p.GetAttribute("when"), "inout");
    // Empty entries are skipped when counting names, but the attribute keeps the text as set.
    // Later, "sideways" is unknown, so the out setting, value 1, stays.
    p.SetTargets("a;;b;");
    EXPECT_EQ(p.GetTargetNameCount(), 2);
    EXPECT_EQ(p.GetTargetName(1), "b");
    EXPECT_EQ(p.GetAttribute("target"), "a;;b;");
    p.SetWhen("OUT");
    EXPECT_EQ(p.GetAttribute("when"), "out");
    p.SetWhen("sideways");
    EXPECT_EQ(p.GetWhen(), 1);

    CTimerEvent t;
    // Timer defaults: every -1, at 0 and no interval timer id.
    EXPECT_EQ(t.GetAttribute("every"), "-1.000000");
    EXPECT_EQ(t.GetAttribute("at"), "0.000000");
    EXPECT_EQ(t.GetIntervalTimerId(), 0);
}

TEST(Forces, DampingKitValues)
{
    // The first three expected values equal -10 ln(1 - factor); for example, 0.5 gives 10 ln 2 ≈
    // 6.93. 0.9995 expects 1000 and a negative factor 0.
    struct Case {
        double factor, value;
    } cases[] = {{0, 0}, {0.5, 6.931471805599453}, {0.999, 69.07755278982135}, {0.9995, 1000}, {-0.5, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(CDamping::KitValue(c.factor), c.value, 1e-9) << c.factor;
}

TEST(Forces, DampingForceFillsOnlyMissingValues)
{
    CScene scene;
    CSolid* a = AddSolid(scene, "a");
    CSolid* b = AddSolid(scene, "b");
    a->CreateBody();
    b->CreateBody();
    // b already has angular damping on axis 2, so the global force leaves b's angular damping
    // alone, with axis 0 staying 0, while a gets the converted 0.5.
    b->GetBody()->SetAngularDamping(2, 0.3);
    auto damping = std::make_unique<CDampingForce>(&scene);
    CDampingForce* d = damping.get();
    scene.AddGlobalForce(std::move(damping));
    // Values set after the force joins the scene still reach bodies that already exist.
    d->SetLinear(0.5f);
    d->SetAngular(0.5f);
    EXPECT_NEAR(a->GetBody()->GetLinearDamping(), 6.931471805599453, 1e-6);
    EXPECT_NEAR(a->GetBody()->GetAngularDamping(0), 6.931471805599453, 1e-6);
    EXPECT_EQ(b->GetBody()->GetAngularDamping(0), 0.0);
    EXPECT_EQ(b->GetBody()->GetAngularDamping(2), 0.3);
    EXPECT_EQ(d->GetAttribute("linear"), "0.500000");
}

TEST(Forces, DragIntensityIsNegatedStrength)
{
    CScene scene;
    CSolid* s = AddSolid(scene, "s");
    s->CreateBody();
    auto drag = std::make_unique<CDragForce>(&scene);
    drag->SetSolid(s);
    CDragForce* d = drag.get();
    s->AddForce(std::move(drag));
    d->SetTargetPoint(Point(0, 5, 0));
    // Apply creates the actuator; a later SetIntensity updates it, and the kit strength is the
    // negated intensity.
    d->Apply();
    d->SetIntensity(5);
    EXPECT_EQ(d->GetAttribute("intensity"), "5.000000");
    ASSERT_NE(d->GetActuator(), nullptr);
    EXPECT_EQ(d->GetActuator()->GetStrength(), -5.0);
}

TEST(Forces, SpringBetweenTwoFixedSolidsMakesNoSpring)
{
    CScene scene;
    CSolid* a = AddSolid(scene, "a", true);
    CSolid* b = AddSolid(scene, "b", true);
    auto spring = std::make_unique<CSpringForce>(&scene);
    spring->SetSolid(a);
    spring->SetTarget(b);
    CSpringForce* sp = spring.get();
    a->AddForce(std::move(spring));
    a->CreateBody();
    b->CreateBody();
    // With owner and target both fixed, no spring is made even once both bodies exist.
    EXPECT_EQ(sp->GetSpring(), nullptr);
    EXPECT_EQ(sp->GetAttribute("target"), "b");
    EXPECT_EQ(sp->GetAttribute("damping"), "1.000000");
}

TEST(Forces, WindNeedsALimit)
{
    CScene scene;
    auto wind = std::make_unique<CWindForce>(&scene);
    wind->SetName("breezeOfTheSea");
    CWindForce* w = wind.get();
    scene.AddGlobalForce(std::move(wind));
    w->SetVector(Point(1, 0, 0));
    w->SetPosition(Point(0, 0, 0));
    // Without a limit in the scene there is no box for the wind to act in.
    EXPECT_EQ(w->GetWindBox(), nullptr);

    auto limit = std::make_unique<CLimit>();
    limit->SetEffect("none");
    limit->SetMin(Point(-10, -10, -10));
    limit->SetMax(Point(10, 10, 10));
    scene.AddSetting(std::move(limit));
    // Setting the variation rebuilds the wind, which now finds the limit and makes its box.
    w->SetVariation(0);
    ASSERT_NE(w->GetWindBox(), nullptr);
    EXPECT_EQ(w->GetAttribute("vector"), "1.000000 0.000000 0.000000");
}

TEST(Forces, GravityDefault)
{
    CScene scene;
    // Constructing the force sets the environment's gravity, which holds the float -9.81 widened
    // to double.
    CGravityForce g(&scene);
    EXPECT_EQ(g.GetAttribute("vector"), "0.000000 -9.810000 0.000000");
    EXPECT_EQ(scene.GetEnvironment()->GetGravity()[1], double(-9.81f));
}

TEST(Links, JointsNeedBothBodiesAndNotBothFixed)
{
    CScene scene;
    CSolid* owner = AddSolid(scene, "owner");
    CSolid* target = AddSolid(scene, "target", true);
    auto link = std::make_unique<CSphericalLink>(&scene);
    link->SetSolid(owner);
    link->SetTarget(target);
    CSphericalLink* l = link.get();
    owner->AddLink(std::move(link));
    // Neither solid has a body yet, so no joint is made.
    l->CreateConstraint();
    EXPECT_EQ(l->GetConstraint(), nullptr);
    owner->CreateBody();
    target->CreateBody(); // makes the joint of the link that targets it
    EXPECT_NE(l->GetConstraint(), nullptr);
    EXPECT_EQ(l->GetAttribute("target"), "target");

    owner->SetFixed(true); // both fixed now: the rebuilt body gets no joint
    EXPECT_TRUE(l->GetConstraint() == nullptr || !l->GetConstraint()->IsActive());
}

TEST(Links, DefaultsAndAttributes)
{
    CAxisLink axis(nullptr);
    EXPECT_EQ(axis.GetAttribute("axis"), "1.000000 0.000000 0.000000");
    EXPECT_EQ(axis.GetAttribute("target"), "");
    // The axis is stored normalised, so (0, 0, 5) reads back as (0, 0, 1).
    axis.SetAxis(Point(0, 0, 5));
    EXPECT_EQ(axis.GetAttribute("axis"), "0.000000 0.000000 1.000000");
    CSphericalPlanLink plan(nullptr);
    EXPECT_EQ(plan.GetAttribute("point"), "");
    EXPECT_EQ(plan.GetKind(), KIND_SPHERICAL_PLAN_LINK);
    CCylindricalLink cyl(nullptr);
    EXPECT_EQ(cyl.GetAttribute("axis"), "0.000000 0.000000 0.000000");
}

TEST(Volumes, BoxSizesAndSphereRadius)
{
    CVolBox tiny("t");
    // A box 0.005 on every side gets no kit surface, while one thin side with the others at 1
    // still gets one.
    tiny.SetSize(0.005f, 0.005f, 0.005f);
    tiny.BuildKitShape(nullptr);
    EXPECT_EQ(tiny.GetKitSurface(), nullptr);
    CVolBox thin("t");
    thin.SetSize(0.005f, 1, 1);
    thin.BuildKitShape(nullptr);
    EXPECT_NE(thin.GetKitSurface(), nullptr);

    CVolSphere s("s");
    // A negative radius is raised to 0.01.
    s.SetRadius(-3);
    EXPECT_EQ(s.GetAttribute("radius"), "0.010000");
}

TEST(Volumes, EqualBoxesAndCylindersShareOneSurface)
{
    CScene scene;
    // Each call adds a new solid, all named s, and returns the surface its volume built.
    auto volume = [&](std::unique_ptr<CVol> v) {
        CSolid* s = AddSolid(scene, "s");
        s->SetVolume(std::move(v));
        s->BuildVolumeShape();
        return s->GetVolume()->GetKitSurface().get();
    };
    auto box = [](float x, float y, float z) {
        auto v = std::make_unique<CVolBox>("b");
        v->SetSize(x, y, z);
        return v;
    };
    auto cylinder = [](float radius, float length) {
        auto v = std::make_unique<CVolCylinder>("c");
        v->SetRadius(radius);
        v->SetLength(length);
        return v;
    };
    // Equal box sizes, or equal cylinder radius and length, yield the same surface pointer; any
    // changed dimension yields a new one, and a box never shares with a cylinder.
    CPhysSurface* cube = volume(box(1, 1, 1));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(volume(box(1, 1, 1)), cube);
    EXPECT_NE(volume(box(1, 2, 1)), cube);
    CPhysSurface* rod = volume(cylinder(0.5f, 2));
    ASSERT_NE(rod, nullptr);
    EXPECT_EQ(volume(cylinder(0.5f, 2)), rod);
    EXPECT_NE(volume(cylinder(0.5f, 3)), rod);
    EXPECT_NE(rod, cube);
}

TEST(Volumes, BoundingVolumes)
{
    CScene scene;
    CSolid* s = AddSolid(scene, "s");
    auto bounding = std::make_unique<CVolBounding>("b");
    EXPECT_EQ(bounding->GetAttribute("boundingType"), "bbox");
    CVolBounding* b = bounding.get();
    s->SetVolume(std::move(bounding));
    b->BuildKitShape(s); // no geometry: nothing
    EXPECT_EQ(b->GetKitSurface(), nullptr);
    s->SetGeometry(std::make_unique<CGeomCube>("g", 2.0f));
    b->BuildKitShape(s);
    EXPECT_NE(b->GetKitSurface(), nullptr);
    b->SetBoundingType("BSPHERE");
    EXPECT_EQ(b->GetAttribute("boundingType"), "bsphere");
    // Rebuilt with the sphere type, the solid's new body tracks collisions.
    s->BuildVolumeShape();
    s->CreateBody();
    ASSERT_NE(s->GetBody(), nullptr);
    EXPECT_TRUE(s->GetBody()->IsCollisionTracking());

    CVolGeom g("g");
    // convex and group still read back as empty attributes after being set, and scale defaults to
    // 1 on each axis.
    g.SetConvex(1);
    g.SetGroup(2);
    EXPECT_EQ(g.GetAttribute("convex"), "");
    EXPECT_EQ(g.GetAttribute("group"), "");
    EXPECT_EQ(g.GetAttribute("scale"), "1.000000 1.000000 1.000000");
}

// Every triangle of a model is a piece of a VolGeom's surface (a convex shape of the kit, and a
// candidate for contacts): a scene's volumes share one limit on their pieces, charged before they
// are built and given back when the volume goes. A volume the scene cannot afford builds nothing,
// and the scene keeps the refusal, naming the volume, its file and the limit.
TEST(Volumes, AScenesVolumesShareOneLimitOnTheirPieces)
{
    auto load = [](int side) {
        const std::vector<unsigned char> file = grid_model(side, side); // 2 side^2 triangles
        auto model = std::make_shared<CQEMReader>(32);
        // A return of 0 is the success the test expects.
        EXPECT_EQ(model->LoadMemory(file.data(), file.size()), 0);
        return model;
    };
    // 100 gives 2 × 100² = 20000 pieces; 363 gives 2 × 363² = 263538, more than the whole limit of
    // 262144.
    const std::shared_ptr<CQEMReader> small = load(100), large = load(363);
    CScene scene;
    scene.Initialize();
    std::vector<CVolGeom*> volumes;
    for (const char* name : {"0", "1", "2", "3"}) {
        const int i = name[0] - '0';
        CSolid* s = AddSolid(scene, (std::string("s") + name).c_str());
        auto v = std::make_unique<CVolGeom>((std::string("v") + name).c_str());
        // Only volume 1 gets the large model, and its url appears in the refusal text.
        v->SetUrl(i == 1 ? "large.vtz" : "small.vtz");
        v->SetGroup(1);
        v->SetModel(i == 1 ? large : small);
        volumes.push_back(v.get());
        s->SetVolume(std::move(v));
        s->BuildVolumeShape();
    }
    // When v1 is built only v0's 20000 are charged, leaving 262144 - 20000 = 242144, so 263538 is
    // refused; v2 and v3 then fit, for 3 × 20000 = 60000.
    EXPECT_EQ(volumes[1]->GetKitSurface(), nullptr);
    for (int i : {0, 2, 3})
        EXPECT_NE(volumes[std::size_t(i)]->GetKitSurface(), nullptr) << i;
    EXPECT_EQ(scene.GetLimits().GetPiecesUsed(), 60000);
    EXPECT_EQ(scene.TakeLimitRefusal(),
              "the collision volume \"v1\" of large.vtz asks for 263538 collision pieces, more than the 242144 left "
              "of the 262144 a scene may hold");
    // Taking the refusal clears it.
    EXPECT_EQ(scene.TakeLimitRefusal(), "");
    // Built again, a volume gives back what it had first; gone, it gives back everything.
    volumes[0]->BuildKitShape(volumes[0]->GetOwner());
    EXPECT_EQ(scene.GetLimits().GetPiecesUsed(), 60000);
    // Removing s2 returns its 20000, and Clear returns the rest.
    scene.RemoveSolid(scene.FindSolid("s2"));
    EXPECT_EQ(scene.GetLimits().GetPiecesUsed(), 40000);
    scene.Clear();
    EXPECT_EQ(scene.GetLimits().GetPiecesUsed(), 0);
}

TEST(Links, AxisLinkKeepsItsAnchorAndTurnsAboutItsAxis)
{
    CScene scene;
    scene.AddGlobalForce(std::make_unique<CGravityForce>(&scene));
    // The post is fixed and the door is a box volume one unit to its right.
    CSolid* post = AddSolid(scene, "post", true);
    CSolid* door = AddSolid(scene, "door");
    door->SetPosition(Point(1, 0, 0));
    door->SetVolume(std::make_unique<CVolBox>("dv"));
    auto hinge = std::make_unique<CAxisLink>(&scene);
    hinge->SetSolid(door);
    hinge->SetTarget(post);
    hinge->SetPoint(Point(-1, 0, 0)); // the door's edge, at the post
    hinge->SetAxis(Point(0, 0, 1));
    door->AddLink(std::move(hinge));
    door->BuildVolumeShape();
    post->CreateBody();
    door->CreateBody();
    scene.SetRunning(true);
    // One second of simulation in 20 ms steps.
    for (int t = 0; t <= 1000; t += 20)
        scene.Simulate(t);
    // The door swung down about z: its centre stays one unit from the post, in the z = 0 plane.
    Point p = door->GetPosition();
    EXPECT_NEAR(p.Length(), 1.0f, 0.05f);
    EXPECT_NEAR(p.z, 0.0f, 0.01f);
    EXPECT_LT(p.y, -0.3f);
    Point r = door->GetRotation();
    EXPECT_NEAR(r.x, 0.0f, 1.0f);
    EXPECT_NEAR(r.y, 0.0f, 1.0f);
}

// A box sliding along a wall, as a page sees it through a collide event on the wall: plane volumes
// of stiffness 1 for the floor and the wall, a box of stiffness 0.5 pushed along the wall at 4 m/s
// by a gravity leaning towards it, and a ball moving on its own 5 m away. The box stays against the
// wall for 10 s, so the page hears of it once.
TEST(Events, SlidingAlongAWallCallsThePageOnce)
{
    CScene scene;
    auto gravity = std::make_unique<CGravityForce>(&scene);
    // The small -x component presses the box against the wall while the y component holds it on
    // the floor.
    gravity->SetGravity(Point(-0.2f, -9.81f, 0.0f));
    scene.AddGlobalForce(std::move(gravity));
    auto plane = [&](const char* name, const Point& rotation, std::unique_ptr<CEvent> event) {
        CSolid* s = AddSolid(scene, name, true);
        s->SetRotation(rotation);
        s->SetVolume(std::make_unique<CVolPlan>("plane"));
        if (event) {
            event->SetOwner(s);
            // FileEvent registers the event with the scene before the solid takes ownership of it.
            scene.FileEvent(event.get());
            s->AddEvent(std::move(event));
        }
        s->BuildVolumeShape();
        s->CreateBody();
    };
    plane("floor", Point(0, 0, 0), nullptr);
    auto hit = std::make_unique<CCollideEvent>();
    hit->SetName("hit");
    hit->SetHandler("onHit");
    hit->SetTargets("box");
    plane("wall", Point(0, 0, -90), std::move(hit)); // its face is the plane x = 0, facing +x

    CSolid* box = AddSolid(scene, "box");
    // The loop's x - 0.5 takes the box's half width as 0.5, so widest is the largest gap seen
    // between box and wall.
    box->SetPosition(Point(0.5f, 0.5f, 0.0f));
    box->SetStiffness(0.5f);
    box->SetVolume(std::make_unique<CVolBox>("boxVolume"));
    box->BuildVolumeShape();
    box->CreateBody();
    CSolid* ball = AddSolid(scene, "ball");
    // The ball is not a target of the hit event, so its motion must add no calls.
    ball->SetPosition(Point(5.5f, 3.0f, 0.0f));
    auto sphere = std::make_unique<CVolSphere>("ballVolume");
    sphere->SetRadius(0.5f);
    ball->SetVolume(std::move(sphere));
    ball->CreateBody();
    ball->SetVelocity(Point(0.0f, 0.0f, 1.0f));

    scene.SetRunning(true);
    scene.Simulate(0);
    scene.Simulate(20);
    box->SetVelocity(Point(0.0f, 0.0f, 4.0f));
    std::string calls;
    float widest = 0.0f;
    for (int t = 40; t <= 10000; t += 20) {
        scene.Simulate(t);
        // Scripts are gathered from every step; one onHit call across them all means a contact
        // kept for 10 s reports once, as handler(wall, event name, box).
        calls += scene.GetCollisionEventScript();
        widest = std::max(widest, box->GetPosition().x - 0.5f);
    }
    EXPECT_LT(widest, 0.01f);
    // 4 m/s for about 10 s is roughly 40 m along z, and 35 leaves room for the box slowing.
    EXPECT_GT(box->GetPosition().z, 35.0f);
    EXPECT_EQ(calls, "onHit(\"wall\",\"hit\",\"box\");");
}
