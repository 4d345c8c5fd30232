/*
 * Checks the table-driven dispatch layer. typelib_invoke finds a row of a static FuncDesc table by
 * DISPID and call kind, checks and converts the arguments to the row's types, then calls back with
 * the row index. typelib_ids_of_names maps member and parameter names to ids, and typelib_register
 * writes the TypeLib and Interface keys. typelib_unregister removes them again. Sample plays the
 * object: its Call switches on that row index and records what arrived.
 */
#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/com/TypeLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A parameter flagged true is not passed by the caller. Lookup takes two arguments though it lists
// three, and a single argument gives DISP_E_BADPARAMCOUNT.
constexpr ParamDesc kTextOut[] = {{"pVal", VT_BSTR, true}};
constexpr ParamDesc kTextIn[] = {{"", VT_BSTR, false}};
constexpr ParamDesc kRateOut[] = {{"pVal", VT_R4, true}};
constexpr ParamDesc kRateIn[] = {{"", VT_R4, false}};
constexpr ParamDesc kTwoIn[] = {{"nodeId", VT_BSTR, false}, {"attrName", VT_BSTR, false}, {"attrValue", VT_BSTR, true}};

// The get and put rows of a property share a DISPID. The callback receives the row's position (0
// to 5), not the DISPID.
constexpr FuncDesc kFuncs[] = {
    {1, "Name", FuncKind::PropertyGet, "property Name", kTextOut},
    {1, "Name", FuncKind::PropertyPut, "property Name", kTextIn},
    {2, "Redraw", FuncKind::Method, "method Redraw", {}},
    {3, "Rate", FuncKind::PropertyGet, "property Rate", kRateOut},
    {3, "Rate", FuncKind::PropertyPut, "property Rate", kRateIn},
    {4, "Lookup", FuncKind::Method, "method Lookup", kTwoIn},
};

// guid_from_string is evaluated at compile time here, so a malformed literal would stop the
// constexpr initialization.
constexpr InterfaceDesc kIface = {*guid_from_string("{0A0B0C0D-1111-2222-3333-444455556666}"), "ISample",
                                  "ISample Interface", kFuncs};

// A fake object driven by the table, recording what reached it.
struct Sample {
    std::string name;
    float rate = 0;
    int redraws = 0;
    std::vector<std::string> lookups;

    // The cases follow the rows of kFuncs: 0 and 1 get and put Name, 2 is Redraw, 3 and 4 get and
    // put Rate, and 5 is Lookup. Results go into call.Result(), and any other index gives
    // E_UNEXPECTED.
    HRESULT Call(std::size_t index, DispatchCall& call)
    {
        switch (index) {
        case 0:
            // Only bstrVal is set here, yet the caller sees vt == VT_BSTR, so typelib_invoke
            // supplies the type from the row.
            call.Result().bstrVal = bstr_from_ansi(name);
            return S_OK;
        case 1:
            name = bstr_to_ansi(call.Bstr(0));
            return S_OK;
        case 2:
            ++redraws;
            return S_OK;
        case 3:
            call.Result().fltVal = rate;
            return S_OK;
        case 4:
            rate = call.Float(0);
            return S_OK;
        case 5:
            lookups.push_back(bstr_to_ansi(call.Bstr(0)) + "/" + bstr_to_ansi(call.Bstr(1)));
            call.Result().bstrVal = bstr_from_ansi("found");
            return S_OK;
        }
        return E_UNEXPECTED;
    }

    // Takes the arguments in natural order and owns them by value. A property put passes the one
    // named id DISPID_PROPERTYPUT, as DISPPARAMS expects for a put.
    HRESULT Invoke(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result, UINT* argErr = nullptr)
    {
        // DISPPARAMS holds arguments last to first.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr, UINT(reversed.size()),
                     flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        HRESULT hr = typelib_invoke(kIface, id, flags, &p, result, argErr,
                                    [this](std::size_t i, DispatchCall& c) { return Call(i, c); });
        // reversed holds shallow copies of the same VARIANTs, so only args is cleared, and each
        // BSTR is freed once.
        for (auto& v : args)
            VariantClear(&v);
        return hr;
    }
};

VARIANT text(const char* s)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = bstr_from_ansi(s);
    return v;
}

VARIANT number(LONG n)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

TEST(TypeLibrary, InvokeConvertsArgumentsAndReturnsResults)
{
    Sample s;
    ScopedVariant result;
    EXPECT_EQ(s.Invoke(1, DISPATCH_PROPERTYPUT, {text("ball")}, nullptr), S_OK);
    EXPECT_EQ(s.Invoke(1, DISPATCH_PROPERTYGET, {}, result.get()), S_OK);
    EXPECT_EQ(result->vt, VT_BSTR);
    EXPECT_EQ(bstr_to_ansi(result->bstrVal), "ball");

    // The text argument is converted to the row's VT_R4 before Call runs, so "12.5" arrives as
    // 12.5f.
    EXPECT_EQ(s.Invoke(3, DISPATCH_PROPERTYPUT, {text("12.5")}, nullptr), S_OK);
    EXPECT_EQ(s.rate, 12.5f);
    // An integer passed where a BSTR is expected is converted to the text "7".
    EXPECT_EQ(s.Invoke(1, DISPATCH_PROPERTYPUT, {number(7)}, nullptr), S_OK);
    EXPECT_EQ(s.name, "7");

    EXPECT_EQ(s.Invoke(4, DISPATCH_METHOD, {text("a"), text("b")}, result.get()), S_OK);
    EXPECT_EQ(s.lookups, std::vector<std::string>{"a/b"});
    EXPECT_EQ(bstr_to_ansi(result->bstrVal), "found");

    // A method also accepts the combined method and property-get flags.
    EXPECT_EQ(s.Invoke(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, nullptr), S_OK);
    EXPECT_EQ(s.redraws, 1);
}

