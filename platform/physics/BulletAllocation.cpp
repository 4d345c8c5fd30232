#include "platform/physics/BulletAllocation.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>
#include <new>

#include "platform/physics/BulletRelease.h"

namespace {

void* kit_allocate(std::size_t size)
{
    void* block = std::malloc(size);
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
    static const bool set = [] {
        btAlignedAllocSetCustom(kit_allocate, kit_release);
        return true;
    }();
    (void)set;
}
