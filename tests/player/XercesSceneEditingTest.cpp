#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ElementKind.h"
#include "core/geoms/EnvMap.h"
#include "core/geoms/Geom.h"
#include "core/RenderNode.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "player/XercesDom.h"
#include "support/PageEditCases.h"
#include "support/Watchdog.h"
#include "support/XmlSceneFixture.h"

#include <xercesc/dom/DOMNode.hpp>

namespace {

class StubNode : public CRenderNode {
public:
    void Update() override {}
};

// A small scene that every editing test starts from.
const char* const SCENE = R"(<Scene id="w" ambientLight="0.5">
  <Solid id="s">
    <GeomCube id="cube" length="2" color="1 0 0" material="0.5 0.5 0.5"><EnvMap id="map" transparency="0.5"/></GeomCube>
    <VolBox id="box"/>
    <DragForce id="drag"/>
    <AxisLink id="link" target="t"/>
    <TimerEvent id="tick" handler="onTick" at="100"/>
    <ProximityEvent id="near" handler="onNear" radius="1"/>
    <ExtraParam name="note">line one
line two</ExtraParam>
    <ExtraParam name="cdata"><![CDATA[hidden]]></ExtraParam>
    <ExtraParam>unnamed</ExtraParam>
  </Solid>
  <Solid id="t"><GeomSphere id="ball" radius="1"/></Solid>
  <SolidDirLight id="sun"/>
  <GravityForce id="gravity"/>
  <Limit id="lim" min="-9 -9 -9" max="9 9 9"/>
  <Fog id="fog" visibility="10"/>
  <UserEvent id="click" handler="onClick" eventType="left_click_up"/>
</Scene>)";

class XercesSceneEditing : public XmlSceneFixture {
protected:
    void SetUp() override
    {
        XmlSceneFixture::SetUp();
        ASSERT_TRUE(Load(SCENE));
        player.calls.clear();
    }

    XmlNode Node(const std::string& id) { return doc->FindNodeById(id, doc->GetDom()->GetDocumentElement()); }
    // In the document, else among the created elements.
    XmlNode AnyNode(const std::string& id)
    {
        XmlNode node = Node(id);
        return node ? node : doc->FindElementById(id);
    }
    std::string DomAttribute(const std::string& id, const std::string& name)
    {
        std::string v;
        return doc->GetDom()->GetAttribute(Node(id), name, v) ? v : "(none)";
    }
};

} // namespace

TEST_F(XercesSceneEditing, CreatedNodeIsBuiltOnlyOnceAppendedAndUpdated)
{
    CSolid* t = Scene()->FindSolid("t");
    t->SetDrawable(std::make_unique<StubNode>());
    doc->CreateNode("GeomCube", "box2");
    doc->SetAttribute("box2", "length", "3");
    doc->UpdateXMLNode("box2"); // not appended: no parent, nothing built
    EXPECT_STREQ(t->GetGeometry()->GetName(), "ball");
    doc->AppendChild("t", "box2");
    EXPECT_STREQ(t->GetGeometry()->GetName(), "ball"); // the scene waits for the update
    EXPECT_NE(t->GetDrawable(), nullptr);
    doc->UpdateXMLNode("box2");
    ASSERT_EQ(t->GetGeometry()->GetKind(), KIND_GEOM_CUBE);
    EXPECT_EQ(doc->GetAttribute("box2", "length"), "3.000000");
    EXPECT_EQ(t->GetDrawable(), nullptr); // rebuilt by the renderer
    EXPECT_NE(Node("box2"), nullptr);
}

TEST_F(XercesSceneEditing, AppendChildNeedsACreatedChild)
{
    check_only_created_elements_are_appended(*doc, "w", "cube", "t", [&](const std::string& id) { return AnyNode(id); });
}

