#pragma once

// The class factory of CVantriCtl; one per DllGetClassObject call, counted as a module object.

#include "platform/com/ClassFactory.h"

class CVantriCtlFactory final : public IClassFactory {
public:
    CVantriCtlFactory();
    CVantriCtlFactory(const CVantriCtlFactory&) = delete;
    CVantriCtlFactory& operator=(const CVantriCtlFactory&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    ~CVantriCtlFactory();
    ULONG m_refs = 0;
};

// The server's entry points, as the library exports them.
HRESULT vantri_get_class_object(REFCLSID clsid, REFIID iid, void** object);
HRESULT vantri_can_unload_now();
