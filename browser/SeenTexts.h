#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>

// Texts seen before (the places of reported failures, the URLs of failed files), remembered by
// a hash of each, at most LIMIT of them: a page that meets new ones without end does not grow
// the set. Past the limit a new text is not remembered, so it counts as new every time it comes.
class CSeenTexts {
public:
    static constexpr std::size_t LIMIT = 10000;

    // Remembers the text; true when it was not seen before (or cannot be remembered).
    bool Insert(std::string_view text);
    bool Contains(std::string_view text) const;

private:
    std::unordered_set<std::uint64_t> m_hashes;
};