TEST_F(XercesSceneEditing, AttributeUpdateChangesOneValueAndNotTheDocument)
{
    doc->UpdateXMLNodeAttr("cube", "color", "0 1 0");
    EXPECT_EQ(doc->GetAttribute("cube", "color"), "0.000000 1.000000 0.000000");
    // Colour and material travel together: the material falls back to its default.
    EXPECT_EQ(doc->GetAttribute("cube", "material"), "0.000000 1.000000 1.000000");
    EXPECT_EQ(doc->GetAttribute("cube", "length"), "2.000000");
    EXPECT_EQ(DomAttribute("cube", "color"), "1 0 0");
    EXPECT_EQ(doc->GetUpdateState(), CSceneDocument::UPDATE_LOADED);

    doc->UpdateXMLNode("cube");
    EXPECT_EQ(doc->GetAttribute("cube", "color"), "1.000000 0.000000 0.000000");
    EXPECT_EQ(doc->GetAttribute("cube", "material"), "0.500000 0.500000 0.500000");

    // An attribute the reader does not read changes nothing, in the scene or the document.
    doc->UpdateXMLNodeAttr("cube", "weight", "9");
    EXPECT_EQ(DomAttribute("cube", "weight"), "(none)");
    EXPECT_EQ(doc->GetAttribute("cube", "length"), "2.000000");
    EXPECT_EQ(doc->GetAttribute("cube", "color"), "1.000000 0.000000 0.000000");
    // A malformed value is not applied.
    doc->UpdateXMLNodeAttr("cube", "length", "long");
    EXPECT_EQ(doc->GetAttribute("cube", "length"), "2.000000");
}

TEST_F(XercesSceneEditing, AttributeUpdateTargets)
{
    // The scene announces its id only when "id" itself is updated.
    doc->UpdateXMLNodeAttr("w", "ambientLight", "0.9");
    EXPECT_FLOAT_EQ(Scene()->GetAmbientLight(), 0.5f);
    // A map is addressed through its solid.
    doc->UpdateXMLNodeAttr("map", "transparency", "0.25");
    EXPECT_EQ(doc->GetAttribute("map", "transparency"), "0.500000");
    doc->UpdateXMLNodeAttr("s", "transparency", "0.25");
    EXPECT_EQ(doc->GetAttribute("map", "transparency"), "0.250000");
    // A timer read again with a new time cancels the pending call before scheduling the new one.
    doc->UpdateXMLNodeAttr("tick", "at", "500");
    EXPECT_EQ(player.Texts("ClearTimeout"), std::vector<std::string>{"1"});
    EXPECT_EQ(player.Texts("SetTimeout"), std::vector<std::string>{"onTick(\"s\",\"tick\");@500"});
}

TEST_F(XercesSceneEditing, RemoveXMLNodeTakesTheSceneObjectAndTheElement)
{
    CSolid* s = Scene()->FindSolid("s");
    const int solids = Scene()->GetSolidCount();

    doc->RemoveXMLNode("lim");
    doc->RemoveXMLNode("fog");
    EXPECT_NE(Scene()->FindLimit(), nullptr);
    EXPECT_NE(Scene()->FindSetting("fog"), nullptr);
    EXPECT_EQ(Node("lim"), nullptr);

    doc->RemoveXMLNode("tick");
    EXPECT_EQ(player.Texts("ClearTimeout"), std::vector<std::string>{"1"});
    EXPECT_EQ(s->FindEvent("tick"), nullptr);
    EXPECT_EQ(Scene()->GetTimerEventCount(), 0);
    doc->RemoveXMLNode("near");
    EXPECT_EQ(s->GetEventCount(), 0);
    doc->RemoveXMLNode("click");
    EXPECT_EQ(Scene()->FindEvent("click"), nullptr);

    doc->RemoveXMLNode("map");
    EXPECT_EQ(s->GetGeometry()->GetEnvMap(), nullptr);
    doc->RemoveXMLNode("drag");
    doc->RemoveXMLNode("link");
    doc->RemoveXMLNode("box");
    EXPECT_EQ(s->GetForceCount(), 0);
    EXPECT_EQ(s->GetLinkCount(), 0);
    EXPECT_EQ(s->GetVolume(), nullptr);

    // A geometry element removes the owner's current geometry, whatever its name.
    doc->CreateNode("GeomSphere", "other");
    doc->AppendChild("t", "other");
    doc->RemoveXMLNode("other");
    EXPECT_EQ(Scene()->FindSolid("t")->GetGeometry(), nullptr);

    doc->RemoveXMLNode("gravity");
    EXPECT_EQ(Scene()->FindGlobalForce("gravity"), nullptr);
    doc->RemoveXMLNode("sun");
    EXPECT_EQ(Scene()->FindSolid("sun"), nullptr);
    EXPECT_EQ(Scene()->GetSolidCount(), solids - 1);
    doc->RemoveXMLNode("s");
    EXPECT_EQ(Scene()->FindSolid("s"), nullptr);
    EXPECT_EQ(Node("cube"), nullptr);

    // The document element is not removable; an unknown id does nothing.
    doc->RemoveXMLNode("w");
    doc->RemoveXMLNode("nothing");
    EXPECT_NE(doc->GetDom()->GetDocumentElement(), nullptr);
}

