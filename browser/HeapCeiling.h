#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The most memory the process may hold while it plays a page: the backstop behind the page's
// budget and the scene's, as a browser ends a tab that takes too much. What the process holds is
// read from the system, cheaply enough to be read often: its anonymous resident memory (its heap
// and anonymous mappings, not the code of its libraries), or under AddressSanitizer, whose
// allocator serves every block, the sanitizer's count of bytes allocated.
class CHeapCeiling {
public:
    // What reads the memory the process holds, in bytes; it may be called from any thread.
    using Sampler = std::function<std::size_t()>;

    // limit 0: none. sampler empty: ProcessMemory.
    explicit CHeapCeiling(std::size_t limit = 0, Sampler sampler = {});

    std::size_t GetLimit() const { return m_limit; }
    // Whether the process holds more than the limit now; what it holds goes to *held.
    bool Passed(std::size_t* held = nullptr) const;
    // "the process holds 4120 MB, more than the heap limit of 4096 MB"
    std::string Text(std::size_t held) const;

    static std::size_t ProcessMemory();

private:
    std::size_t m_limit;
    Sampler m_sampler;
};
