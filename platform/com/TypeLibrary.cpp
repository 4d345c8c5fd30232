/*
 * Registers a type library, and its interface when it has one, under TypeLib and Interface in the
 * registry tree. It also answers IDispatch name lookup and invocation from an InterfaceDesc table.
 * typelib_ids_of_names maps a member name and its parameter names to ids. typelib_invoke picks a
 * FuncDesc by dispid and call flags, converts the caller's VARIANT arguments into a DispatchCall
 * in declaration order, and passes the function's index with that call to a callback. DispatchCall
 * owns its argument and result VARIANTs and clears them when destroyed, unless the result has been
 * moved out to the caller.
 */
#include "platform/com/TypeLibrary.h"

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"

#include <cstdio>
#include <string>

namespace {

// The automation marshaler that dual interfaces name as their proxy.
constexpr CLSID kAutomationProxy = {0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

std::string version_text(const TypeLibraryDesc& lib)
{
    return std::to_string(lib.majorVersion) + "." + std::to_string(lib.minorVersion);
}

// Folds only ASCII A to Z and widens each narrow byte as unsigned; two names are equal only when
// they end at the same terminator.
bool name_equals(LPCOLESTR wide, const char* narrow)
{
    for (;; ++wide, ++narrow) {
        char16_t a = *wide;
        char16_t b = char16_t((unsigned char)*narrow);
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b - u'A' + u'a');
        if (a != b)
            return false;
        if (!a)
            return true;
    }
}

// Counts the arguments a caller supplies, which is every parameter except the retval one.
std::size_t in_count(const FuncDesc& f)
{
    std::size_t n = 0;
    for (const auto& p : f.params)
        n += p.retval ? 0 : 1;
    return n;
}

const ParamDesc* retval_of(const FuncDesc& f)
{
    for (const auto& p : f.params)
        if (p.retval)
            return &p;
    return nullptr;
}

} // namespace

void typelib_register(RegistryKey& root, const TypeLibraryDesc& lib, std::string_view modulePath)
{
    std::string libid = guid_to_string(lib.libid);
    // Version 1.0 gives TypeLib\{libid}\1.0, created with any missing parent keys.
    RegistryKey& version = root.CreatePath("TypeLib\\" + libid + "\\" + version_text(lib));
    version.SetValue("", lib.helpString);
    char lcid[16];
    // The locale id is written as lowercase hex without leading zeros: 0x409 gives 409\win32, and
    // 0 gives 0\win32.
    std::snprintf(lcid, sizeof lcid, "%x", unsigned(lib.lcid));
    version.CreatePath(std::string(lcid) + "\\win32").SetValue("", std::string(modulePath));
    version.Create("FLAGS").SetValue("", "0");
    // HELPDIR is the text before the last slash: /usr/lib/x.so gives /usr/lib, while /x.so and a
    // path without a slash both give empty text.
    std::string_view folder = modulePath.substr(0, modulePath.find_last_of('/') == std::string_view::npos
                                                       ? 0
                                                       : modulePath.find_last_of('/'));
    version.Create("HELPDIR").SetValue("", std::string(folder));

    if (lib.iface) {
        RegistryKey& iface = root.CreatePath("Interface\\" + guid_to_string(lib.iface->iid));
        iface.SetValue("", lib.iface->name);
        iface.Create("ProxyStubClsid").SetValue("", guid_to_string(kAutomationProxy));
        iface.Create("ProxyStubClsid32").SetValue("", guid_to_string(kAutomationProxy));
        RegistryKey& tl = iface.Create("TypeLib");
        tl.SetValue("", libid);
        // Version is the same major.minor text as the TypeLib key above, so the interface entry
        // points back to it.
        tl.SetValue("Version", version_text(lib));
    }
}

void typelib_unregister(RegistryKey& root, const TypeLibraryDesc& lib)
{
    if (RegistryKey* typeLibs = root.Find("TypeLib")) {
        std::string libid = guid_to_string(lib.libid);
        if (RegistryKey* key = typeLibs->Find(libid)) {
            // Only this version is removed; the libid key goes once no version is left under it.
            key->Remove(version_text(lib));
            if (key->Subkeys().empty())
                typeLibs->Remove(libid);
        }
    }
    if (lib.iface)
        if (RegistryKey* interfaces = root.Find("Interface"))
            interfaces->Remove(guid_to_string(lib.iface->iid));
}