TEST_F(XercesSceneEditing, ExtraParameters)
{
    EXPECT_EQ(doc->GetExtraParam("s", "note"), "line one\nline two");
    EXPECT_EQ(doc->GetExtraParam("s", "cdata"), "");
    EXPECT_EQ(doc->GetExtraParam("s", ""), "unnamed");
    EXPECT_EQ(doc->GetExtraParam("s", "missing"), "");
    EXPECT_EQ(doc->GetExtraParam("nobody", "note"), "");

    auto count_params = [&](const std::string& id) {
        int n = 0;
        CXmlDom* dom = doc->GetDom();
        for (XmlNode c = dom->GetFirstChild(Node(id)); c; c = dom->GetNextSibling(c))
            n += dom->GetName(c) == "ExtraParam";
        return n;
    };
    doc->SetExtraParam("t", "speed", "1");
    doc->SetExtraParam("t", "speed", "2");
    EXPECT_EQ(count_params("t"), 1);
    EXPECT_EQ(doc->GetExtraParam("t", "speed"), "2");
    doc->SetExtraParam("t", "empty", "");
    EXPECT_EQ(count_params("t"), 2);

    // A parameter without a text child takes the text rather than gaining an unreadable twin.
    doc->SetExtraParam("s", "cdata", "shown");
    EXPECT_EQ(doc->GetExtraParam("s", "cdata"), "shown");
    EXPECT_EQ(count_params("s"), 3);
}

TEST_F(XercesSceneEditing, RefusedEditsChangeNothing)
{
    // Names that are not XML names.
    doc->CreateNode("1bad", "x");
    doc->CreateNode("Good", "y");
    doc->SetAttribute("y", "bad name", "v");
    doc->SetAttribute("s", "<", "v");
    doc->AppendChild("s", "x");
    EXPECT_EQ(doc->FindElementById("x"), nullptr);
    EXPECT_EQ(DomAttribute("s", "<"), "(none)");

    // A cycle: a created element appended below itself.
    doc->CreateNode("Group", "a");
    doc->CreateNode("Group", "b");
    doc->AppendChild("a", "b");
    doc->AppendChild("b", "a");
    CXmlDom* dom = doc->GetDom();
    EXPECT_EQ(dom->GetParent(doc->FindElementById("b")), doc->FindElementById("a"));
    EXPECT_EQ(dom->GetParent(doc->FindElementById("a")), nullptr);

    // An element created before a reload belongs to the previous document.
    doc->CreateNode("GeomCube", "old");
    ASSERT_TRUE(Load(SCENE));
    doc->AppendChild("t", "old");
    EXPECT_EQ(Node("old"), nullptr);
    doc->UpdateXMLNode("old");
    EXPECT_STREQ(Scene()->FindSolid("t")->GetGeometry()->GetName(), "ball");
}

// An element appended into itself, or into an element below it, would contain itself: every walk
// over it would go round for ever. The append is refused with the reason the page is told.
TEST_F(XercesSceneEditing, AppendThatWouldMakeAnElementContainItselfIsRefused)
{
    Watchdog watchdog(std::chrono::seconds(20), "the refused appends");
    CXmlDom* dom = doc->GetDom();
    doc->CreateNode("Solid", "n");
    doc->AppendChild("n", "n");
    EXPECT_EQ(doc->TakeRefusal(), "cannot append \"n\" to \"n\": the element would contain itself");
    EXPECT_EQ(doc->TakeRefusal(), "") << "told once";
    EXPECT_EQ(dom->GetParent(doc->FindElementById("n")), nullptr);
    doc->UpdateXMLNode("n");
    doc->SetExtraParam("n", "p", "v");
    EXPECT_EQ(doc->GetExtraParam("n", "p"), "v");

    // Into its own descendant, the child already placed in the document.
    doc->AppendChild("s", "n");
    EXPECT_EQ(doc->TakeRefusal(), "");
    doc->CreateNode("Solid", "inner");
    doc->AppendChild("n", "inner");
    doc->AppendChild("inner", "n");
    EXPECT_EQ(doc->TakeRefusal(), "cannot append \"n\" to \"inner\": the element would contain itself");
    EXPECT_EQ(dom->GetParent(Node("n")), Node("s"));
    doc->UpdateXMLNode("n");
    EXPECT_NE(Scene()->FindSolid("inner"), nullptr);
}

