#include "regsvr/Regsvr.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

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
    out << (unregister ? "unregistered " : "registered ") << full << " in " << registryPath << "\n";
    return 0;
}
