#include <gtest/gtest.h>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "player/SceneDocument.h"

namespace {

// A binding that keeps the base's defaults and lets the test drive the update state.
class TestDocument : public CSceneDocument {
public:
    bool Load() override { return false; }
    bool ResetScene() override { return false; }
    void RemoveXMLNode(const std::string&) override {}
    void UpdateXMLNode(const std::string&) override {}
    void UpdateXMLNodeAttr(const std::string&, const std::string&, const std::string&) override {}
    std::string GetExtraParam(const std::string&, const std::string&) override { return ""; }
    void SetExtraParam(const std::string&, const std::string&, const std::string&) override {}

    using CSceneDocument::BeginAttributeUpdate;
    using CSceneDocument::EndAttributeUpdate;
    void UseScene(CScene* s) { m_scene = s; }
};

class NamedSolid : public CSolid {
public:
    using CSolid::CSolid;
    std::string GetAttribute(const std::string& name) override { return name == "mass" ? "2.000000" : ""; }
};

} // namespace

TEST(SceneDocument, SourceFileBarsBecomeColons)
{
    TestDocument d;
    d.SetSourceFile("C|/scenes|x/a.xml");
    EXPECT_EQ(d.GetSourceFile(), "C:/scenes:x/a.xml");
    EXPECT_EQ(d.GetSourceId(), "");
    d.SetSourceId("island");
    EXPECT_EQ(d.GetSourceFile(), "");
    EXPECT_EQ(d.GetSourceId(), "island");
    d.SetSourceFile("/a.xml");
    EXPECT_EQ(d.GetSourceId(), "");
}

TEST(SceneDocument, GetAttributeFromTheBuiltScene)
{
    TestDocument d;
    EXPECT_EQ(d.GetAttribute("ball", "mass"), "");
    CScene scene;
    scene.AddSolid(std::make_unique<NamedSolid>("ball", &scene));
    d.UseScene(&scene);
    EXPECT_EQ(d.GetAttribute("ball", "mass"), "2.000000");
    EXPECT_EQ(d.GetAttribute("nobody", "mass"), "");
}

TEST(SceneDocument, AcceptAttributeDuringAnUpdate)
{
    TestDocument d;
    std::string v = "1";
    EXPECT_TRUE(d.AcceptAttribute("mass", v)); // nothing loaded: every attribute applies
    EXPECT_EQ(v, "1");

    d.BeginAttributeUpdate("ball", "mass", "5");
    d.SetCurrentNodeId("ball");
    v.assign(1, '1');
    EXPECT_FALSE(d.AcceptAttribute("position", v));
    EXPECT_TRUE(d.AcceptAttribute("mass", v));
    EXPECT_EQ(v, "5");
    EXPECT_EQ(d.GetUpdateState(), CSceneDocument::UPDATE_APPLIED);
    d.SetCurrentNodeId("other");
    v.assign(1, '1');
    EXPECT_FALSE(d.AcceptAttribute("mass", v));
    EXPECT_EQ(v, "1");
    d.EndAttributeUpdate();
    EXPECT_TRUE(d.AcceptAttribute("mass", v));
}

TEST(SceneDocument, DefaultNodeOperationsChangeNothing)
{
    TestDocument d;
    CScene scene;
    d.UseScene(&scene);
    d.AppendChild("a", "b");
    d.CreateNode("Solid", "b");
    d.SetAttribute("b", "mass", "3");
    EXPECT_EQ(scene.GetSolidCount(), 0);
}
