#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/GdiTable.h"
#include "platform/win32/InputState.h"
#include "platform/win32/MenuTable.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/ResourceRegistry.h"
#include "platform/win32/TimerQueue.h"
#include "platform/win32/UserDialogs.h"
#include "platform/win32/WindowBackend.h"
#include "platform/win32/WindowSystemExtension.h"
#include "platform/win32/WindowTable.h"

// The process-wide state of the window layer: the one user-interface thread's windows, queue,
// timers, input state, menus and GDI objects, and the backend they run on. Reached only through
// Get(); an executable and the host libraries it loads share one instance, that of the services
// library (platform/services).
class CWindowSystem {
public:
    CWindowSystem();
    CWindowSystem(const CWindowSystem&) = delete;
    CWindowSystem& operator=(const CWindowSystem&) = delete;
    ~CWindowSystem();

    // The instance, started with the default backend when nothing runs yet.
    static CWindowSystem& Get();
    // The instance as it is, running or not.
    static CWindowSystem& Instance();

    Win32Backend Start(Win32Backend kind);
    Win32Backend StartDefault();
    void Shutdown();
    bool Running() const { return m_backend != nullptr; }

    CWindowBackend& Backend() { return *m_backend; }
    std::uint64_t Now() { return m_backend->Now(); }
    DWORD Time() { return DWORD(m_backend->Now()); }

    // Handles of every kind come from one counter and are never used twice in a process, so a
    // handle kept from an earlier run never names a new object.
    template <class Handle>
    Handle NewHandle()
    {
        return reinterpret_cast<Handle>(m_nextHandle++);
    }

    CWindowTable& Windows() { return m_windows; }
    CTimerQueue& Timers() { return m_timers; }
    CMessageQueue& Queue() { return m_queue; }
    CMenuTable& Menus() { return m_menus; }
    CGdiTable& Gdi() { return m_gdi; }
    CResourceRegistry& Resources() { return m_resources; }
    CInputState& Input() { return m_input; }
    CUserDialogs& Dialogs() { return m_dialogs; }

    CWindowSystemExtension* FindExtension(const std::string& key);
    CWindowSystemExtension* SetExtension(const std::string& key, std::unique_ptr<CWindowSystemExtension> extension);
    void NotifyWindowDestroyed(HWND window);
    void NotifyNativeWindowLost(HWND window);

private:
    void DropAll();

    std::unique_ptr<CWindowBackend> m_backend;
    std::uintptr_t m_nextHandle = 0x10000;
    CWindowTable m_windows;
    CTimerQueue m_timers;
    CMessageQueue m_queue;
    CMenuTable m_menus;
    CGdiTable m_gdi;
    CResourceRegistry m_resources;
    CInputState m_input;
    CUserDialogs m_dialogs;
    std::vector<std::pair<std::string, std::unique_ptr<CWindowSystemExtension>>> m_extensions;
};
