#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "core/geoms/GeomURL.h"
#include "core/settings/Limit.h"
#include "core/Scene.h"
#include "core/solids/SolidCamera.h"
#include "core/volumes/VolGeom.h"
#include "platform/physics/PhysicsKit.h"
#include "player/XercesSceneDocument.h"
#include "geometry/model/QEMReader.h"
#include "support/FakeView.h"
#include "support/ModelFixtures.h"
#include "support/RecordingPlayer.h"

namespace {

std::string WriteModel(const CTempDir& dir, const char* name, const std::vector<unsigned char>& bytes)
{
    std::string path = dir.Path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::vector<unsigned char> ModelWithView()
{
    CQemWriter w;
    w.View({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

FakeView* InstallView(RecordingPlayer& player)
{
    auto v = std::make_unique<FakeView>();
    FakeView* view = v.get();
    view->InstallRenderer();
    view->SetPlayer(&player);
    player.SetView(std::move(v));
    return view;
}

} // namespace

TEST(Display, ModelSceneFromTheModelsView)
{
    CTempDir dir;
    RecordingPlayer player;
    player.SetModelFilePath(WriteModel(dir, "m.vtz", ModelWithView()));
    player.SetSourceIsModel(true);
    player.SetSceneShown(false);
    EXPECT_FALSE(player.DisplayScene()); // no window yet
    InstallView(player);
    EXPECT_TRUE(player.DisplayScene());
    EXPECT_EQ(player.Texts("ShowStatus"), (std::vector<std::string>{"Loading ...", "Displaying...", ""}));

    CScene* scene = player.GetScene();
    ASSERT_NE(scene, nullptr);
    CLimit* limit = scene->FindLimit();
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->GetAttribute("min"), "-10.000000 -10.000000 -10.000000");
    EXPECT_EQ(limit->GetAttribute("max"), "10.000000 10.000000 10.000000");
    auto* camera = dynamic_cast<CSolidCamera*>(scene->FindSolid("myCamera"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetAttribute("position"), "0.000000 0.000000 10.000000");
    EXPECT_EQ(camera->GetAttribute("targetPoint"), "0.000000 0.000000 0.000000");
    EXPECT_TRUE(camera->IsFixed());
    CSolid* solid = scene->FindSolid("mySolid");
    ASSERT_NE(solid, nullptr);
    EXPECT_TRUE(solid->IsFixed());
    EXPECT_STREQ(solid->GetGeometry()->GetName(), "myGeom");
    EXPECT_NE(static_cast<CGeomURL*>(solid->GetGeometry())->GetModel(), nullptr);

    std::size_t statuses = player.Texts("ShowStatus").size();
    EXPECT_FALSE(player.DisplayScene()); // already shown: nothing happens
    EXPECT_EQ(player.Texts("ShowStatus").size(), statuses);
}

TEST(Display, ReloadingAModelReusesTheSceneObject)
{
    CTempDir dir;
    RecordingPlayer player;
    InstallView(player);
    player.SetModelFilePath(WriteModel(dir, "m.vtz", ModelWithView()));
    player.SetSourceIsModel(true);
    player.SetSceneShown(false);
    player.DisplayScene();
    CScene* first = player.GetScene();
    player.SetSceneShown(false);
    player.DisplayScene();
    EXPECT_EQ(player.GetScene(), first);
    EXPECT_EQ(first->GetSolidCount(), 6 + 2); // walls, solid, camera: nothing left over
}

TEST(Display, SourceSwitchesKeepOneSceneAndCancelTheOldPageTimers)
{
    // Run under LeakSanitizer: a scene or physics world that a switch lost fails the program.
    CTempDir dir;
    const std::string model = WriteModel(dir, "m.vtz", ModelWithView());
    const std::string xml = dir.Path("scene.xml");
    std::ofstream(xml) << R"(<Scene id="w"><TimerEvent id="t" handler="tick" at="100"/>
        <Solid id="box"><GeomCube id="c"/><VolBox id="v"/></Solid></Scene>)";
    struct Switch {
        const char* name;
        std::vector<char> sources; // 'm' model, 'x' XML
    };
    const Switch switches[] = {
        {"model to XML", {'m', 'x'}},
        {"XML to model", {'x', 'm'}},
        {"XML to XML", {'x', 'x'}},
        {"model, XML, model, XML", {'m', 'x', 'm', 'x'}},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        RecordingPlayer player;
        player.documentFactory = [] { return std::make_unique<CXercesSceneDocument>(); };
        InstallView(player);
        CScene* first = nullptr;
        for (std::size_t i = 0; i < s.sources.size(); ++i) {
            const bool isXml = s.sources[i] == 'x';
            const std::size_t cleared = player.Texts("ClearTimeout").size();
            if (isXml)
                player.SelectXmlSource(xml);
            else
                player.SelectModelSource(model);
            ASSERT_TRUE(player.DisplayScene());
            CScene* scene = player.GetScene();
            ASSERT_NE(scene, nullptr);
            if (!first)
                first = scene;
            EXPECT_EQ(scene, first); // the player's one scene, refilled
            EXPECT_EQ(scene->FindSolid("box") != nullptr, isXml);
            EXPECT_EQ(scene->FindSolid("mySolid") != nullptr, !isXml);
            // Leaving an XML scene cancels its time-out, whatever the next source is.
            const bool leftXml = i > 0 && s.sources[i - 1] == 'x';
            EXPECT_EQ(player.Texts("ClearTimeout").size(), cleared + (leftXml ? 1 : 0)) << i;
        }
    }
}

TEST(Display, BrokenModelStillGetsAScene)
{
    CTempDir dir;
    RecordingPlayer player;
    InstallView(player);
    CMessageRecorder messages;
    std::vector<unsigned char> bytes = ModelWithView();
    bytes[12] ^= 0x40; // fails the checksum
    player.SetModelFilePath(WriteModel(dir, "bad.vtz", bytes));
    player.SetSourceIsModel(true);
    player.SetSceneShown(false);
    EXPECT_TRUE(player.DisplayScene());
    EXPECT_FALSE(messages.Messages().empty());
    ASSERT_NE(player.GetScene(), nullptr);
    EXPECT_NE(player.GetScene()->FindSolid("myCamera"), nullptr);
}

TEST(ModelBinding, BoundsOfTheSelectedGroupAndTheOwnersPosition)
{
    CQemWriter w;
    std::vector<CQemWriter::Vec> points = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 6}};
    w.Grou(3).Shap().Geom(points, 1, {4, 0, 1, 2, 3}).ShapEnd().GrouEnd().Eof();
    CTempDir dir;
    auto model = std::make_shared<CQEMReader>(WriteModel(dir, "g.vtz", w.Finish()).c_str(), 128);

    CScene scene;
    auto solid = std::make_unique<CSolid>("s", &scene);
    auto geom = std::make_unique<CGeomURL>("g");
    CGeomURL* g = geom.get();
    geom->SetGroup(3);
    geom->SetOwner(solid.get());
    CSolid* s = solid.get();
    solid->SetGeometry(std::move(geom));
    scene.AddSolid(std::move(solid));
    g->SetModel(model);
    EXPECT_EQ(g->GetBoundingBox().ToString(), "-1.000000 -2.000000 -3.000000 1.000000 2.000000 3.000000 ");
    EXPECT_FLOAT_EQ(g->GetBoundingSphere().GetRadius(), std::sqrt(14.0f));
    EXPECT_EQ(s->GetAttribute("position"), "1.000000 2.000000 3.000000");

    CGeomURL missing("m");
    missing.SetOwner(s);
    missing.SetGroup(7);
    missing.SetModel(model); // no such group: bounds stay
    EXPECT_EQ(missing.GetBoundingSphere().GetRadius(), 0.0f);
}

TEST(ModelBinding, SurfaceShapesGiveTheGroupItsBounds)
{
    // A group holding only a Coons patch of a 2 x 4 rectangle.
    CQemWriter w;
    CQemWriter::CurveChunk loop;
    loop.points = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}, {0, 0, 0}};
    w.Grou(4).Coon({loop}).GrouEnd().Eof();
    CTempDir dir;
    auto model = std::make_shared<CQEMReader>(WriteModel(dir, "s.vtz", w.Finish()).c_str(), 128);
    ASSERT_GT(model->GetTriangleCount(0), 0);

    CScene scene;
    auto solid = std::make_unique<CSolid>("s", &scene);
    auto geom = std::make_unique<CGeomURL>("g");
    CGeomURL* g = geom.get();
    geom->SetGroup(4);
    geom->SetOwner(solid.get());
    solid->SetGeometry(std::move(geom));
    scene.AddSolid(std::move(solid));
    g->SetModel(model);
    EXPECT_EQ(g->GetBoundingBox().ToString(), "-1.000000 -2.000000 0.000000 1.000000 2.000000 0.000000 ");
}

TEST(ModelBinding, VolGeomTakesNumberedGroupsOrTheNamedOne)
{
    CQemWriter w;
    w.Grou(0).GrouEnd().Grou(1).GrouEnd();
    w.GrouNamed("wheel").Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    CTempDir dir;
    auto model = std::make_shared<CQEMReader>(WriteModel(dir, "w.vtz", w.Finish()).c_str(), 128);
    struct Case {
        int group;
        const char* name;
        bool surface;
    } cases[] = {{-1, nullptr, false}, {-1, "wheel", true}, {2, "wheel", false}, {1, "wheel", false}};
    for (const Case& c : cases) {
        CVolGeom v("v");
        v.SetGroup(c.group);
        if (c.name)
            v.SetShapeName(c.name);
        v.SetModel(model);
        v.BuildKitShape(nullptr);
        EXPECT_EQ(v.GetKitSurface() != nullptr, c.surface) << c.group << " " << (c.name ? c.name : "-");
    }
}
