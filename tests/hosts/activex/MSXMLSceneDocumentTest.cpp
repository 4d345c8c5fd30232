#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/ElementKind.h"
#include "core/events/EventRef.h"
#include "core/geoms/GeomRef.h"
#include "core/settings/Limit.h"
#include "core/links/Link.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "core/events/TimerEvent.h"
#include "core/volumes/Vol.h"
#include "core/volumes/VolRef.h"
#include "hosts/activex/MSXMLSceneDocument.h"
#include "platform/com/Bstr.h"
#include "platform/html/HtmlPageObjects.h"
#include "platform/html/PageDocument.h"
#include "platform/html/PageWindow.h"
#include "platform/html/XmlDomObjects.h"
#include "platform/html/XmlIsland.h"
#include "platform/win32/HeadlessControl.h"
#include "support/EntityBomb.h"
#include "support/ModelFixtures.h"
#include "support/PageBudgetLimit.h"
#include "support/PageEditCases.h"
#include "support/Watchdog.h"

namespace {

std::string in_scene(const std::string& body)
{
    return "<Scene id=\"world\">" + body + "</Scene>";
}

// A solid made of references to the geometry, volume and event of a solid defined after it.
const char* const kCopyAndOriginal =
    R"(<Solid id="copy"><GeomRef id="gr" ref="g"/><VolRef id="vr" ref="v"/><EventRef id="er" ref="click"/></Solid>)"
    R"(<Solid id="orig"><GeomCube id="g" length="2"/><VolBox id="v"/>)"
    R"(<UserEvent id="click" eventType="left_click_down" handler="onClick"/></Solid>)";

// A page with a control's scene document; the test owns the scene the document builds, as the
// player does, and lets the document go first.
class MSXMLScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_reset();
        page().SetResolver([this](const std::string& url, std::string& path, std::string&) {
            path = folder.Path(url);
            return true;
        });
        doc = std::make_unique<CMSXMLSceneDocument>();
        doc->SetPage(html_document_object(page()).Get());
        doc->SetScene(*scene);
    }
    void TearDown() override
    {
        doc.reset();
        scene.reset();
        headless_reset();
    }

    CPageDocument& page() { return window.GetDocument(); }

    CXmlIsland* AddIsland(const std::string& id, const std::string& text, CPageElement* parent = nullptr)
    {
        CPageElement* at = parent ? parent : &page().GetDocumentElement();
        auto island = std::make_unique<CXmlIsland>(page());
        island->SetAttribute("id", id);
        island->LoadInline(text);
        return static_cast<CXmlIsland*>(at->AppendChild(std::move(island)));
    }

    bool LoadIsland(const std::string& id)
    {
        doc->SetSourceId(id);
        return doc->Load();
    }

    bool LoadFile(const std::string& name, const std::string& text)
    {
        std::ofstream(folder.Path(name)) << text;
        doc->SetSourceFile(name);
        return doc->Load();
    }

    CSolid* Solid(const char* name) const { return scene ? scene->FindSolid(name) : nullptr; }

    CTempDir folder;
    CPageWindow window;
    std::unique_ptr<CScene> scene = std::make_unique<CScene>();
    std::unique_ptr<CMSXMLSceneDocument> doc;
};

} // namespace