TEST(TypeLibrary, InvokeRefusesWhatTheTableDoesNotDescribe)
{
    Sample s;
    UINT argErr = 99;
    EXPECT_EQ(s.Invoke(33, DISPATCH_METHOD, {}, nullptr), DISP_E_MEMBERNOTFOUND);
    // Redraw has no put row, so a put on its DISPID is not found.
    EXPECT_EQ(s.Invoke(2, DISPATCH_PROPERTYPUT, {text("x")}, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(s.Invoke(4, DISPATCH_METHOD, {text("a")}, nullptr), DISP_E_BADPARAMCOUNT);
    // "fast" cannot become a float; the failing argument's index, 0, is written to argErr.
    EXPECT_EQ(s.Invoke(3, DISPATCH_PROPERTYPUT, {text("fast")}, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(s.Invoke(4, DISPATCH_METHOD, {text("a"), number(1)}, nullptr, &argErr), S_OK);
    // Only one lookup is recorded: the call with a missing argument never reached Call, and the
    // integer second argument was converted.
    EXPECT_TRUE(s.lookups.size() == 1);

    // Any named argument other than DISPID_PROPERTYPUT is refused with DISP_E_NONAMEDARGS.
    DISPID named = 5;
    VARIANT arg = text("x");
    DISPPARAMS p{&arg, &named, 1, 1};
    EXPECT_EQ(typelib_invoke(kIface, 1, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr,
                             [](std::size_t, DispatchCall&) { return S_OK; }),
              DISP_E_NONAMEDARGS);
    VariantClear(&arg);
}

TEST(TypeLibrary, NamesMapToDispatchIdsWithoutRegardToCase)
{
    OLECHAR member[] = u"LOOKUP";
    OLECHAR param[] = u"attrname";
    OLECHAR unknown[] = u"nope";
    LPOLESTR names[] = {member, param, unknown};
    DISPID ids[3];
    // The first name is the member, which gives Lookup's DISPID 4. The rest are its parameters,
    // numbered by position, so attrName is 1.
    EXPECT_EQ(typelib_ids_of_names(kIface, names, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(typelib_ids_of_names(kIface, names, 3, ids), DISP_E_UNKNOWNNAME);
    // The unknown name gets DISPID_UNKNOWN while the known ones are still filled in.
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    EXPECT_EQ(typelib_ids_of_names(kIface, names + 2, 1, ids), DISP_E_UNKNOWNNAME);
}

TEST(TypeLibrary, RegistersTheLibraryAndTheInterface)
{
    static constexpr CoclassDesc coclass = {*guid_from_string("{0A0B0C0D-1111-2222-3333-444455557777}"), "Sample", "Sample"};
    static constexpr TypeLibraryDesc lib = {*guid_from_string("{0A0B0C0D-1111-2222-3333-444455558888}"),
                                     "SampleLib", 1, 0, 1033, "Sample 1.0 Type Library", &coclass, &kIface};
    RegistryKey root("HKEY_CLASSES_ROOT");
    // An unrelated library entry checks that unregistering removes only this library.
    root.CreatePath("TypeLib\\{00000000-0000-0000-0000-000000000001}");
    typelib_register(root, lib, "/opt/lib/libSample.so");
    const char* base = "TypeLib\\{0A0B0C0D-1111-2222-3333-444455558888}\\1.0";
    ASSERT_TRUE(root.FindPath(base));
    EXPECT_EQ(root.FindPath(base)->Value("")->data, "Sample 1.0 Type Library");
    // LCID 1033 appears as the hexadecimal key 409 under the version key "1.0".
    EXPECT_EQ(root.FindPath(std::string(base) + "\\409\\win32")->Value("")->data, "/opt/lib/libSample.so");
    // HELPDIR is the folder of the module path.
    EXPECT_EQ(root.FindPath(std::string(base) + "\\HELPDIR")->Value("")->data, "/opt/lib");
    EXPECT_EQ(root.FindPath("Interface\\{0A0B0C0D-1111-2222-3333-444455556666}\\TypeLib")->Value("")->data,
              "{0A0B0C0D-1111-2222-3333-444455558888}");

    typelib_unregister(root, lib);
    EXPECT_FALSE(root.FindPath("TypeLib\\{0A0B0C0D-1111-2222-3333-444455558888}"));
    EXPECT_FALSE(root.FindPath("Interface\\{0A0B0C0D-1111-2222-3333-444455556666}"));
    EXPECT_TRUE(root.FindPath("TypeLib\\{00000000-0000-0000-0000-000000000001}"));
}

} // namespace
