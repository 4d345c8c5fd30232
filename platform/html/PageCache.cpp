#include "platform/html/PageCache.h"

#include <algorithm>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/text/RegularFile.h"
#include "platform/text/TempFolders.h"

namespace {


// The file name's extension, which readers may go by (".vtz", ".xml"); at most 16 characters.
std::string extension_of(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || path.size() - dot > 16)
        return {};
    for (std::size_t i = dot + 1; i < path.size(); ++i) {
        char c = path[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
    }
    return path.substr(dot);
}

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

namespace {

// The slot of the process: it lives in the services library, which the browser and every control
// it loads share.
CPageCache*& cache_slot()
{
    static CPageCache* slot = nullptr;
    return slot;
}

} // namespace

CPageCache* html_page_cache()
{
    return cache_slot();
}

void html_set_page_cache(CPageCache* cache)
{
    cache_slot() = cache;
}

CPageCache::CPageCache(PageUrlResolver resolver) : m_resolver(std::move(resolver)) {}

CPageCache::~CPageCache()
{
    if (html_page_cache() == this)
        html_set_page_cache(nullptr);
    for (const std::string& file : m_files)
        ::unlink(file.c_str());
    if (!m_folder.empty())
        temp_folder_delete(m_folder);
}

bool CPageCache::MakeFolder(std::string& why)
{
    if (!m_folder.empty())
        return true;
    m_folder = temp_folder_make("vantri-cache");
    if (m_folder.empty()) {
        why = std::string("cannot create the cache folder: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool CPageCache::Holds(const std::string& path) const
{
    return std::find(m_files.begin(), m_files.end(), path) != m_files.end();
}

bool CPageCache::Release(const std::string& path)
{
    const auto it = std::find(m_files.begin(), m_files.end(), path);
    if (it == m_files.end())
        return false;
    ::unlink(path.c_str());
    m_files.erase(it);
    return true;
}

bool CPageCache::Download(const std::string& url, std::string& cachePath, std::string& why, const Acceptor& accept)
{
    cachePath.clear();
    std::string source;
    if (!m_resolver) {
        why = "the page reads no files";
        return false;
    }
    if (!m_resolver(url, source, why))
        return false;
    // A FIFO or device swapped in after the resolver looked is refused, never waited on.
    CRegularFile in;
    switch (in.Open(source, FILE_LIMIT)) {
    case RegularFileStatus::Ok:
        break;
    case RegularFileStatus::Missing:
    case RegularFileStatus::CannotOpen:
    case RegularFileStatus::CannotRead:
        why = std::string("cannot open ") + url + ": " + std::strerror(in.GetError());
        return false;
    case RegularFileStatus::NotRegular:
        why = url + " is not a regular file";
        return false;
    case RegularFileStatus::TooLarge:
        why = url + " is larger than the download limit";
        return false;
    }
    // What the file holds now is all that is copied: a file that grows meanwhile is refused.
    const std::uint64_t size = in.GetSize();
    if (accept && !accept(size)) {
        why = url + " (" + std::to_string(size) + " bytes) is larger than its reader takes";
        return false;
    }
    if (!MakeFolder(why))
        return false;
    std::string ext = extension_of(source);
    std::string pattern = m_folder + "/file-XXXXXX" + ext;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int out = ::mkstemps(buffer.data(), int(ext.size()));
    if (out < 0) {
        why = std::string("cannot create a cache file: ") + std::strerror(errno);
        return false;
    }
    std::string target = buffer.data();
    m_files.push_back(target);
    char chunk[65536];
    bool ok = true;
    std::uint64_t copied = 0;
    for (;;) {
        std::size_t n = 0;
        const RegularFileStatus status = in.Read(chunk, sizeof chunk, n);
        copied += n;
        if (status == RegularFileStatus::TooLarge) {
            why = url + " is larger than the download limit";
            ok = false;
            break;
        }
        if (copied > size) {
            why = url + " grew while it was copied";
            ok = false;
            break;
        }
        if (status != RegularFileStatus::Ok) {
            why = std::string("cannot read ") + url + ": " + std::strerror(in.GetError());
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!write_all(out, chunk, n)) {
            why = std::string("cannot write the cache file: ") + std::strerror(errno);
            ok = false;
            break;
        }
    }
    if (::close(out) != 0 && ok) {
        why = std::string("cannot write the cache file: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(target.c_str());
        m_files.pop_back();
        return false;
    }
    cachePath = target;
    return true;
}