TEST_F(MSXMLScene, InlineIslandBuildsAndFinishesTheScene)
{
    AddIsland("scene", in_scene(R"(<Solid id="box"><GeomCube id="g" length="2"/><VolBox id="v"/></Solid>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    EXPECT_STREQ(scene->GetName(), "world");
    EXPECT_EQ(doc->GetUpdateState(), CSceneDocument::UPDATE_LOADED);
    ASSERT_NE(Solid("box"), nullptr);
    EXPECT_NE(Solid("box")->GetBody(), nullptr);
    // No Limit and no camera in the island: both are added.
    ASSERT_NE(scene->FindLimit(), nullptr);
    EXPECT_STREQ(scene->FindLimit()->GetName(), "limit");
    EXPECT_FLOAT_EQ(scene->FindLimit()->GetMax().x, 1.8f);
    EXPECT_NE(dynamic_cast<CSolidCamera*>(Solid("cam")), nullptr);
    // Missing attributes are not added to the island.
    EXPECT_EQ(doc->GetMSXMLDom().GetDocument()->GetXml().find("mass"), std::string::npos);

    // A scene with its own Limit and camera keeps them.
    AddIsland("own", in_scene(R"(<Limit id="box" min="-2 -2 -2" max="2 2 2"/><SolidCamera id="eye" position="0 0 5"/>)"));
    ASSERT_TRUE(LoadIsland("own"));
    EXPECT_STREQ(scene->FindLimit()->GetName(), "box");
    EXPECT_EQ(Solid("cam"), nullptr);
    EXPECT_EQ(scene->GetCameraCount(), 1);
}

TEST_F(MSXMLScene, MalformedIslandShowsOneMessageBoxPerLoadAndNoScene)
{
    AddIsland("scene", "<Scene id=\"w\">\n<Solid id=\"a\"></Scene>\n");
    for (int load = 1; load <= 2; ++load) {
        EXPECT_FALSE(LoadIsland("scene"));
        ASSERT_EQ(headless_message_boxes().size(), std::size_t(load));
        const RecordedMessageBox& box = headless_message_boxes().back();
        EXPECT_EQ(box.caption, "XML Error line 2, column 17 of the XML data island \"scene\"");
        EXPECT_NE(box.text.find("\n<Solid id=\"a\"></Scene>"), std::string::npos) << box.text;
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetSolidCount(), 0);
    }
}

TEST_F(MSXMLScene, IslandsAreFoundByExactIdAndTag)
{
    auto div = std::make_unique<CPageElement>(page(), "DIV");
    div->SetAttribute("id", "scene"); // the id without the tag: not an island
    CPageElement* holder = page().GetDocumentElement().AppendChild(std::move(div));
    auto lower = std::make_unique<CPageElement>(page(), "xml"); // the tag in lower case: not an island
    lower->SetAttribute("id", "scene");
    page().GetDocumentElement().AppendChild(std::move(lower));
    AddIsland("Scene", in_scene(R"(<Solid id="wrong"/>)"));
    EXPECT_FALSE(LoadIsland("scene"));
    // Depth first: an island nested in another element is found.
    AddIsland("scene", in_scene(R"(<Solid id="right"/>)"), holder);
    ASSERT_TRUE(LoadIsland("scene"));
    EXPECT_NE(Solid("right"), nullptr);
    EXPECT_EQ(Solid("wrong"), nullptr);
    // No page: nothing to load.
    doc->SetPage(nullptr);
    EXPECT_FALSE(LoadIsland("scene"));
}

TEST_F(MSXMLScene, SourcePathGoesIntoOneInternalIslandAtTheStartOfThePage)
{
    page().GetDocumentElement().AppendChild(std::make_unique<CPageElement>(page(), "BODY"));
    ASSERT_TRUE(LoadFile("one.xml", in_scene(R"(<Solid id="first"/>)")));
    EXPECT_NE(Solid("first"), nullptr);
    ASSERT_TRUE(LoadFile("two.xml", in_scene(R"(<Solid id="second"/>)")));
    EXPECT_NE(Solid("second"), nullptr);
    EXPECT_EQ(Solid("first"), nullptr);
    CPageElement& root = page().GetDocumentElement();
    ASSERT_EQ(root.GetChildCount(), 2u);
    EXPECT_EQ(root.GetChild(0)->GetTagName(), "XML");
    EXPECT_EQ(root.GetChild(0)->GetAttributeText("id"), CMSXMLSceneDocument::kInternalIslandId);
    // A file that does not load builds nothing and shows nothing.
    EXPECT_FALSE(LoadFile("bad.xml", "<Scene"));
    EXPECT_EQ(scene->GetSolidCount(), 0);
    EXPECT_TRUE(headless_message_boxes().empty());
}

TEST_F(MSXMLScene, GoodFileAfterABadOneLoadsWithoutAStaleErrorOrASecondIsland)
{
    EXPECT_FALSE(LoadFile("bad.xml", "<Scene"));
    ASSERT_TRUE(LoadFile("good.xml", in_scene(R"(<Solid id="good"/>)")));
    EXPECT_NE(Solid("good"), nullptr);
    EXPECT_TRUE(headless_message_boxes().empty());
    CPageElement& root = page().GetDocumentElement();
    int internal = 0;
    for (std::size_t i = 0; i < root.GetChildCount(); ++i)
        internal += root.GetChild(i)->GetAttributeText("id") == CMSXMLSceneDocument::kInternalIslandId;
    EXPECT_EQ(internal, 1);
}

TEST_F(MSXMLScene, ForwardTargetsGetTheirElementsClass)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"><AxisLink id="l" target="later"/></Solid>)"
                                R"(<SolidCamera id="eye" target="later"/><SolidPointLight id="later"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    CSolid* later = Solid("later");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetKind(), KIND_SOLID_POINT_LIGHT);
    ASSERT_EQ(Solid("a")->GetLinkCount(), 1);
    EXPECT_EQ(Solid("a")->GetLink(0)->GetTarget(), later);
    EXPECT_EQ(static_cast<CSolidCamera*>(Solid("eye"))->GetTarget(), later);
}

