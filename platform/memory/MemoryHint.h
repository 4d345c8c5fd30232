#pragma once

#include <cstddef>
#include <vector>

// Large arrays (a model's, a surface's tessellation, a crowd's contact manifolds) are filled right
// after they are allocated. Asking for huge pages over them first saves most of the page faults of
// filling fresh memory, which can otherwise cost more than the work itself.

// Advises huge pages over the whole 2 MiB pages inside the block; harmless where unsupported.
void memory_advise_huge(void* p, std::size_t n);

// Empties the vector and makes room for n elements with the huge-page advice.
template <class T>
void memory_reserve_huge(std::vector<T>& v, std::size_t n)
{
    v.clear();
    v.reserve(n);
    memory_advise_huge(v.data(), n * sizeof(T));
}

// The vector holding n copies of value, in memory with the huge-page advice.
template <class T>
void memory_assign_huge(std::vector<T>& v, std::size_t n, const T& value)
{
    memory_reserve_huge(v, n);
    v.assign(n, value);
}

// v.resize(n), with the huge-page advice given when new storage has to be allocated.
template <class T>
void large_array_resize(std::vector<T>& v, std::size_t n)
{
    if (n > v.capacity()) {
        std::vector<T> fresh;
        fresh.reserve(n);
        memory_advise_huge(fresh.data(), n * sizeof(T));
        fresh.assign(v.begin(), v.end());
        v.swap(fresh);
    }
    v.resize(n);
}
