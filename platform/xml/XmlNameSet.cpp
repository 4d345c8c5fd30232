#include "platform/xml/XmlNameSet.h"

namespace {

std::size_t table_size(std::size_t limit)
{
    std::size_t size = 16;
    while (size < 2 * limit)
        size *= 2;
    return size;
}

} // namespace

CXmlNameSet::CXmlNameSet(std::size_t limit) : m_limit(limit), m_slots(table_size(limit)) {}

bool CXmlNameSet::Admit(const char16_t* name)
{
    // FNV-1a over the name's code units, measuring it on the way.
    std::uint32_t hash = 2166136261u;
    std::size_t length = 0;
    for (const char16_t* c = name; *c; ++c, ++length)
        hash = (hash ^ std::uint32_t(*c)) * 16777619u;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.offset == 0) {
            if (m_count == m_limit)
                return false;
            slot.hash = hash;
            slot.offset = std::uint32_t(m_text.size() + 1);
            m_text.append(name, length);
            m_text.push_back(u'\0');
            ++m_count;
            return true;
        }
        if (slot.hash == hash && m_text.compare(slot.offset - 1, length + 1, name, length + 1) == 0)
            return true;
    }
}

void CXmlNameSet::Clear()
{
    if (m_count == 0)
        return;
    m_slots.assign(m_slots.size(), Slot());
    m_text.clear();
    m_count = 0;
}
