#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <limits>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "core/geoms/GeomURL.h"
#include "core/solids/Solid.h"
#include "hosts/plugin/JavaNatives.h"
#include "hosts/plugin/PluginEntry.h"
#include "hosts/plugin/PluginPlayer.h"
#include "hosts/plugin/PluginState.h"
#include "support/FakeBrowser.h"

namespace {

// A loaded plug-in with a browser offering Java, and instances made through NPP_New.
class PluginPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.size = sizeof table;
        NP_GetEntryPoints(&table);
        NP_Initialize(&browser.funcs);
    }
    void TearDown() override
    {
        for (NPP_t& i : instances)
            table.destroy(&i, nullptr);
        NP_Shutdown();
    }
    // A new instance owned by the fixture (the browser owns its instance records).
    NPP_t& NewInstance()
    {
        NPP_t& instance = instances.emplace_back();
        browser.AddPeer(&instance);
        EXPECT_EQ(table.newp(nullptr, &instance, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
        return instance;
    }
    static CPluginPlayer* PlayerOf(NPP_t& instance) { return static_cast<CPluginPlayer*>(instance.pdata); }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    FakeBrowser browser;
    NPPluginFuncs table{};
    std::deque<NPP_t> instances;
};

// A solid whose URL geometry waits for downloads: it is loaded once every wait has ended.
struct WaitingSolid {
    explicit WaitingSolid(int waits)
    {
        auto owned = std::make_unique<CGeomURL>("g");
        owned->SetOwner(&solid);
        geometry = owned.get();
        solid.SetGeometry(std::move(owned));
        for (int i = 0; i < waits; ++i)
            solid.AddPendingLoad();
    }
    CSolid solid{"s", nullptr};
    CGeomURL* geometry = nullptr;
};

TEST(PluginTimerText, CodeIsEscapedAndDelaysClamped)
{
    struct Case {
        float ms;
        const char* delay;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Case c : {Case{99.9f, "99"}, Case{-5.0f, "0"}, Case{nan, "0"}, Case{1e12f, "2147483647"},
                   Case{std::numeric_limits<float>::infinity(), "2147483647"}}) {
        EXPECT_EQ(CPluginPlayer::FormatTimerScript("setTimeout", "f();", c.ms),
                  std::string("setTimeout ('f();', ") + c.delay + ");");
    }
    std::string code = "onTick(\"b'a\\ll\",\"t\");";
    EXPECT_EQ(CPluginPlayer::FormatTimerScript("setInterval", code, 20.0f),
              "setInterval ('onTick(\\\"b\\'a\\\\ll\\\",\\\"t\\\");', 20);");
    std::string longCode(1000, 'x');
    EXPECT_EQ(CPluginPlayer::FormatTimerScript("setTimeout", longCode, 1.0f).size(), longCode.size() + 19);
}

TEST_F(PluginPlayerTest, ScriptsRunThroughThePeerAndTimersAnswerThePageId)
{
    NPP_t& instance = NewInstance();
    CPluginPlayer* player = PlayerOf(instance);
    browser.page.Run("var calls = 0; function onTick(a, b) { calls++; last = a + '/' + b; }", "page");
    std::int32_t id = player->SetTimeout("onTick(\"b'a\\\"ll\",\"t1\");", 10.0f);
    EXPECT_GT(id, 0);
    EXPECT_EQ(browser.scripts.back(), "setTimeout ('onTick(\\\"b\\'a\\\\\\\"ll\\\",\\\"t1\\\");', 10);");
    std::int32_t id2 = player->SetInterval("onTick(\"x\",\"y\");", 20.0f);
    EXPECT_NE(id2, id);
    EXPECT_EQ(browser.page.GetActiveTimerCount(), 2);
    browser.page.FireTimer(id);
    EXPECT_EQ(browser.page.GetGlobalText("last"), "b'a\"ll/t1");
    player->ClearInterval(id2);
    EXPECT_EQ(browser.scripts.back(), "clearInterval (" + std::to_string(id2) + ");");
    EXPECT_EQ(browser.page.GetActiveTimerCount(), 0);
    EXPECT_FALSE(player->GetScriptFailed());
}

TEST_F(PluginPlayerTest, FailedScriptsAreKeptForOneRetryJoinedBySemicolons)
{
    NPP_t& instance = NewInstance();
    CPluginPlayer* player = PlayerOf(instance);
    player->ExecScript("notYetDefined(\"a\");");
    EXPECT_TRUE(player->GetScriptFailed());
    player->ExecScript("alsoMissing();");
    EXPECT_EQ(player->GetPendingScript(), "notYetDefined(\"a\");;\nalsoMissing();");
    player->ExecScript("ok = 1;");
    EXPECT_FALSE(player->GetScriptFailed());
    EXPECT_EQ(player->ExecScript(""), 0);
    EXPECT_EQ(browser.scripts.size(), 3u);
}

TEST_F(PluginPlayerTest, ServicesWithoutJavaOrInstanceDoNothing)
{
    NPP_t& instance = NewInstance();
    CPluginPlayer* player = PlayerOf(instance);
    browser.withJava = false;
    EXPECT_EQ(player->ExecScript("x = 1;"), 0);
    EXPECT_TRUE(browser.scripts.empty());
    player->ShowStatus("Loading ...");
    player->OpenLink("http://example.org/");
    player->OpenLink("");
    EXPECT_EQ(browser.statuses, std::vector<std::string>{"Loading ..."});
    ASSERT_EQ(browser.requests.size(), 1u);
    EXPECT_EQ(browser.requests[0].target, "_parent");
}

TEST_F(PluginPlayerTest, StreamsAreClassifiedByTheirUrlsExactEnding)
{
    NPP_t& instance = NewInstance();
    CPluginPlayer* player = PlayerOf(instance);
    struct Case {
        const char* url;
        bool xml;
        bool model;
    };
    for (Case c : {Case{"file:///a/scene.xml", true, false}, Case{"file:///a/SCENE.XML", false, false},
                   Case{"file:///a/m.vtz", false, true}, Case{"xml", false, true}}) {
        NPStream stream{};
        stream.url = c.url;
        uint16 stype = NP_NORMAL;
        ASSERT_EQ(table.newstream(&instance, nullptr, &stream, 0, &stype), NPERR_NO_ERROR);
        EXPECT_EQ(stype, NP_ASFILEONLY);
        EXPECT_EQ(player->GetSourceIsXMLFile(), c.xml) << c.url;
        if (c.model) {
            EXPECT_TRUE(player->GetSourceIsModel()) << c.url;
        }
        table.destroystream(&instance, &stream, NPRES_DONE);
    }
    EXPECT_EQ(player->GetOpenStreamCount(), 0);
    EXPECT_EQ(table.newstream(&instance, nullptr, nullptr, 0, nullptr), NPERR_GENERIC_ERROR);
}

// The browser streams a source under its resolved URL; the player's messages name it as the page
// did: by the tag's src or the URL a script gave setSource, the longest that names the stream's
// file, or else by the stream's URL.
TEST_F(PluginPlayerTest, SourcesAreNamedAsThePageNamedThem)
{
    NPP_t& instance = instances.emplace_back();
    browser.AddPeer(&instance);
    char src[] = "src", heap[] = "heap.xml";
    char* argn[] = {src};
    char* argv[] = {heap};
    ASSERT_EQ(table.newp(nullptr, &instance, NP_EMBED, 1, argn, argv, nullptr), NPERR_NO_ERROR);
    CPluginPlayer* player = PlayerOf(instance);
    player->NoteSourceName("other/heap.xml");
    player->NoteSourceName("/site/abs.xml");
    const std::string file = ::testing::TempDir() + "named.xml";
    std::ofstream(file) << "<Scene id=\"s\"/>";
    struct Case {
        const char* url;
        const char* named;
    };
    for (Case c : {Case{"file:///site/heap.xml", "heap.xml"}, Case{"file:///site/other/heap.xml", "other/heap.xml"},
                   Case{"file:///site/bigheap.xml", "file:///site/bigheap.xml"}, Case{"heap.xml", "heap.xml"},
                   Case{"file:///site/abs.xml", "/site/abs.xml"}, Case{"file:///site/new.xml", "file:///site/new.xml"}}) {
        SCOPED_TRACE(c.url);
        NPStream stream{};
        stream.url = c.url;
        uint16 stype = NP_NORMAL;
        ASSERT_EQ(table.newstream(&instance, nullptr, &stream, 0, &stype), NPERR_NO_ERROR);
        table.asfile(&instance, &stream, file.c_str());
        EXPECT_EQ(player->GetXMLSourceName(), c.named);
        table.destroystream(&instance, &stream, NPRES_DONE);
    }
    ::unlink(file.c_str());
}

TEST_F(PluginPlayerTest, DownloadStreamsKeepTheirOwnCopiesAndLeaveTheSourceAlone)
{
    NPP_t& instance = NewInstance();
    CPluginPlayer* player = PlayerOf(instance);
    char dir[] = "/tmp/vt-plugin-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string src = std::string(dir) + "/scene.xml";
    std::ofstream(src) << "<Scene/>";

    NPStream source{};
    source.url = "file:///page/scene.xml";
    uint16 stype = 0;
    table.newstream(&instance, nullptr, &source, 0, &stype);
    table.asfile(&instance, &source, src.c_str());
    ::unlink(src.c_str()); // the browser may delete its file once it has handed it over
    std::string kept = player->GetXMLFilePath();
    EXPECT_NE(kept, src);
    EXPECT_EQ(ReadFile(kept), "<Scene/>");
    EXPECT_TRUE(player->GetSourceIsXMLFile());

    // A download: a stream with notify data never changes the source.
    player->RequestDownload("models/a.vtz", nullptr);
    ASSERT_EQ(browser.requests.size(), 1u);
    ASSERT_TRUE(browser.requests[0].notify);
    EXPECT_EQ(player->GetOpenRequestCount(), 1);
    std::string model = std::string(dir) + "/a.vtz";
    std::ofstream(model) << "model";
    NPStream download{};
    download.url = "file:///page/models/a.vtz";
    download.notifyData = browser.requests[0].notifyData;
    table.newstream(&instance, nullptr, &download, 0, &stype);
    table.asfile(&instance, &download, model.c_str());
    table.destroystream(&instance, &download, NPRES_DONE);
    EXPECT_TRUE(player->GetSourceIsXMLFile());
    EXPECT_FALSE(player->GetSourceIsModel());
    EXPECT_EQ(player->GetXMLFilePath(), kept);
    EXPECT_EQ(player->GetModelFilePath(), "");
    table.urlnotify(&instance, download.url, NPRES_DONE, download.notifyData);
    EXPECT_EQ(player->GetOpenRequestCount(), 0);
    // A notification with notify data the player never gave is ignored.
    int unknown = 0;
    table.urlnotify(&instance, "x", NPRES_DONE, &unknown);
    ::unlink(model.c_str());
    ::rmdir(dir);
}

TEST_F(PluginPlayerTest, RefusedDownloadRequestLeavesNothingWaiting)
{
    NPP_t& instance = NewInstance();
    CPluginPlayer* player = PlayerOf(instance);
    browser.urlAnswer = NPERR_INCOMPATIBLE_VERSION_ERROR;
    // A solid whose geometry waits for the refused file is not kept from loading.
    WaitingSolid waiting(1);
    CSolid& solid = waiting.solid;
    CGeomURL* g = waiting.geometry;
    player->RequestDownload("a.vtz", g);
    EXPECT_EQ(player->GetOpenRequestCount(), 0);
    EXPECT_TRUE(solid.IsLoaded());
    player->RequestDownload("", nullptr);
    EXPECT_EQ(browser.requests.size(), 1u);
}

TEST_F(PluginPlayerTest, DownloadEndsForTheUrlItRequestedWhateverTheBrowserReports)
{
    NPP_t& instance = NewInstance();
    CPluginPlayer* player = PlayerOf(instance);
    WaitingSolid waiting(1);
    CSolid& solid = waiting.solid;
    CGeomURL* g = waiting.geometry;
    player->RequestDownload("sub/../cube.vtz?v=1", g);
    ASSERT_EQ(browser.requests.size(), 1u);
    // A failed request reported under another url (a redirect) still ends the wait, as the
    // download failure the user sees.
    table.urlnotify(&instance, "http://elsewhere/moved.bin", NPRES_NETWORK_ERR, browser.requests[0].notifyData);
    EXPECT_TRUE(solid.IsLoaded());
    EXPECT_EQ(browser.alerts, std::vector<std::string>{"Error while downloading file: sub/../cube.vtz?v=1"});
}

TEST_F(PluginPlayerTest, StreamFilesLastOnlyAsLongAsTheyAreNeeded)
{
    NPP_t& instance = NewInstance();
    CPluginPlayer* player = PlayerOf(instance);
    char dir[] = "/tmp/vt-plugin-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string model = std::string(dir) + "/big.vtz";
    std::ofstream(model) << std::string(1 << 20, 'm');
    uint16 stype = 0;

    // A page that sets the same source again and again keeps one file, not one per stream.
    for (int i = 0; i < 10; ++i) {
        NPStream source{};
        source.url = i % 2 ? "file:///page/scene.xml" : "file:///page/big.vtz";
        table.newstream(&instance, nullptr, &source, 0, &stype);
        table.asfile(&instance, &source, model.c_str());
        table.destroystream(&instance, &source, NPRES_DONE);
        ASSERT_EQ(player->GetKeptFileCount(), 1) << i;
    }
    // Kept under a second name where the file system allows it: nothing was written out.
    struct stat original {}, kept {};
    ASSERT_EQ(::stat(model.c_str(), &original), 0);
    ASSERT_EQ(::stat(player->GetXMLFilePath().c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, original.st_ino);

    // A download's file goes once its waiter was served; one that failed keeps nothing.
    WaitingSolid waiting(2);
    CSolid& solid = waiting.solid;
    CGeomURL* g = waiting.geometry;
    for (const char* url : {"a.vtz", "b.vtz"}) {
        player->RequestDownload(url, g);
        NPStream download{};
        download.url = url;
        download.notifyData = browser.requests.back().notifyData;
        table.newstream(&instance, nullptr, &download, 0, &stype);
        table.asfile(&instance, &download, model.c_str());
        table.destroystream(&instance, &download, NPRES_DONE);
        EXPECT_EQ(player->GetKeptFileCount(), 2) << url;
        table.urlnotify(&instance, url, url[0] == 'a' ? NPRES_DONE : NPRES_NETWORK_ERR, download.notifyData);
        EXPECT_EQ(player->GetKeptFileCount(), 1) << url;
    }
    EXPECT_TRUE(solid.IsLoaded());
    ::unlink(model.c_str());
    ::rmdir(dir);
}

TEST_F(PluginPlayerTest, NativesWithoutAnyInstanceAnswerTheirDefaults)
{
    JRIEnv* env = browser.runtime.GetEnv();
    EXPECT_EQ(native_VantriPlayer_getContextMenuNative(env, nullptr), 1);
    EXPECT_EQ(native_VantriPlayer_getAnimationNative(env, nullptr), 0);
    EXPECT_EQ(native_VantriPlayer_getBackColorNative(env, nullptr), nullptr);
    EXPECT_EQ(native_VantriPlayer_getFramesPerSecondNative(env, nullptr), 0.0f);
    native_VantriPlayer_setSourceNative(env, nullptr, nullptr);
    EXPECT_TRUE(browser.requests.empty());
}

TEST_F(PluginPlayerTest, TwoInstancesDoNotDriveEachOther)
{
    NPP_t& a = NewInstance();
    NPP_t& b = NewInstance(); // b is now the current instance
    CPluginPlayer* pa = PlayerOf(a);
    CPluginPlayer* pb = PlayerOf(b);
    JRIEnv* env = browser.runtime.GetEnv();
    JRISlot args[2];
    args[0].l = browser.PeerOf(&a);
    args[1].l = browser.runtime.NewString("off");
    Java_VantriPlayer_setAnimationNative_stub(args, env);
    EXPECT_FALSE(pa->GetAnimation());
    EXPECT_TRUE(pb->GetAnimation());
    args[0].l = browser.PeerOf(&b);
    Java_VantriPlayer_getAnimationNative_stub(args, env);
    EXPECT_EQ(args[0].z, 1);

    // setSourceNative through a's peer asks for a's stream and marks a's display pending.
    pa->SetDisplayPending(false);
    args[0].l = browser.PeerOf(&a);
    args[1].l = browser.runtime.NewString("other.xml");
    Java_VantriPlayer_setSourceNative_stub(args, env);
    ASSERT_EQ(browser.requests.size(), 1u);
    EXPECT_EQ(browser.requests[0].instance, &a);
    EXPECT_EQ(browser.requests[0].url, "other.xml");
    EXPECT_EQ(browser.requests[0].target, "(null)");
    EXPECT_TRUE(pa->GetDisplayPending());
}

TEST_F(PluginPlayerTest, NativesOfDestroyedOrUnknownInstancesDoNothing)
{
    NPP_t& a = NewInstance();
    jref peer = browser.PeerOf(&a);
    table.destroy(&a, nullptr);
    JRIEnv* env = browser.runtime.GetEnv();
    JRISlot args[2];
    args[0].l = peer;
    args[1].l = browser.runtime.NewString("x.xml");
    Java_VantriPlayer_setSourceNative_stub(args, env);
    args[0].l = browser.AddPeerWithNumber(0x1234);
    Java_VantriPlayer_setSourceNative_stub(args, env);
    Java_VantriPlayer_initScriptNative_stub(args, env);
    EXPECT_TRUE(browser.requests.empty());
    EXPECT_EQ(CPluginState::Get().instances.GetCurrent(), nullptr);
}

TEST_F(PluginPlayerTest, FrameRateNativeAnswersTheMeasuredRate)
{
    NPP_t& a = NewInstance();
    CPluginPlayer* p = PlayerOf(a);
    JRIEnv* env = browser.runtime.GetEnv();
    jref peer = browser.PeerOf(&a);
    native_VantriPlayer_setFramesPerSecondNative(env, peer, 25.0f);
    EXPECT_EQ(p->GetFramesPerSecond(), 25.0f);
    EXPECT_EQ(native_VantriPlayer_getFramesPerSecondNative(env, peer), 0.0f);
    native_VantriPlayer_setFramesPerSecondNative(env, peer, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(p->GetFramesPerSecond(), 0.0f);
    native_VantriPlayer_setBackColorNative(env, peer, browser.runtime.NewString("#00ff00"));
    std::string text;
    EXPECT_TRUE(browser.runtime.GetString(native_VantriPlayer_getBackColorNative(env, peer), text));
    EXPECT_EQ(text, "#00ff00");
    // No scene document yet: node operations do nothing, getters answer null.
    EXPECT_EQ(native_VantriPlayer_getAttributeNative(env, peer, nullptr, nullptr), nullptr);
    native_VantriPlayer_removeXMLNodeNative(env, peer, browser.runtime.NewString("ball"));
}

} // namespace
