/*
 * Tests the NPAPI plugin's entry points: NP_GetEntryPoints filling the plugin function table
 * within the size the browser declares, NP_Initialize checking the browser's version and deciding
 * whether the later entries urlnotify and javaClass appear, whichever of the two calls comes
 * first, each callback's codes for null or unknown instances, tag parameters reaching the player,
 * and Java class registration through the fake browser's runtime. The fixture calls NP_Shutdown
 * after every test so no initialization carries into the next.
 */
#include <gtest/gtest.h>

#include "hosts/plugin/JavaNatives.h"
#include "hosts/plugin/PluginEntry.h"
#include "hosts/plugin/PluginPlayer.h"
#include "hosts/plugin/PluginState.h"
#include "support/FakeBrowser.h"

namespace {

// Zeroes the table and sets only size, which tells the plugin how many bytes it may fill.
NPPluginFuncs table_of_size(uint16 size)
{
    NPPluginFuncs t{};
    t.size = size;
    return t;
}

class PluginEntryTest : public ::testing::Test {
protected:
    void TearDown() override { NP_Shutdown(); }
};

TEST_F(PluginEntryTest, EntryPointsFillTheTableAndRefuseNull)
{
    EXPECT_EQ(NP_GetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    NPPluginFuncs t = table_of_size(sizeof(NPPluginFuncs));
    // A non-null event slot is cleared by the call, showing the plugin writes each slot within the
    // size, including ones it leaves empty.
    t.event = reinterpret_cast<NPP_HandleEventProcPtr>(1);
    ASSERT_EQ(NP_GetEntryPoints(&t), NPERR_NO_ERROR);
    EXPECT_EQ(t.version, 11);
    EXPECT_EQ(t.size, sizeof(NPPluginFuncs));
    EXPECT_TRUE(t.newp && t.destroy && t.setwindow && t.newstream && t.destroystream && t.asfile && t.writeready &&
                t.write && t.print);
    EXPECT_EQ(t.event, nullptr);
    EXPECT_EQ(t.urlnotify, nullptr); // only NP_Initialize adds it
}

TEST_F(PluginEntryTest, InitializeByBrowserVersion)
{
    struct Case {
        int version;
        NPError answer;
        bool lateEntries;
    };
    // The high byte is the major version and the low byte the minor: 0x0009 succeeds with the late
    // entries, 0x0008 succeeds without them, and 0x0209 has major 2 and is refused.
    for (Case c : {Case{0x0009, NPERR_NO_ERROR, true}, Case{0x0008, NPERR_NO_ERROR, false},
                   Case{0x0209, NPERR_INCOMPATIBLE_VERSION_ERROR, false}}) {
        // The fake browser takes the minor version, then its table's version field is overwritten
        // with the full value under test.
        FakeBrowser browser(c.version & 0xff);
        browser.funcs.version = uint16(c.version);
        NPPluginFuncs t = table_of_size(sizeof(NPPluginFuncs));
        ASSERT_EQ(NP_GetEntryPoints(&t), NPERR_NO_ERROR);
        EXPECT_EQ(NP_Initialize(&browser.funcs), c.answer) << c.version;
        EXPECT_EQ(t.urlnotify != nullptr, c.lateEntries) << c.version;
        EXPECT_EQ(t.javaClass != nullptr, c.lateEntries) << c.version;
        NP_Shutdown();
    }
    EXPECT_EQ(NP_Initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
}

TEST_F(PluginEntryTest, InitializeBeforeEntryPointsStillGivesTheLateEntries)
{
    FakeBrowser browser;
    ASSERT_EQ(NP_Initialize(&browser.funcs), NPERR_NO_ERROR);
    NPPluginFuncs t = table_of_size(sizeof(NPPluginFuncs));
    ASSERT_EQ(NP_GetEntryPoints(&t), NPERR_NO_ERROR);
    EXPECT_NE(t.urlnotify, nullptr);
    EXPECT_NE(t.javaClass, nullptr);
}

TEST_F(PluginEntryTest, ShortTableGetsNoEntryBeyondItsSize)
{
    FakeBrowser browser;
    // The size stops just before urlnotify, so that slot and every later one are outside the
    // table; the sentinel 1 must survive both calls.
    NPPluginFuncs t = table_of_size(offsetof(NPPluginFuncs, urlnotify));
    t.urlnotify = reinterpret_cast<NPP_URLNotifyProcPtr>(1); // beyond the size: must stay untouched
    ASSERT_EQ(NP_GetEntryPoints(&t), NPERR_NO_ERROR);
    ASSERT_EQ(NP_Initialize(&browser.funcs), NPERR_NO_ERROR);
    EXPECT_EQ(t.urlnotify, reinterpret_cast<NPP_URLNotifyProcPtr>(1));
    // A size of 4 is too short for the table at all and is refused.
    NPPluginFuncs tiny = table_of_size(4);
    EXPECT_EQ(NP_GetEntryPoints(&tiny), NPERR_INVALID_FUNCTABLE_ERROR);
}

TEST_F(PluginEntryTest, CallbacksAnswerTheirCodesWithoutInstanceOrPlayer)
{
    FakeBrowser browser;
    NPPluginFuncs t = table_of_size(sizeof(NPPluginFuncs));
    NP_GetEntryPoints(&t);
    NP_Initialize(&browser.funcs);
    NPWindow window{};
    NPP_t stranger{};
    NPStream stream{};
    // The checks run in order: a null window gives a generic error, then a null instance gives an
    // invalid-instance error, then an instance with no player data gives an invalid-plugin error.
    EXPECT_EQ(t.setwindow(nullptr, nullptr), NPERR_GENERIC_ERROR);
    EXPECT_EQ(t.setwindow(nullptr, &window), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(t.setwindow(&stranger, &window), NPERR_INVALID_PLUGIN_ERROR);
    EXPECT_EQ(t.newp(nullptr, nullptr, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(t.destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(t.destroy(&stranger, nullptr), NPERR_INVALID_PLUGIN_ERROR);
    EXPECT_EQ(t.newstream(&stranger, nullptr, &stream, 0, nullptr), NPERR_INVALID_PLUGIN_ERROR);
    EXPECT_EQ(t.destroystream(&stranger, &stream, NPRES_DONE), NPERR_INVALID_PLUGIN_ERROR);
    // writeready and write report failure as -1, not as an NPError.
    EXPECT_EQ(t.writeready(nullptr, &stream), -1);
    EXPECT_EQ(t.writeready(&stranger, &stream), -1);
    EXPECT_EQ(t.write(&stranger, &stream, 0, 10, nullptr), -1);
    // These return nothing; calling them with an unknown instance only has to return.
    t.asfile(&stranger, &stream, "/x");
    t.print(&stranger, nullptr);
    t.urlnotify(&stranger, "u", NPRES_DONE, nullptr);

    NPP_t instance{};
    ASSERT_EQ(t.newp(nullptr, &instance, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    // A live instance accepts 0x0FFFFFFF bytes at a time and consumes every byte written, here 42.
    EXPECT_EQ(t.writeready(&instance, &stream), 0x0FFFFFFF);
    EXPECT_EQ(t.write(&instance, &stream, 0, 42, nullptr), 42);
    NPSavedData* saved = reinterpret_cast<NPSavedData*>(1);
    // Destroy hands back no saved data, setting the pointer to nullptr, and clears pdata, so the
    // instance is unknown again and writeready gives -1.
    EXPECT_EQ(t.destroy(&instance, &saved), NPERR_NO_ERROR);
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(instance.pdata, nullptr);
    EXPECT_EQ(t.writeready(&instance, &stream), -1);
}

TEST_F(PluginEntryTest, TagParametersWithNullNamesOrValuesAreSafe)
{
    FakeBrowser browser;
    NPPluginFuncs t = table_of_size(sizeof(NPPluginFuncs));
    NP_GetEntryPoints(&t);
    NP_Initialize(&browser.funcs);
    char n0[] = "ANIMATION", v0[] = "off", n1[] = "animation", v1[] = "on", n3[] = "showStats";
    char n4[] = "framesPerSecond", v4[] = "abc", n5[] = "backColor", v5[] = "#ff8000";
    // Includes a null name, a null value, a non-numeric rate and two names differing only in case;
    // animation ends up true, the lowercase entry's value, the unparsed rate gives 0, and the
    // colour text is kept beside its parsed value.
    char* argn[] = {n0, n1, nullptr, n3, n4, n5};
    char* argv[] = {v0, v1, v1, nullptr, v4, v5};
    NPP_t instance{};
    ASSERT_EQ(t.newp(nullptr, &instance, NP_EMBED, 6, argn, argv, nullptr), NPERR_NO_ERROR);
    auto* player = static_cast<CPluginPlayer*>(instance.pdata);
    EXPECT_TRUE(player->GetAnimation());
    EXPECT_FALSE(player->GetShowStats());
    EXPECT_EQ(player->GetFramesPerSecond(), 0.0f);
    EXPECT_EQ(player->GetBackColor(), 0xff8000);
    EXPECT_EQ(player->GetBackColorText(), "#ff8000");
    t.destroy(&instance, nullptr);

    NPP_t other{};
    // A null name array with a non-zero count must still create the instance.
    EXPECT_EQ(t.newp(nullptr, &other, NP_EMBED, 3, nullptr, argv, nullptr), NPERR_NO_ERROR);
    t.destroy(&other, nullptr);
}

TEST_F(PluginEntryTest, MissingJavaClassLeavesThePluginWithoutClass)
{
    FakeBrowser browser;
    // With the class removed, Initialize still succeeds and urlnotify appears, but javaClass stays
    // null and the runtime holds a ClassNotFoundException.
    browser.runtime.RemoveClass("VantriPlayer");
    NPPluginFuncs t = table_of_size(sizeof(NPPluginFuncs));
    NP_GetEntryPoints(&t);
    ASSERT_EQ(NP_Initialize(&browser.funcs), NPERR_NO_ERROR);
    EXPECT_NE(t.urlnotify, nullptr);
    EXPECT_EQ(t.javaClass, nullptr);
    EXPECT_EQ(browser.runtime.GetPendingException(), "java/lang/ClassNotFoundException: VantriPlayer");
    // Plugin was still registered after the failure.
    EXPECT_TRUE(CPluginState::Get().pluginClass.IsRegistered());
    EXPECT_FALSE(CPluginState::Get().vantriPlayerClass.IsRegistered());
}

TEST_F(PluginEntryTest, NoJavaEnvironmentRegistersNothing)
{
    // The false argument gives a browser without a Java environment, so no Java class is
    // registered and javaClass stays null.
    FakeBrowser browser(11, false);
    NPPluginFuncs t = table_of_size(sizeof(NPPluginFuncs));
    NP_GetEntryPoints(&t);
    ASSERT_EQ(NP_Initialize(&browser.funcs), NPERR_NO_ERROR);
    EXPECT_EQ(t.javaClass, nullptr);
    EXPECT_FALSE(CPluginState::Get().pluginClass.IsRegistered());
}

TEST_F(PluginEntryTest, RegistrationLooksTheClassUpOnceAndReleaseResetsIdentifiers)
{
    FakeBrowser browser;
    JRIEnv* env = browser.runtime.GetEnv();
    // The second use does not look the class up again: the runtime counts one FindClass and one
    // global reference.
    EXPECT_NE(use_VantriPlayer(env), nullptr);
    EXPECT_NE(use_VantriPlayer(env), nullptr);
    EXPECT_EQ(browser.runtime.GetFindClassCount("VantriPlayer"), 1);
    const CJavaClass& vp = CPluginState::Get().vantriPlayerClass;
    EXPECT_NE(vp.GetId(22), JRIUninitialized);
    EXPECT_EQ(browser.runtime.GetGlobalCount(), 1);
    // Unuse unregisters the class, resets its identifiers and drops the global reference; a second
    // unuse finds nothing registered.
    unuse_VantriPlayer(env);
    EXPECT_FALSE(vp.IsRegistered());
    EXPECT_EQ(vp.GetId(22), JRIUninitialized);
    EXPECT_EQ(browser.runtime.GetGlobalCount(), 0);
    unuse_VantriPlayer(env); // nothing registered: nothing happens
    EXPECT_NE(use_java_lang_Object(env), nullptr);
    unuse_java_lang_Object(env);
}

} // namespace
