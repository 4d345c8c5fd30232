#pragma once

#include <cstddef>
#include <vector>

// Advises the system that a large, not yet touched block will be filled at once, so that it may
// back it with large pages: a first tessellation of a big surface otherwise spends much of its
// time on page faults. Does nothing for small blocks or where the system has no such advice.
void large_array_hint(void* data, std::size_t bytes);

// v.resize(n), with the hint given when new storage has to be allocated.
template <class T>
void large_array_resize(std::vector<T>& v, std::size_t n)
{
    if (n > v.capacity()) {
        std::vector<T> fresh;
        fresh.reserve(n);
        large_array_hint(fresh.data(), n * sizeof(T));
        fresh.assign(v.begin(), v.end());
        v.swap(fresh);
    }
    v.resize(n);
}
