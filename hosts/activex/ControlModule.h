#pragma once

// The server module: its live objects and locks (DllCanUnloadNow), its instance handle (the
// compiled-in resources registered with the window layer), its file, and registration.

#include <string>

#include "platform/com/ComTypes.h"

class CControlModule {
public:
    // The module of this library, registered with the window layer on first use.
    static CControlModule& Get();

    HINSTANCE GetInstance();
    // The library's file as the loader found it (the %MODULE% of the registry script).
    std::string GetModulePath() const;

    // Objects and server locks alive; changed atomically.
    void Lock();
    void Unlock();
    long GetLockCount() const;

    HRESULT RegisterServer();
    HRESULT UnregisterServer();
    // What the last registration or unregistration failed on (empty when it succeeded).
    const std::string& GetLastError() const { return m_lastError; }

private:
    CControlModule() = default;
    HRESULT UpdateRegistry(bool doRegister);

    HINSTANCE m_instance = nullptr;
    long m_locks = 0;
    std::string m_lastError;
};
