#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "support/XmlSceneFixture.h"

namespace {

std::vector<std::string> example_scenes()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(VT_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class XmlExamples : public XmlSceneFixture, public ::testing::WithParamInterface<std::string> {};

} // namespace

// Every example loads without an alert, and every element with an id made its scene object.
TEST_P(XmlExamples, LoadsCompletely)
{
    doc->SetSourceFile(GetParam());
    ASSERT_TRUE(doc->Load());
    ASSERT_NE(Scene(), nullptr);
    EXPECT_TRUE(player.Texts("ExecScript").empty());
    EXPECT_GT(Scene()->GetSolidCount(), 0);

    CXmlDom* dom = doc->GetDom();
    std::vector<XmlNode> pending{dom->GetDocumentElement()};
    while (!pending.empty()) {
        XmlNode node = pending.back();
        pending.pop_back();
        for (XmlNode c = dom->GetFirstChild(node); c; c = dom->GetNextSibling(c))
            pending.push_back(c);
        std::string id;
        if (!dom->IsElement(node) || dom->GetName(node) == "ExtraParam" || !dom->GetAttribute(node, "id", id) || id.empty())
            continue;
        EXPECT_NE(Scene()->FindElement(id.c_str()), nullptr) << dom->GetName(node) << " " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, XmlExamples, ::testing::ValuesIn(example_scenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c); }, '_');
                             return name;
                         });

// examples/forces.xml: the damped spring holds the weight under the hook, stretched past its resting
// length by the weight's pull (m g / k = 9.81 / 20), and the swing dies down.
TEST_F(XmlSceneFixture, ForcesExampleSpringHoldsTheWeightUnderTheHook)
{
    doc->SetSourceFile(VT_EXAMPLES_DIR "/forces.xml");
    ASSERT_TRUE(doc->Load());
    ASSERT_NE(Scene(), nullptr);
    CSolid* weight = dynamic_cast<CSolid*>(Scene()->FindElement("weight"));
    ASSERT_NE(weight, nullptr);
    Scene()->SetRunning(true);
    int now = 0;
    auto run_to = [&](int until) {
        for (; now <= until; now += 20)
            Scene()->Simulate(now);
    };
    run_to(29000);
    const Point before = weight->GetPosition();
    run_to(30000);
    // The hook is at y = 4, the spring ends 0.3 above the weight's centre.
    const Point p = weight->GetPosition();
    EXPECT_NEAR(p.x, -4.0f, 0.01f);
    EXPECT_NEAR(p.y, 4.0f - 2.0f - 9.81f / 20.0f - 0.3f, 0.03f);
    EXPECT_NEAR(p.y, before.y, 0.005f);
}
