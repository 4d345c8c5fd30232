/*
 * Checks how reference elements behave: a geometry reference takes its target's bounds, lists
 * itself as the target's child, follows chains to the last geometry, refuses loops, and copes with
 * either side being destroyed first. Volume and event references yield no surface and no script.
 * Most objects are built and linked directly; the volume and event tests attach the reference to a
 * solid owned by a local scene.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/events/EventRef.h"
#include "core/geoms/GeomCube.h"
#include "core/geoms/GeomRef.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolRef.h"

TEST(References, GeomRefTakesItsTargetsBoundsAndRegistersWithIt)
{
    CGeomCube target("cube", 2.0f);
    CGeomRef ref("copy", "cube");
    EXPECT_EQ(ref.GetKind(), KIND_REFERENCE);
    EXPECT_EQ(ref.GetReferencedName(), "cube");
    // Without a target the bounds are empty.
    EXPECT_EQ(ref.GetBoundingBox().max.x, 0.0f);
    EXPECT_EQ(ref.GetBoundingSphere().GetRadius(), 0.0f);

    ref.SetTarget(&target);
    // A cube of edge 2.0 spans -1 to 1 on each axis here, so max.x is 1 and min.y is -1.
    EXPECT_EQ(ref.GetBoundingBox().max.x, 1.0f);
    EXPECT_EQ(ref.GetBoundingBox().min.y, -1.0f);
    EXPECT_EQ(ref.GetBoundingSphere().GetRadius(), target.GetBoundingSphere().GetRadius());
    // SetTarget files the reference as the target's only child; the ordering test relies on this
    // back link when either side is destroyed.
    ASSERT_EQ(target.GetChildCount(), 1);
    EXPECT_EQ(target.GetChild(0), &ref);

    // A reference to a reference ends at the same geometry.
    CGeomRef second("second", "copy");
    second.SetTarget(&ref);
    // GetFinalTarget follows second, then copy, then the cube, so second also reports the cube's
    // max.z of 1.
    EXPECT_EQ(second.GetFinalTarget(), &target);
    EXPECT_EQ(second.GetBoundingBox().max.z, 1.0f);
}

TEST(References, GeomRefRefusesLoops)
{
    CGeomRef a("a", "b"), b("b", "a");
    // A reference pointed at itself is refused and keeps a null target.
    a.SetTarget(&a);
    EXPECT_EQ(a.GetTarget(), nullptr);
    a.SetTarget(&b);
    // a already points at b, so b to a would make a two-step cycle; the call leaves b with no
    // target.
    b.SetTarget(&a); // would close the loop
    EXPECT_EQ(b.GetTarget(), nullptr);
    // a's chain ends at b, which has no target, so there is no final geometry and a's bounds stay
    // zero.
    EXPECT_EQ(a.GetFinalTarget(), nullptr);
    EXPECT_EQ(a.GetBoundingBox().max.x, 0.0f);
}

TEST(References, GeomRefAndTargetMayGoInEitherOrder)
{
    // The target goes first: the reference forgets it.
    auto target = std::make_unique<CGeomCube>("cube", 2.0f);
    auto ref = std::make_unique<CGeomRef>("copy", "cube");
    ref->SetTarget(target.get());
    // Destroying the cube must clear ref's pointer, or the reference would keep a dangling target.
    target.reset();
    EXPECT_EQ(ref->GetTarget(), nullptr);
    EXPECT_EQ(ref->GetBoundingBox().max.x, 0.0f);

    // The reference goes first: the target no longer lists it.
    target = std::make_unique<CGeomCube>("cube", 2.0f);
    ref->SetTarget(target.get());
    // Destroying the reference removes it from the new cube's child list.
    ref.reset();
    EXPECT_EQ(target->GetChildCount(), 0);
}

TEST(References, VolRefGivesItsSolidNoShape)
{
    CScene scene;
    auto solid = std::make_unique<CSolid>("s", &scene);
    auto ref = std::make_unique<CVolRef>("vr", "box");
    CVolRef* raw = ref.get();
    CVolBox target("box");
    raw->SetTarget(&target);
    // The solid takes ownership here; raw stays usable while solid lives.
    solid->SetVolume(std::move(ref));
    solid->BuildVolumeShape();
    EXPECT_EQ(raw->GetKind(), KIND_VOL_REF);
    // Even after BuildVolumeShape a volume reference has no kit surface, and it reports an empty
    // name attribute, keeping only its referenced name.
    EXPECT_EQ(raw->GetKitSurface(), nullptr);
    EXPECT_EQ(raw->GetReferencedName(), "box");
    EXPECT_EQ(raw->GetAttribute("name"), "");
}

TEST(References, EventRefMakesNoScript)
{
    CScene scene;
    auto solid = std::make_unique<CSolid>("s", &scene);
    auto ref = std::make_unique<CEventRef>();
    ref->SetName("er");
    ref->SetReferencedName("click");
    ref->SetHandler("onClick"); // a reference never runs page code, whatever it was given
    ref->SetOwner(solid.get());
    EXPECT_STREQ(ref->GetHandler(), "");
    solid->AddEvent(std::move(ref));
    // Every value from EVENT_LEFT_CLICK_UP to EVENT_PROXIMITY is tried, and neither the mouse nor
    // the key script may produce a call for any of them.
    for (int type = EVENT_LEFT_CLICK_UP; type <= EVENT_PROXIMITY; ++type) {
        EXPECT_EQ(solid->GetMouseEventScript(type, 1, 2), "") << type;
        EXPECT_EQ(solid->GetKeyEventScript(type, 'A', 'a'), "") << type;
    }
}