TEST_F(MSXMLScene, CameraReadsFieldOfViewWithinItsRange)
{
    const struct {
        const char* value;
        float expected;
    } cases[] = {{"45", 45.0f}, {"180", 180.0f}, {"0", 0.0f}, {"181", -1.0f}, {"-5", -1.0f}, {"wide", -1.0f}};
    for (const auto& c : cases) {
        AddIsland(c.value, in_scene(std::string("<SolidCamera id=\"eye\" fieldOfView=\"") + c.value + "\"/>"));
        ASSERT_TRUE(LoadIsland(c.value));
        EXPECT_FLOAT_EQ(static_cast<CSolidCamera*>(Solid("eye"))->GetFieldOfView(), c.expected) << c.value;
    }
}

TEST_F(MSXMLScene, ArchimedeanForceAndExtraParamBuildNothing)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"><ArchimedeanForce id="f"/>)"
                                R"(<ExtraParam name="speed">fast <b>and</b> far</ExtraParam></Solid>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    EXPECT_EQ(Solid("a")->GetForceCount(), 0);
    EXPECT_EQ(doc->GetExtraParam("a", "speed"), "fast and far");
    EXPECT_EQ(doc->GetExtraParam("a", "other"), "");
    doc->SetExtraParam("a", "speed", "slow");
    doc->SetExtraParam("a", "colour", "red");
    EXPECT_EQ(doc->GetExtraParam("a", "speed"), "slow");
    EXPECT_EQ(doc->GetExtraParam("a", "colour"), "red");
    const std::string xml = doc->GetMSXMLDom().GetDocument()->GetXml();
    EXPECT_EQ(xml.find("fast"), std::string::npos) << xml; // replaced, not added
}

TEST_F(MSXMLScene, AttributeUpdateChangesTheSceneNotTheIsland)
{
    AddIsland("scene", in_scene(R"(<Solid id="a" mass="2" position="1 0 0"><GeomCube id="g" length="1"/></Solid>)"
                                R"(<Solid id="b" mass="3"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    doc->UpdateXMLNodeAttr("a", "mass", "5");
    EXPECT_EQ(doc->GetUpdateState(), CSceneDocument::UPDATE_LOADED);
    EXPECT_EQ(doc->GetAttribute("a", "mass"), "5.000000");
    EXPECT_EQ(doc->GetAttribute("b", "mass"), "3.000000"); // only the target element
    EXPECT_EQ(doc->GetAttribute("a", "position").rfind("1.000000", 0), 0u); // only the named attribute
    EXPECT_NE(doc->GetMSXMLDom().GetDocument()->GetXml().find("mass=\"2\""), std::string::npos);
    // A geometry's attribute is updated through its own id.
    doc->UpdateXMLNodeAttr("g", "length", "4");
    EXPECT_EQ(doc->GetAttribute("g", "length"), "4.000000");
    // A rebuild reads the unchanged island again, into the same objects.
    CSolid* before = Solid("a");
    doc->UpdateXMLNode("a");
    EXPECT_EQ(Solid("a"), before);
    EXPECT_EQ(doc->GetAttribute("a", "mass"), "2.000000");
    EXPECT_EQ(doc->GetAttribute("g", "length"), "1.000000");
}

TEST_F(MSXMLScene, TimerEventsRunOnThePageWindow)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"><TimerEvent id="t" handler="tick" at="100" every="50"/></Solid>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    auto* timer = static_cast<CTimerEvent*>(scene->GetTimerEvent(0));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(window.GetLog(), std::vector<std::string>{"setTimeout 1 100: tick(\"a\", \"t\")"});
    EXPECT_EQ(timer->GetAtTimerId(), 1);
    // The view starts the interval.
    EXPECT_EQ(timer->GetIntervalTimerId(), -1);

    // A rebuild while the timeout is pending cancels it and starts none.
    window.ClearLog();
    doc->UpdateXMLNode("t");
    EXPECT_EQ(window.GetLog(), std::vector<std::string>{"clearTimeout 1"});
    EXPECT_EQ(timer->GetAtTimerId(), 0);

    // A new load cancels the old scene's page timers.
    timer->SetAtTimerId(7);
    timer->SetIntervalTimerId(8);
    window.ClearLog();
    ASSERT_TRUE(LoadIsland("scene"));
    ASSERT_GE(window.GetLog().size(), 2u);
    EXPECT_EQ(window.GetLog()[0], "clearTimeout 7");
    EXPECT_EQ(window.GetLog()[1], "clearInterval 8");
}

