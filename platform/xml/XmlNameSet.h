#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The different names of one document, up to a fixed number of them. A lookup costs a hash of the
// name and, nearly always, one probe of a table that stays at most half full, so counting every
// name of a large document costs little beside parsing it.
class CXmlNameSet {
public:
    explicit CXmlNameSet(std::size_t limit);

    // Adds the name unless it is there already; false, with nothing added, when it is new and
    // the set holds `limit` names already.
    bool Admit(const char16_t* name);
    void Clear();
    std::size_t Size() const { return m_count; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0; // of the name in m_text, plus 1; 0 for an empty slot
    };

    std::size_t m_limit;
    std::size_t m_count = 0;
    std::vector<Slot> m_slots;
    std::u16string m_text; // the names, each followed by a NUL
};
