#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/geoms/EnvMap.h"
#include "core/geoms/GeomCube.h"
#include "core/geoms/GeomURL.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolGeom.h"
#include "geometry/images/ImageBudget.h"
#include "geometry/model/QEMReader.h"
#include "player/DownloadManager.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"
#include "support/RecordingPlayer.h"

namespace {

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A scene with solids whose elements wait for files, as the scene document leaves them.
struct DownloadFixture : ::testing::Test {
    DownloadFixture()
    {
        manager = player.GetDownloadManager();
        manager->SetScene(&scene);
        WriteFile(dir.Path("cube.vtz"), cube_model());
        WriteFile(dir.Path("sky.jpg"), jpeg_make_solid(8, 8, {10, 20, 30}));
        WriteFile(dir.Path("bad.jpg"), {'n', 'o', 't'});
    }

    CGeomURL* AddModelSolid(const char* name, const char* url)
    {
        auto solid = std::make_unique<CSolid>(name, &scene);
        auto geom = std::make_unique<CGeomURL>((std::string(name) + "Geom").c_str());
        geom->SetUrl(url);
        geom->SetOwner(solid.get());
        CGeomURL* g = geom.get();
        solid->SetGeometry(std::move(geom));
        solid->SetVolume(std::make_unique<CVolBox>("v"));
        solid->AddPendingLoad();
        solid->SetSceneWaiting(true);
        scene.AddPendingLoad();
        scene.AddSolid(std::move(solid));
        return g;
    }

    CVolGeom* AddVolumeSolid(const char* name, const char* url)
    {
        auto solid = std::make_unique<CSolid>(name, &scene);
        auto geom = std::make_unique<CGeomCube>("g", 1.0f);
        geom->SetOwner(solid.get());
        solid->SetGeometry(std::move(geom));
        auto volume = std::make_unique<CVolGeom>("v");
        volume->SetUrl(url);
        volume->SetOwner(solid.get());
        CVolGeom* v = volume.get();
        solid->SetVolume(std::move(volume));
        solid->AddPendingLoad();
        solid->SetSceneWaiting(true);
        scene.AddPendingLoad();
        scene.AddSolid(std::move(solid));
        return v;
    }

    CEnvMap* AddEnvMapSolid(const char* name)
    {
        auto solid = std::make_unique<CSolid>(name, &scene);
        auto geom = std::make_unique<CGeomCube>("g", 1.0f);
        geom->SetOwner(solid.get());
        auto map = std::make_unique<CEnvMap>();
        CEnvMap* m = map.get();
        geom->SetEnvMap(std::move(map));
        solid->SetGeometry(std::move(geom));
        solid->AddPendingLoad();
        solid->SetSceneWaiting(true);
        scene.AddPendingLoad();
        scene.AddSolid(std::move(solid));
        return m;
    }

    CTempDir dir;
    RecordingPlayer player;
    CDownloadManager* manager = nullptr;
    CScene scene;
};

} // namespace

TEST_F(DownloadFixture, TwoWaitersOneDownloadBothServedInOrder)
{
    CGeomURL* a = AddModelSolid("a", "models/cube.vtz");
    CGeomURL* b = AddModelSolid("b", "models/cube.vtz");
    EXPECT_TRUE(manager->AddRequest("models/cube.vtz", a));
    EXPECT_FALSE(manager->AddRequest("models/cube.vtz", b));
    EXPECT_FALSE(scene.IsLoaded());
    manager->OnDownloadDone("http://host/page/models/cube.vtz", dir.Path("cube.vtz"));
    ASSERT_NE(a->GetModel(), nullptr);
    EXPECT_EQ(a->GetModel(), b->GetModel()); // shared through the model cache
    EXPECT_TRUE(scene.IsLoaded());
    CSolid* sa = scene.FindSolid("a");
    EXPECT_NE(sa->GetBody(), nullptr);
    EXPECT_TRUE(player.Texts("ExecScript").empty());
}

TEST_F(DownloadFixture, ArrivedFileIsServedAtOnce)
{
    CGeomURL* a = AddModelSolid("a", "cube.vtz");
    manager->AddRequest("cube.vtz", a);
    manager->OnDownloadDone("cube.vtz", dir.Path("cube.vtz"));
    CGeomURL* late = AddModelSolid("late", "cube.vtz");
    EXPECT_FALSE(manager->AddRequest("cube.vtz", late));
    EXPECT_NE(late->GetModel(), nullptr);
    EXPECT_TRUE(scene.FindSolid("late")->IsLoaded());
}