TEST_F(MSXMLScene, SolidRebuildLeavesTheClockAsItWas)
{
    AddIsland("scene", in_scene(R"(<Solid id="a" mass="2"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    for (bool running : {true, false}) {
        scene->SetRunning(running);
        doc->UpdateXMLNode("a");
        EXPECT_EQ(scene->IsRunning(), running);
        doc->UpdateXMLNodeAttr("a", "mass", "4");
        EXPECT_EQ(scene->IsRunning(), running);
    }
}

TEST_F(MSXMLScene, ReferenceElementsBuildReferenceObjects)
{
    AddIsland("scene", in_scene(kCopyAndOriginal));
    ASSERT_TRUE(LoadIsland("scene"));
    CSolid* copy = Solid("copy");
    CSolid* orig = Solid("orig");
    auto* geometry = dynamic_cast<CGeomRef*>(copy->GetGeometry());
    ASSERT_NE(geometry, nullptr);
    // Defined later in the island, the targets are found once everything is built.
    EXPECT_EQ(geometry->GetTarget(), orig->GetGeometry());
    EXPECT_FLOAT_EQ(geometry->GetBoundingBox().max.x, 1.0f);
    EXPECT_EQ(orig->GetGeometry()->GetChild(0), geometry);
    auto* volume = dynamic_cast<CVolRef*>(copy->GetVolume());
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetTarget(), orig->GetVolume());
    EXPECT_EQ(volume->GetKitSurface(), nullptr);
    ASSERT_EQ(copy->GetEventCount(), 1);
    auto* event = dynamic_cast<CEventRef*>(copy->GetEvent(0));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetTarget(), orig->GetEvent(0));
    EXPECT_EQ(copy->GetMouseEventScript(EVENT_LEFT_CLICK_DOWN, 0, 0), "");

    // The automatic Limit takes the reference's bounds from its target.
    EXPECT_FLOAT_EQ(scene->FindLimit()->GetMax().x, 1.8f);
}

