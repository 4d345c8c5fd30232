#pragma once

#include <cstddef>
#include <vector>

// Large arrays of models are filled right after they are allocated. Asking for huge pages over
// them first saves most of the page faults of filling fresh memory, which can otherwise cost more
// than the work itself.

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