TEST_F(DownloadFixture, DeliveryBeforeItsCountLeavesTheSolidWaiting)
{
    // A host that delivers inside the request serves the file before the builder counts the
    // wait: the count passes through -1, which is not "loaded".
    CGeomURL* a = AddModelSolid("a", "cube.vtz");
    CSolid* solid = scene.FindSolid("a");
    solid->RemovePendingLoad();
    manager->AddRequest("cube.vtz", a);
    manager->OnDownloadDone("cube.vtz", dir.Path("cube.vtz"));
    EXPECT_EQ(solid->GetPendingLoads(), -1);
    EXPECT_FALSE(solid->IsLoaded());
    EXPECT_EQ(solid->GetBody(), nullptr);
    EXPECT_FALSE(scene.IsLoaded());
    solid->AddPendingLoad();
    EXPECT_TRUE(solid->IsLoaded());
}

TEST_F(DownloadFixture, ReportedUrlMustEndWithTheRequestedOne)
{
    CGeomURL* a = AddModelSolid("a", "http://host/models/cube.vtz");
    manager->AddRequest("http://host/models/cube.vtz", a);
    manager->OnDownloadDone("models/cube.vtz", dir.Path("cube.vtz"));
    EXPECT_EQ(a->GetModel(), nullptr);
    EXPECT_TRUE(manager->GetRecords()[0].localFile.empty());
}

TEST_F(DownloadFixture, BadImageAlertsOncePerWaiterAndStillLoads)
{
    CEnvMap* m1 = AddEnvMapSolid("one");
    CEnvMap* m2 = AddEnvMapSolid("two");
    manager->AddRequest("bad.jpg", m1);
    manager->AddRequest("bad.jpg", m2);
    manager->OnDownloadDone("bad.jpg", dir.Path("bad.jpg"));
    EXPECT_EQ(player.Texts("ExecScript"),
              (std::vector<std::string>(2, "alert('Error while downloading file: bad.jpg')")));
    EXPECT_EQ(m1->GetImage(), nullptr);
    EXPECT_TRUE(scene.IsLoaded());
}

TEST_F(DownloadFixture, GoodImageReachesTheMap)
{
    CEnvMap* m = AddEnvMapSolid("one");
    manager->AddRequest("sky.jpg", m);
    manager->OnDownloadDone("sky.jpg", dir.Path("sky.jpg"));
    EXPECT_NE(m->GetImage(), nullptr);
    EXPECT_TRUE(scene.FindSolid("one")->GetGeometry()->HasEnvMap());
}

TEST_F(DownloadFixture, FailedDownloadIsNotStartedAgainAndItsWaitersStillLoad)
{
    CGeomURL* a = AddModelSolid("a", "cube.vtz");
    manager->AddRequest("cube.vtz", a);
    manager->OnDownloadDone("cube.vtz", "");
    EXPECT_EQ(player.Texts("ExecScript").size(), 1u);
    EXPECT_TRUE(scene.FindSolid("a")->IsLoaded());
    CGeomURL* b = AddModelSolid("b", "cube.vtz");
    EXPECT_FALSE(manager->AddRequest("cube.vtz", b)); // no second download ...
    EXPECT_EQ(manager->GetRecords().size(), 1u);
    EXPECT_EQ(player.Texts("ExecScript").size(), 2u); // ... and the failure at once
    EXPECT_EQ(b->GetModel(), nullptr);
    EXPECT_TRUE(scene.IsLoaded());
}

TEST_F(DownloadFixture, RemovedSolidWaitsNoMore)
{
    CGeomURL* a = AddModelSolid("a", "cube.vtz");
    manager->AddRequest("cube.vtz", a);
    scene.SetObserver(&player);
    scene.RemoveSolid(scene.FindSolid("a"));
    EXPECT_TRUE(scene.IsLoaded());
    manager->OnDownloadDone("cube.vtz", dir.Path("cube.vtz")); // must not touch the deleted geometry
    EXPECT_EQ(scene.GetSolidCount(), 0);
}

TEST_F(DownloadFixture, UrlsMatchAsWholePathSegments)
{
    CGeomURL* a = AddModelSolid("a", "a.vtz");
    CGeomURL* dot = AddModelSolid("dot", "./models/c.vtz");
    manager->AddRequest("a.vtz", a);
    manager->AddRequest("./models/c.vtz", dot);
    manager->OnDownloadDone("http://host/ba.vtz", dir.Path("cube.vtz"));
    EXPECT_EQ(a->GetModel(), nullptr);
    manager->OnDownloadDone("http://host/page/a.vtz", dir.Path("cube.vtz"));
    EXPECT_NE(a->GetModel(), nullptr);
    manager->OnDownloadDone("http://host/page/models/c.vtz", dir.Path("cube.vtz"));
    EXPECT_NE(dot->GetModel(), nullptr);
}

