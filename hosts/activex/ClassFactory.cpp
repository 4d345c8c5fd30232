/*
 * COM class factory and server entry points for the control. Each live factory holds a module
 * lock, and it creates only unaggregated controls. The library reports it may unload only when the
 * module's lock count is zero.
 */
#include "hosts/activex/ClassFactory.h"

#include <new>

#include "hosts/activex/ControlModule.h"
#include "hosts/activex/VantriCtl.h"
#include "hosts/activex/VantriCtlIds.h"

CVantriCtlFactory::CVantriCtlFactory()
{
    // Pairs with the Unlock in the destructor, so a live factory keeps the library loaded.
    CControlModule::Get().Lock();
}

CVantriCtlFactory::~CVantriCtlFactory()
{
    CControlModule::Get().Unlock();
}

HRESULT CVantriCtlFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Only IUnknown and IClassFactory are answered, both through this one interface pointer.
    if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory))
        return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG CVantriCtlFactory::AddRef()
{
    return ++m_refs;
}

// The destructor is private, so reaching zero here is the only way a factory is deleted.
ULONG CVantriCtlFactory::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CVantriCtlFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* control = new (std::nothrow) CVantriCtl();
    if (!control)
        return E_OUTOFMEMORY;
    // A reference for the query; an interface the object does not answer deletes it again.
    control->AddRef();
    HRESULT hr = control->QueryInterface(iid, object);
    control->Release();
    return hr;
}

HRESULT CVantriCtlFactory::LockServer(BOOL lock)
{
    if (lock)
        CControlModule::Get().Lock();
    else
        CControlModule::Get().Unlock();
    return S_OK;
}

HRESULT vantri_get_class_object(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_CVantriCtl))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) CVantriCtlFactory();
    if (!factory)
        return E_OUTOFMEMORY;
    // The factory starts with no references. The AddRef and Release around the query leave the
    // caller's one reference on success and delete the factory when the query fails.
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

HRESULT vantri_can_unload_now()
{
    // The lock count covers both live factories and LockServer locks.
    return CControlModule::Get().GetLockCount() == 0 ? S_OK : S_FALSE;
}
