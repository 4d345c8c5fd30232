/*
 * Checks the file-backed class registry. A Registrar opens the file, expands %NAME% replacements
 * in a registry script, applies it to register or unregister, then commits. A Registry loads the
 * file to answer queries. Each fixture test gets a fresh temporary folder with the file inside a
 * "sub" folder that does not exist yet, so creating it is part of every first write. Other tests
 * cover corrupt or non-regular files left untouched, writes that leave no temporary file, the
 * default path, and where script errors are reported.
 */
#include "platform/com/Guid.h"
#include "platform/com/Registrar.h"
#include "platform/com/Registry.h"
#include "platform/com/RegistryScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// NoRemove keeps the shared CLSID key when unregistering, and ForceRemove deletes the class key's
// old subtree before registering it again. A bare quoted name such as 'Insertable' is a key
// without a value, val sets a named value, and d stores a DWORD. %MODULE% is filled from the
// replacement added in Apply.
constexpr const char* kScript = R"(
HKCR
{
    Sample.Object.1 = s 'Sample object'
    {
        CLSID = s '{11111111-2222-3333-4444-555555555555}'
        'Insertable'
    }
    NoRemove CLSID
    {
        ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Sample object'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'MiscStatus' = s '0'
            {
                '1' = s '131473'
            }
            Count = d '7'
        }
    }
}
)";

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Keys nested `depth` deep, as a hostile file might hold them.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += " a {";
    for (int i = 0; i <= depth; ++i)
        text += " }";
    return text;
}

class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, and the folder is removed whole in TearDown.
        char tmpl[] = "/tmp/vt-registry-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
        path_ = dir_ + "/sub/registry";
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Registers or unregisters kScript through the file, as a server does.
    bool Apply(bool doRegister, const std::string& module = "/opt/lib/libSample.so")
    {
        Registrar r(path_);
        r.AddReplacement("MODULE", module);
        // The calls must run in this order. The first one to fail stops the chain, and its Error()
        // text is kept for the test's message.
        if (!r.Open() || !r.ApplyScript(kScript, doRegister) || !r.Commit()) {
            error_ = r.Error();
            return false;
        }
        return true;
    }

    Registry Reload()
    {
        Registry reg(path_);
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with
        // a value.
        EXPECT_TRUE(reg.Load(error)) << error;
        return reg;
    }

    std::string dir_, path_, error_;
};

