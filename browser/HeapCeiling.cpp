#include "browser/HeapCeiling.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

std::string megabytes(std::size_t bytes)
{
    return std::to_string((bytes + (std::size_t(1) << 19)) >> 20) + " MB";
}

} // namespace

CHeapCeiling::CHeapCeiling(std::size_t limit, Sampler sampler) : m_limit(limit), m_sampler(std::move(sampler)) {}

bool CHeapCeiling::Passed(std::size_t* held) const
{
    if (m_limit == 0)
        return false;
    const std::size_t now = m_sampler ? m_sampler() : ProcessMemory();
    if (held)
        *held = now;
    return now > m_limit;
}

std::string CHeapCeiling::Text(std::size_t held) const
{
    return "the process holds " + megabytes(held) + ", more than the heap limit of " + megabytes(m_limit);
}

std::size_t CHeapCeiling::ProcessMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // statm: size, resident and shared (file-backed) pages; resident less shared is the process's
    // own. One read of a small file: no allocator lock is taken, and any thread may ask.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    unsigned long long size = 0, resident = 0, shared = 0;
    if (std::sscanf(text, "%llu %llu %llu", &size, &resident, &shared) != 3 || shared > resident)
        return 0;
    return std::size_t(resident - shared) * std::size_t(::sysconf(_SC_PAGESIZE));
#endif
}