TEST_F(DownloadFixture, CachesAreKeyedByTheRequestedUrl)
{
    CGeomURL* a = AddModelSolid("a", "cube.vtz");
    manager->AddRequest("cube.vtz", a);
    manager->OnDownloadDone("http://host/page/cube.vtz", dir.Path("cube.vtz"));
    CGeomURL* b = AddModelSolid("b", "cube.vtz");
    manager->AddRequest("cube.vtz", b); // served at once, from the same cache entry
    EXPECT_EQ(a->GetModel(), b->GetModel());
    EXPECT_EQ(manager->GetModelCache().GetCount(), 1);
}

// One model held by two solids (two geometries, or a geometry and a volume): it stays, whole,
// while either of them lives, whichever goes first.
TEST_F(DownloadFixture, SharedModelStaysWhileEitherHolderLives)
{
    for (bool volume : {false, true}) {
        for (const char* first : {"a", "b"}) {
            CGeomURL* a = AddModelSolid("a", "cube.vtz");
            manager->AddRequest("cube.vtz", a);
            std::function<CQEMReader*()> modelOfB;
            if (volume) {
                CVolGeom* v = AddVolumeSolid("b", "cube.vtz");
                manager->AddRequest("cube.vtz", v);
                modelOfB = [v] { return v->GetModel(); };
            } else {
                CGeomURL* g = AddModelSolid("b", "cube.vtz");
                manager->AddRequest("cube.vtz", g);
                modelOfB = [g] { return g->GetModel(); };
            }
            manager->OnDownloadDone("cube.vtz", dir.Path("cube.vtz"));
            ASSERT_EQ(a->GetModel(), modelOfB()) << volume << first;
            const std::weak_ptr<CQEMReader> model = a->ShareModel();
            const bool aFirst = std::string(first) == "a";
            CQEMReader* remaining = aFirst ? modelOfB() : a->GetModel();
            scene.RemoveSolid(scene.FindSolid(first));
            ASSERT_FALSE(model.expired()) << volume << first;
            EXPECT_EQ(remaining->GetTriangleCount(0), 12) << volume << first;
            scene.RemoveSolid(scene.FindSolid(aFirst ? "b" : "a"));
            EXPECT_TRUE(model.expired()) << volume << first;
        }
    }
}

// A page that shows one model after another, by new scenes or by a new url on the same geometry:
// the cache keeps only the model in use, and the budget only the bytes of its image.
TEST_F(DownloadFixture, SwitchingModelsKeepsOnlyTheHeldOne)
{
    CQemWriter::MappChunk image;
    image.width = image.height = 16;
    image.components = 3;
    image.jpeg = jpeg_make_solid(16, 16, {0, 90, 200});
    CQemWriter w;
    w.Grou(1).Shap().Mapp(image).Cull(1).ShapEnd().GrouEnd().Eof();
    const std::vector<unsigned char> textured = w.Finish();
    constexpr int kModels = 6;
    for (int i = 0; i < kModels; ++i)
        WriteFile(dir.Path("m" + std::to_string(i) + ".vtz"), textured);
    const std::int64_t imageBytes = 16 * 16 * 3;
    for (bool newScene : {true, false}) {
        const std::int64_t before = CImageBudget::Get().GetUsed();
        CGeomURL* g = nullptr;
        for (int i = 0; i < kModels; ++i) {
            const std::string url = std::string(newScene ? "s" : "g") + "/m" + std::to_string(i) + ".vtz";
            if (newScene && scene.FindSolid("a"))
                scene.RemoveSolid(scene.FindSolid("a"));
            if (newScene || !g)
                g = AddModelSolid("a", url.c_str());
            g->SetUrl(url.c_str());
            if (manager->AddRequest(url, g))
                manager->OnDownloadDone(url, dir.Path("m" + std::to_string(i) + ".vtz"));
            ASSERT_NE(g->GetModel(), nullptr) << url;
            EXPECT_LE(manager->GetModelCache().GetCount(), 1) << url;
            EXPECT_EQ(CImageBudget::Get().GetUsed(), before + imageBytes) << url;
        }
        scene.RemoveSolid(scene.FindSolid("a"));
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before);
    }
}

