// The shared library VantriCtl: the four entry points of an in-process server and the stamp of
// its build. Everything else stays inside (hidden visibility and the version script).

#include <cstring>

#include "hosts/activex/ClassFactory.h"
#include "hosts/activex/ControlModule.h"
#include "platform/services/BuildStamp.h"

#define VT_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

// Read by containers before they create anything (its name: kBuildStampExportName).
VT_SERVER_EXPORT const char VantriBuildStamp[] = VT_BUILD_STAMP;

VT_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // The services in the process are another build's when a container of that build loaded this
    // library without looking at its stamp: the control would misread them, so it makes nothing.
    if (std::strcmp(services_build_stamp(), VantriBuildStamp) != 0) {
        if (object)
            *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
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
