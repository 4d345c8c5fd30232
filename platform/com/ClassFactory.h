#pragma once

// IClassFactory and the four entry points an in-process server exports.

#include "platform/com/Unknown.h"

constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The exported names, as a container looks them up in the loaded server.
constexpr const char* kDllGetClassObjectName = "DllGetClassObject";
constexpr const char* kDllCanUnloadNowName = "DllCanUnloadNow";
constexpr const char* kDllRegisterServerName = "DllRegisterServer";
constexpr const char* kDllUnregisterServerName = "DllUnregisterServer";

using DllGetClassObjectFunc = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunc = HRESULT (*)();
using DllRegisterServerFunc = HRESULT (*)();
using DllUnregisterServerFunc = HRESULT (*)();
