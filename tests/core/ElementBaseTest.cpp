/*
 * Tests for the base scene-element classes, each exercised through small concrete subclasses in
 * the anonymous namespace that fill in only the abstract members. The tests check bare defaults
 * (empty attributes, names that are never null, event-target methods that do nothing) and how
 * scene objects own their drawable node and geometry. They also check that a drawable shared
 * between nodes lives until its last holder goes, and how FormatScriptCall quotes handler
 * arguments. CountingDrawable reports its own destruction through a counter the test owns.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Drawable.h"
#include "core/events/Event.h"
#include "core/EventTarget.h"
#include "core/geoms/Geom.h"
#include "core/RenderNode.h"
#include "core/RenderSetting.h"
#include "core/SceneObject.h"

namespace {

// The smallest concrete scene object; GetTransform leaves the matrix as it was passed in.
class TestObject : public CSceneObject {
public:
    void GetTransform(Matrix4&) override {}
};

// Build reports the triangle count given at construction, which is what GetTriangleCount is later
// expected to return through a node.
class CountingDrawable : public CDrawable {
public:
    explicit CountingDrawable(int* deaths, int triangles = 0) : m_deaths(deaths) { m_triangleCount = triangles; }
    ~CountingDrawable() override { ++*m_deaths; }
    int Build() override { return m_triangleCount; }
    void Draw() override {}

private:
    // Owned by the test and must outlive the drawable, whose destructor increments it once.
    int* m_deaths;
};

class TestNode : public CObjectNode {
public:
    void Update() override {}
};

class TestGeom : public CGeom {
public:
    BoundingSphere GetBoundingSphere() override { return BoundingSphere(); }
    BoundingBox GetBoundingBox() override { return BoundingBox(); }
};

// Counts Apply calls, so a test can see whether Attach applied the setting.
class TestSetting : public CRenderSetting {
public:
    void Apply() override { ++applied; }
    int applied = 0;
};

} // namespace

TEST(ElementBase, BareElementsAnswerNoAttribute)
{
    CSceneElement element;
    CEventTarget target;
    TestObject object;
    // The same checks run through a base pointer for all three objects, so subclasses that add no
    // attributes still answer "" and KIND_ELEMENT.
    for (CSceneElement* e : {&element, static_cast<CSceneElement*>(&target), static_cast<CSceneElement*>(&object)}) {
        EXPECT_EQ(e->GetAttribute("id"), "");
        EXPECT_EQ(e->GetAttribute("position"), "");
        EXPECT_EQ(e->GetKind(), KIND_ELEMENT);
    }
}

TEST(ElementBase, NamesNeverNull)
{
    CSceneElement e;
    ASSERT_NE(e.GetName(), nullptr);
    EXPECT_STREQ(e.GetName(), "");
    e.SetName("ball");
    // A null name is expected to be ignored, leaving "ball" in place.
    e.SetName(nullptr);
    EXPECT_STREQ(e.GetName(), "ball");
}

TEST(ElementBase, EventTargetDefaultsDoNothing)
{
    CEventTarget t;
    EXPECT_EQ(t.FindEvent("x"), nullptr);
    EXPECT_EQ(t.GetKeyEventScript(9, 65, 'a'), "");
    // Null arguments must be accepted: adding does nothing and taking gives back null.
    t.AddEvent(nullptr);
    EXPECT_EQ(t.TakeEvent(nullptr), nullptr);
}

TEST(ElementBase, NewSceneObject)
{
    TestObject o;
    EXPECT_EQ(o.GetObjectId(), -1);
    EXPECT_FALSE(o.IsChanged());
    EXPECT_EQ(o.GetTriangleCount(), 0);
    EXPECT_EQ(o.GetDrawable(), nullptr);
    EXPECT_EQ(o.GetGeometry(), nullptr);
}

TEST(ElementBase, TriangleCountComesFromTheAttachedDrawable)
{
    int deaths = 0;
    TestObject o;
    auto node = std::make_unique<TestNode>();
    // The drawable goes into the node as a shared_ptr; the object reads its 12 triangles through
    // the node.
    node->SetAttached(std::make_shared<CountingDrawable>(&deaths, 12));
    o.SetDrawable(std::move(node));
    EXPECT_EQ(o.GetTriangleCount(), 12);
    // Deleting the node drops the only reference, so the counter reaches 1 and the count falls
    // back to 0.
    o.DeleteDrawable();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(o.GetTriangleCount(), 0);
}

TEST(ElementBase, SharedDrawableOutlivesTheSharingNode)
{
    int deaths = 0;
    auto owner = std::make_unique<TestNode>();
    auto sharer = std::make_unique<TestNode>();
    owner->SetAttached(std::make_shared<CountingDrawable>(&deaths));
    // ShareAttached hands out a second reference, so resetting either node alone leaves the
    // drawable alive.
    sharer->SetAttached(owner->ShareAttached());
    sharer.reset();
    EXPECT_EQ(deaths, 0);
    owner.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(ElementBase, SharedDrawableOutlivesTheNodeThatMadeIt)
{
    int deaths = 0;
    auto owner = std::make_unique<TestNode>();
    auto sharer = std::make_unique<TestNode>();
    owner->SetAttached(std::make_shared<CountingDrawable>(&deaths, 5));
    sharer->SetAttached(owner->ShareAttached());
    owner.reset(); // the target's solid goes first
    EXPECT_EQ(deaths, 0);
    // The sharer still reads the 5 triangles after the node that made the drawable is gone.
    EXPECT_EQ(sharer->GetAttached()->GetTriangleCount(), 5);
    sharer.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(ElementBase, GeometryOwnershipAndDetach)
{
    TestObject o;
    auto g = std::make_unique<TestGeom>();
    g->SetName("shape");
    CGeom* raw = g.get();
    // SetGeometry hands back the geometry it replaces, which is null the first time.
    EXPECT_EQ(o.SetGeometry(std::move(g)), nullptr);
    EXPECT_EQ(o.FindGeometry("shape"), raw);
    EXPECT_EQ(o.FindGeometry("other"), nullptr);
    auto node = std::make_unique<TestNode>();
    o.SetDrawable(std::move(node));
    // Detaching returns ownership of the same object and also clears the drawable node.
    std::unique_ptr<CGeom> back = o.DetachGeometry();
    EXPECT_EQ(back.get(), raw);
    EXPECT_EQ(o.GetDrawable(), nullptr);
    EXPECT_EQ(o.GetGeometry(), nullptr);
}

TEST(ElementBase, GeomBaseAttributes)
{
    TestGeom g;
    EXPECT_EQ(g.GetKind(), KIND_GEOM);
    EXPECT_EQ(g.GetAttribute("visible"), "1");
    g.SetVisible(false);
    EXPECT_EQ(g.GetAttribute("visible"), "0");
    CAppearance a;
    // The expected "1.000000" shows that the middle value of 2.0 is held to 1, while color keeps
    // its white default.
    a.SetMaterial(0.5f, 2.0f, 0.25f);
    g.SetAppearance(a);
    EXPECT_EQ(g.GetAttribute("material"), "0.500000 1.000000 0.250000");
    EXPECT_EQ(g.GetAttribute("color"), "1.000000 1.000000 1.000000");
    EXPECT_EQ(g.GetAttribute("id"), "");
    // Indices outside the range, negative ones included, answer null.
    EXPECT_EQ(g.GetChild(0), nullptr);
    EXPECT_EQ(g.GetChild(-1), nullptr);
}

TEST(ElementBase, RenderSettingAppliesOnAttach)
{
    TestSetting s;
    // Attaching to a null target still applies the setting exactly once.
    s.Attach(nullptr);
    EXPECT_EQ(s.applied, 1);
}

TEST(FormatScriptCall, ArgumentCounts)
{
    const std::string args[] = {"onHit", "box", "ev", "ball"};
    // The count covers the handler name plus the quoted arguments, so 3 gives onHit("box","ev");
    // and a count of 0 or less gives "".
    EXPECT_EQ(CEventTarget::FormatScriptCall(args, 0), "");
    EXPECT_EQ(CEventTarget::FormatScriptCall(args, -1), "");
    EXPECT_EQ(CEventTarget::FormatScriptCall(args, 1), "onHit();");
    EXPECT_EQ(CEventTarget::FormatScriptCall(args, 2), "onHit(\"box\");");
    EXPECT_EQ(CEventTarget::FormatScriptCall(args, 3), "onHit(\"box\",\"ev\");");
    EXPECT_EQ(CEventTarget::FormatScriptCall(args, 4), "onHit(\"box\",\"ev\",\"ball\");");
}

TEST(FormatScriptCall, ArgumentsAreEscapedHandlerIsNot)
{
    // Double quote, single quote, backslash and newline in arguments are backslash-escaped, while
    // the dotted handler name is copied as written.
    std::string call = CEventTarget::FormatScriptCall({"ns.onHit", "a\"b", "c'd\\", "line\nbreak"});
    EXPECT_EQ(call, "ns.onHit(\"a\\\"b\",\"c\\'d\\\\\",\"line\\nbreak\");");
}