TEST_F(RegistryFileTest, RegistersTheScriptAsWritten)
{
    ASSERT_TRUE(Apply(true)) << error_;
    Registry reg = Reload();
    const char* clsid = "CLSID\\{11111111-2222-3333-4444-555555555555}";
    EXPECT_EQ(reg.QueryString("Sample.Object.1"), "Sample object");
    // Key names match without regard to case.
    EXPECT_EQ(reg.QueryString("sample.object.1\\CLSID"), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_TRUE(reg.ClassesRoot().FindPath("Sample.Object.1\\Insertable"));
    EXPECT_EQ(reg.QueryString(std::string(clsid) + "\\InprocServer32"), "/opt/lib/libSample.so");
    EXPECT_EQ(reg.QueryString(std::string(clsid) + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(reg.QueryString(std::string(clsid) + "\\MiscStatus"), "0");
    EXPECT_EQ(reg.QueryString(std::string(clsid) + "\\MiscStatus\\1"), "131473");
    const RegistryValue* count = reg.ClassesRoot().FindPath(std::string(clsid) + "\\Count")->Value("");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->type, RegistryValueType::Dword);
    EXPECT_EQ(registry_inproc_server(reg, *guid_from_string("{11111111-2222-3333-4444-555555555555}")),
              "/opt/lib/libSample.so");

    struct stat st {};
    ASSERT_EQ(stat((dir_ + "/sub").c_str(), &st), 0);
    // The folder the registry created for its file is private to the user, mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryFileTest, RegisteringTwiceIsIdempotentAndUnregisteringKeepsSharedRoots)
{
    // A class registered by someone else shares the CLSID root.
    Registrar other(path_);
    ASSERT_TRUE(other.Open());
    // An empty value name sets the key's default value.
    other.ClassesRoot().CreatePath("CLSID\\{99999999-2222-3333-4444-555555555555}").SetValue("", "Other");
    ASSERT_TRUE(other.Commit());

    ASSERT_TRUE(Apply(true, "/old/libSample.so"));
    {
        // A stale subkey under the class goes with ForceRemove.
        Registrar r(path_);
        ASSERT_TRUE(r.Open());
        r.ClassesRoot().CreatePath("CLSID\\{11111111-2222-3333-4444-555555555555}\\Stale");
        ASSERT_TRUE(r.Commit());
    }
    // Registering again after a change both drops the stale subkey and replaces the old module
    // path.
    ASSERT_TRUE(Apply(true));
    std::string once = read_file(path_);
    ASSERT_TRUE(Apply(true));
    // A second identical registration leaves the file byte for byte the same.
    EXPECT_EQ(read_file(path_), once);
    Registry reg = Reload();
    EXPECT_FALSE(reg.ClassesRoot().FindPath("CLSID\\{11111111-2222-3333-4444-555555555555}\\Stale"));
    EXPECT_EQ(reg.QueryString("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32"),
              "/opt/lib/libSample.so");

    ASSERT_TRUE(Apply(false));
    reg = Reload();
    EXPECT_FALSE(reg.ClassesRoot().Find("Sample.Object.1"));
    EXPECT_FALSE(reg.ClassesRoot().FindPath("CLSID\\{11111111-2222-3333-4444-555555555555}"));
    // Unregistering touches only its own class; the other class under CLSID stays.
    EXPECT_EQ(reg.QueryString("CLSID\\{99999999-2222-3333-4444-555555555555}"), "Other");

    // Even the last class gone, the root stays.
    ASSERT_TRUE(Apply(false));
    const char* bare = "HKCR { CLSID { {99999999-2222-3333-4444-555555555555} } }";
    Registrar r(path_);
    ASSERT_TRUE(r.Open());
    // This Registrar is never committed, so these checks read only its in-memory tree.
    ASSERT_TRUE(r.ApplyScript(bare, false));
    EXPECT_TRUE(r.ClassesRoot().Find("CLSID"));
    EXPECT_FALSE(r.ClassesRoot().FindPath("CLSID\\{99999999-2222-3333-4444-555555555555}"));
}

TEST_F(RegistryFileTest, ModulePathsWithQuotesStayOneValue)
{
    ASSERT_TRUE(Apply(true, "/tmp/it's here/lib.so"));
    EXPECT_EQ(Reload().QueryString("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32"),
              "/tmp/it's here/lib.so");
}

TEST_F(RegistryFileTest, ACorruptOrUnreadableFileIsAnErrorAndIsNotOverwritten)
{
    ASSERT_TRUE(Apply(true));
    // Each text is broken in a different way: no header, an unterminated block, the wrong root
    // key, an unknown type letter, a DWORD that is not a number, an unclosed quote, and nesting
    // 200 deep.
    const std::string cases[] = {
        "not a registry\n",
        std::string(kRegistryFileHeader) + "\nHKCR\n{\n    'CLSID'\n    {\n",
        std::string(kRegistryFileHeader) + "\nHKLM { }\n",
        std::string(kRegistryFileHeader) + "\nHKCR { 'a' = x 'b' }\n",
        std::string(kRegistryFileHeader) + "\nHKCR { 'a' = d 'ten' }\n",
        std::string(kRegistryFileHeader) + "\nHKCR { 'unterminated }\n",
        std::string(kRegistryFileHeader) + "\nHKCR {" + nested(200),
    };
    for (const auto& text : cases) {
        write_file(path_, text);
        EXPECT_FALSE(Apply(true)) << text;
        // The message names the file, and the file keeps exactly the text written to it.
        EXPECT_NE(error_.find(path_), std::string::npos) << error_;
        EXPECT_EQ(read_file(path_), text);
    }

    // Something else in the registry's place: a folder, a FIFO. Neither is read, waited on or
    // replaced.
    std::remove(path_.c_str());
    ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
    EXPECT_FALSE(Apply(true));
    EXPECT_NE(error_.find("not a regular file"), std::string::npos) << error_;
    rmdir(path_.c_str());
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_FALSE(Apply(true));
    EXPECT_NE(error_.find("not a regular file"), std::string::npos) << error_;
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    // The FIFO is still there: it was neither opened for reading nor replaced.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegistryFileTest, WritingLeavesNoTemporaryFileBehind)
{
    ASSERT_TRUE(Apply(true));
    ASSERT_TRUE(Apply(false));
    DIR* d = opendir((dir_ + "/sub").c_str());
    ASSERT_TRUE(d);
    int entries = 0;
    // Skips "." and ".."; the single entry expected is the registry file itself.
    while (dirent* e = readdir(d))
        entries += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(entries, 1);
}

TEST(RegistryPath, ComesFromTheEnvironmentOrTheUsersFolder)
{
    const char* saved = std::getenv("VANTRI_REGISTRY");
    // getenv's pointer may not survive setenv, so the old value is copied first and put back at
    // the end.
    std::string keep = saved ? saved : "";
    setenv("VANTRI_REGISTRY", "/tmp/elsewhere/reg", 1);
    EXPECT_EQ(registry_default_path(), "/tmp/elsewhere/reg");
    unsetenv("VANTRI_REGISTRY");
    std::string path = registry_default_path();
    // Without the variable the path ends in the 16-character "/vantri/registry", so the match sits
    // exactly 16 from the end.
    EXPECT_EQ(path.rfind("/vantri/registry"), path.size() - 16);
    EXPECT_NE(path.rfind("/etc/", 0), 0u);
    if (saved)
        setenv("VANTRI_REGISTRY", keep.c_str(), 1);
}

TEST(RegistryScript, ReportsWhereItFails)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"HKCR { a = s 'x' \n b = q 'y' }", "line 2"},
        {"HKCR { val v = s 'x' }", "outside a key"},
        {"HKCR { 'a\\b' }", "backslash"},
        {"HKCR { a = s }", "value expected"},
        {"%MODULE%", "unknown variable"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The replacements are empty, so "%MODULE%" fails already in expansion. Parsing runs only
        // when expansion succeeds, and whichever stage fails must name the fault.
        auto text = expand_registry_script(c.text, {}, error);
        if (text) {
            EXPECT_FALSE(parse_registry_script(*text, error)) << c.text;
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

} // namespace
