/*
 * Owns the lifetime of the process-wide window system. Get starts the default backend on first
 * use, and Start and Shutdown both go through DropAll. DropAll discards every extension, window,
 * timer, message, menu and GDI object before the backend itself, so a restart begins empty.
 * Extensions are kept as key and owner pairs in filing order, and they hear of window destruction
 * and native window loss in that order.
 */
#include "platform/win32/WindowSystem.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/AsyncQuit.h"
#include "platform/win32/HeadlessBackend.h"
#include "platform/win32/X11Backend.h"

CWindowSystem::CWindowSystem() = default;

CWindowSystem::~CWindowSystem()
{
    DropAll();
}

CWindowSystem& CWindowSystem::Instance()
{
    // The one of the process: this layer is part of the services library, which the program and
    // every library it loads share, as they would share the desktop.
    static CWindowSystem system;
    return system;
}

CWindowSystem& CWindowSystem::Get()
{
    CWindowSystem& system = Instance();
    if (!system.Running())
        system.StartDefault();
    return system;
}

Win32Backend CWindowSystem::Start(Win32Backend kind)
{
    // Restarting throws away all state of the previous run; the handle counter is not reset, so
    // old handles stay dead.
    DropAll();
    if (kind == Win32Backend::X11)
        m_backend = CX11Backend::Open();
    // X11 Open gives null when no display can be opened, and headless is the fallback, so Start
    // always leaves a backend and returns the kind actually chosen.
    if (m_backend == nullptr)
        m_backend = std::make_unique<CHeadlessBackend>();
    return m_backend->Kind();
}

Win32Backend CWindowSystem::StartDefault()
{
    const char* headless = std::getenv("VANTRI_HEADLESS");
    // Any non-empty value other than "0" forces headless: "1" does, while "0" and "" do not.
    const bool forceHeadless = headless != nullptr && headless[0] != '\0' && std::strcmp(headless, "0") != 0;
    const char* display = std::getenv("DISPLAY");
    const bool haveDisplay = display != nullptr && display[0] != '\0';
    return Start(!forceHeadless && haveDisplay ? Win32Backend::X11 : Win32Backend::Headless);
}

void CWindowSystem::Shutdown()
{
    DropAll();
}

void CWindowSystem::DropAll()
{
    // Extensions first: their state refers to windows and to the backend's display.
    while (!m_extensions.empty())
        m_extensions.pop_back();
    // Native windows go with the backend (closing a display connection destroys its windows).
    m_windows.Clear();
    m_timers.Clear();
    m_queue.Clear();
    m_menus.Clear();
    m_gdi.Clear();
    m_input = CInputState();
    m_dialogs = CUserDialogs();
    m_backend.reset();
    async_quit_reset();
}

CWindowSystemExtension* CWindowSystem::FindExtension(const std::string& key)
{
    for (auto& [name, extension] : m_extensions) {
        if (name == key)
            return extension.get();
    }
    return nullptr;
}

CWindowSystemExtension* CWindowSystem::SetExtension(const std::string& key, std::unique_ptr<CWindowSystemExtension> extension)
{
    // Taken before the move; a replaced extension keeps its place in the list, and the assignment
    // destroys the old one.
    CWindowSystemExtension* raw = extension.get();
    for (auto& [name, existing] : m_extensions) {
        if (name == key) {
            existing = std::move(extension);
            return raw;
        }
    }
    m_extensions.emplace_back(key, std::move(extension));
    return raw;
}

void CWindowSystem::NotifyWindowDestroyed(HWND window)
{
    for (auto& [name, extension] : m_extensions)
        extension->OnWindowDestroyed(window);
}

void CWindowSystem::NotifyNativeWindowLost(HWND window)
{
    for (auto& [name, extension] : m_extensions)
        extension->OnNativeWindowLost(window);
}

CWindowSystemExtension* win32_find_extension(const std::string& key)
{
    return CWindowSystem::Get().FindExtension(key);
}

CWindowSystemExtension* win32_set_extension(const std::string& key, std::unique_ptr<CWindowSystemExtension> extension)
{
    return CWindowSystem::Get().SetExtension(key, std::move(extension));
}
