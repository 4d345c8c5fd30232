#pragma once

#include <string>

// Resolves the URLs of a page against its base folder. A URL is a path relative to the base, an
// absolute path, or a file: URL; percent escapes are decoded. Whatever resolves outside the base
// folder (through "..", an absolute path or a symbolic link), names no existing regular file or
// uses another scheme is refused.
// The folder part of a file path: "." for a bare name, "/" for a file of the root.
std::string folder_of(const std::string& path);

class CUrlResolver {
public:
    explicit CUrlResolver(const std::string& baseFolder);

    // The local file and the absolute file: URL the browser reports for it; false when refused,
    // with the reason in *why.
    bool Resolve(const std::string& url, std::string& path, std::string& absoluteUrl, std::string* why = nullptr) const;
    const std::string& GetBase() const { return m_base; }
    bool IsValid() const { return !m_base.empty(); }

private:
    std::string m_base; // canonical, without a trailing slash
};
