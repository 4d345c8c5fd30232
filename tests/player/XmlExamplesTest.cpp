#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "platform/physics/PhysicsKit.h"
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

namespace {

// examples/links.xml with its elements in another order: the bead's solid moved after the pole and
// the foot, or the foot first.
std::string links_example(bool beadLast, bool footFirst)
{
    std::ifstream in(VT_EXAMPLES_DIR "/links.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    const auto take = [&xml](const std::string& startMark) {
        const std::size_t start = xml.find(startMark);
        const std::size_t end = xml.find("</Solid>", start) + std::string("</Solid>").size();
        std::string solid = xml.substr(start, end - start);
        xml.erase(start, end - start);
        return solid;
    };
    if (beadLast) {
        const std::string bead = take("<Solid id=\"bead\"");
        xml.insert(xml.find("</Scene>"), bead + "\n");
    }
    if (footFirst) {
        const std::string foot = take("<Solid id=\"foot\"");
        xml.insert(xml.find("<Solid id=\"door\""), foot + "\n");
    }
    return xml;
}

struct ElementOrder {
    const char* name;
    bool beadLast;
    bool footFirst;
};

void PrintTo(const ElementOrder& order, std::ostream* os)
{
    *os << order.name;
}

const ElementOrder kLinksOrders[] = {
    {"as_written", false, false}, {"bead_last", true, false}, {"foot_first", false, true},
    {"foot_first_bead_last", true, true}};

class LinksExample : public XmlSceneFixture, public ::testing::WithParamInterface<ElementOrder> {};

} // namespace

// examples/links.xml: the bead slides down the pole and comes to rest on the foot (centre 0.2 above
// the foot's top at y = -2.9), whatever the order of the elements: from 5 s to 20 s it neither
// moves nor turns about the pole.
TEST_P(LinksExample, BeadComesToRestOnTheFoot)
{
    const ElementOrder& order = GetParam();
    ASSERT_TRUE(Load(links_example(order.beadLast, order.footFirst), "links.xml"));
    ASSERT_NE(Scene(), nullptr);
    CSolid* bead = dynamic_cast<CSolid*>(Scene()->FindElement("bead"));
    ASSERT_NE(bead, nullptr);
    Scene()->SetRunning(true);
    int now = 0;
    const auto run_to = [&](int until) {
        for (; now <= until; now += 20)
            Scene()->Simulate(now);
    };
    run_to(5000);
    const PhysQuat turned = bead->GetBody()->GetOrientation();
    const Point at = bead->GetPosition();
    EXPECT_NEAR(at.y, -2.7f, 0.01f);
    run_to(20000);
    const PhysQuat q = bead->GetBody()->GetOrientation();
    // The angle between the two orientations, in degrees.
    const double dot = std::fabs(q.w * turned.w + q.x * turned.x + q.y * turned.y + q.z * turned.z);
    EXPECT_LT(2.0 * std::acos(std::min(dot, 1.0)) * 180.0 / 3.141592653589793, 0.1);
    EXPECT_LT((bead->GetPosition() - at).Length(), 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Orders, LinksExample, ::testing::ValuesIn(kLinksOrders),
                         [](const ::testing::TestParamInfo<ElementOrder>& info) { return std::string(info.param.name); });
