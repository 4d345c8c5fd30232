/*
 * Tests the ActiveX control's life on a fake page: the object tag's parameters, the background
 * colour, and building the scene once readyState is exactly "complete". It also covers dropping
 * and rebuilding that scene across deactivation, the IDispatch members, downloads into the page's
 * cache, and the page services the control calls. Most tests reach members by name through the
 * fixture's Call, Get and Put, as a page script would, so each check also covers name lookup,
 * argument order and UTF-8 to BSTR conversion. SetUp registers a model and a timer scene before
 * creating the control, but leaves activation to each test. Other tests follow PAGE_ELEMENT_LIMIT,
 * island switching, heap growth over editing ticks, page timers, the about dialog and the JPEG
 * trace setting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "FakePage.h"
#include "core/ElementKind.h"
#include "core/geoms/GeomURL.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/volumes/VolBox.h"
#include "geometry/images/JpegImage.h"
#include "geometry/images/JpegTrace.h"
#include "geometry/model/QEMReader.h"
#include "hosts/activex/ControlView.h"
#include "hosts/activex/VantriTypeLib.h"
#include "platform/com/Bstr.h"
#include "platform/html/PageElement.h"
#include "platform/html/XmlIsland.h"
#include "platform/text/Utf8.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "player/DownloadManager.h"
#include "player/SceneDocument.h"
#include "player/XmlSceneDocument.h"
#include "support/HeapInUse.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"
#include "support/PageEditCases.h"

namespace {

// Copies the fixture model's bytes into a string so AddFile can store them as model.vtz.
std::string model_bytes()
{
    std::vector<unsigned char> bytes = cube_model();
    return std::string(bytes.begin(), bytes.end());
}

// A scene whose solid carries a timer event, for the page-timer paths.
constexpr const char* kTimerScene = R"(<Scene id="world">
  <SolidCamera id="camera" position="0 0 10" targetPoint="0 0 0" fixed="1"/>
  <Solid id="box" fixed="1">
    <GeomCube id="boxShape" length="4"/>
    <VolBox id="boxVolume" lengthX="4" lengthY="4" lengthZ="4"/>
  </Solid>
  <TimerEvent id="tick" at="0" every="100" handler="onTick"/>
</Scene>)";

// The object tag's parameters.
class FakeBag final : public IPropertyBag {
public:
    // The bag lives on the test's stack: QueryInterface refuses everything, and AddRef and Release
    // only return fixed counts and free nothing.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // Logs every name the control asks for, in order, then answers with the matching parameter as
    // a VT_BSTR.
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override
    {
        std::string key = bstr_to_ansi(const_cast<BSTR>(name));
        reads.push_back(key);
        for (const auto& [n, v] : params) {
            if (n == key) {
                VariantInit(value);
                value->vt = VT_BSTR;
                value->bstrVal = bstr_from_ansi(v);
                return S_OK;
            }
        }
        // A name the tag does not carry gets E_INVALIDARG. Load still succeeds while most names in
        // kPropertyOrder are missing, so a missing parameter is not a load failure.
        return E_INVALIDARG;
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

    // Name and value pairs; when a name repeats, the first pair wins.
    std::vector<std::pair<std::string, std::string>> params;
    // Every name asked for, repeats kept, which lets a test compare the whole read order.
    std::vector<std::string> reads;
};

class ControlTest : public ::testing::Test {
protected:
    // Only the files are added and the control created. It is not activated here, so each test
    // decides whether the page is complete before activation.
    void SetUp() override
    {
        page.AddFile("model.vtz", model_bytes());
        page.AddFile("timer.xml", kTimerScene);
        page.CreateControl();
    }

    // Calls a member through IDispatch by name, as a page script does; texts are UTF-8 here.
    HRESULT Call(const char* name, WORD flags, std::vector<std::string> args = {}, VARIANT* result = nullptr,
                 EXCEPINFO* excep = nullptr)
    {
        // Every argument is sent as a BSTR, so numbers and colours travel as text, just as they do
        // from a page script.
        IDispatch& dispatch = page.control->Scripting();
        BstrPtr wide = make_bstr(name);
        LPOLESTR names[] = {wide.get()};
        DISPID id = DISPID_UNKNOWN;
        // A name lookup failure, such as DISP_E_UNKNOWNNAME, is returned without calling Invoke.
        if (HRESULT hr = dispatch.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr))
            return hr;
        std::vector<VARIANT> values(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            // IDispatch takes positional arguments last to first. args[i] goes into slot n-1-i, so
            // {"ball", "color", "1 0 0"} is stored as "1 0 0", "color", "ball".
            VariantInit(&values[args.size() - 1 - i]);
            values[args.size() - 1 - i].vt = VT_BSTR;
            // The explicit UTF-16 length keeps every code unit, such as the é and € of the
            // non-ASCII test.
            const std::u16string wide = utf16_from_utf8(args[i]);
            values[args.size() - 1 - i].bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
        }
        DISPID put = DISPID_PROPERTYPUT;
        // A property put must name its single argument with DISPID_PROPERTYPUT; other calls pass
        // no named arguments.
        bool isPut = flags == DISPATCH_PROPERTYPUT;
        DISPPARAMS params{values.data(), isPut ? &put : nullptr, UINT(values.size()), isPut ? 1u : 0u};
        HRESULT hr = dispatch.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep, nullptr);
        // Frees the BSTRs made here; the result and the exception information belong to the
        // caller.
        for (auto& v : values)
            VariantClear(&v);
        return hr;
    }

    std::string Get(const char* name)
    {
        ScopedVariant result;
        EXPECT_EQ(Call(name, DISPATCH_PROPERTYGET, {}, result.get()), S_OK) << name;
        // Float properties come back as VT_R4 and are formatted with std::to_string, so 1000 reads
        // "1000.000000"; tests build their expected texts the same way.
        if (result->vt == VT_R4)
            return std::to_string(result->fltVal);
        return utf8_from_utf16(bstr_view(result->bstrVal));
    }

    void Put(const char* name, const std::string& value)
    {
        EXPECT_EQ(Call(name, DISPATCH_PROPERTYPUT, {value}), S_OK) << name;
    }

    // Active in a complete page.
    void ActivateComplete()
    {
        // With readyState already "complete" at activation, a source set later builds its scene at
        // once, without waiting for a tick.
        page.Document().SetReadyState("complete");
        ASSERT_EQ(page.Activate(), S_OK);
    }

    FakePage page;
};

TEST_F(ControlTest, PropertyBagLoadsInOrderUrlFirstXmlIdLast)
{
    FakeBag bag;
    bag.params = {{"XMLID", "island"}, {"URL", "model.vtz"}, {"_cx", "5292"}, {"SHOWSTATS", "on"},
                  {"FRAMESPERSECOND", "12.5"}};
    ASSERT_EQ(page.control->Load(&bag, nullptr), S_OK);
    // The reads follow kPropertyOrder, not the bag's order: _cx first, URL third and XMLID last,
    // with every listed name asked for even when missing.
    std::vector<std::string> order(std::begin(CVantriCtl::kPropertyOrder), std::end(CVantriCtl::kPropertyOrder));
    EXPECT_EQ(bag.reads, order);
    EXPECT_EQ(order.front(), "_cx");
    EXPECT_EQ(order[2], "URL");
    EXPECT_EQ(order.back(), "XMLID");
    // Loading URL requests exactly one download, of that file.
    EXPECT_EQ(page.downloads, std::vector<std::string>{"model.vtz"});
    EXPECT_EQ(Get("URL"), "model.vtz");
    EXPECT_EQ(Get("XMLID"), "island");
    EXPECT_EQ(Get("SHOWSTATS"), "ON");
    EXPECT_EQ(page.control->GetFramesPerSecond(), 12.5f);
    SIZEL extent{};
    // The _cx parameter becomes the content extent's width.
    static_cast<IOleObject*>(page.control)->GetExtent(DVASPECT_CONTENT, &extent);
    EXPECT_EQ(extent.cx, 5292);
}

TEST_F(ControlTest, BackgroundColourComesFromTheTagTheAmbientOrThePage)
{
    struct Case {
        const char* name;
        const char* param; // BACKCOLOR of the tag, or null
        std::optional<OLE_COLOR> ambient;
        const char* bgColor;
        std::int32_t expected;
    };
    // The tag's BACKCOLOR wins; without it the container's ambient colour is used, and without
    // both the page's bgColor. An OLE_COLOR is laid out 0x00BBGGRR, so the ambient 0x00665544 (red
    // 0x44, green 0x55, blue 0x66) reads back as 0x445566.
    const Case cases[] = {
        {"given", "#102030", 0x00665544, "#ABCDEF", 0x102030},
        {"ambient", nullptr, 0x00665544, "#ABCDEF", 0x445566},
        {"page", nullptr, std::nullopt, "#ABCDEF", 0xABCDEF},
    };
    for (const Case& c : cases) {
        // A fresh page and control per case, so one case's ambient or page colour cannot carry
        // over.
        FakePage other;
        other.CreateControl();
        other.ambientBackColor = c.ambient;
        other.Document().SetBgColor(c.bgColor);
        // Load runs before Activate, as a container does when it reads the tag.
        if (c.param) {
            FakeBag bag;
            bag.params = {{"BACKCOLOR", c.param}};
            other.control->Load(&bag, nullptr);
        }
        ASSERT_EQ(other.Activate(), S_OK);
        EXPECT_EQ(other.control->GetBackColor(), c.expected) << c.name;
    }
}

// Activation before the page is complete leaves the control active and aware of the page, but
// without a scene.
TEST_F(ControlTest, ShowsTheSceneWithinOneTickOfThePageCompleting)
{
    Put("URL", "model.vtz");
    ASSERT_EQ(page.Activate(), S_OK);
    EXPECT_TRUE(page.control->IsActive());
    EXPECT_TRUE(page.control->IsPageKnown());
    EXPECT_EQ(page.control->GetScene(), nullptr);
    EXPECT_EQ(page.Log("readyState").size(), 0u);

    // Only the exact word counts.
    page.Document().SetReadyState("Complete");
    // "Complete" with a capital letter does not count, even after 40 ms of headless time.
    headless_advance(40);
    EXPECT_EQ(page.control->GetScene(), nullptr);
    EXPECT_FALSE(page.control->GetPageCompleteFlag());

    // After the exact word, 20 ms later the scene exists and is the one the view draws.
    page.Document().SetReadyState("complete");
    headless_advance(20);
    ASSERT_NE(page.control->GetScene(), nullptr);
    EXPECT_EQ(page.control->GetControlView()->GetScene(), page.control->GetScene());
    EXPECT_TRUE(page.control->GetPageCompleteFlag());
}

TEST_F(ControlTest, DeactivationDropsTheSceneAndReactivationKeepsThePage)
{
    Put("URL", "model.vtz");
    ActivateComplete();
    ASSERT_NE(page.control->GetScene(), nullptr);
    IHTMLDocument2* document = page.control->GetPageDocument();

    // Deactivation drops everything tied to the scene and the window: the scene, the scene
    // document, the download manager's and the view's scene pointers, the renderer and the window.
    // The page itself stays known.
    ASSERT_EQ(page.control->InPlaceDeactivate(), S_OK);
    EXPECT_EQ(page.control->GetScene(), nullptr);
    EXPECT_EQ(page.control->GetSceneDocument(), nullptr);
    EXPECT_EQ(page.control->GetDownloadManager()->GetScene(), nullptr);
    EXPECT_EQ(page.control->GetControlView()->GetScene(), nullptr);
    EXPECT_EQ(page.control->GetControlView()->GetRenderer(), nullptr);
    EXPECT_EQ(page.control->GetControlWindow(), nullptr);
    EXPECT_TRUE(page.control->IsPageKnown());

    // Reactivation reuses the page document found the first time: the container is still asked
    // only once, and the pointer is the same. The renderer and the scene come back.
    ASSERT_EQ(page.Activate(), S_OK);
    EXPECT_EQ(page.containerRequests, 1);
    EXPECT_EQ(page.control->GetPageDocument(), document);
    EXPECT_NE(page.control->GetControlView()->GetRenderer(), nullptr);
    EXPECT_NE(page.control->GetScene(), nullptr);
}

// Without a page document, activation still returns S_OK but leaves the page unknown.
TEST_F(ControlTest, WithoutAPageDocumentActivationSucceedsAndShowsNothing)
{
    page.hasDocument = false;
    Put("URL", "model.vtz");
    EXPECT_EQ(page.Activate(), S_OK);
    EXPECT_FALSE(page.control->IsPageKnown());
    EXPECT_EQ(page.control->GetScene(), nullptr);
    // Page services fall silent: ShowStatus logs nothing and SetTimeout returns 0 as its id.
    page.control->ShowStatus("nothing");
    EXPECT_EQ(page.control->SetTimeout("f()", 10.0f), 0);
    EXPECT_TRUE(page.Window().GetLog().empty());
}

TEST_F(ControlTest, InvokeReachesEveryDispatchId)
{
    const InterfaceDesc& iface = vantri_interface();
    // Every function in the type library's description maps by name to its listed DISPID.
    for (const auto& f : iface.funcs) {
        BstrPtr name = make_bstr(f.name);
        LPOLESTR names[] = {name.get()};
        DISPID id = 0;
        ASSERT_EQ(page.control->Scripting().GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << f.name;
        EXPECT_EQ(id, f.dispid);
    }

    // RENDERER ignores puts and always reads "OpenGL" here. The on/off properties take any case
    // and read back upper case.
    EXPECT_EQ(Get("RENDERER"), "OpenGL");
    Put("RENDERER", "Direct3D");
    EXPECT_EQ(Get("RENDERER"), "OpenGL");
    Put("SHOWSTATS", "on");
    EXPECT_EQ(Get("SHOWSTATS"), "ON");
    for (const char* name : {"ANIMATION", "EXAMINER", "CONTEXTMENU"}) {
        Put(name, "off");
        EXPECT_EQ(Get(name), "OFF") << name;
        Put(name, "On");
        EXPECT_EQ(Get(name), "ON") << name;
    }
    // BACKCOLOR reads "0x00000000" before any put, then returns a "#RRGGBB" put as given.
    EXPECT_EQ(Get("BACKCOLOR"), "0x00000000");
    Put("BACKCOLOR", "#102030");
    EXPECT_EQ(Get("BACKCOLOR"), "#102030");
    Put("HREF", "next.html");
    EXPECT_EQ(Get("HREF"), "next.html");
    // A put of FRAMESPERSECOND sets the target rate, while a get returns the measured rate.
    Put("FRAMESPERSECOND", "25");
    EXPECT_EQ(page.control->GetFramesPerSecond(), 25.0f);
    EXPECT_EQ(Get("FRAMESPERSECOND"), std::to_string(page.control->GetMeasuredFramesPerSecond()));
    Put("TRIANGLESPERSECOND", "1000");
    EXPECT_EQ(Get("TRIANGLESPERSECOND"), std::to_string(1000.0f));
    Put("XMLID", "island");
    EXPECT_EQ(Get("XMLID"), "island");
    EXPECT_EQ(Get("URL"), "");

    // The four members that do nothing, and the scene members before activation.
    for (const char* name : {"ZoomIn", "ZoomOut", "DisplayScene", "DisplaySolid", "DisplayWireframe"})
        EXPECT_EQ(Call(name, DISPATCH_METHOD), S_OK) << name;
    // Before activation the scene members accept their arguments and return S_OK, yet create no
    // scene document and ask the page for nothing.
    for (const char* name : {"IncreaseTesselation", "DecreaseTesselation", "UpdateXMLNode", "RemoveXMLNode",
                             "VTRemoveNode", "VTUpdateNode", "VTSetSource"})
        EXPECT_EQ(Call(name, DISPATCH_METHOD, {"ball"}), S_OK) << name;
    for (const char* name : {"UpdateXMLNodeAttr", "VTSetAttribute", "VTUpdateNodeAttribute", "VTSetExtraParam"})
        EXPECT_EQ(Call(name, DISPATCH_METHOD, {"ball", "color", "1 0 0"}), S_OK) << name;
    EXPECT_EQ(Call("VTAppendChild", DISPATCH_METHOD, {"world", "ball"}), S_OK);
    EXPECT_EQ(Call("VTCreateNode", DISPATCH_METHOD, {"Solid", "ball"}), S_OK);
    for (const char* name : {"GetAttribute", "VTGetAttribute", "VTGetExtraParam"}) {
        ScopedVariant result;
        EXPECT_EQ(Call(name, DISPATCH_METHOD, {"ball", "color"}, result.get()), S_OK) << name;
        EXPECT_EQ(bstr_to_ansi(result->bstrVal), "") << name;
    }
    EXPECT_EQ(page.control->GetSceneDocument(), nullptr);
    EXPECT_TRUE(page.Window().GetLog().empty());

    // Unknown names fail in lookup; a known member called with too few arguments fails in Invoke.
    EXPECT_EQ(Call("NoSuchMember", DISPATCH_METHOD), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(Call("UpdateXMLNode", DISPATCH_METHOD), DISP_E_BADPARAMCOUNT);
}

TEST_F(ControlTest, EveryGetAccessorRefusesANullPointer)
{
    IVantri& v = page.control->Scripting();
    const std::function<HRESULT()> gets[] = {
        [&] { return v.get_URL(nullptr); },        [&] { return v.get_HREF(nullptr); },
        [&] { return v.get_RENDERER(nullptr); },   [&] { return v.get_BACKCOLOR(nullptr); },
        [&] { return v.get_SHOWSTATS(nullptr); },  [&] { return v.get_FRAMESPERSECOND(nullptr); },
        [&] { return v.get_TRIANGLESPERSECOND(nullptr); }, [&] { return v.get_ANIMATION(nullptr); },
        [&] { return v.get_EXAMINER(nullptr); },   [&] { return v.get_CONTEXTMENU(nullptr); },
        [&] { return v.get_XMLID(nullptr); },
    };
    for (std::size_t i = 0; i < std::size(gets); ++i)
        EXPECT_EQ(gets[i](), E_POINTER) << i;

    // An [out] text is cleared before anything can fail.
    BSTR stale = reinterpret_cast<BSTR>(0x1);
    // stale holds a sentinel that the call must overwrite, never free. GetAttribute with null
    // names sets its [out] text to null and still returns S_OK.
    EXPECT_EQ(v.GetAttribute(nullptr, nullptr, &stale), S_OK);
    EXPECT_EQ(stale, nullptr);
}

// A model URL is copied into the page's cache, whose path does not start with the page folder
// (rfind with position 0 tests for that prefix).
TEST_F(ControlTest, ModelsAreDownloadedIntoTheCacheAndOnlyFromThePageFolder)
{
    Put("URL", "model.vtz");
    std::string local = page.control->GetModelFilePath();
    EXPECT_FALSE(local.empty());
    EXPECT_NE(local, page.Folder() + "/model.vtz");
    EXPECT_EQ(local.rfind(page.Folder(), 0), std::string::npos);

    CMessageRecorder messages;
    // Parent paths, absolute paths and other hosts leave no local copy.
    for (const char* refused : {"../model.vtz", "/etc/passwd", "http://elsewhere/model.vtz"}) {
        Put("URL", refused);
        EXPECT_EQ(page.control->GetModelFilePath(), "") << refused;
    }

    ActivateComplete();
    Put("URL", "model.vtz");
    ASSERT_NE(page.control->GetScene(), nullptr);
    // An absolute XML source is refused as well, yet the call itself still returns S_OK.
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"/etc/hosts"}), S_OK);
    EXPECT_EQ(page.control->GetXMLFilePath(), "");
}

// Builds two solids by hand whose GeomURL both wait on model.vtz, as a scene document would leave
// them.
TEST_F(ControlTest, DownloadsAreSynchronousAndOncePerUrl)
{
    // Two solids whose geometry waits for the same model, as a scene document leaves them.
    CScene scene;
    std::vector<CGeomURL*> waiting;
    for (const char* name : {"a", "b"}) {
        auto solid = std::make_unique<CSolid>(name, &scene);
        auto geom = std::make_unique<CGeomURL>((std::string(name) + "Geom").c_str());
        geom->SetUrl("model.vtz");
        geom->SetOwner(solid.get());
        waiting.push_back(geom.get());
        solid->SetGeometry(std::move(geom));
        solid->SetVolume(std::make_unique<CVolBox>("volume"));
        scene.AddSolid(std::move(solid));
    }
    for (CGeomURL* geom : waiting) {
        // RequestDownload delivers synchronously, and the second request for the same URL is
        // served without another download.
        page.control->RequestDownload("model.vtz", geom);
        // Delivered before the request returns.
        EXPECT_NE(geom->GetModel(), nullptr);
    }
    // An empty URL with no waiter adds neither a download nor a record.
    page.control->RequestDownload("", nullptr);
    EXPECT_EQ(page.downloads, std::vector<std::string>{"model.vtz"});
    // Both geometries share one model object.
    EXPECT_EQ(waiting[0]->GetModel(), waiting[1]->GetModel());
    const auto& records = page.control->GetDownloadManager()->GetRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].localFile.empty());
    // One record for the URL; its waiters are emptied once the model is delivered.
    EXPECT_TRUE(records[0].waiters.empty());
}

// The page's cache keeps only what the control still reads: the current source's copy (read
// again at the next activation); a copy delivered to the scene's elements goes at once, and the
// next request of its URL is served from the model cache while that holds the model, or fetches
// the file again. A page that sets its source over and over keeps one copy.
TEST_F(ControlTest, CacheCopiesGoOnceNothingReadsThem)
{
    page.AddFile("shaped.xml", R"(<Scene id="w"><Solid id="a"><GeomURL id="ga" url="model.vtz"/></Solid>)"
                               R"(<Solid id="b"><GeomURL id="gb" url="model.vtz"/></Solid></Scene>)");
    ActivateComplete();
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"shaped.xml"}), S_OK);
    ASSERT_NE(page.control->GetScene(), nullptr);
    // The source is fetched before the model it names, and only the source's copy stays in the
    // cache.
    EXPECT_EQ(page.downloads, (std::vector<std::string>{"shaped.xml", "model.vtz"}));
    EXPECT_EQ(page.CacheFileCount(), 1u) << "the source only";

    // Served from the model cache while a solid still holds the model.
    EXPECT_EQ(Call("VTCreateNode", DISPATCH_METHOD, {"Solid", "c"}), S_OK);
    EXPECT_EQ(Call("VTCreateNode", DISPATCH_METHOD, {"GeomURL", "gc"}), S_OK);
    EXPECT_EQ(Call("VTSetAttribute", DISPATCH_METHOD, {"gc", "url", "model.vtz"}), S_OK);
    EXPECT_EQ(Call("VTAppendChild", DISPATCH_METHOD, {"c", "gc"}), S_OK);
    EXPECT_EQ(Call("VTAppendChild", DISPATCH_METHOD, {"w", "c"}), S_OK);
    EXPECT_EQ(Call("VTUpdateNode", DISPATCH_METHOD, {"c"}), S_OK);
    // The new solid's model comes from the model cache, so the downloads stay at two.
    EXPECT_EQ(page.downloads.size(), 2u);
    auto model = [&](const char* solid) {
        CGeom* g = page.control->GetScene()->FindSolid(solid)->GetGeometry();
        return g && g->IsKind(KIND_GEOM_URL) ? static_cast<CGeomURL*>(g)->GetModel() : nullptr;
    };
    ASSERT_NE(model("c"), nullptr);
    EXPECT_EQ(model("c"), model("a"));

    // Once nothing holds the model, the file is fetched again.
    for (const char* solid : {"a", "b", "c"})
        EXPECT_EQ(Call("VTRemoveNode", DISPATCH_METHOD, {solid}), S_OK);
    EXPECT_EQ(Call("VTCreateNode", DISPATCH_METHOD, {"Solid", "d"}), S_OK);
    EXPECT_EQ(Call("VTCreateNode", DISPATCH_METHOD, {"GeomURL", "gd"}), S_OK);
    EXPECT_EQ(Call("VTSetAttribute", DISPATCH_METHOD, {"gd", "url", "model.vtz"}), S_OK);
    EXPECT_EQ(Call("VTAppendChild", DISPATCH_METHOD, {"d", "gd"}), S_OK);
    EXPECT_EQ(Call("VTAppendChild", DISPATCH_METHOD, {"w", "d"}), S_OK);
    EXPECT_EQ(Call("VTUpdateNode", DISPATCH_METHOD, {"d"}), S_OK);
    // With a, b and c removed, nothing holds the model any more, so d's request fetches the file a
    // third time.
    EXPECT_EQ(page.downloads.size(), 3u);
    ASSERT_NE(model("d"), nullptr);
    EXPECT_GT(model("d")->m_numShapes, 0);
    EXPECT_EQ(page.CacheFileCount(), 1u);

    // Fifty switches between two XML sources leave one cached copy, the current source's.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {i % 2 ? "timer.xml" : "shaped.xml"}), S_OK);
    EXPECT_EQ(page.CacheFileCount(), 1u);
    // A model URL adds its own copy beside the XML source's, and setting it twice still keeps one.
    Put("URL", "model.vtz");
    Put("URL", "model.vtz");
    EXPECT_EQ(page.CacheFileCount(), 2u) << "the model source and the XML source";
}

// Each download is refused before anything is copied when the file is larger than its reader
// takes: a sparse scene of a thousand mebibytes never reaches the disk.
TEST_F(ControlTest, DownloadsLargerThanTheirReaderTakesAreNotCopied)
{
    // truncate grows the file to 1000 << 20 = 1,048,576,000 bytes without writing them, giving the
    // sparse file the test relies on.
    const std::string big = page.AddFile("big.xml", "<Scene/>");
    ASSERT_EQ(::truncate(big.c_str(), off_t(1000) << 20), 0);
    ActivateComplete();
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"big.xml"}), S_OK);
    // The request is still made, but nothing is copied: no XML path and no cache file.
    EXPECT_EQ(page.downloads, std::vector<std::string>{"big.xml"});
    EXPECT_EQ(page.control->GetXMLFilePath(), "");
    EXPECT_EQ(page.CacheFileCount(), 0u);
}

TEST_F(ControlTest, PageServicesGoThroughThePageWindow)
{
    ActivateComplete();
    page.Window().ClearLog();
    // An empty script returns 0 and adds no line to the log.
    EXPECT_EQ(page.control->ExecScript(""), 0);
    EXPECT_EQ(page.control->ExecScript("go()"), 0);
    // Ids count up from 1 in call order. The delay of 99.9 shows as 99 in the log line, a whole
    // number.
    std::int32_t timeout = page.control->SetTimeout("later()", 99.9f);
    std::int32_t interval = page.control->SetInterval("again()", 20.0f);
    page.control->ClearTimeout(timeout);
    page.control->ClearInterval(interval);
    page.control->ShowStatus("Loading ...");
    // OpenLink adds no line to this log.
    page.control->OpenLink("elsewhere.html");
    EXPECT_EQ(page.Window().GetLog(),
              (std::vector<std::string>{"execScript: go()", "setTimeout 1 99: later()", "setInterval 2 20: again()",
                                        "clearTimeout 1", "clearInterval 2", "status: Loading ..."}));
}

TEST_F(ControlTest, NonAsciiTextCrossesTheControlUnchanged)
{
    ActivateComplete();
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"timer.xml"}), S_OK);
    ASSERT_NE(page.control->GetScene(), nullptr);
    // Script to island and back.
    EXPECT_EQ(Call("VTSetAttribute", DISPATCH_METHOD, {"tick", "handler", "say(\"né €\")"}), S_OK);
    EXPECT_EQ(Call("VTUpdateNode", DISPATCH_METHOD, {"tick"}), S_OK);
    ScopedVariant value;
    ASSERT_EQ(Call("VTGetAttribute", DISPATCH_METHOD, {"tick", "handler"}, value.get()), S_OK);
    ASSERT_EQ(value->vt, VT_BSTR);
    EXPECT_EQ(bstr_view(value->bstrVal), u"say(\"né €\")");
    // The island holds the text as the page does, in UTF-8.
    EXPECT_NE(page.Document().GetDocumentElement().GetChild(0)->AsIsland()->GetXmlDocument().GetXml().find(
                  "né €"),
              std::string::npos);
    // Player to page: scripts, timer code and the status line.
    page.Window().ClearLog();
    // Text from the player to the page arrives unchanged as UTF-8 in each of the three log lines.
    page.control->ExecScript("say(\"né\")");
    page.control->SetTimeout("say(\"né\")", 10.0f);
    page.control->ShowStatus("Prêt");
    const std::vector<std::string> log = page.Window().GetLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "execScript: say(\"né\")");
    // The timer id is not fixed here, so only the line's start and end are checked.
    EXPECT_TRUE(log[1].starts_with("setTimeout ") && log[1].ends_with(" 10: say(\"né\")")) << log[1];
    EXPECT_EQ(log[2], "status: Prêt");
}

TEST_F(ControlTest, XmlIdDropsTheShownSceneEverywhere)
{
    ActivateComplete();
    // A scene the document built: the document would reuse it on its next load.
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"timer.xml"}), S_OK);
    ASSERT_NE(page.control->GetScene(), nullptr);
    ASSERT_EQ(page.control->GetSceneDocument()->GetScene(), page.control->GetScene());
    // Setting XMLID deletes the scene being shown.
    Put("XMLID", "island");
    // Whatever the island gave, nobody keeps the deleted scene: the next frames and ticks run on
    // what the player holds now (the sanitizer sees any use of the old one).
    CScene* now = page.control->GetScene();
    EXPECT_EQ(page.control->GetControlView()->GetScene(), now);
    EXPECT_EQ(page.control->GetDownloadManager()->GetScene(), now);
    if (CSceneDocument* document = page.control->GetSceneDocument()) {
        EXPECT_TRUE(document->GetScene() == nullptr || document->GetScene() == now);
    }
    headless_advance(100);
    EXPECT_EQ(Call("DisplayScene", DISPATCH_METHOD), S_OK);
    // A URL afterwards clears the island flag (the island keeps its priority as the source); the
    // next XMLID deletes what is shown again.
    Put("URL", "model.vtz");
    Put("XMLID", "island");
    headless_advance(100);
    EXPECT_EQ(page.control->GetControlView()->GetScene(), page.control->GetScene());
}

// Each XML source replaces the scene: after other.xml, the box from timer.xml is gone.
TEST_F(ControlTest, XmlSourcesPlayThroughOneInternalIslandOfThePage)
{
    page.AddFile("other.xml", R"(<Scene id="world"><Solid id="other"/></Scene>)");
    ActivateComplete();
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"timer.xml"}), S_OK);
    ASSERT_NE(page.control->GetScene(), nullptr);
    EXPECT_NE(page.control->GetScene()->FindSolid("box"), nullptr);
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"other.xml"}), S_OK);
    ASSERT_NE(page.control->GetScene(), nullptr);
    EXPECT_NE(page.control->GetScene()->FindSolid("other"), nullptr);
    EXPECT_EQ(page.control->GetScene()->FindSolid("box"), nullptr);
    CPageElement& root = page.Document().GetDocumentElement();
    int islands = 0;
    for (std::size_t i = 0; i < root.GetChildCount(); ++i)
        islands += root.GetChild(i)->GetAttributeText("id") == "internalXMLTag";
    EXPECT_EQ(islands, 1);
}

// Members the scene document refuses once the page has added all the elements it may: the
// caller gets the reason as the call's exception; a parameter that only changes is still set,
// and, as every VTSetExtraParam, neither redraws nor sets the status line.
TEST_F(ControlTest, RefusedMembersAnswerTheReasonAsTheirException)
{
    ActivateComplete();
    ASSERT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"timer.xml"}), S_OK);
    CSceneDocument* document = page.control->GetSceneDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Call("VTSetExtraParam", DISPATCH_METHOD, {"box", "note", "first"}), S_OK);
    // The extra parameter "note" set above counts as one added element, so LIMIT-1 solids bring
    // the count to the limit.
    for (std::size_t i = 1; i < CXmlSceneDocument::PAGE_ELEMENT_LIMIT; ++i)
        document->CreateNode("Solid", numbered("n", i));
    const std::string full =
        numbered(": the page has added ", CXmlSceneDocument::PAGE_ELEMENT_LIMIT) + " elements to the scene, the most it may";
    struct Refused {
        const char* member;
        std::vector<std::string> args;
        std::string reason; // empty: done
    };
    for (const Refused& r : {Refused{"VTCreateNode", {"Solid", "over"}, "cannot create \"over\"" + full},
                             Refused{"VTSetExtraParam", {"box", "fresh", "v"}, "cannot add the parameter \"fresh\" to \"box\"" + full},
                             Refused{"VTSetExtraParam", {"box", "note", "second"}, ""}}) {
        SCOPED_TRACE(r.member + (" " + r.args[1]));
        page.Window().ClearLog();
        EXCEPINFO excep{};
        const HRESULT hr = Call(r.member, DISPATCH_METHOD, r.args, nullptr, &excep);
        // A refusal gives DISP_E_EXCEPTION with the reason as the description; a call that is done
        // returns S_OK with an empty description.
        EXPECT_EQ(hr, r.reason.empty() ? S_OK : DISP_E_EXCEPTION);
        EXPECT_EQ(bstr_to_utf8(excep.bstrDescription), r.reason);
        // The caller owns the EXCEPINFO texts.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        if (std::string(r.member) == "VTSetExtraParam") {
            EXPECT_TRUE(page.Log("status").empty());
        }
    }
    EXPECT_EQ(document->GetExtraParam("box", "note"), "second");
    EXPECT_EQ(document->GetExtraParam("box", "fresh"), "");
}

namespace {

// The page's islands "a" and "b", each a scene of one solid.
void add_islands(CPageDocument& document)
{
    // Adds two inline islands, "a" and "b", each with a scene of the same id holding a solid "s".
    for (const char* id : {"a", "b"}) {
        auto island = std::make_unique<CXmlIsland>(document);
        island->SetAttribute("id", id);
        // The scene's id matches the island's, so AppendChild can name the island id as the
        // parent.
        island->LoadInline(std::string("<Scene id=\"") + id + "\"><Solid id=\"s\"/></Scene>");
        document.GetDocumentElement().AppendChild(std::move(island));
    }
}

// A page that adds a quarter of the elements it may to the island XMLID names, then sets XMLID,
// and so on: the count goes on over the switches, and the fifth quarter is refused, also through
// the control's scripting interface.
class ControlIslandTest : public ControlTest {
protected:
    // Each round sets XMLID and adds up to a quarter of the limit as Note elements under that
    // island's scene, stopping at the first refusal.
    void AddSwitching(const std::vector<const char*>& islands)
    {
        add_islands(page.Document());
        ActivateComplete();
        const std::size_t limit = CXmlSceneDocument::PAGE_ELEMENT_LIMIT;
        std::size_t added = 0;
        std::string refusal;
        // Four rounds reach the limit exactly, so the fifth round's first creation, of "n"
        // numbered with the limit, is refused. Fewer than five rounds would leave it unrefused.
        for (std::size_t round = 0; round < islands.size() && refusal.empty(); ++round) {
            Put("XMLID", islands[round]);
            auto* document = dynamic_cast<CXmlSceneDocument*>(page.control->GetSceneDocument());
            ASSERT_NE(document, nullptr);
            for (std::size_t i = 0; i < limit / 4 && refusal.empty(); ++i) {
                const std::string id = numbered("n", added);
                document->CreateNode("Note", id);
                document->AppendChild(islands[round], id);
                refusal = document->TakeRefusal();
                // A success adds one; a refusal adds nothing and ends both loops.
                added += refusal.empty();
            }
        }
        // The count runs on across the switches, so the total added is exactly the limit.
        EXPECT_EQ(added, limit);
        EXPECT_EQ(refusal, numbered("cannot create \"n", limit) + numbered("\": the page has added ", limit) +
                               " elements to the scene, the most it may");
        EXCEPINFO excep{};
        EXPECT_EQ(Call("VTCreateNode", DISPATCH_METHOD, {"Note", "more"}, nullptr, &excep), DISP_E_EXCEPTION);
        EXPECT_EQ(bstr_to_utf8(excep.bstrDescription),
                  numbered("cannot create \"more\": the page has added ", limit) + " elements to the scene, the most it may");
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
    }
};

} // namespace

TEST_F(ControlIslandTest, SettingTheSameIslandAgainKeepsWhatThePageAddedCounted)
{
    AddSwitching({"a", "a", "a", "a", "a"});
}

TEST_F(ControlIslandTest, FlippingBetweenIslandsKeepsWhatThePageAddedCounted)
{
    AddSwitching({"a", "b", "a", "b", "a"});
}

// Elements the page created and never put into the island cannot be named once XMLID has bound
// an island again: they are given back, so a page that creates and switches on every tick keeps
// its islands' memory flat.
TEST_F(ControlTest, SwitchingIslandsGivesBackWhatThePageCreatedAndLeftOut)
{
    // Builds islands a and b, activates, then alternates XMLID between them.
    add_islands(page.Document());
    ActivateComplete();
    CPageElement& root = page.Document().GetDocumentElement();
    // Adds up how far each island's XML document has grown through edits.
    auto islands_growth = [&] {
        std::int64_t growth = 0;
        for (std::size_t i = 0; i < root.GetChildCount(); ++i)
            if (CXmlIsland* island = root.GetChild(i)->AsIsland())
                growth += island->GetXmlDocument().GetEditGrowth();
        return growth;
    };
    std::int64_t settled = 0;
    for (int tick = 0; tick < 30; ++tick) {
        Put("XMLID", tick % 2 ? "a" : "b");
        auto* document = dynamic_cast<CXmlSceneDocument*>(page.control->GetSceneDocument());
        ASSERT_NE(document, nullptr);
        // Every switch starts a fresh count of created elements.
        EXPECT_EQ(document->GetCreatedCount(), 0u);
        for (int i = 0; i < 5000; ++i)
            document->CreateNode("Solid", "made" + std::to_string(i));
        // 5000 creations per tick stay under the limit, since none of them is appended.
        ASSERT_EQ(document->TakeRefusal(), "");
        // Each island has had its elements made once, and given back once.
        if (tick == 3)
            settled = islands_growth();
    }
    EXPECT_EQ(islands_growth(), settled);
    auto* document = dynamic_cast<CXmlSceneDocument*>(page.control->GetSceneDocument());
    // After the last switch the document holds that tick's 5000 created elements, and their bytes
    // equal the growth settled at tick 3. By then each island had been bound twice (b, a, b, a).
    EXPECT_EQ(document->GetEditHold().elements, 5000);
    EXPECT_EQ(document->GetEditHold().bytes, settled);
}

// A page that edits its scene on every tick, for hours: it recolours a geometry, sets an extra
// parameter, and creates, appends, builds and removes a solid, all through IVantri with the
// control drawing between ticks. The heap is where it was after a warm-up.
TEST_F(ControlTest, EditingTicksKeepTheHeapFlat)
{
    // Loads timer.xml, whose box and boxShape the tick edits.
    ActivateComplete();
    ASSERT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"timer.xml"}), S_OK);
    // The log's own growth would otherwise show up as heap growth.
    page.Window().SetKeepLog(false); // the test window's record of what the page was asked
    // Each tick recolours the box, relabels it, then adds, builds and removes a solid "visitor",
    // so the scene ends each tick as it began. headless_advance lets the control draw in between.
    auto tick = [this](int n) {
        Call("VTUpdateNodeAttribute", DISPATCH_METHOD, {"boxShape", "color", n % 2 ? "1 0 0" : "0 0 1"});
        Call("VTSetExtraParam", DISPATCH_METHOD, {"box", "label", numbered("tick ", std::size_t(n))});
        Call("VTCreateNode", DISPATCH_METHOD, {"Solid", "visitor"});
        Call("VTSetAttribute", DISPATCH_METHOD, {"visitor", "position", "0 2 0"});
        Call("VTCreateNode", DISPATCH_METHOD, {"GeomSphere", "visitorShape"});
        Call("VTAppendChild", DISPATCH_METHOD, {"visitor", "visitorShape"});
        Call("VTAppendChild", DISPATCH_METHOD, {"world", "visitor"});
        Call("VTUpdateNode", DISPATCH_METHOD, {"visitor"});
        Call("VTRemoveNode", DISPATCH_METHOD, {"visitor"});
        headless_advance(20);
    };
    int n = 0;
    // The 300 warm-up ticks let caches and pools reach their size before the heap is measured.
    for (; n < 300; ++n)
        tick(n);
    const std::size_t before = heap_in_use();
    const int ticks = 1500;
    for (int i = 0; i < ticks; ++i, ++n)
        tick(n);
    // Averaged over 1500 ticks, so under 8 bytes a tick allows less than 12000 bytes of growth in
    // all.
    const double perTick = (double(heap_in_use()) - double(before)) / ticks;
    EXPECT_LT(perTick, 8.0) << "bytes a tick";
    EXPECT_NE(page.control->GetScene()->FindSolid("box"), nullptr);
    EXPECT_EQ(page.control->GetScene()->FindSolid("visitor"), nullptr);
}

TEST_F(ControlTest, PageTimerTicksReachTheViewOnceThePageIsComplete)
{
    Put("ANIMATION", "off");
    ActivateComplete();
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"timer.xml"}), S_OK);
    ASSERT_NE(page.control->GetScene(), nullptr);
    page.Window().ClearLog();
    // The view waits on the same timer id; with the animation off nothing else ticks.
    SendMessage(page.control->GetControlWindow(), WM_TIMER, CVantriCtl::kPageTimer, 0);
    // With the animation off, this WM_TIMER is the only tick. The scene's TimerEvent makes the
    // page start exactly one interval.
    EXPECT_EQ(page.Log("setInterval").size(), 1u);
}

TEST_F(ControlTest, ReleasedWithoutClosingTheControlStillStopsItsScenesPageTimers)
{
    Put("ANIMATION", "off");
    ActivateComplete();
    EXPECT_EQ(Call("VTSetSource", DISPATCH_METHOD, {"timer.xml"}), S_OK);
    SendMessage(page.control->GetControlWindow(), WM_TIMER, CVantriCtl::kPageTimer, 0);
    const std::vector<std::string> started = page.Log("setInterval");
    ASSERT_EQ(started.size(), 1u);
    std::string word, id;
    // Splits the log line into words: the first is "setInterval" and the second is the id.
    std::istringstream(started[0]) >> word >> id; // "setInterval ID DELAY: CODE"
    // The container lets go of its last reference without Close or InPlaceDeactivate.
    static_cast<IOleObject*>(page.control)->Release();
    // Cleared so the fake page does not touch the released control.
    page.control = nullptr;
    // Releasing the last reference clears that same interval, and only it.
    EXPECT_EQ(page.Log("clearInterval"), (std::vector<std::string>{"clearInterval " + id}));
}

TEST_F(ControlTest, AboutDialogIsRecordedAndClosedByItsCloseBox)
{
    ActivateComplete();
    page.control->ShowAbout();
    ASSERT_EQ(headless_dialogs().size(), 1u);
    EXPECT_EQ(headless_dialogs()[0].id, 105u);
    // The recorded result is 1, and the dialog carries three texts.
    EXPECT_EQ(headless_dialogs()[0].result, 1);
    ASSERT_EQ(headless_dialogs()[0].texts.size(), 3u);
    // One version, the build's, as vantri-browser --version says it.
    EXPECT_EQ(headless_dialogs()[0].texts[0], "Vantri player " VT_VERSION);
}

// The JPEG loader's trace is the control's: a control made while VANTRI_JPEG_TRACE names a folder
// traces the file loads there; one made without the setting turns the trace off again.
TEST(ControlJpegTrace, TheControlTracesOnlyWhenTheEnvironmentAsks)
{
    // One folder receives the trace and another holds a small solid-colour JPEG.
    CTempDir traces;
    CTempDir images;
    ASSERT_TRUE(write_bytes(images.Path("t.jpg"), jpeg_make_solid(4, 4, {0, 200, 0})));
    auto load = [&] {
        int w = 0, h = 0, c = 0;
        ImagePixels px;
        ASSERT_EQ(jpeg_load_file(images.Path("t.jpg"), w, h, c, px), JPEG_DECODED);
    };
    // Counts newline characters in the trace file; a file that does not exist counts as 0.
    auto lines = [&] {
        std::ifstream in(traces.Path("myDebug.txt"));
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        return std::count(all.begin(), all.end(), '\n');
    };
    {
        ::setenv("VANTRI_JPEG_TRACE", traces.Path("").c_str(), 1);
        FakePage page;
        page.CreateControl();
        load();
        // Creating the control with the variable set turns the trace on, and one load writes 5
        // lines.
        EXPECT_EQ(lines(), 5);
    }
    ::unsetenv("VANTRI_JPEG_TRACE");
    {
        FakePage page;
        page.CreateControl();
        load();
        // A control made without the variable turns the trace off again, so a second load adds no
        // lines.
        EXPECT_EQ(lines(), 5);
    }
    // Clears the trace sink so later tests do not write into the removed folder.
    jpeg_set_trace_sink(nullptr);
}

} // namespace