TEST_F(MSXMLScene, ReferencesLetGoOfTargetsThatGoAndFollowTheirNames)
{
    AddIsland("scene", in_scene(kCopyAndOriginal));
    ASSERT_TRUE(LoadIsland("scene"));
    CSolid* copy = Solid("copy");
    auto* geometry = static_cast<CGeomRef*>(copy->GetGeometry());
    auto* volume = static_cast<CVolRef*>(copy->GetVolume());
    auto* event = static_cast<CEventRef*>(copy->GetEvent(0));
    doc->RemoveXMLNode("orig");
    EXPECT_EQ(geometry->GetTarget(), nullptr);
    EXPECT_EQ(volume->GetTarget(), nullptr);
    EXPECT_EQ(event->GetTarget(), nullptr);

    // Elements of those names built again become the targets.
    doc->CreateNode("Solid", "again");
    doc->AppendChild("world", "again");
    doc->CreateNode("GeomSphere", "g");
    doc->AppendChild("again", "g");
    doc->CreateNode("VolSphere", "v");
    doc->AppendChild("again", "v");
    doc->UpdateXMLNode("again");
    CSolid* again = Solid("again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(geometry->GetTarget(), again->GetGeometry());
    EXPECT_EQ(volume->GetTarget(), again->GetVolume());
    EXPECT_EQ(event->GetTarget(), nullptr);
}

TEST_F(MSXMLScene, OnlyUserEventsCountAsUserEvents)
{
    // References answer nothing, on a solid or on the scene itself.
    AddIsland("plain", in_scene(R"(<Solid id="a"><CollideEvent id="c" handler="hit"/><EventRef id="er" ref="c"/>)"
                                R"(<TimerEvent id="t" handler="tick"/></Solid><EventRef id="sr" ref="t"/>)"));
    ASSERT_TRUE(LoadIsland("plain"));
    EXPECT_FALSE(scene->HasUserEvents());
    EXPECT_EQ(scene->GetTimerEventCount(), 1);
    AddIsland("user", in_scene(R"(<Solid id="a"><UserEvent id="u" eventType="mouse_move" handler="m"/></Solid>)"));
    ASSERT_TRUE(LoadIsland("user"));
    EXPECT_TRUE(scene->HasUserEvents());
}

TEST_F(MSXMLScene, DuplicateIdsAndRemovalThenRebuildMakeFreshObjects)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"><GeomCube id="g" length="1"/></Solid>)"
                                R"(<Solid id="b"><GeomCube id="g" length="3"/><GeomSphere id="g" radius="1"/></Solid>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    ASSERT_NE(Solid("a")->GetGeometry(), nullptr);
    ASSERT_NE(Solid("b")->GetGeometry(), nullptr);
    EXPECT_NE(Solid("a")->GetGeometry(), Solid("b")->GetGeometry());
    EXPECT_EQ(Solid("b")->GetGeometry()->GetKind(), KIND_GEOM_CUBE); // the sphere of that id is refused

    doc->RemoveXMLNode("b");
    EXPECT_EQ(Solid("b"), nullptr);
    doc->CreateNode("Solid", "b");
    doc->AppendChild("world", "b");
    doc->CreateNode("GeomSphere", "g2");
    doc->SetAttribute("g2", "radius", "2");
    doc->AppendChild("b", "g2");
    doc->UpdateXMLNode("b");
    ASSERT_NE(Solid("b"), nullptr);
    ASSERT_NE(Solid("b")->GetGeometry(), nullptr);
    EXPECT_EQ(Solid("b")->GetGeometry()->GetKind(), KIND_GEOM_SPHERE);
    // A rebuild of everything reuses what it finds and makes nothing twice.
    const int count = scene->GetSolidCount();
    doc->UpdateXMLNode("world");
    EXPECT_EQ(scene->GetSolidCount(), count);

    // The id of a removed geometry, used again: a new object, of the new element's class.
    doc->RemoveXMLNode("g2");
    EXPECT_EQ(Solid("b")->GetGeometry(), nullptr);
    doc->CreateNode("GeomCylinder", "g");
    doc->AppendChild("b", "g");
    doc->UpdateXMLNode("b");
    ASSERT_NE(Solid("b")->GetGeometry(), nullptr);
    EXPECT_EQ(Solid("b")->GetGeometry()->GetKind(), KIND_GEOM_CYLINDER);
    EXPECT_EQ(Solid("a")->GetGeometry()->GetKind(), KIND_GEOM_CUBE);
}

TEST_F(MSXMLScene, RefusedEditsChangeNothing)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"><Solid id="inner"/></Solid>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    const std::string before = doc->GetMSXMLDom().GetDocument()->GetXml();
    doc->CreateNode("not a name", "x");
    doc->AppendChild("a", "x");
    doc->RemoveXMLNode("world"); // the document element
    doc->RemoveXMLNode("nobody");
    doc->CreateNode("Solid", "c");
    doc->AppendChild("nobody", "c");
    doc->SetExtraParam("nobody", "p", "v");
    EXPECT_EQ(doc->GetMSXMLDom().GetDocument()->GetXml(), before);
    EXPECT_NE(Solid("a"), nullptr);
}

