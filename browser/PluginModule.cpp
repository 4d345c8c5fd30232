/*
 * Loads a plug-in library with dlopen and looks up its three NP_ entry points and its optional
 * version resource once. It finds Java native stubs by name when asked. The module closes the
 * handle when destroyed. The call wrappers invoke the looked-up pointers directly, so a module
 * exists only after Load found all three entry points.
 */
#include "browser/PluginModule.h"

#include <dlfcn.h>

#include <cstdlib>

std::unique_ptr<CPluginModule> CPluginModule::Load(const std::string& path, std::string& error)
{
    // The library stays mapped once loaded, as in a browser that keeps plug-ins for the session;
    // its process-wide state is reset by NP_Shutdown.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* e = ::dlerror();
        error = "cannot load the plug-in " + path + ": " + (e ? e : "unknown error");
        return nullptr;
    }
    std::unique_ptr<CPluginModule> module(new CPluginModule());
    module->m_handle = handle;
    module->m_getEntryPoints = reinterpret_cast<NP_GetEntryPointsFunc>(::dlsym(handle, "NP_GetEntryPoints"));
    module->m_initialize = reinterpret_cast<NP_InitializeFunc>(::dlsym(handle, "NP_Initialize"));
    module->m_shutdown = reinterpret_cast<NP_ShutdownFunc>(::dlsym(handle, "NP_Shutdown"));
    module->m_version = static_cast<const NPVersionResource*>(::dlsym(handle, "NP_VersionResource"));
    // A missing NP_VersionResource is allowed. A missing entry point fails the load, and
    // destroying the module closes the handle.
    if (!module->m_getEntryPoints || !module->m_initialize || !module->m_shutdown) {
        error = "the library " + path + " is not a plug-in (an NP_ entry point is missing)";
        return nullptr;
    }
    return module;
}

CPluginModule::~CPluginModule()
{
    if (m_handle)
        ::dlclose(m_handle);
}

JRINativeStub CPluginModule::FindStub(const std::string& className, const std::string& native) const
{
    // For example, class Foo and native bar look up Java_Foo_bar_stub.
    std::string name = "Java_" + className + "_" + native + "_stub";
    return reinterpret_cast<JRINativeStub>(::dlsym(m_handle, name.c_str()));
}

std::string CPluginModule::DefaultPath()
{
    const char* env = std::getenv("VANTRI_PLUGIN");
    if (env && *env)
        return env;
    return VT_PLUGIN_PATH;
}
