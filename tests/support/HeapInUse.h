#pragma once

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
