#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "browser/Browser.h"

namespace {

// A page folder with a scene and a page script, played by the browser library with the real
// plug-in library, headless.
class BrowserEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/vt-browser-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        folder = dir;
        Write("scene.xml", "<Scene id=\"world\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>");
    }
    void TearDown() override
    {
        browser.reset();
        for (const std::string& f : files)
            ::unlink(f.c_str());
        ::rmdir(folder.c_str());
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder + "/" + name) << text;
        files.push_back(folder + "/" + name);
    }
    CBrowser& Open(const std::string& page, bool withClass = true)
    {
        Write("page.js", page);
        BrowserConfig config;
        config.pageScript = folder + "/page.js";
        config.baseFolder = folder;
        config.headless = true;
        config.withVantriPlayerClass = withClass;
        browser = std::make_unique<CBrowser>(config);
        std::string error;
        EXPECT_TRUE(browser->Open(error)) << error;
        return *browser;
    }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : browser->GetLog())
            if (l.compare(0, prefix.size(), prefix) == 0)
                out.push_back(l);
        return out;
    }

    std::string folder;
    std::vector<std::string> files;
    std::unique_ptr<CBrowser> browser;
};

TEST_F(BrowserEndToEndTest, PageScriptsReachTheNativesOfTheirOwnInstance)
{
    CBrowser& b = Open("function report() {"
                       "  console.log(player.getAnimation() + ' ' + player2.getAnimation() + ' ' +"
                       "              player.getContextMenuNative() + ' ' + player2.getBackColor());"
                       "}"
                       "setTimeout(function() { player.setAnimation('off'); player2.setBackColor('#ff0000'); report(); }, 50);");
    std::string error;
    ASSERT_EQ(b.Embed("scene.xml", {{"contextMenu", "off"}}, "player", error), 0) << error;
    ASSERT_EQ(b.Embed("scene.xml", {{"backColor", "#00ff00"}}, "player2", error), 1) << error;
    b.Run(200);
    EXPECT_EQ(Lines("console: "), std::vector<std::string>{"console: off on false #ff0000"});
    EXPECT_EQ(b.GetPendingStreamCount(), 0);
}

TEST_F(BrowserEndToEndTest, DestroyedInstanceIsNoLongerReached)
{
    CBrowser& b = Open("");
    std::string error;
    ASSERT_EQ(b.Embed("scene.xml", {}, "player", error), 0) << error;
    b.Run(50);
    b.DestroyEmbed(0);
    ASSERT_TRUE(b.RunScript("player.setAnimation('off'); console.log(String(player.getAnimation()));", &error))
        << error;
    EXPECT_EQ(Lines("console: "), std::vector<std::string>{"console: undefined"});
}

TEST_F(BrowserEndToEndTest, WithoutTheJavaClassThePageCannotReachThePlayer)
{
    CBrowser& b = Open("");
    std::string error;
    ASSERT_EQ(b.Embed("scene.xml", {}, "player", error), 0) << error;
    EXPECT_NE(b.GetPluginFuncs().javaClass, nullptr);
    browser.reset();

    CBrowser& c = Open("", false);
    EXPECT_EQ(c.GetPluginFuncs().javaClass, nullptr);
    ASSERT_EQ(c.Embed("scene.xml", {}, "player", error), 0) << error;
    ASSERT_TRUE(c.RunScript("console.log(String(player.getContextMenu()));", &error));
    EXPECT_EQ(Lines("console: "), std::vector<std::string>{"console: undefined"});
}

TEST_F(BrowserEndToEndTest, SourcesOutsideThePageFolderAreRefused)
{
    CBrowser& b = Open("");
    std::string error;
    EXPECT_EQ(b.Embed("../outside.xml", {}, "player", error), -1);
    EXPECT_NE(error.find("cannot load"), std::string::npos);
    EXPECT_EQ(b.Embed("missing.xml", {}, "player", error), -1);
}

TEST_F(BrowserEndToEndTest, AlertsAndTimersRunOnTheVirtualClock)
{
    CBrowser& b = Open("var n = 0; var iv = setInterval(function() { n++; }, 100);"
                       "setTimeout(\"clearInterval(iv); alert('n=' + n)\", 550);");
    b.Run(1000);
    EXPECT_EQ(Lines("alert: "), std::vector<std::string>{"alert: n=5"});
}

} // namespace
