/*
 * Exercises CSolid with a scene and the physics kit: how pose and velocity settings reach the body
 * that CreateBody makes, how volumes, fixedness and forces shape that body, and how bad input is
 * kept out. Most tests add solids through AddSolid and set values before calling CreateBody,
 * because several checks depend on what exists when the body is made. Attributes read back as
 * six-decimal text, so stored values can be compared apart from the body's live state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/forces/DragForce.h"
#include "core/events/ProximityEvent.h"
#include "core/Scene.h"
#include "core/forces/ShootForce.h"
#include "core/solids/Solid.h"
#include "core/forces/SpringForce.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolSphere.h"
#include "platform/physics/PhysicsKit.h"

namespace {

// The scene takes ownership of the solid; the raw pointer returned is usable only while the scene
// lives.
CSolid* AddSolid(CScene& scene, const char* name)
{
    auto s = std::make_unique<CSolid>(name, &scene);
    CSolid* raw = s.get();
    scene.AddSolid(std::move(s));
    return raw;
}

} // namespace

TEST(Solid, WrapAngle)
{
    struct Case {
        float in, out;
    } cases[] = {{190, -170}, {-190, 170}, {540.5f, -179.5f}, {180, 180}, {-180, -180}, {725, 5}, {45, 45}};
    for (const Case& c : cases) {
        float a = c.in;
        CSolid::WrapAngle(a);
        EXPECT_NEAR(a, c.out, 1e-4f) << c.in;
    }
}

TEST(Solid, RotationRoundTripsThroughTheBody)
{
    CScene scene;
    CSolid* s = AddSolid(scene, "s");
    // Rotation and position set before CreateBody are the pose the body starts with.
    s->SetRotation(Point(0, 90, 0));
    s->SetPosition(Point(1, 2, 3));
    s->CreateBody();
    ASSERT_NE(s->GetBody(), nullptr);
    Point r = s->GetRotation();
    EXPECT_NEAR(r.x, 0, 1e-3f);
    EXPECT_NEAR(r.y, 90, 1e-3f);
    EXPECT_NEAR(r.z, 0, 1e-3f);
    s->SetPosition(Point(4, 5, 6));
    r = s->GetRotation();
    EXPECT_NEAR(r.y, 90, 1e-3f);
    EXPECT_EQ(s->GetAttribute("position"), "4.000000 5.000000 6.000000");

    Matrix4 m = Matrix4::Identity();
    // GetTransform fills m from the body's pose; element 12 holds the x translation, here the last
    // position set.
    s->GetTransform(m);
    EXPECT_NEAR(m.m[12], 4, 1e-5f);
    // Rotating 90 degrees about y takes x to -z.
    Point x;
    m.TransformVector(Point(1, 0, 0), x);
    EXPECT_NEAR(x.z, -1, 1e-5f);
}

TEST(Solid, VelocitiesAddToTheBody)
{
    CScene scene;
    CSolid* s = AddSolid(scene, "s");
    s->CreateBody();
    // Each linear velocity call adds to the body: two calls of 1 leave it at 2, while the
    // attribute reports only the last value set.
    s->SetVelocity(Point(1, 0, 0));
    s->SetVelocity(Point(1, 0, 0));
    EXPECT_NEAR(s->GetBody()->GetLinearVelocity()[0], 2.0, 1e-9);
    EXPECT_EQ(s->GetAttribute("velocity"), "1.000000 0.000000 0.000000");
    // Angular velocity does not accumulate the same way: two calls of 3 leave the body at 3.
    s->SetAngularVelocity(Point(0, 3, 0));
    s->SetAngularVelocity(Point(0, 3, 0));
    EXPECT_NEAR(s->GetBody()->GetAngularVelocity()[1], 3.0, 1e-9);
}

// A pose edit of a moving solid changes only its own half of the pose: the other half is where
// the body is now, not where the solid was last placed, and the motion goes on.
TEST(Solid, PoseEditsOfAMovingSolidKeepTheOtherHalfAndTheMotion)
{
    for (bool editRotation : {true, false}) {
        SCOPED_TRACE(editRotation ? "SetRotation" : "SetPosition");
        CScene scene;
        CSolid* s = AddSolid(scene, "s");
        s->SetPosition(Point(0, 10, 0));
        s->CreateBody();
        s->SetVelocity(Point(0, -3, 0));
        s->SetAngularVelocity(Point(0, 2, 0));
        scene.GetEnvironment()->SimulateUntil(0.5);  // falls 1.5 and turns 1 radian
        // The reference is the body's pose after simulating, not the pose set before CreateBody.
        const PhysVec3 position = s->GetBody()->GetPosition();
        const PhysQuat orientation = s->GetBody()->GetOrientation();
        if (editRotation)
            s->SetRotation(Point(30, 0, 0));
        else
            s->SetPosition(Point(4, 5, 6));

        CPhysBody* body = s->GetBody();
        const PhysVec3 p = body->GetPosition();
        const PhysQuat q = body->GetOrientation();
        if (editRotation) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(p[i], position[i], 1e-6) << i;
            EXPECT_NEAR(s->GetRotation().x, 30.0f, 1e-3f);
        } else {
            // A quaternion dot product of magnitude 1 means the same orientation, since q and -q
            // are one rotation.
            EXPECT_NEAR(std::fabs(q.w * orientation.w + q.x * orientation.x + q.y * orientation.y +
                                  q.z * orientation.z),
                        1.0, 1e-9);
            EXPECT_EQ(s->GetAttribute("position"), "4.000000 5.000000 6.000000");
        }
        EXPECT_NEAR(body->GetLinearVelocity()[1], -3.0, 1e-9);
        EXPECT_NEAR(body->GetAngularVelocity()[1], 2.0, 1e-9);
    }
}

TEST(Solid, DefaultBodiesAndCollisionTracking)
{
    CScene scene;
    CSolid* bare = AddSolid(scene, "bare");
    bare->CreateBody();
    // A solid with no volume gets a body that does not track collisions; a box or sphere volume
    // built with BuildVolumeShape before CreateBody gives one that does.
    EXPECT_FALSE(bare->GetBody()->IsCollisionTracking());

    CSolid* boxed = AddSolid(scene, "boxed");
    boxed->SetVolume(std::make_unique<CVolBox>("v"));
    boxed->SetFixed(true);
    boxed->BuildVolumeShape();
    boxed->CreateBody();
    EXPECT_TRUE(boxed->GetBody()->IsCollisionTracking());
    EXPECT_TRUE(boxed->GetBody()->IsFixed());

    CSolid* ball = AddSolid(scene, "ball");
    auto sphere = std::make_unique<CVolSphere>("sv");
    sphere->SetRadius(0.5f);
    ball->SetVolume(std::move(sphere));
    ball->BuildVolumeShape();
    ball->CreateBody();
    EXPECT_TRUE(ball->GetBody()->IsCollisionTracking());
}

TEST(Solid, FixedSolidAppliesSpringsOnly)
{
    CScene scene;
    CSolid* anchor = AddSolid(scene, "anchor");
    CSolid* bob = AddSolid(scene, "bob");
    anchor->SetFixed(true);

    auto spring = std::make_unique<CSpringForce>(&scene);
    spring->SetSolid(anchor);
    spring->SetTarget(bob);
    CSpringForce* sp = spring.get();
    anchor->AddForce(std::move(spring));
    auto drag = std::make_unique<CDragForce>(&scene);
    drag->SetSolid(anchor);
    CDragForce* dr = drag.get();
    anchor->AddForce(std::move(drag));

    // bob's body is made first, so the spring has both ends when the anchor's body is created; on
    // this fixed solid the spring is made but the drag gets no actuator.
    bob->CreateBody();
    anchor->CreateBody();
    EXPECT_NE(sp->GetSpring(), nullptr);
    EXPECT_EQ(dr->GetActuator(), nullptr);
}

TEST(Solid, SpringDeclaredBeforeTheTargetBodyIsMadeWithIt)
{
    CScene scene;
    CSolid* a = AddSolid(scene, "a");
    CSolid* b = AddSolid(scene, "b");
    auto spring = std::make_unique<CSpringForce>(&scene);
    spring->SetSolid(a);
    spring->SetTarget(b);
    CSpringForce* sp = spring.get();
    a->AddForce(std::move(spring));
    // With only a's body present the spring is not made; creating b's body completes it.
    a->CreateBody();
    EXPECT_EQ(sp->GetSpring(), nullptr);
    b->CreateBody();
    EXPECT_NE(sp->GetSpring(), nullptr);
}

TEST(Solid, SetFixedRebuildsTheBodyOnlyOnChange)
{
    CScene scene;
    CSolid* s = AddSolid(scene, "s");
    s->SetPosition(Point(0, 3, 0));
    s->CreateBody();
    CPhysBody* first = s->GetBody();
    // Setting the value already held keeps the same body; a real change replaces it and keeps the
    // position.
    s->SetFixed(false);
    EXPECT_EQ(s->GetBody(), first);
    s->SetFixed(true);
    ASSERT_NE(s->GetBody(), nullptr);
    EXPECT_TRUE(s->GetBody()->IsFixed());
    EXPECT_EQ(s->GetPosition().y, 3.0f);
}

TEST(Solid, ProximityStates)
{
    CSolid s("s", nullptr);
    CProximityEvent a, b;
    // 2 is the state reported for a null target or for one never listed.
    EXPECT_EQ(s.GetProximityState(nullptr), 2);
    EXPECT_EQ(s.GetProximityState(&a), 2);
    s.SetProximityState(&a, 0);
    EXPECT_EQ(s.GetProximityState(&a), 0);
    s.SetProximityState(&b, 1); // not listed: nothing
    EXPECT_EQ(s.GetProximityState(&b), 2);
    s.SetProximityState(&b, 1);
    // Forgetting one target leaves the other targets' states as they were.
    s.ForgetProximityTarget(&b);
    EXPECT_EQ(s.GetProximityState(&a), 0);
    EXPECT_EQ(s.GetProximityState(&b), 2);
}

TEST(Solid, ShootForcePushesOncePerApply)
{
    CScene scene;
    CSolid* s = AddSolid(scene, "s");
    s->SetMass(1.0f);
    auto shoot = std::make_unique<CShootForce>(&scene);
    shoot->SetSolid(s);
    CShootForce* f = shoot.get();
    s->AddForce(std::move(shoot));
    f->SetIntensity(9.81f);
    f->SetDirection(Point(0, 2, 0));
    // The direction is stored normalised: (0, 2, 0) reads back as (0, 1, 0).
    EXPECT_EQ(f->GetAttribute("direction"), "0.000000 1.000000 0.000000");
    s->CreateBody(); // applies once: impulse (0, 1, 0) on mass 1
    // Intensity 9.81 on mass 1 changes the velocity by exactly 1 per push.
    EXPECT_NEAR(s->GetBody()->GetLinearVelocity()[1], 1.0, 1e-6);
    // Changing the point pushes again and adds another 1; setting the intensity to 0 adds nothing
    // more.
    f->SetPoint(Point(0, 0, 0));
    EXPECT_NEAR(s->GetBody()->GetLinearVelocity()[1], 2.0, 1e-6);
    f->SetIntensity(0);
    EXPECT_NEAR(s->GetBody()->GetLinearVelocity()[1], 2.0, 1e-6);
}

TEST(Solid, Attributes)
{
    CSolid s("s", nullptr);
    EXPECT_EQ(s.GetAttribute("fixed"), "0");
    EXPECT_EQ(s.GetAttribute("mass"), "1.000000");
    EXPECT_EQ(s.GetAttribute("stiffness"), "1.000000");
    EXPECT_EQ(s.GetAttribute("roughness"), "0.000000");
    EXPECT_EQ(s.GetAttribute("boundingBox"), "0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 ");
    EXPECT_EQ(s.GetAttribute("id"), "");
    s.SetRotation(Point(0, 400, 0)); // stored unwrapped
    EXPECT_EQ(s.GetAttribute("rotation"), "0.000000 400.000000 0.000000");
}

TEST(Solid, InvalidValuesNeverReachTheKit)
{
    CScene scene;
    CSolid* s = AddSolid(scene, "s");
    s->SetMass(2.0f);
    // Zero, negative and NaN masses are each ignored, so the mass stays at the last valid value,
    // 2.
    s->SetMass(0.0f);
    s->SetMass(-1.0f);
    s->SetMass(std::nanf(""));
    EXPECT_EQ(s->GetMass(), 2.0f);
    s->SetPosition(Point(1, 2, 3));
    // An infinite position and a NaN velocity are ignored the same way, so neither reaches the
    // body created below.
    s->SetPosition(Point(INFINITY, 0, 0));
    s->SetVelocity(Point(0, std::nanf(""), 0));
    s->CreateBody();
    EXPECT_EQ(s->GetAttribute("position"), "1.000000 2.000000 3.000000");
    EXPECT_EQ(s->GetAttribute("velocity"), "0.000000 0.000000 0.000000");
    EXPECT_EQ(s->GetBody()->GetMass(), 2.0);
}
