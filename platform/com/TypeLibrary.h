#pragma once

// A type library described by a compiled-in table rather than a compiled library file: one
// table of the library, its coclass and its interface's functions drives the registration of
// the library, GetIDsOfNames and Invoke.

#include "platform/com/Dispatch.h"
#include "platform/com/RegistryKey.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

enum class FuncKind : WORD {
    Method = DISPATCH_METHOD,
    PropertyGet = DISPATCH_PROPERTYGET,
    PropertyPut = DISPATCH_PROPERTYPUT,
};

struct ParamDesc {
    const char* name; // empty for a property put's value
    VARTYPE type;     // VT_BSTR, VT_R4, VT_I4 ...
    bool retval;      // [out, retval]: the call's result
};

struct FuncDesc {
    DISPID dispid;
    const char* name;
    FuncKind kind;
    const char* helpString;
    std::span<const ParamDesc> params;
};

struct InterfaceDesc {
    IID iid;
    const char* name;
    const char* helpString;
    std::span<const FuncDesc> funcs; // in vtable order
};

struct CoclassDesc {
    CLSID clsid;
    const char* name;
    const char* helpString;
};

struct TypeLibraryDesc {
    GUID libid;
    const char* name;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    const char* helpString;
    const CoclassDesc* coclass;
    const InterfaceDesc* iface;
};

// Registers the library (TypeLib\{libid}\major.minor) with `modulePath` as its file, and the
// interface (Interface\{iid}) with the library that describes it.
void typelib_register(RegistryKey& root, const TypeLibraryDesc& lib, std::string_view modulePath);
void typelib_unregister(RegistryKey& root, const TypeLibraryDesc& lib);

// GetIDsOfNames over the table: names[0] is a member, the rest its parameters; names compare
// without regard to case. Unknown names get DISPID_UNKNOWN and the call answers DISP_E_UNKNOWNNAME.
HRESULT typelib_ids_of_names(const InterfaceDesc& iface, LPOLESTR* names, UINT count, DISPID* ids);

// The converted arguments of one call and the slot of its result.
class DispatchCall {
public:
    static constexpr std::size_t kMaxArgs = 8;

    DispatchCall();
    DispatchCall(const DispatchCall&) = delete;
    DispatchCall& operator=(const DispatchCall&) = delete;
    ~DispatchCall();

    // The [in] arguments in declaration order, each of its declared type.
    std::size_t Count() const { return count_; }
    VARIANT& Arg(std::size_t i) { return args_[i]; }
    BSTR Bstr(std::size_t i) const { return args_[i].bstrVal; }
    float Float(std::size_t i) const { return args_[i].fltVal; }
    // The [out, retval] slot, typed as declared (its bstrVal or fltVal is what a member writes).
    VARIANT& Result() { return result_; }

private:
    friend HRESULT typelib_invoke(const InterfaceDesc&, DISPID, WORD, DISPPARAMS*, VARIANT*, UINT*,
                                  const std::function<HRESULT(std::size_t, DispatchCall&)>&);
    VARIANT args_[kMaxArgs];
    VARIANT result_;
    std::size_t count_ = 0;
};

// Invoke over the table: finds the member for the id and the call kind (a put for
// DISPATCH_PROPERTYPUT, else a get or a method), checks the argument count, converts each
// argument to its declared type (argErr names the one that failed), and calls `call` with the
// member's index in the table. A member's result goes to `result` when the caller wants it.
HRESULT typelib_invoke(const InterfaceDesc& iface, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                       UINT* argErr, const std::function<HRESULT(std::size_t, DispatchCall&)>& call);
