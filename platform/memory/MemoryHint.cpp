/*
 * Narrows a block to the 2 MiB-aligned pages lying wholly inside it and advises huge pages over
 * just those.
 */
#include "platform/memory/MemoryHint.h"

#include <cstdint>

#include <sys/mman.h>

void memory_advise_huge(void* p, std::size_t n)
{
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;
    if (!p || n < 2 * HUGE_PAGE)
        return;
    // For example, with p at 1 MiB and n of 6 MiB, begin rounds up to 2 MiB and end rounds down
    // from 7 MiB to 6 MiB, so 4 MiB is advised.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(HUGE_PAGE - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
