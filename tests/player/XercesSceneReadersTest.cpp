/*
 * Exercises the scene document's typed attribute readers and its element readers on XML scenes
 * loaded through XmlSceneFixture, which supplies Load, InScene, doc, Scene() and a player that
 * records calls such as downloads and timeouts. Most tests load one scene string and then check
 * three things: the model's text form of each attribute through GetAttribute, the scene objects
 * that were built, and the calls the player recorded. The parser test reuses one probe element for
 * every case, so each case overwrites the attribute the previous case left. Later tests cover
 * defaults on bad input, duplicate ids, particle systems, text geometry and the conversion of
 * damping factors.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/geoms/Appearance.h"
#include "core/ElementKind.h"
#include "core/geoms/Geom.h"
#include "core/settings/Limit.h"
#include "core/particles/ParticleSystem.h"
#include "core/events/ProximityEvent.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "platform/physics/PhysicsKit.h"
#include "support/XmlSceneFixture.h"

namespace {

using XercesSceneReaders = XmlSceneFixture;

// One expected value: the element id, the attribute name, and the exact text GetAttribute should
// return, in fixed six-decimal form for numbers.
struct AttributeCase {
    const char* id;
    const char* attribute;
    const char* expected; // the model's GetAttribute text
};

// EXPECT_EQ keeps going after a mismatch, so every case reports; the streamed "id.attribute" names
// the failing pair.
void expect_attributes(CSceneDocument& doc, std::initializer_list<AttributeCase> cases)
{
    for (const AttributeCase& c : cases)
        EXPECT_EQ(doc.GetAttribute(c.id, c.attribute), c.expected) << c.id << "." << c.attribute;
}

} // namespace

TEST_F(XercesSceneReaders, ParsersReadTheirSyntax)
{
    // A single bare probe element is enough: the readers are called directly on it, not through
    // any scene object.
    ASSERT_TRUE(Load(InScene(R"(<Probe id="p"/>)")));
    CXmlDom* dom = doc->GetDom();
    XmlNode probe = doc->FindNodeById("p", dom->GetDocumentElement());
    ASSERT_NE(probe, nullptr);

    // The parser letter picks the reader in the switch below; any letter not listed there, here
    // 'S', falls to the string reader.
    struct Case {
        char parser; // B I F P X S
        const char* text;
        const char* read; // what the output holds as text; null when not applied
    };
    // Worked cases from the table: 'B' accepts "2" but reads false and "1.5" reads true, while
    // words are refused. 'I' truncates "3.9" to 3 and clamps "99999999999" to 2147483647. 'F'
    // stops "1,5" at the comma, giving 1, and refuses nan, inf and the overflowing 1e999. 'P'
    // needs three space-separated finite numbers but ignores trailing words. 'X' needs all nine.
    const Case cases[] = {
        {'B', "1", "1"},        {'B', "0", "0"},         {'B', "2", "0"},       {'B', "1.5", "1"},
        {'B', " 1", "1"},       {'B', "true", nullptr},  {'B', "on", nullptr},  {'B', "", nullptr},
        {'I', "42", "42"},      {'I', "-7 apples", "-7"}, {'I', "3.9", "3"},    {'I', "x1", nullptr},
        {'I', "99999999999", "2147483647"},
        {'F', "2kg", "2.000000"}, {'F', " -0.25", "-0.250000"}, {'F', "1,5", "1.000000"},
        {'F', "nan", nullptr},  {'F', "inf", nullptr},   {'F', "1e999", nullptr}, {'F', "abc", nullptr},
        {'P', "1 2 3", "1.000000 2.000000 3.000000"},
        {'P', "   1 2 3 word", "1.000000 2.000000 3.000000"},
        {'P', "1,2,3", nullptr}, {'P', "1 2", nullptr},  {'P', "1 nan 3", nullptr},
        {'X', "1 2 3 4 5 6 7 8 9", "1.000000 9.000000"}, {'X', "1 2 3 4 5 6 7 8", nullptr},
        {'S', "any text", "any text"}, {'S', "", nullptr},
    };
    for (const Case& c : cases) {
        // Tags every failure inside the loop with the parser letter and the quoted input text.
        SCOPED_TRACE(std::string(1, c.parser) + " '" + c.text + "'");
        // The same attribute "a" is overwritten, so each case reads only its own text.
        ASSERT_TRUE(dom->SetAttribute(probe, "a", c.text));
        bool applied = false;
        std::string read;
        switch (c.parser) {
        case 'B': {
            bool v = false;
            applied = doc->ReadBoolAttribute(probe, "a", v);
            // For a refused case the output is not compared, so the "0" left here by the false
            // start value does not matter.
            read = v ? "1" : "0";
            break;
        }
        case 'I': {
            int v = 0;
            applied = doc->ReadIntAttribute(probe, "a", v);
            read = std::to_string(v);
            break;
        }
        case 'F': {
            float v = 0.0f;
            applied = doc->ReadFloatAttribute(probe, "a", v);
            read = text_format_f(v);
            break;
        }
        case 'P': {
            Point v;
            applied = doc->ReadPointAttribute(probe, "a", v);
            read = v.ToString();
            break;
        }
        case 'X': {
            float v[9] = {};
            applied = doc->ReadMatrixAttribute(probe, "a", v);
            // Only the first and ninth entries are compared; the zero-initialised array makes a
            // partial write show up as 0.
            read = text_format_f(v[0]) + " " + text_format_f(v[8]);
            break;
        }
        default:
            // The string reader writes straight into read; an empty attribute counts as not
            // applied.
            applied = doc->ReadStringAttribute(probe, "a", read);
            break;
        }
        // applied must be true exactly when the case lists expected text. A null entry means the
        // reader must refuse, and its output is then ignored.
        EXPECT_EQ(applied, c.read != nullptr);
        if (c.read) {
            EXPECT_EQ(read, c.read);
        }
    }

    // The material triple goes through the appearance's range check; the colour gets alpha 1.
    CAppearance appearance;
    // Worked example: "0.5 2 0.25" is expected to give specular 0.5, shininess 1 (the 2 is brought
    // down to 1) and opacity 0.25.
    ASSERT_TRUE(dom->SetAttribute(probe, "m", "0.5 2 0.25"));
    EXPECT_TRUE(doc->ReadMaterialAttribute(probe, "m", appearance));
    EXPECT_FLOAT_EQ(appearance.m_specular, 0.5f);
    EXPECT_FLOAT_EQ(appearance.m_shininess, 1.0f);
    EXPECT_FLOAT_EQ(appearance.m_opacity, 0.25f);
    Color color(0, 0, 0, 0);
    // The same three numbers are read as a colour. Alpha starts at 0, and the test expects the
    // reader to set it to 1.
    EXPECT_TRUE(doc->ReadColorAttribute(probe, "m", color));
    EXPECT_FLOAT_EQ(color.alpha, 1.0f);
}

TEST_F(XercesSceneReaders, AttributesReachTheModel)
{
    ASSERT_TRUE(Load(R"xml(<Scene id="w" ambientLight="0.5" onLoad="start()">
      <Solid id="s" mass="2" fixed="1" stiffness="0.5" roughness="0.25" position="1 2 3" rotation="0 90 0"
             velocity="1 0 0" angularVelocity="0 0 1" inertiaMatrix="1 0 0 0 1 0 0 0 1">
        <GeomBlock id="gb" lengthX="1" lengthY="2" lengthZ="3" color="1 0 0" material="0.5 0.5 0.5" visible="0"/>
        <VolBox id="vb" lengthX="2" lengthY="3" lengthZ="4"/>
        <DragForce id="df" dragPoint="1 0 0" targetPoint="0 1 0" intensity="3"/>
        <RotateForce id="rf" momentum="0 1 0" intensity="2"/>
        <ShootForce id="sf" direction="0 0 2" intensity="5" point="1 1 1"/>
        <DampingSolidForce id="dsf" linear="0.1" angular="0.2"/>
        <SpringForce id="spr" target="t" point="1 0 0" targetPoint="0 1 0" constant="3" restingLength="2" damping="0.5"/>
        <AxisLink id="al" target="t" point="0 1 0" targetPoint="0 2 0" axis="0 0 2"/>
        <CylindricalLink id="cl" target="t" point="1 1 1" axis="2 0 0"/>
        <SphericalLink id="sl" target="t" point="3 3 3"/>
        <CollideEvent id="ce" handler="hit" target="t;u" attr="a" attrValue="v"/>
        <ProximityEvent id="pe" handler="near" point="1 1 1" radius="2" when="IN"/>
        <UserEvent id="ue" handler="key" eventType="KEY_DOWN" key="a"/>
        <TimerEvent id="te" handler="tick" at="10" every="20"/>
      </Solid>
      <Solid id="t"><GeomCone id="gc" length="2" radius="0.5"/><VolCylinder id="vc" length="3" radius="0.25"/></Solid>
      <Solid id="u"><GeomCylinder id="gy" length="4" radius="1"/><VolSphere id="vs" radius="-1"/></Solid>
      <Solid id="v"><GeomPlan id="gp" length="5"/><VolBounding id="vbd" boundingType="BSPHERE"/></Solid>
      <Solid id="x"><GeomSphere id="gs" radius="2"><EnvMap id="em" typeMap="sphere" transparency="0.5"/></GeomSphere></Solid>
      <Solid id="y"><GeomURL id="gu" url="m.vtz" name="wheel" group="2" scale="2 2 2" color="0 1 0"/>
        <VolGeom id="vg" url="m.vtz" name="hull" scale="3 3 3" convex="1"/></Solid>
      <SolidCamera id="cam" orientation="0 0 2" targetPoint="1 2 3" direction="0 -3 0" headLight="0.3"/>
      <SolidPointLight id="pl" color="1 0 0" state="0"/>
      <SolidDirLight id="dl" direction="0 -1 0" state="1"/>
      <SolidSpotLight id="spot" direction="0 0 -1" dropOffRate="2" cutOffAngle="30" color="0 0 1"/>
      <GravityForce id="g" vector="0 -2 0"/>
      <DampingForce id="d" linear="0.3" angular="0.4"/>
      <WindForce id="wind" vector="1 0 0" position="0 1 0" variation="0.5"/>
      <Fog id="fog" color="0.5 0.5 0.5" visibility="100"/>
      <Limit id="lim" min="-5 -5 -5" max="5 5 5" effect="Cycle" style="transparent"/>
      <TimerEvent id="st" handler="sceneTick" at="5"/>
    </Scene>)xml"));
    // ambientLight and onLoad are read from the Scene element itself, not from a child element.
    EXPECT_FLOAT_EQ(Scene()->GetAmbientLight(), 0.5f);
    EXPECT_EQ(Scene()->GetOnLoad(), "start()");
    // The expected texts show how values are normalised. Direction, axis and orientation vectors
    // become unit length ("0 0 2" gives "0 0 1", the camera's "0 -3 0" gives "0 -1 0"). Keywords
    // are lowercased ("IN" gives "in", "KEY_DOWN" gives "key_down"). A VolSphere radius of -1
    // becomes 0.01. An unset GeomPlan width takes the length, 5. A ProximityEvent with a point
    // gets an empty target.
    expect_attributes(*doc, {
        {"s", "mass", "2.000000"}, {"s", "fixed", "1"}, {"s", "stiffness", "0.500000"}, {"s", "roughness", "0.250000"},
        {"s", "position", "1.000000 2.000000 3.000000"}, {"s", "rotation", "0.000000 90.000000 0.000000"},
        {"gb", "lengthY", "2.000000"}, {"gb", "color", "1.000000 0.000000 0.000000"},
        {"gb", "material", "0.500000 0.500000 0.500000"}, {"gb", "visible", "0"},
        {"vb", "lengthZ", "4.000000"},
        {"df", "dragPoint", "1.000000 0.000000 0.000000"}, {"df", "targetPoint", "0.000000 1.000000 0.000000"},
        {"rf", "momentum", "0.000000 1.000000 0.000000"}, {"rf", "intensity", "2.000000"},
        {"sf", "direction", "0.000000 0.000000 1.000000"}, {"sf", "intensity", "5.000000"},
        {"dsf", "linear", "0.100000"}, {"dsf", "angular", "0.200000"},
        {"spr", "target", "t"}, {"spr", "constant", "3.000000"}, {"spr", "restingLength", "2.000000"},
        {"spr", "damping", "0.500000"}, {"spr", "targetPoint", "0.000000 1.000000 0.000000"},
        {"al", "target", "t"}, {"al", "axis", "0.000000 0.000000 1.000000"}, {"al", "point", "0.000000 1.000000 0.000000"},
        {"cl", "axis", "1.000000 0.000000 0.000000"}, {"sl", "point", "3.000000 3.000000 3.000000"},
        {"ce", "target", "t;u"}, {"ce", "handler", "hit"}, {"ce", "attr", "a"}, {"ce", "attrValue", "v"},
        {"pe", "radius", "2.000000"}, {"pe", "when", "in"}, {"pe", "target", ""},
        {"ue", "eventType", "key_down"}, {"ue", "key", "a"},
        {"te", "at", "10.000000"}, {"te", "every", "20.000000"},
        {"gc", "length", "2.000000"}, {"gc", "radius", "0.500000"}, {"vc", "radius", "0.250000"},
        {"gy", "length", "4.000000"}, {"vs", "radius", "0.010000"},
        {"gp", "length", "5.000000"}, {"gp", "width", "5.000000"}, {"vbd", "boundingType", "bsphere"},
        {"gs", "radius", "2.000000"}, {"em", "typeMap", "sphere"}, {"em", "transparency", "0.500000"},
        {"gu", "url", "m.vtz"}, {"gu", "name", "wheel"}, {"gu", "scale", "2.000000 2.000000 2.000000"},
        {"gu", "color", "0.000000 1.000000 0.000000"},
        {"vg", "url", "m.vtz"}, {"vg", "name", "hull"}, {"vg", "scale", "3.000000 3.000000 3.000000"},
        {"cam", "orientation", "0.000000 0.000000 1.000000"}, {"cam", "direction", "0.000000 -1.000000 0.000000"},
        {"cam", "headLight", "0.300000"},
        {"pl", "color", "1.000000 0.000000 0.000000"}, {"pl", "state", "0"}, {"dl", "state", "1"},
        {"dl", "direction", "0.000000 -1.000000 0.000000"},
        {"spot", "dropOffRate", "2.000000"}, {"spot", "cutOffAngle", "30.000000"}, {"spot", "color", "0.000000 0.000000 1.000000"},
        {"spot", "direction", "0.000000 0.000000 -1.000000"}, {"spot", "state", "1"},
        {"g", "vector", "0.000000 -2.000000 0.000000"}, {"d", "linear", "0.300000"}, {"d", "angular", "0.400000"},
        {"wind", "vector", "1.000000 0.000000 0.000000"}, {"wind", "variation", "0.500000"},
        {"fog", "visibility", "100.000000"}, {"fog", "color", "0.500000 0.500000 0.500000"},
        {"lim", "min", "-5.000000 -5.000000 -5.000000"}, {"lim", "effect", "cycle"}, {"lim", "style", "transparent"},
        {"st", "at", "5.000000"},
    });
    // The geometry and volume models wait for their file; the map and the texture-less rest do not.
    EXPECT_EQ(player.Texts("RequestDownload"), (std::vector<std::string>{"m.vtz", "m.vtz"}));
    // Solid y holds both the GeomURL and the VolGeom that wait on m.vtz, so it counts two pending
    // loads; the scene itself is expected to count one.
    EXPECT_EQ(Scene()->FindSolid("y")->GetPendingLoads(), 2);
    EXPECT_EQ(Scene()->GetPendingLoads(), 1);
    EXPECT_EQ(Scene()->FindSolid("cam")->GetKind(), KIND_SOLID_CAMERA);
    EXPECT_EQ(Scene()->FindSolid("spot")->GetKind(), KIND_SOLID_SPOT_LIGHT);
    ASSERT_NE(Scene()->FindLimit(), nullptr);
    // A Limit also puts an extra solid named InternalLimitGround into the scene.
    EXPECT_NE(Scene()->FindSolid("InternalLimitGround"), nullptr);
}

TEST_F(XercesSceneReaders, MissingOrMalformedValuesKeepTheDefaults)
{
    ASSERT_TRUE(Load(R"(<Scene id="w" ambientLight="7">
      <Solid id="s" mass="heavy" fixed="yes" position="1,2,3" rotation="1 2" velocity=" ">
        <GeomCube id="gc" length="" color="1 0"/>
        <VolBox id="vb"/>
        <SpringForce id="spr" target="nobody"/>
        <ProximityEvent id="all" handler="h"/>
        <ProximityEvent id="pt" handler="h" point="0 0 0"/>
        <TimerEvent id="quiet" at="100"/>
      </Solid>
      <SolidCamera id="cam" direction="0 0 0"/>
      <SolidPointLight id="pl" state="on"/>
      <GravityForce id="g"/>
      <Fog id="fog"/>
      <Limit id="lim" effect="bounce"/>
      <Solid id="lower"/><solid id="wrongcase"/><SolidDirectionalLight id="nolight"/>
    </Scene>)"));
    // The out-of-range ambientLight of 7 is dropped, and the expected default is 0.2.
    EXPECT_FLOAT_EQ(Scene()->GetAmbientLight(), 0.2f);
    // Worked defaults: mass "heavy" gives 1, and fixed "yes" gives 0, as 'B' refuses words. The
    // comma position gives the origin. An empty length gives 1, and a two-number colour gives
    // white. A missing ProximityEvent point gives target "all" with when "inout". A spring aimed
    // at an unknown solid gets an empty target. State "on" is refused, leaving 1. Gravity defaults
    // to -9.81 on y, and the unknown Limit effect "bounce" gives collidable.
    expect_attributes(*doc, {
        {"s", "mass", "1.000000"}, {"s", "fixed", "0"}, {"s", "position", "0.000000 0.000000 0.000000"},
        {"s", "velocity", "0.000000 0.000000 0.000000"},
        {"gc", "length", "1.000000"}, {"gc", "color", "1.000000 1.000000 1.000000"},
        {"gc", "material", "0.000000 1.000000 1.000000"}, {"gc", "visible", "1"},
        {"vb", "lengthX", "1.000000"}, {"spr", "target", ""}, {"spr", "constant", "1.000000"},
        {"all", "target", "all"}, {"pt", "target", ""}, {"all", "when", "inout"},
        {"cam", "headLight", "0.700000"}, {"cam", "orientation", "0.000000 1.000000 0.000000"},
        {"pl", "state", "1"}, {"pl", "color", "1.000000 1.000000 1.000000"},
        {"g", "vector", "0.000000 -9.810000 0.000000"},
        {"fog", "visibility", "0.000000"}, {"lim", "effect", "collidable"}, {"lim", "style", "opaque"},
        {"lim", "max", "0.000000 0.000000 0.000000"},
    });
    // The refused position leaves the solid marked as having no position, not only at the origin.
    EXPECT_FALSE(Scene()->FindSolid("s")->HasPosition());
    // A timer without handler schedules nothing; element names are exact.
    EXPECT_TRUE(player.Texts("SetTimeout").empty());
    // Element names match case-sensitively: "solid" and the unknown "SolidDirectionalLight" build
    // nothing.
    EXPECT_EQ(Scene()->FindSolid("wrongcase"), nullptr);
    EXPECT_EQ(Scene()->FindSolid("nolight"), nullptr);
}

TEST_F(XercesSceneReaders, ReadingAddsTheAttributesItAskedFor)
{
    ASSERT_TRUE(Load(InScene(R"(<Solid id="s"><GeomCube id="gc" length="2"/></Solid>)")));
    CXmlDom* dom = doc->GetDom();
    XmlNode cube = doc->FindNodeById("gc", dom->GetDocumentElement());
    // The "unset" sentinel proves that GetAttribute overwrote the value with an empty string
    // rather than leaving it.
    std::string value = "unset";
    // The scene text has no material attribute; it exists after loading because the reader asked
    // for it.
    EXPECT_TRUE(dom->GetAttribute(cube, "material", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(dom->GetAttribute(cube, "length", value));
    EXPECT_EQ(value, "2");
}

TEST_F(XercesSceneReaders, SameIdTwiceMakesOneObjectWithBothAttributeSets)
{
    ASSERT_TRUE(Load(InScene(R"(<Solid id="s"><GeomCube id="g" length="2"/><GeomCube id="g" color="0 0 1"/></Solid>
      <Solid id="r"><GeomCube id="a"/><GeomSphere id="h" radius="1"/></Solid>
      <Solid id="s" mass="5"/>
      <Limit id="lim" min="-1 -1 -1" max="1 1 1"/><Limit id="lim" max="9 9 9"/>)")));
    // Both GeomCube elements with id g feed one object, so the length from the first and the
    // colour from the second are both present.
    EXPECT_EQ(doc->GetAttribute("g", "length"), "2.000000");
    EXPECT_EQ(doc->GetAttribute("g", "color"), "0.000000 0.000000 1.000000");
    // Two geometries of different ids: the second takes the first one's place.
    EXPECT_STREQ(Scene()->FindSolid("r")->GetGeometry()->GetName(), "h");
    // Worked count: s (both elements merged) plus r gives 2, and the one Limit adds six walls, for
    // 8.
    EXPECT_EQ(Scene()->GetSolidCount(), 2 + 6); // and the limit's six walls, built once
    EXPECT_EQ(doc->GetAttribute("s", "mass"), "5.000000");
    EXPECT_EQ(doc->GetAttribute("lim", "max"), "9.000000 9.000000 9.000000");
    // The second Limit with the same id updates the first: max becomes 9, and there is still one
    // setting.
    EXPECT_EQ(Scene()->GetSettingCount(), 1);
}

TEST_F(XercesSceneReaders, ParticleSystemsAndDeformers)
{
    ASSERT_TRUE(Load(InScene(R"(<Solid id="fountain">
        <ParticleSystem id="spray" emission="40" emitterShape="disc" endColor="1 0 0" lifeSpan="900"
                        scale="2 2 2" state="2" speed="0.5" particleTexture="drop.jpg" yawVariation="5"/>
        <ParticleSystem id="quiet"/>
        <DeformerSinus id="wave" amplitude="0.3" spatialFreq="4" timeFreq="2" state="0" point="0 1 0"/>
        <DeformerSinus id="calm"/>
      </Solid>)")));
    CSolid* fountain = Scene()->FindSolid("fountain");
    ASSERT_NE(fountain, nullptr);
    // Each ParticleSystem element gives the solid its own system, so there are two.
    ASSERT_EQ(fountain->GetParticleSystemCount(), 2);
    // Defaults for an empty element: emission 150, shape point, maximumNumber 500 for a system,
    // and amplitude 0.1 with state 1 for a deformer.
    expect_attributes(*doc, {
        {"spray", "emission", "40"}, {"spray", "emitterShape", "disc"},
        {"spray", "endColor", "1.000000 0.000000 0.000000"}, {"spray", "lifeSpan", "900"},
        {"quiet", "emission", "150"}, {"quiet", "emitterShape", "point"}, {"quiet", "maximumNumber", "500"},
        {"wave", "amplitude", "0.300000"}, {"wave", "spatialFreq", "4.000000"}, {"wave", "timeFreq", "2.000000"},
        {"wave", "state", "0"}, {"wave", "point", "0.000000 1.000000 0.000000"},
        {"calm", "amplitude", "0.100000"}, {"calm", "state", "1"},
    });
    // "state" other than 1 stops an emitter; the texture is fetched for the owner.
    EXPECT_TRUE(fountain->FindParticleSystem("spray")->IsStopped());
    // quiet has no state attribute, so it keeps running.
    EXPECT_FALSE(fountain->FindParticleSystem("quiet")->IsStopped());
    ASSERT_EQ(player.downloads.size(), 1u);
    EXPECT_EQ(player.downloads[0].first, "drop.jpg");
    // The download request carries the particle system that will receive the texture, not the
    // solid.
    EXPECT_EQ(player.downloads[0].second, fountain->FindParticleSystem("spray"));
    // The pending texture counts as one load on the owning solid.
    EXPECT_EQ(fountain->GetPendingLoads(), 1);
    EXPECT_EQ(fountain->GetDeformerCount(), 2);

    // Removing the element deletes the system and leaves the other one.
    doc->RemoveXMLNode("spray");
    // Removing the element by id drops that system, leaving one.
    EXPECT_EQ(fountain->GetParticleSystemCount(), 1);
    EXPECT_EQ(fountain->FindParticleSystem("spray"), nullptr);
}

TEST_F(XercesSceneReaders, TextGeometryIsBuiltFromItsAttributes)
{
    ASSERT_TRUE(Load(InScene(R"(<Solid id="s"><GeomText id="t" text="Hi" font="Arial" size="2" thickness="0"
                                 bold="1" color="1 0 0"/></Solid>)")));
    CSolid* solid = doc->GetScene()->FindSolid("s");
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(solid->GetGeometry(), nullptr);
    ASSERT_EQ(solid->GetGeometry()->GetKind(), KIND_GEOM_TEXT);
    expect_attributes(*doc, {{"t", "text", "Hi"}, {"t", "size", "2.000000"}, {"t", "thickness", "0.000000"},
                             {"t", "bold", "1"}, {"t", "italic", "0"}, {"t", "color", "1.000000 0.000000 0.000000"}});
    BoundingBox box = solid->GetGeometry()->GetBoundingBox();
    // A width above 0.5 shows that glyphs were laid out for "Hi" at size 2.
    EXPECT_GT(box.SizeX(), 0.5f); // the glyphs were read and laid out
    // max.x equal to -min.x means the text is centred on x = 0.
    EXPECT_NEAR(box.max.x, -box.min.x, 1e-4f);
}

// The worked damping figures hold for the factors as a page writes them, in the scene's text and
// in a script's update of it: the kit value is that of the decimal written, not of the float
// nearest it (0.999 read as a float is 0.99900001, above the cap's 0.999).
TEST_F(XercesSceneReaders, DampingFactorsActAsWritten)
{
    struct Case {
        const char* text;
        double kitValue;
    } cases[] = {{"0", 0.0}, {"0.5", 6.931471805599453}, {"0.999", 69.07755278982135}, {"0.9995", 1000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string factor = c.text;
        // First pass: the factor comes from the scene text at load time.
        ASSERT_TRUE(Load(InScene("<Solid id=\"s\"><VolSphere id=\"v\" radius=\"0.5\"/><DampingSolidForce id=\"d\" linear=\"" +
                                 factor + "\" angular=\"" + factor + "\"/></Solid>")));
        const CPhysBody* body = Scene()->FindSolid("s")->GetBody();
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->GetLinearDamping(), c.kitValue, 1e-9);
        EXPECT_NEAR(body->GetAngularDamping(1), c.kitValue, 1e-9);

        // Second pass: load with 0.25, then set the factor through UpdateXMLNodeAttr. The body is
        // fetched again because the earlier pointer belongs to the previous load.
        ASSERT_TRUE(Load(InScene("<Solid id=\"s\"><VolSphere id=\"v\" radius=\"0.5\"/>"
                                 "<DampingSolidForce id=\"d\" linear=\"0.25\" angular=\"0.25\"/></Solid>")));
        doc->UpdateXMLNodeAttr("d", "linear", factor);
        doc->UpdateXMLNodeAttr("d", "angular", factor);
        body = Scene()->FindSolid("s")->GetBody();
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->GetLinearDamping(), c.kitValue, 1e-9);
        EXPECT_NEAR(body->GetAngularDamping(2), c.kitValue, 1e-9);
    }
}
