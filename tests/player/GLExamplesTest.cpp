/*
 * Runs every example scene in VT_EXAMPLES_DIR through the OpenGL renderer, one parameterized test
 * per file. example_scenes gathers the paths and the instantiation turns each into a test name.
 * Each test loads its file through a CXercesSceneDocument made by a RecordingPlayer, attaches the
 * player's scene to the fixture's renderer, and draws animated, wireframe and solid frames before
 * checking the image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GLSceneFixture.h"
#include "player/XercesSceneDocument.h"
#include "support/RecordingPlayer.h"

namespace {

std::vector<std::string> example_scenes()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(VT_EXAMPLES_DIR))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().string());
    // directory_iterator gives no set order; sorting keeps test order and names the same from run
    // to run.
    std::sort(files.begin(), files.end());
    return files;
}

class GLExamples : public GLRendererTest, public ::testing::WithParamInterface<std::string> {};

} // namespace

// Every example scene draws its frames without an OpenGL error and shows something. With
// VT_SNAPSHOT_DIR set, the last frame of each is written there as a PNG for a person to look at.
TEST_P(GLExamples, DrawsWithoutError)
{
    RecordingPlayer player;
    CXercesSceneDocument* doc = player.MakeSceneDocument<CXercesSceneDocument>();
    CScene* loaded = player.GetScene();
    doc->SetSourceFile(GetParam());
    ASSERT_TRUE(doc->Load());

    renderer->SetPlayer(&player);
    ASSERT_EQ(renderer->AttachScene(loaded), 0);
    renderer->SetAnimation(true);
    // Ten animated frames with the headless clock moved on by 20 between them, so animated scenes
    // draw several states.
    for (int i = 0; i < 10; ++i) {
        Frame();
        headless_advance_clock(20);
    }
    // One wireframe frame, then one solid frame; the pixel checks see the solid one, drawn last.
    renderer->SetSolid(false);
    Frame();
    renderer->SetSolid(true);
    Frame();
    // Fails only if every pixel is white.
    EXPECT_LT(Count(is_white), image.width * image.height) << "an empty frame";
    if (const char* folder = std::getenv("VT_SNAPSHOT_DIR")) {
        const std::string name = std::filesystem::path(GetParam()).stem().string();
        EXPECT_TRUE(renderer->WriteSnapshot(std::string(folder) + "/" + name + ".png"));
    }
    // The fixture's renderer outlives this test body's player and its scene, so both are detached
    // before the locals go.
    renderer->SetPlayer(nullptr);
    renderer->AttachScene(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GLExamples, ::testing::ValuesIn(example_scenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             // gtest names allow only letters, digits and underscores; the cast to
                             // unsigned char keeps isalnum defined for bytes above 127.
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c); }, '_');
                             return name;
                         });
