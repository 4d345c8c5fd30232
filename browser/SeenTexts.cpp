/*
 * Remembers texts by their hash alone, so two texts with equal hashes count as one.
 */
#include "browser/SeenTexts.h"

#include <functional>

namespace {

std::uint64_t hash_of(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

} // namespace

bool CSeenTexts::Insert(std::string_view text)
{
    const std::uint64_t hash = hash_of(text);
    if (m_hashes.count(hash) != 0)
        return false;
    // At the limit the hash is not stored, yet the text still reports as new.
    if (m_hashes.size() < LIMIT)
        m_hashes.insert(hash);
    return true;
}

bool CSeenTexts::Contains(std::string_view text) const
{
    return m_hashes.count(hash_of(text)) != 0;
}
