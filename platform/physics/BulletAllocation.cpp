/*
 * Routes Bullet's aligned-allocator calls through a counting malloc wrapper, which throws
 * std::bad_alloc on a real failure or on the one failure a test has scheduled.
 */
#include "platform/physics/BulletAllocation.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/physics/BulletRelease.h"

namespace {

// Allocations left before the one a test makes fail; negative: none fails.
std::atomic<long long> g_failAfter{-1};
std::atomic<long long> g_allocations{0};

void* kit_allocate(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // fetch_sub returns the value before it decrements. With g_failAfter at 2, the third
    // allocation reads 0 and throws, and after that the counter is negative, so nothing more
    // fails.
    if (g_failAfter.load(std::memory_order_relaxed) >= 0 && g_failAfter.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size);
    // A null result for a zero-byte request does not count as a failure.
    if (!block && size != 0) {
        throw std::bad_alloc();
    }
    return block;
}

void kit_release(void* block)
{
    std::free(block);
}

}  // namespace

void phys_use_kit_allocation()
{
    // The static initializer installs the allocator once, even if this function is called many
    // times.
    static const bool set = [] {
        btAlignedAllocSetCustom(kit_allocate, kit_release);
        return true;
    }();
    (void)set;
}

void phys_fail_kit_allocation_after(long long count)
{
    g_failAfter.store(count < 0 ? -1 : count);
}

long long phys_kit_allocation_count()
{
    return g_allocations.load();
}
