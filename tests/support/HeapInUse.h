#pragma once

#include <atomic>
#include <cstddef>

// Bytes the process holds from the heap now: for tests that a repeated action leaves the heap as
// it found it. Under AddressSanitizer the C library's own counters see nothing (the sanitizer's
// allocator serves every block), so its count is asked instead.
#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
inline std::size_t heap_in_use()
{
    return __sanitizer_get_current_allocated_bytes();
}
#else
#include <malloc.h>
inline std::size_t heap_in_use()
{
    return mallinfo2().uordblks;
}
#endif

// The most the heap held above what it held when the scope began, while the scope lives: what an
// action costs at its peak, not only what it keeps. Counted from the sanitizer's allocation hooks,
// so only a sanitizer build can tell (Available()).
class CHeapPeak {
public:
    CHeapPeak();
    ~CHeapPeak();
    CHeapPeak(const CHeapPeak&) = delete;
    CHeapPeak& operator=(const CHeapPeak&) = delete;
    static bool Available();
    std::size_t Bytes() const;
};

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);

namespace heap_peak {
inline std::atomic<bool> counting{false};
inline std::atomic<long long> held{0};
inline std::atomic<long long> peak{0};
inline void on_malloc(const volatile void*, std::size_t size)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    const long long now = held.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long most = peak.load();
    while (now > most && !peak.compare_exchange_weak(most, now)) {
    }
}
inline void on_free(const volatile void* p)
{
    if (counting.load(std::memory_order_relaxed))
        held.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
}
} // namespace heap_peak

inline CHeapPeak::CHeapPeak()
{
    static const int installed = __sanitizer_install_malloc_and_free_hooks(heap_peak::on_malloc, heap_peak::on_free);
    (void)installed;
    heap_peak::held = 0;
    heap_peak::peak = 0;
    heap_peak::counting = true;
}
inline CHeapPeak::~CHeapPeak()
{
    heap_peak::counting = false;
}
inline bool CHeapPeak::Available()
{
    return true;
}
inline std::size_t CHeapPeak::Bytes() const
{
    return static_cast<std::size_t>(heap_peak::peak.load());
}
#else
inline CHeapPeak::CHeapPeak() = default;
inline CHeapPeak::~CHeapPeak() = default;
inline bool CHeapPeak::Available()
{
    return false;
}
inline std::size_t CHeapPeak::Bytes() const
{
    return 0;
}
#endif