HRESULT typelib_ids_of_names(const InterfaceDesc& iface, LPOLESTR* names, UINT count, DISPID* ids)
{
    // A zero count needs no buffers, so it succeeds before the null checks.
    if (count == 0)
        return S_OK;
    if (!names || !ids)
        return E_POINTER;
    // Every slot starts unknown, so each one holds a defined id whatever fails later.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    const FuncDesc* member = nullptr;
    if (names[0])
        for (const auto& f : iface.funcs)
            if (name_equals(names[0], f.name)) {
                member = &f;
                break;
            }
    if (!member)
        return DISP_E_UNKNOWNNAME;
    ids[0] = member->dispid;
    bool all = true;
    // Later names are parameters. Each id is the parameter's position in params, a retval
    // parameter included; an unmatched name leaves DISPID_UNKNOWN in its slot while the others are
    // still filled.
    for (UINT i = 1; i < count; ++i) {
        DISPID found = DISPID_UNKNOWN;
        // Parameter names come from any function of the member (its accessors share the id).
        for (const auto& f : iface.funcs) {
            if (f.dispid != member->dispid)
                continue;
            // The search stops at the first match, taking functions in table order.
            for (std::size_t p = 0; p < f.params.size() && found == DISPID_UNKNOWN; ++p)
                if (names[i] && *f.params[p].name && name_equals(names[i], f.params[p].name))
                    found = DISPID(p);
        }
        ids[i] = found;
        all = all && found != DISPID_UNKNOWN;
    }
    return all ? S_OK : DISP_E_UNKNOWNNAME;
}

DispatchCall::DispatchCall()
{
    // Every slot starts initialized, so the destructor can clear the ones a call never used.
    for (auto& a : args_)
        VariantInit(&a);
    VariantInit(&result_);
}

DispatchCall::~DispatchCall()
{
    for (auto& a : args_)
        VariantClear(&a);
    VariantClear(&result_);
}

HRESULT typelib_invoke(const InterfaceDesc& iface, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                       UINT* argErr, const std::function<HRESULT(std::size_t, DispatchCall&)>& call)
{
    // A null params is taken as a call with no arguments.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params)
        params = &none;
    if (params->cArgs > 0 && !params->rgvarg)
        return E_INVALIDARG;
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;

    const FuncDesc* func = nullptr;
    std::size_t index = 0;
    for (std::size_t i = 0; i < iface.funcs.size(); ++i) {
        const FuncDesc& f = iface.funcs[i];
        if (f.dispid != id)
            continue;
        // A put matches only a PropertyPut function. Any other call matches a getter or a method
        // named by its flags, and a getter also answers a method call with no arguments. The first
        // fitting function in table order is used.
        bool fits = put ? f.kind == FuncKind::PropertyPut
                        : (f.kind == FuncKind::PropertyGet && (flags & DISPATCH_PROPERTYGET)) ||
                              (f.kind == FuncKind::Method && (flags & DISPATCH_METHOD)) ||
                              // a script may call a property's getter like a method
                              (f.kind == FuncKind::PropertyGet && (flags & DISPATCH_METHOD) && params->cArgs == 0);
        if (fits) {
            func = &f;
            index = i;
            break;
        }
    }
    if (!func)
        return DISP_E_MEMBERNOTFOUND;

    // Only a put's value may be named, and only as the put's own argument.
    if (params->cNamedArgs > 0) {
        // DISPID_PROPERTYPUT is the only name accepted, and only when it is a put's single named
        // argument.
        if (!put || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }

    std::size_t wanted = in_count(*func);
    // The count must match exactly; a call with fewer or more arguments than declared fails, as
    // does one wider than the DispatchCall slots.
    if (params->cArgs != wanted || wanted > DispatchCall::kMaxArgs)
        return DISP_E_BADPARAMCOUNT;

    DispatchCall dc;
    std::size_t arg = 0;
    for (const auto& p : func->params) {
        if (p.retval)
            continue;
        // rgvarg holds the arguments last to first.
        UINT slot = params->cArgs - 1 - UINT(arg);
        // Each argument is converted to its declared type in its own slot; with three arguments,
        // the first parameter reads rgvarg[2]. On failure argErr gets that rgvarg index, and a bad
        // variant type is reported as a type mismatch.
        HRESULT hr = VariantChangeType(&dc.args_[arg], &params->rgvarg[slot], 0, p.type);
        if (FAILED(hr)) {
            if (argErr)
                *argErr = slot;
            return hr == DISP_E_BADVARTYPE ? DISP_E_TYPEMISMATCH : hr;
        }
        ++arg;
    }
    dc.count_ = arg;
    if (const ParamDesc* r = retval_of(*func))
        dc.result_.vt = r->type;

    HRESULT hr = call(index, dc);
    // The result is moved, not copied: the caller's old value is cleared, and resetting dc.result_
    // keeps the destructor from clearing it. A VT_EMPTY result leaves *result untouched.
    if (SUCCEEDED(hr) && result && dc.result_.vt != VT_EMPTY) {
        VariantClear(result);
        *result = dc.result_;
        VariantInit(&dc.result_);
    }
    return hr;
}
