#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

// A file that lives in memory only, for code that opens its input by path: its path names the
// process's own descriptor, so nothing is left on disk however the fuzzer stops.
class CMemoryFile {
public:
    explicit CMemoryFile(const char* name) : m_fd(::memfd_create(name, MFD_CLOEXEC))
    {
        if (m_fd < 0)
            std::abort();
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;
    ~CMemoryFile() { ::close(m_fd); }

    // Replaces the file's bytes.
    void Write(const void* data, std::size_t size)
    {
        if (::ftruncate(m_fd, 0) != 0)
            std::abort();
        const char* p = static_cast<const char*>(data);
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(m_fd, p + done, size - done, off_t(done));
            if (n <= 0)
                std::abort();
            done += std::size_t(n);
        }
    }

    const std::string& Path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};
