/*
 * Exercises the control's in-process server from several sides: the regsvr tool writing and
 * removing its registration in a file-backed registry, the shared library's exported symbols and
 * unload counting, the COM object's interface identity and safety options, its menu, string and
 * dialog resources, and the type library's function table. The registration fixture points
 * VANTRI_REGISTRY at a registry file in a new temporary folder and restores the earlier value
 * afterwards. The object fixture calls headless_reset before taking a class factory, so each
 * object test starts from a reset headless platform.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hosts/activex/ClassFactory.h"
#include "hosts/activex/ControlModule.h"
#include "hosts/activex/ControlResources.h"
#include "hosts/activex/VantriCtl.h"
#include "hosts/activex/VantriCtlIds.h"
#include "hosts/activex/VantriTypeLib.h"
#include "platform/com/Registry.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "regsvr/Regsvr.h"

namespace {

// Reads the whole file as raw bytes so registry contents can be compared exactly; a file that
// cannot be opened gives an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// vantri-regsvr against a registry file in a temporary folder.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so after the call tmpl holds the folder it
        // created; the ASSERT stops SetUp if creation fails.
        char tmpl[] = "/tmp/vt-regsvr-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        registry = dir + "/registry";
        // Both the value and whether the variable existed are kept, so TearDown can tell an unset
        // variable from one set to an empty string.
        const char* old = std::getenv("VANTRI_REGISTRY");
        saved = old ? old : "";
        hadSaved = old != nullptr;
        setenv("VANTRI_REGISTRY", registry.c_str(), 1);
    }
    void TearDown() override
    {
        // Puts the environment back as it was before SetUp, unsetting the variable if it had not
        // existed.
        if (hadSaved)
            setenv("VANTRI_REGISTRY", saved.c_str(), 1);
        else
            unsetenv("VANTRI_REGISTRY");
        // Removes the folder recursively, registry file and any test files included.
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Prepends the program name as argv[0], as a real command line would, and returns the tool's
    // exit code; the tests expect 0 on success, 1 on failure and 2 on bad usage.
    int Run(std::vector<const char*> args)
    {
        args.insert(args.begin(), "vantri-regsvr");
        // Both streams are cleared so each call's messages are checked alone, which is why a
        // second run can be expected to print nothing.
        out.str("");
        err.str("");
        return regsvr_main(int(args.size()), args.data(), out, err);
    }

    // Loads the registry file afresh each call. EXPECT rather than ASSERT is used because ASSERT
    // cannot appear in a function returning a value; a failed load is reported and the test goes
    // on.
    Registry Load()
    {
        Registry reg(registry);
        std::string error;
        EXPECT_TRUE(reg.Load(error)) << error;
        return reg;
    }

    std::string dir, registry, saved;
    bool hadSaved = false;
    std::ostringstream out, err;
};

TEST_F(RegistrationTest, RegistersBothProgIdsTheClassAndTheTypeLibrary)
{
    ASSERT_EQ(Run({VT_CONTROL_PATH}), 0) << err.str();
    Registry reg = Load();
    // Registry paths use backslashes as separators, and the class key is the CLSID text under the
    // CLSID root.
    std::string clsid = "CLSID\\" + guid_to_string(CLSID_CVantriCtl);
    std::string module = VT_CONTROL_PATH;
    for (const char* progId : {"CVantriCtl.CVantriCtl.1", "CVantriCtl.CVantriCtl"}) {
        EXPECT_EQ(reg.QueryString(progId), "Vantri player object") << progId;
        EXPECT_EQ(reg.QueryString(std::string(progId) + "\\CLSID"), guid_to_string(CLSID_CVantriCtl)) << progId;
    }
    EXPECT_EQ(reg.QueryString("CVantriCtl.CVantriCtl\\CurVer"), "CVantriCtl.CVantriCtl.1");
    EXPECT_TRUE(reg.ClassesRoot().FindPath("CVantriCtl.CVantriCtl.1\\Insertable"));
    EXPECT_EQ(reg.QueryString(clsid), "Vantri player object");
    EXPECT_EQ(reg.QueryString(clsid + "\\ProgID"), "CVantriCtl.CVantriCtl.1");
    EXPECT_EQ(reg.QueryString(clsid + "\\VersionIndependentProgID"), "CVantriCtl.CVantriCtl");
    // registry_inproc_server reads the class's in-process server entry, which must be exactly the
    // path the tool was given.
    EXPECT_EQ(registry_inproc_server(reg, CLSID_CVantriCtl), module);
    EXPECT_EQ(reg.QueryString(clsid + "\\ToolboxBitmap32"), module + ", 101");
    EXPECT_EQ(reg.QueryString(clsid + "\\MiscStatus"), "0");
    // This value must equal what GetMiscStatus returns on a live object in
    // AnswersItsInterfacesWithOneIdentity.
    EXPECT_EQ(reg.QueryString(clsid + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(reg.QueryString(clsid + "\\TypeLib"), guid_to_string(LIBID_MYVantriCtlLib));
    EXPECT_EQ(reg.QueryString(clsid + "\\Version"), "1.0");
    for (const char* key : {"Programmable", "Control", "Insertable"})
        EXPECT_TRUE(reg.ClassesRoot().FindPath(clsid + "\\" + key)) << key;
    EXPECT_EQ(reg.QueryString("TypeLib\\" + guid_to_string(LIBID_MYVantriCtlLib) + "\\1.0"),
              "VantriCtl 1.0 Type Library");
    EXPECT_EQ(reg.QueryString("Interface\\" + guid_to_string(IID_IVantri)), "IVantri");

    // Registering again changes nothing.
    std::string once = read_file(registry);
    ASSERT_EQ(Run({VT_CONTROL_PATH}), 0) << err.str();
    EXPECT_EQ(read_file(registry), once);
}

TEST_F(RegistrationTest, UnregisteringRemovesTheControlAndKeepsTheRoots)
{
    {
        Registry other(registry);
        std::string error;
        // An empty value name sets the key's default value; this foreign class must survive the
        // control's unregistration.
        other.ClassesRoot().CreatePath("CLSID\\{00000000-1111-2222-3333-444444444444}").SetValue("", "Other");
        ASSERT_TRUE(other.Save(error)) << error;
    }
    ASSERT_EQ(Run({VT_CONTROL_PATH}), 0) << err.str();
    ASSERT_EQ(Run({"-u", VT_CONTROL_PATH}), 0) << err.str();
    Registry reg = Load();
    EXPECT_FALSE(reg.ClassesRoot().Find("CVantriCtl.CVantriCtl.1"));
    EXPECT_FALSE(reg.ClassesRoot().Find("CVantriCtl.CVantriCtl"));
    EXPECT_FALSE(reg.ClassesRoot().FindPath("CLSID\\" + guid_to_string(CLSID_CVantriCtl)));
    EXPECT_FALSE(reg.ClassesRoot().FindPath("TypeLib\\" + guid_to_string(LIBID_MYVantriCtlLib)));
    EXPECT_EQ(reg.QueryString("CLSID\\{00000000-1111-2222-3333-444444444444}"), "Other");

    // The last class gone, the CLSID root still stays.
    Registry empty(registry);
    std::string error;
    ASSERT_TRUE(empty.Load(error));
    empty.ClassesRoot().Find("CLSID")->Remove("{00000000-1111-2222-3333-444444444444}");
    ASSERT_TRUE(empty.Save(error));
    ASSERT_EQ(Run({"-u", VT_CONTROL_PATH}), 0) << err.str();
    EXPECT_TRUE(Load().ClassesRoot().Find("CLSID"));
}

// Registering over another library's registration of the class (another build's control) says
// which one it replaces; registering the same library again says nothing.
TEST_F(RegistrationTest, ReplacingAnotherLibrarysRegistrationSaysSo)
{
    // The class's InprocServer32 is seeded with a different library path, so the first
    // registration has an earlier server to replace.
    const std::string clsid = guid_to_string(CLSID_CVantriCtl);
    {
        Registry other(registry);
        std::string error;
        other.ClassesRoot()
            .CreatePath("CLSID\\" + clsid + "\\InprocServer32")
            .SetValue("", "/elsewhere/build/hosts/activex/libVantriCtl.so");
        ASSERT_TRUE(other.Save(error)) << error;
    }
    ASSERT_EQ(Run({VT_CONTROL_PATH}), 0) << err.str();
    // The message names the new path first, then the replaced one, then the CLSID; after the
    // second run the stream is empty since the server path already matches.
    EXPECT_EQ(err.str(), "vantri-regsvr: " VT_CONTROL_PATH " replaces /elsewhere/build/hosts/activex/libVantriCtl.so "
                         "as the server of " + clsid + "\n");
    ASSERT_EQ(Run({VT_CONTROL_PATH}), 0) << err.str();
    EXPECT_EQ(err.str(), "");
}

TEST_F(RegistrationTest, ACorruptRegistryIsReportedAndKept)
{
    // The file starts like a registry but its braces are never closed, so loading it must fail.
    std::ofstream(registry) << "VantriRegistry 1\nHKCR { 'CLSID' {\n";
    std::string before = read_file(registry);
    // Exit code 1 and a message containing "corrupt", with the file left byte for byte as it was.
    EXPECT_EQ(Run({VT_CONTROL_PATH}), 1);
    EXPECT_NE(err.str().find("corrupt"), std::string::npos) << err.str();
    EXPECT_EQ(read_file(registry), before);
    // The server itself refuses too, should it be asked directly.
    EXPECT_TRUE(FAILED(CControlModule::Get().RegisterServer()));
    EXPECT_NE(CControlModule::Get().GetLastError().find("corrupt"), std::string::npos);
    EXPECT_EQ(read_file(registry), before);
}

TEST_F(RegistrationTest, UsageAndMissingServersAreErrors)
{
    // No arguments, or an unknown option such as -x, gives usage exit code 2; a path that does not
    // exist gives 1.
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"-x", VT_CONTROL_PATH}), 2);
    EXPECT_EQ(Run({(dir + "/none.so").c_str()}), 1);
    EXPECT_NE(err.str().find("cannot find"), std::string::npos);
    // A library that is none, or that lacks the entry point, is named as the user gave it, not
    // by where its link leads.
    std::ofstream(dir + "/empty.so") << "";
    const std::string notALibrary = dir + "/notalib.so", noEntry = dir + "/noentry.so";
    ASSERT_EQ(::symlink((dir + "/empty.so").c_str(), notALibrary.c_str()), 0);
    ASSERT_EQ(::symlink(VT_FAKE_CONTROL_PATH, noEntry.c_str()), 0);
    const struct {
        std::vector<const char*> args;
        std::string said;
    } cases[] = {
        {{notALibrary.c_str()}, "vantri-regsvr: cannot load " + notALibrary + ": "},
        {{noEntry.c_str()}, "vantri-regsvr: " + noEntry + " has no DllRegisterServer"},
        {{"-u", noEntry.c_str()}, "vantri-regsvr: " + noEntry + " has no DllUnregisterServer"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 1) << c.said;
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
    }
}

TEST(ServerLibrary, ExportsOnlyTheServerEntryPoints)
{
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so dlsym only sees what
    // the library itself exports.
    void* lib = dlopen(VT_CONTROL_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << dlerror();
    for (const char* name : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_TRUE(dlsym(lib, name)) << name;
    // Internal names, including the mangled name of CControlModule::Get, must stay hidden.
    for (const char* name : {"vantri_get_class_object", "_ZN14CControlModule3GetEv", "guid_to_string"})
        EXPECT_FALSE(dlsym(lib, name)) << name;

    auto getClassObject = reinterpret_cast<DllGetClassObjectFunc>(dlsym(lib, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<DllCanUnloadNowFunc>(dlsym(lib, "DllCanUnloadNow"));
    // DllCanUnloadNow is S_OK with nothing alive, S_FALSE while the factory is held, and S_OK
    // again once it is released, so a live factory counts against unloading.
    EXPECT_EQ(canUnload(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_CVantriCtl, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->Release();
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(lib);
}

// The library carries the stamp of the build it belongs to, where its containers find it.
TEST(ServerLibrary, ExportsTheStampOfItsBuild)
{
    void* lib = dlopen(VT_CONTROL_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << dlerror();
    // The stamp is a data symbol, so dlsym returns the address of the character array itself.
    const auto* stamp = static_cast<const char*>(dlsym(lib, "VantriBuildStamp"));
    ASSERT_TRUE(stamp);
    // Must match the VT_BUILD_STAMP this test was built with.
    EXPECT_STREQ(stamp, VT_BUILD_STAMP);
    dlclose(lib);
}

// The object's identity over the interface map.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_reset();
        // Uses the internal vantri_get_class_object linked into the test rather than the exported
        // DllGetClassObject.
        ASSERT_EQ(vantri_get_class_object(CLSID_CVantriCtl, IID_IClassFactory, factory.PutVoid()), S_OK);
    }
    // Released by ComPtr when the fixture is destroyed, after each test.
    ComPtr<IClassFactory> factory;
};

TEST_F(ObjectTest, AnswersItsInterfacesWithOneIdentity)
{
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()), S_OK);
    const IID answered[] = {IID_IVantri, IID_IDispatch, IID_IViewObjectEx, IID_IViewObject2, IID_IViewObject,
                            IID_IOleInPlaceObjectWindowless, IID_IOleInPlaceObject, IID_IOleWindow,
                            IID_IOleInPlaceActiveObject, IID_IOleObject, IID_IPersistStorage, IID_IObjectSafety,
                            IID_IPersistPropertyBag, IID_IPersist};
    // For each interface, querying back to IUnknown must return the same pointer as the object
    // itself, or clients comparing identities would see different objects.
    for (const IID& iid : answered) {
        ComPtr<IUnknown> part;
        ASSERT_EQ(object->QueryInterface(iid, part.PutVoid()), S_OK) << guid_to_string(iid);
        ComPtr<IUnknown> back;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
        EXPECT_EQ(back.Get(), object.Get()) << guid_to_string(iid);
    }
    const IID refused[] = {IID_IClassFactory, IID_IOleClientSite, IID_IOleInPlaceSite, IID_IDispatchEx,
                           IID_IPropertyBag, IID_IAdviseSink};
    for (const IID& iid : refused) {
        // The out pointer starts non-null so the test can see that a refused query clears it to
        // nullptr.
        void* part = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(iid, &part), E_NOINTERFACE) << guid_to_string(iid);
        EXPECT_EQ(part, nullptr);
    }

    ComPtr<IUnknown> aggregated;
    // Passing an outer unknown asks for aggregation, which the factory refuses with
    // CLASS_E_NOAGGREGATION.
    EXPECT_EQ(factory->CreateInstance(object.Get(), IID_IUnknown, aggregated.PutVoid()), CLASS_E_NOAGGREGATION);
    ComPtr<IUnknown> none;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPropertyBag, none.PutVoid()), E_NOINTERFACE);
    // An IID passed as a class id is an unknown class, so no factory is given.
    EXPECT_EQ(vantri_get_class_object(IID_IVantri, IID_IClassFactory, none.PutVoid()), CLASS_E_CLASSNOTAVAILABLE);

    ComPtr<IOleObject> ole = object.As<IOleObject>(IID_IOleObject);
    DWORD status = 0;
    EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    // Matches the MiscStatus\1 value written at registration.
    EXPECT_EQ(status, 131473u);
}

// Traced: factory alive gives S_FALSE; object plus lock with the factory dropped, still S_FALSE;
// object dropped, still S_FALSE from the lock; a new factory unlocks and is released, and only
// then S_OK. The lock is module-wide, so a different factory can release it.
TEST_F(ObjectTest, CannotUnloadWhileAnObjectOrALockLives)
{
    // The factory itself counts: it is alive in the fixture.
    EXPECT_EQ(vantri_can_unload_now(), S_FALSE);
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()), S_OK);
    factory->LockServer(TRUE);
    factory.Reset();
    EXPECT_EQ(vantri_can_unload_now(), S_FALSE);
    object.Reset();
    EXPECT_EQ(vantri_can_unload_now(), S_FALSE); // the lock
    ComPtr<IClassFactory> again;
    vantri_get_class_object(CLSID_CVantriCtl, IID_IClassFactory, again.PutVoid());
    again->LockServer(FALSE);
    again.Reset();
    EXPECT_EQ(vantri_can_unload_now(), S_OK);
}

TEST_F(ObjectTest, ReportsBothSafetyOptionsForItsInterfaces)
{
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IObjectSafety, safety.PutVoid()), S_OK);
    for (const IID& iid : {IID_IVantri, IID_IDispatch, IID_IPersistPropertyBag}) {
        // enabled starts at 7 so the test can see the call overwrites it with 0.
        DWORD supported = 0, enabled = 7;
        EXPECT_EQ(safety->GetInterfaceSafetyOptions(iid, &supported, &enabled), S_OK);
        EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA);
        EXPECT_EQ(enabled, 0u);
    }
    // Enabling one supported option on IDispatch is remembered and reported back by the next Get.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                INTERFACESAFE_FOR_UNTRUSTED_CALLER),
              S_OK);
    DWORD supported = 0, enabled = 0;
    safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
    EXPECT_EQ(enabled, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    // An option outside what was reported is refused with E_FAIL; an interface the object does not
    // report on gives E_NOINTERFACE.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 0x4, 0x4), E_FAIL);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled), E_NOINTERFACE);
}

TEST(ControlResources, MenuStringsAndDialog)
{
    headless_reset();
    // Resources are loaded through the module handle of the control module linked into the test.
    HINSTANCE module = CControlModule::Get().GetInstance();
    HMENU menu = LoadMenu(module, MAKEINTRESOURCE(202));
    ASSERT_TRUE(menu);
    HMENU popup = GetSubMenu(menu, 0);
    // The popup holds six items: four commands, a submenu at position 4 and a last command at
    // position 5.
    ASSERT_EQ(GetMenuItemCount(popup), 6);
    const UINT ids[] = {32768, 32769, 32770, 32771};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetMenuItemID(popup, i), ids[i]);
    HMENU renderer = GetSubMenu(popup, 4);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(GetMenuItemID(renderer, 0), 32773u);
    EXPECT_EQ(GetMenuItemID(renderer, 1), 32774u);
    EXPECT_EQ(GetMenuItemID(popup, 5), 32772u);
    // This command starts out checked in the resource.
    EXPECT_TRUE(GetMenuState(popup, 32769, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(menu);

    char text[80];
    EXPECT_GT(LoadString(module, 100, text, sizeof text), 0);
    EXPECT_STREQ(text, "VantriCtl");
    EXPECT_GT(LoadString(module, 32774, text, sizeof text), 0);
    EXPECT_STREQ(text, "Use OpenGL for the renderer");
    // Returns 0 because no string resource exists under this id.
    EXPECT_EQ(LoadString(module, 32772, text, sizeof text), 0);

    const DialogResource& about = control_about_dialog();
    EXPECT_EQ(about.id, 105u);
    EXPECT_EQ(about.cx, 291);
    EXPECT_EQ(about.cy, 110);
    EXPECT_EQ(about.items.size(), 3u);
}

TEST(TypeLibraryTable, HoldsFortyThreeFunctionsInThirtyTwoIds)
{
    const InterfaceDesc& iface = vantri_interface();
    ASSERT_EQ(iface.funcs.size(), kVantriFunctionCount);
    DISPID last = 0;
    for (const auto& f : iface.funcs) {
        // last starts at 0, so the first dispid must be 0 or 1; each later one repeats the
        // previous id or adds one, so the ids never skip or go backward.
        EXPECT_TRUE(f.dispid == last || f.dispid == last + 1) << f.name;
        last = f.dispid;
        std::string help = f.helpString;
        // rfind with position 0 only matches at the start, so each help string must begin with
        // "property " or "method ".
        EXPECT_TRUE(help.rfind("property ", 0) == 0 || help.rfind("method ", 0) == 0) << f.name;
    }
    // Together with the no-skip check above, this fixes the whole range of ids.
    EXPECT_EQ(last, kVantriLastDispId);
}

} // namespace
