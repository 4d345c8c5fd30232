/*
 * Loads XML scenes through the Xerces-backed scene document and checks what gets built: solids
 * with their geometry, volume and body, timers scheduled through the recording player, forward
 * references, owners resolved from parent ids, and pending downloads. Each test loads text with
 * the fixture's Load, inspects Scene() and doc, and reads the player's recorded service calls,
 * such as SetTimeout or ExecScript, by service name. Several tests load a good scene first, so a
 * later refused or broken text can be shown to leave that scene in place. Limits on entity
 * expansion, entity length, names, default attributes and external entities each expect exactly
 * one alert.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/ElementKind.h"
#include "core/events/Event.h"
#include "core/geoms/Geom.h"
#include "core/geoms/GeomCube.h"
#include "core/settings/Limit.h"
#include "core/links/Link.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/forces/SpringForce.h"
#include "core/events/TimerEvent.h"
#include "core/volumes/Vol.h"
#include "support/EntityBomb.h"
#include "support/XmlSceneFixture.h"

namespace {

using XercesSceneLoad = XmlSceneFixture;

// Counts recorded calls to one service, such as ExecScript alerts, by the number of texts the
// player kept for it.
int count_calls(const RecordingPlayer& p, const std::string& service)
{
    return int(p.Texts(service).size());
}

} // namespace

TEST_F(XercesSceneLoad, BuildsSolidWithGeometryVolumeAndBody)
{
    ASSERT_TRUE(Load(InScene(R"(<Solid id="ball" position="0 2 0"><GeomCube id="g" length="2"/><VolBox id="v"/></Solid>)")));
    ASSERT_NE(Scene(), nullptr);
    // A successful load leaves the document in UPDATE_LOADED. GetAttribute reads values back
    // formatted, so a length of 2 comes back as 2.000000.
    EXPECT_EQ(doc->GetUpdateState(), CSceneDocument::UPDATE_LOADED);
    EXPECT_STREQ(Scene()->GetName(), "world");
    ASSERT_EQ(Scene()->GetSolidCount(), 1);
    CSolid* ball = Scene()->GetSolid(0);
    EXPECT_STREQ(ball->GetName(), "ball");
    ASSERT_NE(ball->GetGeometry(), nullptr);
    EXPECT_EQ(ball->GetGeometry()->GetKind(), KIND_GEOM_CUBE);
    EXPECT_EQ(ball->GetGeometry()->GetOwner(), ball);
    ASSERT_NE(ball->GetVolume(), nullptr);
    EXPECT_EQ(ball->GetVolume()->GetKind(), KIND_VOL_BOX);
    EXPECT_NE(ball->GetBody(), nullptr);
    EXPECT_TRUE(ball->HasPosition());
    EXPECT_EQ(doc->GetAttribute("g", "length"), "2.000000");
    EXPECT_TRUE(Scene()->IsLoaded());
}

TEST_F(XercesSceneLoad, ReloadCancelsOldTimersAndReusesTheScene)
{
    // The SetTimeout text is the handler call with the solid and event ids, followed by @ and the
    // at value.
    const std::string xml = InScene(R"(<Solid id="ball"><TimerEvent id="t1" handler="tick" at="100" every="50"/></Solid>)");
    ASSERT_TRUE(Load(xml));
    CScene* first = Scene();
    EXPECT_EQ(player.Texts("SetTimeout"), std::vector<std::string>{"tick(\"ball\",\"t1\");@100"});
    // The first read of "every" stops interval 0 and leaves the event waiting for the view.
    EXPECT_EQ(player.Texts("ClearInterval"), std::vector<std::string>{"0"});
    auto* timer = static_cast<CTimerEvent*>(Scene()->GetTimerEvent(0));
    ASSERT_NE(timer, nullptr);
    // The timeout got id 1 from the player; no interval is running, so the interval id is -1.
    EXPECT_EQ(timer->GetAtTimerId(), 1);
    EXPECT_EQ(timer->GetIntervalTimerId(), -1);

    // Clearing the record leaves only what the second load does.
    player.calls.clear();
    ASSERT_TRUE(Load(xml));
    EXPECT_EQ(Scene(), first);
    // The reload first cancels timeout 1, then interval -1. The scene object is kept and refilled
    // with one solid and one timer, not duplicated.
    ASSERT_GE(player.calls.size(), 3u);
    EXPECT_EQ(player.calls[0].service, "ClearTimeout");
    EXPECT_EQ(player.calls[0].text, "1");
    EXPECT_EQ(player.calls[1].service, "ClearInterval");
    EXPECT_EQ(player.calls[1].text, "-1");
    EXPECT_EQ(Scene()->GetSolidCount(), 1);
    EXPECT_EQ(Scene()->GetTimerEventCount(), 1);
}

TEST_F(XercesSceneLoad, ParseErrorGivesOneWellFormedAlert)
{
    ASSERT_TRUE(Load("<Scene id=\"w\">\n  <Solid id=\"a\">\n", "it's cut.xml"));
    std::vector<std::string> alerts = player.Texts("ExecScript");
    ASSERT_EQ(alerts.size(), 1u);
    const std::string& a = alerts[0];
    // One script literal: line breaks and the quote of the file name are escaped.
    EXPECT_EQ(a.rfind("alert('\\nFatal Error (line 3, column ", 0), 0u) << a;
    EXPECT_NE(a.find("it\\'s cut.xml \\n\\nMessage: "), std::string::npos) << a;
    // No raw newline remains and the alert ends with a quote and parenthesis, so the whole message
    // is one script statement.
    EXPECT_EQ(a.find('\n'), std::string::npos);
    EXPECT_EQ(a.substr(a.size() - 2), "')");
    // What the parser delivered is built.
    ASSERT_NE(Scene(), nullptr);
    EXPECT_NE(Scene()->FindSolid("a"), nullptr);
}

TEST_F(XercesSceneLoad, UnreadableSourceKeepsSceneAndDocument)
{
    ASSERT_TRUE(Load(InScene(R"(<Solid id="a"><ExtraParam name="p">kept</ExtraParam></Solid>)")));
    CScene* scene = Scene();
    player.calls.clear();

    // A path that does not exist makes Load return false, with one parser report sent through
    // ExecScript.
    doc->SetSourceFile(folder.Path() + "/missing.xml");
    EXPECT_FALSE(doc->Load());
    EXPECT_EQ(count_calls(player, "ExecScript"), 1); // the parser's report
    EXPECT_FALSE(Load("   "));                       // no document element
    // Neither failure touched the scene object, its solid or the ExtraParam text from the first
    // load.
    EXPECT_EQ(Scene(), scene);
    EXPECT_NE(Scene()->FindSolid("a"), nullptr);
    EXPECT_EQ(doc->GetExtraParam("a", "p"), "kept");
}

TEST_F(XercesSceneLoad, EntityExpansionIsCapped)
{
    ASSERT_TRUE(Load(InScene(R"(<Solid id="a"/>)")));
    // l9 is the entity the prolog defines; it is used twice, in the scene id and in the parameter
    // text.
    const std::string laughs =
        billion_laughs_prolog() +
        "<Scene id=\"&l9;\"><Solid id=\"b\"><ExtraParam name=\"p\">&l9;</ExtraParam></Solid></Scene>";
    player.calls.clear();
    // Timing the load shows expansion is stopped within ten seconds rather than carried out in
    // full.
    auto start = std::chrono::steady_clock::now();
    Load(laughs, "laughs.xml");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::vector<std::string> alerts = player.Texts("ExecScript");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("entity expansions"), std::string::npos) << alerts[0];
    // The refused document builds nothing and the loaded scene stays.
    EXPECT_NE(Scene()->FindSolid("a"), nullptr);
    EXPECT_EQ(Scene()->FindSolid("b"), nullptr);
}

TEST_F(XercesSceneLoad, LongEntityValuesAreRefused)
{
    // Few expansions of one long entity amplify as much as many of a short one.
    std::string xml = "<!DOCTYPE Scene [<!ENTITY big \"" + std::string(CXercesSceneParser::ENTITY_VALUE_LIMIT + 1, 'x') +
                      "\">]><Scene id=\"&big;&big;\"/>";
    // An entity one character over ENTITY_VALUE_LIMIT fails the whole load. The alert gives the
    // limit as 16384 and escapes the quotes around the entity name.
    EXPECT_FALSE(Load(xml));
    std::vector<std::string> alerts = player.Texts("ExecScript");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Message: The entity \\'big\\' has more than 16384 characters"), std::string::npos)
        << alerts[0];
    // A short one is read as usual.
    ASSERT_TRUE(Load("<!DOCTYPE Scene [<!ENTITY who \"ball\">]><Scene><Solid id=\"&who;\"/></Scene>"));
    // The short entity expands into the solid's id.
    EXPECT_NE(Scene()->FindSolid("ball"), nullptr);
}

// A scene of too many different names, or whose document type gives default attribute values,
// is refused where it went too far, with one alert that says so (the parser's own limits, see
// CSafeXmlParser): what came before is built as for any text that ends in a fatal error.
TEST_F(XercesSceneLoad, TextsOfTooManyNamesOrWithDefaultAttributesAreRefused)
{
    // The NAME_LIMIT attributes a0, a1, ... plus the element names and id push the text past the
    // name limit, which the expected message gives as 4096.
    std::string wide = "<Solid id=\"b\"";
    for (std::size_t i = 0; i < CXercesSceneParser::NAME_LIMIT; ++i)
        wide += " a" + std::to_string(i) + "=\"\"";
    wide += "/>";
    // A content model listing Solid over a million times, to push the document type past its
    // memory limit.
    std::string model = "<!ELEMENT Scene (Solid";
    for (int i = 0; i < 1000000; ++i)
        model += "|Solid";
    model += ")*>";
    struct Case {
        const char* what;
        std::string xml;
        std::string place;
        std::string message;
        const char* built; // the solid built before the refusal, if any
    };
    const std::vector<Case> cases = {
        {"a wide element", "<Scene id=\"w\">\n<Solid id=\"a\"/>\n" + wide + "</Scene>",
         "(line 3, column " + std::to_string(wide.size() + 1) + ")",
         "Message: the text uses more than 4096 different element and attribute names", "a"},
        {"a default value", "<!DOCTYPE Scene [<!ATTLIST Solid mass CDATA \"1\">]><Scene id=\"w\"><Solid id=\"b\"/></Scene>",
         "(line 1, column ", "Message: default attribute values are not accepted (the attribute \\\"mass\\\" of \\\"Solid\\\")",
         nullptr},
        {"a content model of a million names", "<!DOCTYPE Scene [" + model + "]><Scene id=\"w\"><Solid id=\"b\"/></Scene>",
         "(line 1, column ", "Message: the document type takes more than 16 MB of memory", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly loaded scene holding solid before, and only the refused
        // load's calls are counted.
        ASSERT_TRUE(Load(InScene(R"(<Solid id="before"/>)")));
        player.calls.clear();
        Load(c.xml, "refused.xml");
        std::vector<std::string> alerts = player.Texts("ExecScript");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("Fatal Error " + c.place), std::string::npos) << alerts[0];
        EXPECT_NE(alerts[0].find(c.message), std::string::npos) << alerts[0];
        // Solid b comes after the refusal point in every case, so it is never built.
        EXPECT_EQ(Scene()->FindSolid("b"), nullptr);
        if (c.built) {
            EXPECT_NE(Scene()->FindSolid(c.built), nullptr);
        }
    }
}

TEST_F(XercesSceneLoad, ExternalEntitiesAndDtdsAreNotRead)
{
    // A local file whose text must never reach the scene or any alert.
    const std::string secret = folder.Write("secret.txt", "TOP-SECRET");
    folder.Write("evil.dtd", "<!ENTITY leak SYSTEM \"file://" + secret + "\"><!ENTITY inner \"TOP-SECRET\">");
    const std::string cases[] = {
        // a general external entity in the internal subset
        "<!DOCTYPE Scene [<!ENTITY leak SYSTEM \"file://" + secret + "\">]>"
        "<Scene id=\"w\"><Solid id=\"a\"><ExtraParam name=\"p\">&leak;</ExtraParam></Solid></Scene>",
        // an external DTD subset
        "<!DOCTYPE Scene SYSTEM \"file://" + folder.Path() + "/evil.dtd\">"
        "<Scene id=\"w\"><Solid id=\"a\"><ExtraParam name=\"p\">&leak;&inner;</ExtraParam></Solid></Scene>",
        // an external parameter entity
        "<!DOCTYPE Scene [<!ENTITY % pe SYSTEM \"file://" + folder.Path() + "/evil.dtd\"> %pe;]>"
        "<Scene id=\"w\"><Solid id=\"a\"><ExtraParam name=\"p\">&leak;&inner;</ExtraParam></Solid></Scene>",
    };
    int n = 0;
    for (const std::string& xml : cases) {
        SCOPED_TRACE(n);
        // The load's result is not checked. Whatever it does, a scene must exist, and neither the
        // parameter nor any alert may contain the file's text.
        Load(xml, "ext" + std::to_string(n++) + ".xml");
        ASSERT_NE(Scene(), nullptr);
        EXPECT_EQ(doc->GetExtraParam("a", "p").find("TOP-SECRET"), std::string::npos);
        for (const std::string& text : player.Texts("ExecScript"))
            EXPECT_EQ(text.find("TOP-SECRET"), std::string::npos);
    }
}

TEST_F(XercesSceneLoad, DeepNestingLoads)
{
    // Twenty thousand nested Group elements: the load must succeed and still give the innermost
    // solid a body.
    const int depth = 20000;
    std::string xml = "<Scene id=\"w\">";
    for (int i = 0; i < depth; ++i)
        xml += "<Group>";
    xml += "<Solid id=\"deep\"/>";
    for (int i = 0; i < depth; ++i)
        xml += "</Group>";
    xml += "</Scene>";
    ASSERT_TRUE(Load(xml));
    ASSERT_NE(Scene()->FindSolid("deep"), nullptr);
    EXPECT_NE(Scene()->FindSolid("deep")->GetBody(), nullptr);
}

TEST_F(XercesSceneLoad, ForwardReferencesCreateSolidsOfTheRightClass)
{
    // The spring and the link name solids that appear later in the text. cam is a SolidCamera, so
    // the early reference must not create a plain solid in its place.
    ASSERT_TRUE(Load(InScene(R"(
        <Solid id="a"><SpringForce id="s" target="cam" constant="3"/><AxisLink id="l" target="b"/></Solid>
        <SolidCamera id="cam" position="1 2 3" headLight="0.5"/>
        <Solid id="b" mass="4"/>)")));
    CSolid* a = Scene()->FindSolid("a");
    CSolid* cam = Scene()->FindSolid("cam");
    ASSERT_TRUE(a && cam);
    EXPECT_EQ(cam->GetKind(), KIND_SOLID_CAMERA);
    EXPECT_EQ(doc->GetAttribute("cam", "headLight"), "0.500000");
    EXPECT_EQ(doc->GetAttribute("cam", "position"), "1.000000 2.000000 3.000000");
    auto* spring = static_cast<CSpringForce*>(a->FindForce("s"));
    ASSERT_NE(spring, nullptr);
    // The spring's target is the same object that the later SolidCamera element configured.
    EXPECT_EQ(spring->GetTarget(), cam);
    EXPECT_EQ(doc->GetAttribute("l", "target"), "b");
    // The hinge is made when the later solid gets its body.
    EXPECT_NE(a->FindLink("l")->GetConstraint(), nullptr);
    EXPECT_EQ(doc->GetAttribute("b", "mass"), "4.000000");
    // Solids are created once: a reference and the element share the object.
    EXPECT_EQ(Scene()->GetSolidCount(), 3);
    // The references looked up elements the load had not read yet; each element is filed once.
    EXPECT_EQ(doc->GetIndexedCount(), 6u);
}

TEST_F(XercesSceneLoad, IdReusedByAnotherClassIsRefused)
{
    // Each pair reuses an id with a different class of element. In every pair the first one read
    // wins and the second is ignored.
    ASSERT_TRUE(Load(InScene(R"(
        <Solid id="a" mass="2">
          <GeomCube id="g" length="3"/><GeomSphere id="g" radius="9"/>
          <VolBox id="v" lengthX="2"/><VolSphere id="v" radius="5"/>
          <CollideEvent id="e" handler="hit"/><TimerEvent id="e" handler="tick" at="10"/>
          <DragForce id="f" intensity="1"/><ShootForce id="f" intensity="2"/>
          <AxisLink id="k"/><SphericalLink id="k" point="1 1 1"/>
        </Solid>
        <SolidCamera id="a" headLight="0.3"/>
        <SolidDirLight id="a" state="0"/>
        <GravityForce id="gf" vector="0 -1 0"/><WindForce id="gf" vector="1 0 0"/>
        <Fog id="set" visibility="5"/><Limit id="set" min="-1 -1 -1" max="1 1 1"/>)")));
    CSolid* a = Scene()->FindSolid("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetKind(), KIND_SOLID);
    EXPECT_EQ(Scene()->GetSolidCount(), 1);
    EXPECT_EQ(a->GetGeometry()->GetKind(), KIND_GEOM_CUBE);
    EXPECT_EQ(doc->GetAttribute("g", "length"), "3.000000");
    EXPECT_EQ(a->GetVolume()->GetKind(), KIND_VOL_BOX);
    EXPECT_EQ(a->GetEventCount(), 1);
    // The TimerEvent lost its id to the CollideEvent, so no timeout was scheduled.
    EXPECT_TRUE(player.Texts("SetTimeout").empty());
    EXPECT_EQ(a->GetForceCount(), 1);
    EXPECT_EQ(a->FindForce("f")->GetKind(), KIND_DRAG_FORCE);
    EXPECT_EQ(a->GetLinkCount(), 1);
    EXPECT_EQ(a->FindLink("k")->GetKind(), KIND_AXIS_LINK);
    EXPECT_EQ(Scene()->FindGlobalForce("gf")->GetKind(), KIND_GRAVITY_FORCE);
    // Fog kept the id set, so the Limit was never created.
    EXPECT_EQ(Scene()->GetSettingCount(), 1);
    EXPECT_EQ(Scene()->FindLimit(), nullptr);
}

TEST_F(XercesSceneLoad, OwnersComeFromTheParentId)
{
    ASSERT_TRUE(Load(R"(<Scene>
        <GeomCube id="loose"/>
        <Solid><GeomCube id="anon" length="4"/></Solid>
        <Group id="nobody"><TimerEvent id="t" handler="h" at="5"/></Group>
        <TimerEvent id="st" handler="sceneTick" at="7"/>
        <Solid id="s"><Group><EnvMap id="m1"/></Group><GeomCube><EnvMap id="m2"/></GeomCube></Solid>
        <Group id="x"><GeomCube id="gc"><EnvMap id="m3"/></GeomCube></Group>
        <Solid id="outer"><Solid id="inner"/></Solid>
      </Scene>)"));
    // A part directly in the scene has no owner; a solid without id is the solid of the empty name.
    CSolid* anon = Scene()->FindSolid("");
    ASSERT_NE(anon, nullptr);
    ASSERT_NE(anon->GetGeometry(), nullptr);
    EXPECT_STREQ(anon->GetGeometry()->GetName(), "anon");
    // The loose cube sits directly in the scene, belongs to no solid, and its attribute reads back
    // empty.
    EXPECT_EQ(doc->GetAttribute("loose", "length"), "");
    // An event needs its owner to exist; the scene without id owns events whose parent has none.
    EXPECT_EQ(Scene()->FindEvent("t"), nullptr);
    // The scene has no id, so the handler gets the empty string as owner id, with @7.
    EXPECT_EQ(player.Texts("SetTimeout"), std::vector<std::string>{"sceneTick(\"\",\"st\");@7"});
    // A map needs a geometry with an id inside a solid element.
    EXPECT_EQ(Scene()->FindElement("m1"), nullptr);
    EXPECT_EQ(Scene()->FindElement("m2"), nullptr);
    // m1 sits in a Group, m2's geometry has no id, and m3's geometry is not inside a solid: each
    // breaks one condition.
    EXPECT_EQ(Scene()->FindElement("m3"), nullptr);
    // Nested solids: each gets its body at the end of its own element.
    ASSERT_NE(Scene()->FindSolid("inner"), nullptr);
    EXPECT_NE(Scene()->FindSolid("inner")->GetBody(), nullptr);
    EXPECT_NE(Scene()->FindSolid("outer")->GetBody(), nullptr);
}

TEST_F(XercesSceneLoad, DownloadsCountOnTheOwnerAndTheSceneLoadsWhenTheyEnd)
{
    ASSERT_TRUE(Load(InScene(R"(
        <Solid id="outer"><Solid id="inner"/><GeomURL id="model" url="models/a.vtz"/></Solid>
        <Solid id="plain"/>)")));
    CSolid* outer = Scene()->FindSolid("outer");
    CSolid* inner = Scene()->FindSolid("inner");
    ASSERT_TRUE(outer && inner);
    // The GeomURL asks the player for one download tied to outer's geometry. outer waits with one
    // pending load and no body, while inner, whose element closed without downloads, has its body.
    ASSERT_EQ(player.downloads.size(), 1u);
    EXPECT_EQ(player.downloads[0].first, "models/a.vtz");
    EXPECT_EQ(player.downloads[0].second, outer->GetGeometry());
    EXPECT_EQ(outer->GetPendingLoads(), 1);
    EXPECT_EQ(inner->GetPendingLoads(), 0);
    EXPECT_EQ(outer->GetBody(), nullptr);
    EXPECT_NE(inner->GetBody(), nullptr);
    // The scene counts waiting solids, not downloads: here one.
    EXPECT_EQ(Scene()->GetPendingLoads(), 1);

    // Reading the waiting solid again asks again, but the scene still waits for one solid.
    doc->UpdateXMLNode("outer");
    // outer now waits for two downloads. The scene's count stays 1 because outer was already
    // waiting.
    EXPECT_EQ(outer->GetPendingLoads(), 2);
    EXPECT_EQ(Scene()->GetPendingLoads(), 1);

    // What the download manager does for each delivered waiter.
    auto deliver = [&](CSolid* s) {
        s->RemovePendingLoad();
        if (s->IsLoaded())
            Scene()->RemovePendingLoad();
    };
    // The first delivery leaves outer at one pending load, so the scene stays unloaded. The second
    // empties outer and releases the scene.
    deliver(outer);
    EXPECT_FALSE(Scene()->IsLoaded());
    deliver(outer);
    EXPECT_TRUE(Scene()->IsLoaded());
}

TEST_F(XercesSceneLoad, TimerDelaysReachTheHostClampedAsThePlugInClampsThem)
{
    // 3.4e38 is far beyond any int delay. The SetTimeout text carries 2147483647, the largest
    // signed 32-bit int, and names the scene world as owner.
    ASSERT_TRUE(Load(InScene(R"(<TimerEvent id="late" handler="late" at="3.4e38"/>)")));
    EXPECT_EQ(player.Texts("SetTimeout"), std::vector<std::string>{"late(\"world\",\"late\");@2147483647"});
}
