#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Scene.h"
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
