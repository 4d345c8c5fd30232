// A scene whose bodies lie inside each other in their thousands stops simulating (the physics
// kit's limit on pairs and contacts for its bodies); the player tells the user once, in the page's
// alert, naming the source as the page named it, and reports it, in the same words, as a failure
// of the run to the program hosting it; the scene stays shown. A new load of the source starts a
// new simulation, and says so again if it stops again.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Scene.h"
#include "platform/services/RunFailures.h"
#include "player/XercesSceneDocument.h"
#include "support/FakeView.h"
#include "support/ModelFixtures.h"
#include "support/RecordingPlayer.h"

namespace {

// Spheres of radius 0.5, all at the origin or one metre apart in a row.
std::string sphere_scene(int spheres, bool heaped)
{
    std::string xml = "<Scene id=\"w\">";
    for (int i = 0; i < spheres; ++i) {
        const std::string id = std::to_string(i);
        xml += "<Solid id=\"s" + id + "\" position=\"" + (heaped ? "0" : std::to_string(i * 2)) +
               " 0 0\"><VolSphere id=\"v" + id + "\" radius=\"0.5\"/></Solid>";
    }
    return xml + "</Scene>";
}

std::vector<std::string> alerts(const RecordingPlayer& player)
{
    std::vector<std::string> out;
    for (const std::string& script : player.Texts("ExecScript"))
        if (script.rfind("alert(", 0) == 0)
            out.push_back(script);
    return out;
}

// Hears the failures the player reports for as long as it lives, as the hosting program does.
class Listening {
public:
    explicit Listening(RunFailureListener listener) : m_outer(run_failures_listen(std::move(listener))) {}
    ~Listening() { run_failures_listen(std::move(m_outer)); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

private:
    RunFailureListener m_outer;
};

struct Case {
    const char* name;
    bool heaped;
    const char* pageName;  // what the page called the source; empty: the file's own name
    const char* said;      // the alert's text after the source's name, or null for none
};

const Case kCases[] = {
    {"1000 spheres at one point", true, "", ": the simulation stopped: too many bodies lie inside each other"},
    {"1000 spheres at one point, named by the page", true, "http://site/heap.xml",
     ": the simulation stopped: too many bodies lie inside each other"},
    {"1000 spheres apart", false, "", nullptr},
};

}  // namespace

TEST(SimulationStop, SaidOnceNamingTheSourceAndAgainAfterAReload)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string file = dir.Path("heap.xml");
        std::ofstream(file) << sphere_scene(1000, c.heaped);
        RecordingPlayer player;
        player.documentFactory = [] { return std::make_unique<CXercesSceneDocument>(); };
        auto v = std::make_unique<FakeView>();
        FakeView* view = v.get();
        FakeRenderer* renderer = view->InstallRenderer(20);
        renderer->SetPlayer(&player);
        view->SetPlayer(&player);
        player.SetView(std::move(v));
        std::vector<std::string> failures;
        const Listening listening([&failures](const std::string& text) { failures.push_back(text); });
        const std::string named = *c.pageName ? c.pageName : file;
        for (int load = 0; load < 2; ++load) {
            SCOPED_TRACE(load);
            player.SelectXmlSource(file);
            player.SetXMLSourceName(c.pageName);
            ASSERT_TRUE(player.DisplayScene());
            renderer->SetAnimation(true);
            player.calls.clear();
            failures.clear();
            // Two seconds of frames.
            for (int frame = 0; frame < 100; ++frame)
                renderer->DrawFrame();
            const std::vector<std::string> said = alerts(player);
            if (!c.said) {
                EXPECT_TRUE(said.empty()) << said.front();
                EXPECT_TRUE(failures.empty()) << failures.front();
                continue;
            }
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said.front().rfind("alert('" + named + c.said, 0), 0u) << said.front();
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ("alert('" + failures.front() + "')", said.front());
            // Still shown: every solid is there.
            ASSERT_NE(player.GetScene(), nullptr);
            EXPECT_NE(player.GetScene()->FindSolid("s999"), nullptr);
        }
    }
}
