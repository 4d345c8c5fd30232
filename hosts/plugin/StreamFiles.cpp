#include "hosts/plugin/StreamFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/text/TempFolders.h"

namespace {

// The last part of the path, reduced to characters that are safe in a file name.
std::string safe_base_name(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string out;
    for (char c : base) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        out += ok ? c : '_';
        if (out.size() >= 64)
            break;
    }
    return out.empty() ? std::string("stream") : out;
}

bool copy_fd(int from, int to)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer + done, std::size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

} // namespace

CStreamFiles::~CStreamFiles()
{
    for (const std::string& f : m_files)
        ::unlink(f.c_str());
    if (!m_folder.empty())
        temp_folder_delete(m_folder);
}

bool CStreamFiles::MakeFolder()
{
    if (!m_folder.empty())
        return true;
    m_folder = temp_folder_make("vantri-plugin");
    return !m_folder.empty();
}

std::string CStreamFiles::Keep(const std::string& path)
{
    if (path.empty() || !MakeFolder())
        return std::string();
    int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return std::string();
    struct stat st;
    if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(from);
        return std::string();
    }
    // Appended rather than "_" + name: g++ 12 warns falsely (-Wrestrict) on that form.
    std::string suffix = "_";
    suffix += safe_base_name(path);
    std::string name = m_folder + "/XXXXXX" + suffix;
    int to = ::mkstemps(name.data(), int(suffix.size()));
    if (to < 0) {
        ::close(from);
        return std::string();
    }
    // A second name for the same file costs no writing (a large or sparse file stays as it is);
    // the unique name mkstemps chose in the private folder is taken over by the link.
    ::close(to);
    ::unlink(name.c_str());
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        // Only a name of the very file that was opened and checked counts.
        struct stat linked;
        if (::lstat(name.c_str(), &linked) == 0 && linked.st_dev == st.st_dev && linked.st_ino == st.st_ino) {
            ::close(from);
            m_files.push_back(name);
            return name;
        }
        ::unlink(name.c_str());
    }
    to = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (to < 0) {
        ::close(from);
        return std::string();
    }
    bool ok = copy_fd(from, to);
    ::close(from);
    if (::close(to) != 0)
        ok = false;
    if (!ok) {
        ::unlink(name.c_str());
        return std::string();
    }
    m_files.push_back(name);
    return name;
}

void CStreamFiles::Release(const std::string& kept)
{
    auto it = std::find(m_files.begin(), m_files.end(), kept);
    if (it == m_files.end())
        return;
    ::unlink(it->c_str());
    m_files.erase(it);
}
