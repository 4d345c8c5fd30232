#include "hosts/activex/ControlModule.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

#include "hosts/activex/ControlResources.h"
#include "hosts/activex/VantriTypeLib.h"
#include "platform/com/Registrar.h"
#include "player/ModelReaderMessages.h"

namespace {

// The library's entry point: the model reader's messages go to message boxes, as the plug-in's
// do, so that the page hosting the control sees them rather than their text on standard error.
__attribute__((constructor)) void control_process_attach()
{
    player_show_model_reader_messages();
}

} // namespace

CControlModule& CControlModule::Get()
{
    static CControlModule module;
    return module;
}

HINSTANCE CControlModule::GetInstance()
{
    // Registered again when the window layer was reset (a test's fresh start drops resources).
    if (!m_instance || GetModuleHandle("VantriCtl") != m_instance)
        m_instance = win32_register_module("VantriCtl", control_menu_resources(), control_string_resources());
    return m_instance;
}

std::string CControlModule::GetModulePath() const
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&CControlModule::Get), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    // A program linking the control in (a test) names itself: still the file that holds the code.
    if (!path.empty() && path[0] != '/') {
        char resolved[4096];
        if (::realpath(path.c_str(), resolved))
            path = resolved;
    }
    return path;
}

void CControlModule::Lock()
{
    std::atomic_ref<long>(m_locks).fetch_add(1);
}

void CControlModule::Unlock()
{
    std::atomic_ref<long>(m_locks).fetch_sub(1);
}

long CControlModule::GetLockCount() const
{
    return std::atomic_ref<long>(const_cast<long&>(m_locks)).load();
}

HRESULT CControlModule::UpdateRegistry(bool doRegister)
{
    m_lastError.clear();
    Registrar registrar(registry_default_path());
    registrar.AddReplacement("MODULE", GetModulePath());
    if (!registrar.Open() || !registrar.ApplyScript(vantri_registry_script(), doRegister)) {
        m_lastError = registrar.Error();
        return SELFREG_E_CLASS;
    }
    if (doRegister)
        typelib_register(registrar.ClassesRoot(), vantri_type_library(), GetModulePath());
    else
        typelib_unregister(registrar.ClassesRoot(), vantri_type_library());
    if (!registrar.Commit()) {
        m_lastError = registrar.Error();
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT CControlModule::RegisterServer()
{
    return UpdateRegistry(true);
}

HRESULT CControlModule::UnregisterServer()
{
    return UpdateRegistry(false);
}
