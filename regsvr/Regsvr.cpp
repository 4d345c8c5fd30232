#include "regsvr/Regsvr.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ClassFactory.h"
#include "platform/com/Registry.h"

namespace {

constexpr const char* kUsage = "usage: vantri-regsvr [-u] LIB\n"
                               "  registers (-u: unregisters) the in-process server LIB in the registry file\n"
                               "  (VANTRI_REGISTRY, else ~/.config/vantri/registry)\n";

std::string hex(HRESULT hr)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(hr));
    return buf;
}

// The in-process servers registered for classes, by class key name.
std::vector<std::pair<std::string, std::string>> inproc_servers(const Registry& registry)
{
    std::vector<std::pair<std::string, std::string>> servers;
    if (const RegistryKey* classes = registry.ClassesRoot().Find("CLSID"))
        for (const auto& key : classes->Subkeys())
            if (const RegistryKey* server = key->Find("InprocServer32"))
                if (const RegistryValue* file = server->Value(""); file && !file->data.empty())
                    servers.emplace_back(key->Name(), file->data);
    return servers;
}

} // namespace

int regsvr_main(int argc, const char* const argv[], std::ostream& out, std::ostream& err)
{
    bool unregister = false;
    const char* lib = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (arg == "-u" && !unregister) {
            unregister = true;
        } else if (arg == "-h" || arg == "--help") {
            out << kUsage;
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && !lib) {
            lib = argv[i];
        } else {
            err << kUsage;
            return 2;
        }
    }
    if (!lib) {
        err << kUsage;
        return 2;
    }

    // The registry is checked first: a file that cannot be read is reported here, and the server
    // then refuses to write over it.
    std::string registryPath = registry_default_path();
    Registry registry(registryPath);
    std::string error;
    if (!registry.Load(error)) {
        err << "vantri-regsvr: " << error << "\n";
        return 1;
    }

    // The server registers the file it was loaded from, so it is loaded by its full path; the
    // messages name the library as the user gave it.
    char full[PATH_MAX];
    if (!::realpath(lib, full)) {
        err << "vantri-regsvr: cannot find " << lib << "\n";
        return 1;
    }
    void* handle = ::dlopen(full, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        err << "vantri-regsvr: cannot load " << lib << ": " << (why ? why : "unknown error") << "\n";
        return 1;
    }
    const char* entry = unregister ? kDllUnregisterServerName : kDllRegisterServerName;
    auto call = reinterpret_cast<DllRegisterServerFunc>(::dlsym(handle, entry));
    if (!call) {
        err << "vantri-regsvr: " << lib << " has no " << entry << "\n";
        ::dlclose(handle);
        return 1;
    }
    HRESULT hr = call();
    ::dlclose(handle);
    if (FAILED(hr)) {
        err << "vantri-regsvr: " << entry << " in " << lib << " failed (" << hex(hr) << ")\n";
        return 1;
    }
    // A class that another library served (the control of another checkout's build) is now this
    // one's: its containers will load this library from now on, which is worth a word.
    Registry after(registryPath);
    if (!unregister && after.Load(error)) {
        const auto before = inproc_servers(registry);
        for (const auto& [clsid, file] : inproc_servers(after)) {
            if (file != full)
                continue;
            for (const auto& [oldClsid, oldFile] : before)
                if (registry_names_equal(oldClsid, clsid) && oldFile != full)
                    err << "vantri-regsvr: " << full << " replaces " << oldFile << " as the server of " << clsid
                        << "\n";
        }
    }
    out << (unregister ? "unregistered " : "registered ") << full << " in " << registryPath << "\n";
    return 0;
}