// An element appended into itself or into one below it would contain itself; the island's DOM
// would let the first through, and every walk over the element would then go round for ever.
TEST_F(MSXMLScene, AppendThatWouldMakeAnElementContainItselfIsRefused)
{
    Watchdog watchdog(std::chrono::seconds(20), "the refused appends");
    AddIsland("scene", in_scene(R"(<Solid id="a"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    doc->CreateNode("Solid", "n");
    doc->AppendChild("n", "n");
    EXPECT_EQ(doc->TakeRefusal(), "cannot append \"n\" to \"n\": the element would contain itself");
    doc->UpdateXMLNode("n");
    doc->SetExtraParam("n", "p", "v");
    EXPECT_EQ(doc->GetExtraParam("n", "p"), "v");
    doc->AppendChild("world", "n");
    doc->CreateNode("Solid", "inner");
    doc->AppendChild("n", "inner");
    doc->AppendChild("inner", "n");
    EXPECT_EQ(doc->TakeRefusal(), "cannot append \"n\" to \"inner\": the element would contain itself");
    doc->UpdateXMLNode("n");
    EXPECT_NE(Solid("n"), nullptr);
    EXPECT_NE(Solid("inner"), nullptr);
}

// Elements the page's edits remove are given back at once (IVantri names elements by id: nothing
// else reaches them); an element a page script holds through the island's DOM stays usable until
// the script lets it go.
TEST_F(MSXMLScene, RemovedElementsAreGivenBackUnlessThePageHoldsThem)
{
    CXmlIsland* island = AddIsland("scene", in_scene(R"(<Solid id="a"><GeomCube id="ag" color="1 0 0"/></Solid>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    CXmlDomDocument& dom = island->GetXmlDocument();
    for (int cycle = 0; cycle < 200; ++cycle) {
        doc->UpdateXMLNodeAttr("ag", "color", cycle % 2 ? "0 1 0" : "0 0 1");
        doc->CreateNode("Solid", "visitor");
        doc->CreateNode("GeomSphere", "visitorShape");
        doc->AppendChild("visitor", "visitorShape");
        doc->AppendChild("world", "visitor");
        doc->UpdateXMLNode("visitor");
        doc->SetExtraParam("a", "tick", std::to_string(cycle));
        ASSERT_NE(Solid("visitor"), nullptr);
        doc->RemoveXMLNode("visitor");
        ASSERT_EQ(dom.GetHeldRemovedCount(), 0u);
    }
    EXPECT_EQ(doc->GetExtraParam("a", "tick"), "199");
    EXPECT_EQ(doc->GetIndexedCount(), 4u) << "world, a, ag and one ExtraParam";


    // A page script holds the geometry's element through the island's DOM.
    ComPtr<IXMLDOMDocument> xml = xml_document_object(dom, window.GetLifeToken());
    ComPtr<IXMLDOMNode> held;
    BstrPtr id = make_bstr("ag");
    ASSERT_EQ(xml->nodeFromID(id.get(), held.Put()), S_OK);
    doc->RemoveXMLNode("a");
    EXPECT_EQ(Solid("a"), nullptr);
    EXPECT_EQ(dom.GetHeldRemovedCount(), 1u);
    BSTR name = nullptr;
    ASSERT_EQ(held->get_nodeName(&name), S_OK);
    EXPECT_EQ(bstr_to_utf8(name), "GeomCube");
    SysFreeString(name);
    held.Reset();
    EXPECT_EQ(dom.GetHeldRemovedCount(), 0u);
}

TEST_F(MSXMLScene, ReloadedIslandLeavesOldHandlesUntouched)
{
    CXmlIsland* island = AddIsland("scene", in_scene(R"(<Solid id="a"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    doc->CreateNode("Solid", "made");
    // The page replaces the island's content: the created element and every handle are gone.
    island->LoadInline(in_scene(R"(<Solid id="b"/>)"));
    doc->AppendChild("world", "made");
    doc->UpdateXMLNode("b");
    doc->RemoveXMLNode("a");
    EXPECT_EQ(doc->GetExtraParam("b", "x"), "");
    EXPECT_NE(Solid("a"), nullptr); // the scene is as it was
    ASSERT_TRUE(LoadIsland("scene"));
    EXPECT_NE(Solid("b"), nullptr);
}

TEST_F(MSXMLScene, IslandFilesPullInNoExternalEntity)
{
    std::ofstream(folder.Path("secret.txt")) << "secret";
    ASSERT_TRUE(LoadFile("scene.xml", "<!DOCTYPE Scene [<!ENTITY x SYSTEM \"secret.txt\">]>"
                                      "<Scene id=\"w\"><Solid id=\"a\"><ExtraParam name=\"p\">[&x;]</ExtraParam></Solid></Scene>"));
    EXPECT_EQ(doc->GetExtraParam("a", "p"), "[]");
}

TEST_F(MSXMLScene, EntityExpansionIsCappedInIslandsAndTheirFiles)
{
    const std::string laughs =
        billion_laughs_prolog() +
        "<Scene id=\"w\"><Solid id=\"b\"><ExtraParam name=\"p\">&l9;</ExtraParam></Solid></Scene>";
    // Inline: the island does not parse, so one message box says why and nothing is built.
    AddIsland("scene", laughs);
    EXPECT_FALSE(LoadIsland("scene"));
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_NE(headless_message_boxes()[0].text.find("expansion"), std::string::npos) << headless_message_boxes()[0].text;
    EXPECT_EQ(Solid("b"), nullptr);
    // From a file: refused the same way, silently.
    doc->SetSourceId("");
    EXPECT_FALSE(LoadFile("laughs.xml", laughs));
    EXPECT_EQ(Solid("b"), nullptr);
    EXPECT_EQ(headless_message_boxes().size(), 1u);
}

TEST_F(MSXMLScene, RemovedCreatedElementsAreForgotten)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"><GeomCube id="ag"/></Solid>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    check_removed_created_elements_are_forgotten(*doc, "world", [&](const std::string& id) { return doc->FindNodeById(id); });
}

TEST_F(MSXMLScene, ElementsAPageAddsAreBounded)
{
    Watchdog watchdog(std::chrono::seconds(300), "the page's elements");
    AddIsland("scene", in_scene(R"(<Solid id="a"><ExtraParam name="note">first</ExtraParam></Solid>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    check_page_elements_are_bounded(*doc, "world", "a", [&](const std::string& id) { return doc->FindNodeById(id); });
}

TEST_F(MSXMLScene, WhatAPageAddsIsBoundedInBytes)
{
    Watchdog watchdog(std::chrono::seconds(300), "the page's bytes");
    // Every island of the one test page stays, each holding its document's bound: what the page
    // as a whole may hold is not what this measures.
    CPageBudgetLimit budget(std::size_t(1) << 40);
    int islands = 0;
    check_page_memory_is_bounded([&]() -> CXmlSceneDocument& {
        // A document of its own on an island of its own: nothing the earlier ones did counts.
        doc = std::make_unique<CMSXMLSceneDocument>();
        doc->SetPage(html_document_object(page()).Get());
        doc->SetScene(*scene);
        const std::string id = "scene" + std::to_string(++islands);
        AddIsland(id, in_scene(R"(<Solid id="s"/>)"));
        EXPECT_TRUE(LoadIsland(id));
        return *doc;
    });
}

TEST_F(MSXMLScene, AppendChildNeedsACreatedChild)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"><GeomCube id="ag"/></Solid><Solid id="b"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    check_only_created_elements_are_appended(*doc, "world", "ag", "b", [&](const std::string& id) { return doc->FindNodeById(id); });
}

TEST_F(MSXMLScene, ParametersAreFoundByName)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"/><Solid id="b"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    check_parameters_are_found_by_name(*doc, "b", [&](const std::string& id) { return doc->FindNodeById(id); });
}

TEST_F(MSXMLScene, AppendsStayWithinTheDepthLimit)
{
    Watchdog watchdog(std::chrono::seconds(120), "the deep appends");
    AddIsland("scene", in_scene(R"(<Solid id="a"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    check_appends_stay_within_the_depth_limit(*doc, "world", [&](const std::string& id) { return doc->FindNodeById(id); });
}

TEST_F(MSXMLScene, NamesThePageUsesAreBounded)
{
    AddIsland("scene", in_scene(R"(<Solid id="a"/>)"));
    ASSERT_TRUE(LoadIsland("scene"));
    check_edit_names_are_bounded(*doc, [&](const std::string& id) { return doc->FindNodeById(id); });
}