// Should a ring get into the document all the same (here made behind the document's back), the
// walks over it end: building, looking up, editing and removing.
TEST_F(XercesSceneEditing, WalksEndOnAnElementThatContainsItself)
{
    Watchdog watchdog(std::chrono::seconds(20), "the walks over a ring");
    doc->CreateNode("Solid", "ring");
    doc->CreateNode("GeomSphere", "ringShape");
    doc->AppendChild("ring", "ringShape");
    XERCES_CPP_NAMESPACE::DOMNode* ring = CXercesDom::ToNode(doc->FindElementById("ring"));
    ASSERT_NO_THROW(ring->appendChild(ring)); // Xerces itself lets this through
    ASSERT_EQ(ring->getParentNode(), ring);
    doc->UpdateXMLNode("ring");
    EXPECT_NE(Scene()->FindSolid("ring"), nullptr);
    doc->SetExtraParam("ring", "p", "v"); // nothing more goes into a ring
    EXPECT_EQ(doc->GetExtraParam("ring", "p"), "");
    doc->AppendChild("ring", "ringShape");
    doc->UpdateXMLNodeAttr("ring", "mass", "2");
    doc->RemoveXMLNode("ring");
    EXPECT_EQ(Node("ring"), nullptr);
    ring->removeChild(ring); // whole again, for the document's own release
}

TEST_F(XercesSceneEditing, OperationsBeforeAnyLoadDoNothing)
{
    CXercesSceneDocument fresh;
    fresh.SetPlayer(&player);
    fresh.CreateNode("Solid", "a");
    fresh.AppendChild("x", "a");
    fresh.SetAttribute("a", "mass", "2");
    fresh.UpdateXMLNode("a");
    fresh.UpdateXMLNodeAttr("a", "mass", "3");
    fresh.RemoveXMLNode("a");
    fresh.SetExtraParam("a", "p", "v");
    EXPECT_EQ(fresh.GetExtraParam("a", "p"), "");
    EXPECT_EQ(fresh.GetAttribute("a", "mass"), "");
    EXPECT_EQ(fresh.GetScene(), nullptr);
    EXPECT_TRUE(fresh.Load()); // no source: nothing to do
    EXPECT_EQ(fresh.GetScene(), nullptr);
}

TEST_F(XercesSceneEditing, CreateAndRemoveCyclesKeepTheDocumentFlat)
{
    const std::size_t indexed = doc->GetIndexedCount();
    const int solids = Scene()->GetSolidCount();
    // The same ids every time, as a long-running page reuses them: each cycle acts on its own
    // new elements, never on those of an earlier one.
    for (int cycle = 0; cycle < 300; ++cycle) {
        const std::string position = std::to_string(cycle) + " 0 0";
        doc->CreateNode("Solid", "visitor");
        doc->SetAttribute("visitor", "position", position);
        doc->AppendChild("w", "visitor");
        doc->CreateNode("GeomSphere", "visitorShape");
        doc->AppendChild("visitor", "visitorShape");
        doc->UpdateXMLNode("visitor");
        ASSERT_EQ(doc->GetAttribute("visitor", "position"), std::to_string(cycle) + ".000000 0.000000 0.000000");
        ASSERT_NE(Scene()->FindSolid("visitor")->GetGeometry(), nullptr);
        // Appended and built: found in the document, no longer among the created elements.
        EXPECT_NE(Node("visitor"), nullptr);
        EXPECT_EQ(doc->FindElementById("visitor"), nullptr);
        doc->RemoveXMLNode("visitor");
        ASSERT_EQ(Scene()->FindSolid("visitor"), nullptr);
    }
    EXPECT_EQ(Scene()->GetSolidCount(), solids);
    EXPECT_EQ(doc->GetIndexedCount(), indexed);
    EXPECT_EQ(doc->GetCreatedCount(), 0u);
}

