#include <gtest/gtest.h>

#include <string>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "player/DownloadManager.h"
#include "support/XmlSceneFixture.h"

namespace {

// A host that hands every request to the download manager, as the plug-in does, and never
// delivers on its own: the test ends the downloads.
class DownloadingPlayer : public RecordingPlayer {
public:
    void RequestDownload(const std::string& url, CSceneElement* element) override
    {
        RecordingPlayer::RequestDownload(url, element);
        GetDownloadManager()->AddRequest(url, element);
    }
};

struct PendingCase {
    const char* name;
    const char* solid; // the body of Solid "s"
    const char* removed; // the element a script removes; none when a later element replaces
};

// Elements that still wait for their file when they go: replaced by a later element of the same
// solid, or removed by a script.
const PendingCase CASES[] = {
    {"GeomURLReplaced", R"(<GeomURL id="m" url="a.vtz"/><GeomCube id="c"/><VolBox id="v"/>)", nullptr},
    {"VolGeomReplaced", R"(<GeomCube id="c"/><VolGeom id="m" url="a.vtz"/><VolBox id="v"/>)", nullptr},
    {"EnvMapGeometryReplaced", R"(<GeomCube id="c"><EnvMap id="e" url="sky.jpg"/></GeomCube><GeomSphere id="g"/>)",
     nullptr},
    {"GeomURLRemoved", R"(<GeomURL id="m" url="a.vtz"/><VolBox id="v"/>)", "m"},
    {"VolGeomRemoved", R"(<GeomCube id="c"/><VolGeom id="m" url="a.vtz"/>)", "m"},
    {"EnvMapRemoved", R"(<GeomCube id="c"><EnvMap id="e" url="sky.jpg"/></GeomCube><VolBox id="v"/>)", "e"},
    {"ParticleTextureRemoved", R"(<GeomCube id="c"/><ParticleSystem id="p" particleTexture="dot.jpg"/>)", "p"},
};

class PendingDownloadDropped : public ::testing::TestWithParam<PendingCase> {
protected:
    void SetUp() override
    {
        doc = player.MakeSceneDocument<CXercesSceneDocument>();
    }

    void Load(const std::string& xml)
    {
        doc->SetSourceFile(folder.Write("scene.xml", xml));
        ASSERT_TRUE(doc->Load());
        player.GetDownloadManager()->SetScene(doc->GetScene());
    }

    TempFolder folder;
    DownloadingPlayer player;
    CXercesSceneDocument* doc = nullptr;
};

} // namespace

TEST_P(PendingDownloadDropped, ReleasesTheSolidAndTheScene)
{
    const PendingCase& c = GetParam();
    Load(std::string("<Scene id=\"w\"><Solid id=\"s\">") + c.solid + "</Solid><Solid id=\"other\"/></Scene>");
    if (c.removed)
        doc->RemoveXMLNode(c.removed);
    CSolid* s = doc->GetScene()->FindSolid("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetPendingLoads(), 0);
    EXPECT_NE(s->GetBody(), nullptr);
    EXPECT_TRUE(doc->GetScene()->IsLoaded());

    // The file arriving later finds nobody waiting: nothing is released twice, nothing freed is
    // touched.
    ASSERT_EQ(player.downloads.size(), 1u);
    player.GetDownloadManager()->OnDownloadDone(player.downloads[0].first, std::string());
    EXPECT_EQ(s->GetPendingLoads(), 0);
    EXPECT_TRUE(player.Texts("ExecScript").empty());
}

INSTANTIATE_TEST_SUITE_P(Elements, PendingDownloadDropped, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

using PendingDownloadScene = PendingDownloadDropped;

TEST_F(PendingDownloadScene, AFileServedAtOnceDoesNotEndTheWaitOfAnotherSolid)
{
    // b.vtz ended before the scene asks for it (here: without a file), so its solid is served
    // inside the walk; the scene still waits for a.vtz. As on a reload, the download manager
    // already knows the scene.
    player.GetDownloadManager()->SetScene(player.GetScene());
    player.GetDownloadManager()->AddRequest("b.vtz", nullptr);
    player.GetDownloadManager()->OnDownloadDone("b.vtz", std::string());
    Load(R"(<Scene id="w"><Solid id="a"><GeomURL id="ma" url="a.vtz"/></Solid>
        <Solid id="b"><GeomURL id="mb" url="b.vtz"/></Solid></Scene>)");
    CScene* scene = doc->GetScene();
    EXPECT_NE(scene->FindSolid("b")->GetBody(), nullptr);
    EXPECT_EQ(scene->FindSolid("a")->GetPendingLoads(), 1);
    EXPECT_FALSE(scene->IsLoaded());
    player.GetDownloadManager()->OnDownloadDone("a.vtz", std::string());
    EXPECT_TRUE(scene->IsLoaded());
}
