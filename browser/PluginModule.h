#pragma once

#include <memory>
#include <string>

#include "platform/npapi/NpapiFunctions.h"

// A plug-in library as the browser sees it: loaded with dlopen and reached only through its
// exported entry points, its version resource and the stubs of its Java natives.
class CPluginModule {
public:
    // Null with the reason in error when the library cannot be loaded or lacks an entry point.
    static std::unique_ptr<CPluginModule> Load(const std::string& path, std::string& error);
    CPluginModule(const CPluginModule&) = delete;
    CPluginModule& operator=(const CPluginModule&) = delete;
    ~CPluginModule();

    NPError GetEntryPoints(NPPluginFuncs* funcs) const { return m_getEntryPoints(funcs); }
    NPError Initialize(NPNetscapeFuncs* funcs) const { return m_initialize(funcs); }
    NPError Shutdown() const { return m_shutdown(); }
    // Null when the library exports none.
    const NPVersionResource* GetVersionResource() const { return m_version; }
    // The stub Java_<className>_<native>_stub; null when the library has none.
    JRINativeStub FindStub(const std::string& className, const std::string& native) const;

    // The plug-in library of this build (VANTRI_PLUGIN overrides it).
    static std::string DefaultPath();

private:
    CPluginModule() = default;

    void* m_handle = nullptr;
    NP_GetEntryPointsFunc m_getEntryPoints = nullptr;
    NP_InitializeFunc m_initialize = nullptr;
    NP_ShutdownFunc m_shutdown = nullptr;
    const NPVersionResource* m_version = nullptr;
};
