#pragma once

#include <memory>
#include <string>

#include "platform/com/ClassFactory.h"

// An in-process server found as a browser finds it: the class id in the file-backed registry
// names its library (InprocServer32), which is loaded and asked for the class's factory. The
// library is never unloaded.
class CControlServer {
public:
    // The server of clsid; null with the reason in error.
    static std::unique_ptr<CControlServer> Load(const CLSID& clsid, std::string& error);
    CControlServer(const CControlServer&) = delete;
    CControlServer& operator=(const CControlServer&) = delete;
    ~CControlServer();

    // A new object of the class, as its IUnknown; null with the reason in error.
    ComPtr<IUnknown> CreateInstance(std::string& error);
    const std::string& GetPath() const { return m_path; }
    // The server's own answer (DllCanUnloadNow): no object and no lock alive.
    bool CanUnloadNow() const;

private:
    CControlServer() = default;

    void* m_handle = nullptr;
    std::string m_path;
    CLSID m_clsid{};
    ComPtr<IClassFactory> m_factory;
};

// "clsid:XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (any case of the prefix, braces optional) to a
// class id; false when the text is no such id.
bool control_classid_from_text(const std::string& text, CLSID& clsid);