TEST_F(XercesSceneEditing, IdLookupsFollowEveryEdit)
{
    // First in document order and first created, as the edits leave them.
    doc->CreateNode("GeomCube", "dup");
    doc->CreateNode("GeomSphere", "dup");
    XmlNode firstCreated = doc->FindElementById("dup");
    ASSERT_NE(firstCreated, nullptr);
    EXPECT_EQ(doc->GetDom()->GetName(firstCreated), "GeomCube");
    EXPECT_EQ(Node("dup"), nullptr); // not in the document yet
    doc->AppendChild("t", "dup");    // the cube goes below t, after ball
    EXPECT_EQ(Node("dup"), firstCreated);
    doc->SetAttribute("drag", "id", "dup"); // an element earlier in the document takes the id
    EXPECT_EQ(doc->GetDom()->GetName(Node("dup")), "DragForce");
    EXPECT_EQ(Node("drag"), nullptr);
    doc->RemoveXMLNode("dup"); // the force's element goes; the cube answers again
    EXPECT_EQ(Node("dup"), firstCreated);
    doc->SetExtraParam("t", "speed", "3");
    EXPECT_EQ(doc->GetExtraParam("t", "speed"), "3");
}

TEST_F(XercesSceneEditing, RemovedCreatedElementsAreForgotten)
{
    check_removed_created_elements_are_forgotten(*doc, "w", [&](const std::string& id) { return AnyNode(id); });
}

TEST_F(XercesSceneEditing, ElementsAPageAddsAreBounded)
{
    Watchdog watchdog(std::chrono::seconds(300), "the page's elements");
    check_page_elements_are_bounded(*doc, "w", "s", [&](const std::string& id) { return AnyNode(id); });
}

TEST_F(XercesSceneEditing, WhatAPageAddsIsBoundedInBytes)
{
    Watchdog watchdog(std::chrono::seconds(300), "the page's bytes");
    check_page_memory_is_bounded([&]() -> CXmlSceneDocument& {
        doc = player.MakeSceneDocument<CXercesSceneDocument>();
        EXPECT_TRUE(Load(SCENE));
        return *doc;
    });
}

TEST_F(XercesSceneEditing, AppendsStayWithinTheDepthLimit)
{
    Watchdog watchdog(std::chrono::seconds(120), "the deep appends");
    check_appends_stay_within_the_depth_limit(*doc, "w", [&](const std::string& id) { return AnyNode(id); });
}

TEST_F(XercesSceneEditing, NamesThePageUsesAreBounded)
{
    check_edit_names_are_bounded(*doc, [&](const std::string& id) { return AnyNode(id); });
}

// An element the page created keeps its document after the next source replaces it; the document
// goes once no created element uses it. Releasing them looks only at documents that may have
// become unused: a page that reloads its source after each created element pays per load what a
// page with one document does, not the documents times the elements.
TEST_F(XercesSceneEditing, EarlierDocumentsGoOnceNoCreatedElementUsesThem)
{
    const int loads = 300;
    for (int i = 0; i < loads; ++i) {
        doc->CreateNode("Solid", "k" + std::to_string(i));
        ASSERT_TRUE(Load(R"(<Scene id="w"><Solid id="a"/></Scene>)", "scene" + std::to_string(i % 2) + ".xml"));
    }
    EXPECT_EQ(doc->GetDocumentCount(), std::size_t(loads) + 1);
    EXPECT_LE(doc->GetReleaseWork(), std::size_t(loads)) << "each load looks at the document it replaced";
    for (int i = 0; i < loads; ++i)
        doc->RemoveXMLNode("k" + std::to_string(i));
    EXPECT_EQ(doc->GetDocumentCount(), 1u);
    EXPECT_LE(doc->GetReleaseWork(), std::size_t(2 * loads));
    EXPECT_EQ(doc->GetCreatedCount(), 0u);
}

TEST_F(XercesSceneEditing, ParametersAreFoundByName)
{
    check_parameters_are_found_by_name(*doc, "t", [&](const std::string& id) { return AnyNode(id); });
}
