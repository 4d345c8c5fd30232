// The shared library VantriCtl: the four entry points of an in-process server. Everything else
// stays inside (hidden visibility and the version script).

#include "hosts/activex/ClassFactory.h"
#include "hosts/activex/ControlModule.h"

#define VT_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

VT_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return vantri_get_class_object(clsid, iid, object);
}

VT_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return vantri_can_unload_now();
}

VT_SERVER_EXPORT HRESULT DllRegisterServer()
{
    return CControlModule::Get().RegisterServer();
}

VT_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    return CControlModule::Get().UnregisterServer();
}
