#include "browser/ControlServer.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/com/Guid.h"
#include "platform/com/Registry.h"
#include "platform/services/BuildStamp.h"
#include "platform/text/Ascii.h"

namespace {

// A path as one word of a shell command: as it is when nothing in it is special to the shell.
std::string shell_word(const std::string& path)
{
    if (!path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                                "/._+-,=:@%") == std::string::npos)
        return path;
    std::string word = "'";
    for (char c : path)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The command that registers the control of this browser's build in the registry the browser
// reads: when VANTRI_REGISTRY chose it, the command sets it too, or it would write the user's own.
std::string register_this_build(const Registry& registry)
{
    std::string command;
    if (const char* chosen = std::getenv("VANTRI_REGISTRY"); chosen && *chosen)
        command = "VANTRI_REGISTRY=" + shell_word(registry.Path()) + " ";
    return command + shell_word(VT_REGSVR_PATH) + " " + shell_word(VT_CONTROL_PATH);
}

// Why the library is not hosted, when its stamp is not the one of this process's services; empty
// when it is. The stamp is data: no function of the library is called before it matches.
std::string other_build(void* handle)
{
    const auto* stamp = static_cast<const char*>(::dlsym(handle, kBuildStampExportName));
    const char* own = services_build_stamp();
    if (stamp && std::strcmp(stamp, own) == 0)
        return {};
    if (!stamp)
        return "it has no build stamp";
    // Shown in part: it is another build's text.
    return "\"" + std::string(stamp, ::strnlen(stamp, 200)) + "\", this browser's \"" + own + "\"";
}

} // namespace

bool control_classid_from_text(const std::string& text, CLSID& clsid)
{
    std::string rest = text;
    if (rest.size() >= 6 && ascii_equal_ignoring_case(std::string_view(rest).substr(0, 6), "clsid:"))
        rest.erase(0, 6);
    if (rest.empty() || rest[0] != '{')
        rest = "{" + rest + "}";
    std::optional<GUID> guid = guid_from_string(rest);
    if (!guid)
        return false;
    clsid = *guid;
    return true;
}

std::unique_ptr<CControlServer> CControlServer::Load(const CLSID& clsid, std::string& error)
{
    Registry registry(registry_default_path());
    if (registry.Path().empty()) {
        error = "no registry file is known (set VANTRI_REGISTRY)";
        return nullptr;
    }
    if (!registry.Load(error))
        return nullptr;
    std::optional<std::string> path = registry_inproc_server(registry, clsid);
    if (!path || path->empty()) {
        error = "the class " + guid_to_string(clsid) + " is not registered in " + registry.Path() +
                ": register the library of its control with vantri-regsvr LIBRARY; this build's control "
                "registers with " + register_this_build(registry);
        return nullptr;
    }
    // What is wrong with the file registered for the class, and what registers this build's.
    const auto refuse = [&](const std::string& what) {
        error = *path + ", registered for " + guid_to_string(clsid) + " in " + registry.Path() + ", " + what +
                ": register this build's control with " + register_this_build(registry);
    };
    struct stat file {};
    if (::stat(path->c_str(), &file) != 0) {
        refuse(errno == ENOENT ? std::string("does not exist") : "cannot be read (" + std::string(std::strerror(errno)) + ")");
        return nullptr;
    }
    std::unique_ptr<CControlServer> server(new CControlServer());
    server->m_path = *path;
    server->m_clsid = clsid;
    // Local symbols: two servers never bind to each other's copies of the platform layers.
    server->m_handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!server->m_handle) {
        const char* why = ::dlerror();
        refuse("is not a library that loads (" + std::string(why ? why : "unknown error") + ")");
        return nullptr;
    }
    // Looked up, not called: a library without it is no control at all (another library of
    // this build, a system library), whatever its build.
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunc>(::dlsym(server->m_handle, kDllGetClassObjectName));
    if (!getClassObject) {
        refuse(std::string("is no control (it exports no ") + kDllGetClassObjectName + ")");
        return nullptr;
    }
    // A control of another build would run on this build's services, whose layout it does not
    // know (another checkout's control, registered by its own build).
    if (std::string why = other_build(server->m_handle); !why.empty()) {
        refuse("is a control of another build (" + why + ")");
        return nullptr;
    }
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, server->m_factory.PutVoid());
    if (FAILED(hr) || !server->m_factory) {
        error = *path + " has no class factory for " + guid_to_string(clsid);
        return nullptr;
    }
    return server;
}

CControlServer::~CControlServer()
{
    // The library stays loaded for the rest of the process, as a browser keeps its in-process
    // servers: what the server left with the shared window system (per-window state of its
    // drawing layer) is torn down with the program's windows, after the page is gone.
    m_factory.Reset();
}

bool CControlServer::CanUnloadNow() const
{
    auto canUnload = reinterpret_cast<DllCanUnloadNowFunc>(::dlsym(m_handle, kDllCanUnloadNowName));
    return canUnload && canUnload() == S_OK;
}

ComPtr<IUnknown> CControlServer::CreateInstance(std::string& error)
{
    ComPtr<IUnknown> object;
    HRESULT hr = m_factory ? m_factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()) : E_UNEXPECTED;
    if (FAILED(hr) || !object) {
        error = m_path + " did not create the object (error " + std::to_string(hr) + ")";
        return {};
    }
    return object;
}