TEST_F(DownloadFixture, RelativeFormsAreServedByTheNotifiedUrl)
{
    struct Form {
        const char* requested;
        const char* reported;
        bool served;
    };
    const Form forms[] = {
        {"sub/../cube.vtz", "file:///page/cube.vtz", true},
        {"models/./cube.vtz", "file:///page/models/cube.vtz", true},
        {"./models/../models/cube.vtz", "file:///page/models/cube.vtz", true},
        {"cube.vtz?v=1", "file:///page/cube.vtz", true},
        {"cube.vtz#top", "file:///page/cube.vtz", true},
        {"cube.vtz?v=1", "http://host/page/cube.vtz?v=1#x", true},
        {"cube.vtz?v=1", "http://host/page/cube.vtz?v=2", false},
        {"models/cube.vtz", "file:///page/othermodels/cube.vtz", false},
        {"../cube.vtz", "file:///cube.vtz", false},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(std::string(f.requested) + " <- " + f.reported);
        CDownloadManager fresh(&player);
        fresh.SetScene(&scene);
        CGeomURL* g = AddModelSolid(f.requested, f.requested);
        fresh.AddRequest(f.requested, g);
        fresh.OnDownloadDone(f.reported, dir.Path("cube.vtz"));
        EXPECT_EQ(g->GetModel() != nullptr, f.served);
    }
}

TEST_F(DownloadFixture, TheRequestedUrlItselfServesOnlyItsOwnRecord)
{
    // A host that reports the url it requested: "models/cube.vtz" is not the file "cube.vtz".
    CGeomURL* top = AddModelSolid("top", "cube.vtz");
    CGeomURL* nested = AddModelSolid("nested", "models/cube.vtz");
    manager->AddRequest("cube.vtz", top);
    manager->AddRequest("models/cube.vtz", nested);
    manager->OnDownloadDone("models/cube.vtz", dir.Path("cube.vtz"));
    EXPECT_NE(nested->GetModel(), nullptr);
    EXPECT_EQ(top->GetModel(), nullptr);
    EXPECT_TRUE(manager->GetRecords()[0].localFile.empty());
}

TEST_F(DownloadFixture, AScriptRunByADeliveryMayRemoveAnyWaiter)
{
    CGeomURL* a = AddModelSolid("a", "cube.vtz");
    manager->AddRequest("cube.vtz", a);
    manager->AddRequest("cube.vtz", AddModelSolid("b", "cube.vtz"));
    scene.SetObserver(&player);
    // The alert for a's failed download runs page code that removes a itself and b, which
    // still waits.
    player.onScript = [&](const std::string&) {
        for (const char* name : {"a", "b"})
            if (CSolid* solid = scene.FindSolid(name))
                scene.RemoveSolid(solid);
    };
    EXPECT_EQ(manager->OnDownloadDone("cube.vtz", ""), 1);
    EXPECT_EQ(player.Texts("ExecScript").size(), 1u);
    EXPECT_TRUE(scene.IsLoaded());
}

// Every file the scene reads is charged to its work budget, under whatever URL: a model that
// several query strings name is read as many times, each read charged, and the read the budget
// cannot afford leaves its geometry with an empty model, the scene saying which file and the
// limit; what was read before keeps its models, and a URL read before is served from the cache
// without a new charge. A model's work is the scene's again once the model goes.
TEST_F(DownloadFixture, EveryReadIsChargedToTheScenesBudget)
{
    const std::vector<unsigned char> cube = cube_model();
    CQEMReader probe(16);
    ASSERT_EQ(probe.LoadMemory(cube.data(), cube.size()), 0);
    const std::int64_t work = probe.GetWork();
    ASSERT_GT(work, 0);
    scene.GetLimits().SetWorkLimit(3 * work);
    std::vector<CGeomURL*> geometries;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "s" + std::to_string(i), url = "cube.vtz?v=" + std::to_string(i);
        geometries.push_back(AddModelSolid(name.c_str(), url.c_str()));
        manager->AddRequest(url, geometries.back());
        manager->OnDownloadDone(url, dir.Path("cube.vtz"));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(geometries[std::size_t(i)]->GetModel()->GetTriangleCount(0), 12) << i;
    EXPECT_EQ(geometries[3]->GetModel()->m_numShapes, 0);
    EXPECT_EQ(scene.GetLimits().GetWorkUsed(), 3 * work);
    EXPECT_EQ(scene.TakeLimitRefusal(), "cube.vtz?v=3: the model asks for more than the 0 units of work left of the " +
                                            std::to_string(3 * work) +
                                            " a scene may hold (points, triangles, texture pixels, weighed "
                                            "crossings and sweeps, materials and animation commands)");
    CGeomURL* again = AddModelSolid("again", "cube.vtz?v=0");
    manager->AddRequest("cube.vtz?v=0", again);
    EXPECT_EQ(again->GetModel(), geometries[0]->GetModel());
    EXPECT_EQ(scene.GetLimits().GetWorkUsed(), 3 * work);
    scene.RemoveSolid(scene.FindSolid("s1"));
    EXPECT_EQ(scene.GetLimits().GetWorkUsed(), 2 * work);
    EXPECT_EQ(scene.TakeLimitRefusal(), "");
}
