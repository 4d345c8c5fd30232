#include "player/MemoryProbe.h"

#include <cstdlib>

bool memory_probe(std::int64_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    return true;
#else
    if (bytes <= 0)
        return true;
    // Not touched: under a limit of the address space what counts is that the range can be had.
    // Kept in a volatile so that the compiler does not drop the pair of calls as unused.
    void* volatile block = std::malloc(static_cast<std::size_t>(bytes));
    if (!block)
        return false;
    std::free(block);
    return true;
#endif
}
