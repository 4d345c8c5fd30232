#include "browser/UrlResolver.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/text/Ascii.h"

namespace {

bool canonical(const std::string& path, std::string& out)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer))
        return false;
    out = buffer;
    return true;
}

bool percent_decode(const std::string& in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        int hi = i + 1 < in.size() ? ascii_hex_value(in[i + 1]) : -1;
        int lo = i + 2 < in.size() ? ascii_hex_value(in[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        char c = char(hi * 16 + lo);
        if (c == '\0')
            return false;
        out += c;
        i += 2;
    }
    return true;
}

} // namespace

std::string folder_of(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

CUrlResolver::CUrlResolver(const std::string& baseFolder)
{
    std::string base;
    struct stat st;
    if (canonical(baseFolder.empty() ? "." : baseFolder, base) && ::stat(base.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
        m_base = base;
}

bool CUrlResolver::Resolve(const std::string& url, std::string& path, std::string& absoluteUrl, std::string* why) const
{
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (m_base.empty())
        return refuse("the page has no base folder");
    if (url.empty())
        return refuse("empty URL");
    std::string rest = url;
    std::size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos)
        rest.erase(cut);
    std::size_t colon = rest.find(':');
    std::size_t slash = rest.find('/');
    bool hasScheme = colon != std::string::npos && colon > 1 && (slash == std::string::npos || colon < slash);
    if (hasScheme) {
        if (rest.compare(0, 5, "file:") != 0)
            return refuse("only files under the page folder are served");
        rest.erase(0, 5);
        if (rest.compare(0, 2, "//") == 0) {
            // file://host/path: only the local host (empty or "localhost").
            std::size_t end = rest.find('/', 2);
            std::string host = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
            if (!host.empty() && host != "localhost")
                return refuse("only local files are served");
            rest = end == std::string::npos ? std::string("/") : rest.substr(end);
        }
    }
    std::string decoded;
    if (!percent_decode(rest, decoded))
        return refuse("malformed URL");
    std::string joined = !decoded.empty() && decoded[0] == '/' ? decoded : m_base + "/" + decoded;
    std::string resolved;
    if (!canonical(joined, resolved))
        return refuse("no such file");
    bool inside = m_base == "/" || (resolved.size() > m_base.size() && resolved.compare(0, m_base.size(), m_base) == 0 &&
                                    resolved[m_base.size()] == '/');
    if (!inside)
        return refuse("outside the page folder");
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse("not a file");
    path = resolved;
    absoluteUrl = "file://" + resolved;
    return true;
}
