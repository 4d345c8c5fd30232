#include "player/ElementIdIndex.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "math/ProbeTable.h"

namespace {

// Below this many entries the tables are filled in the entries' order.
constexpr std::size_t kPartitionedPlacing = 4096;

} // namespace

std::uint64_t CElementIdIndex::HashId(std::string_view id)
{
    return std::hash<std::string_view>{}(id);
}

std::uint64_t CElementIdIndex::HashNode(XmlNode node)
{
    // Node addresses share their low and high bits: mixed, every bit of the slot number varies.
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

void CElementIdIndex::Reserve(std::size_t elements)
{
    m_entries.reserve(elements);
    std::size_t slots = 16;
    while (slots < 2 * elements)
        slots *= 2;
    if (slots > m_idSlots.size())
        Rehash(slots);
}

void CElementIdIndex::Clear()
{
    // The memory goes too: the next document may be far smaller than the last.
    m_entries = {};
    m_free = {};
    m_idSlots = {};
    m_nodeSlots = {};
    m_mask = 0;
    m_live = 0;
    m_placed = 0;
}

void CElementIdIndex::Rehash(std::size_t slots) const
{
    m_idSlots.assign(slots, Slot());
    m_nodeSlots.assign(slots, Slot());
    m_mask = slots - 1;
    for (const Entry& e : m_entries)
        e.prevSameId = e.nextSameId = kNone;
    PlaceEntries(0, m_entries.size());
    m_placed = m_entries.size();
}

void CElementIdIndex::Place() const
{
    if (m_placed == m_entries.size())
        return;
    std::size_t slots = std::max<std::size_t>(16, m_idSlots.size());
    while (slots < 2 * m_live)
        slots *= 2;
    if (slots != m_idSlots.size()) {
        Rehash(slots);
        return;
    }
    PlaceEntries(m_placed, m_entries.size());
    m_placed = m_entries.size();
}

void CElementIdIndex::PlaceSlot(std::vector<Slot>& slots, std::size_t mask, std::uint64_t hash, std::uint32_t entry)
{
    std::size_t i = hash & mask;
    while (slots[i].entry != kNone)
        i = (i + 1) & mask;
    slots[i] = Slot{Tag(hash), entry};
}

std::size_t CElementIdIndex::FindIdSlot(std::string_view id, std::uint64_t hash) const
{
    if (m_idSlots.empty())
        return kNone;
    for (std::size_t i = hash & m_mask; m_idSlots[i].entry != kNone; i = (i + 1) & m_mask)
        if (m_idSlots[i].tag == Tag(hash) && m_entries[m_idSlots[i].entry].id == id)
            return i;
    return kNone;
}

void CElementIdIndex::PlaceId(std::uint64_t hash, std::uint32_t entry) const
{
    const Entry& e = m_entries[entry];
    e.prevSameId = e.nextSameId = kNone;
    const std::size_t slot = FindIdSlot(e.id, hash);
    if (slot == kNone) {
        PlaceSlot(m_idSlots, m_mask, hash, entry);
        return;
    }
    // Second in its id's list: the slot keeps the first.
    const Entry& first = m_entries[m_idSlots[slot].entry];
    e.prevSameId = m_idSlots[slot].entry;
    e.nextSameId = first.nextSameId;
    if (first.nextSameId != kNone)
        m_entries[first.nextSameId].prevSameId = entry;
    first.nextSameId = entry;
}

void CElementIdIndex::PlaceEntries(std::size_t begin, std::size_t end) const
{
    if (end - begin < kPartitionedPlacing) {
        for (std::size_t i = begin; i < end; ++i) {
            const Entry& e = m_entries[i];
            if (!e.node)
                continue;
            PlaceId(e.hash, static_cast<std::uint32_t>(i));
            PlaceSlot(m_nodeSlots, m_mask, HashNode(e.node), static_cast<std::uint32_t>(i));
        }
        return;
    }
    // Many at once: the hashes are first sorted into runs by the stretch of the table they go
    // to (a counting pass and a scattering pass, both in order), then each run is placed while
    // its stretch of 256 slots stays in the cache.
    const std::size_t slots = m_mask + 1;
    std::size_t parts = std::min<std::size_t>(slots / 256, 4096);
    parts = std::max<std::size_t>(parts, 1);
    int shift = 0;
    while ((slots >> shift) > parts)
        ++shift;
    struct Item {
        std::uint64_t hash;
        std::uint32_t entry;
    };
    std::vector<Item> hashes, sorted;
    hashes.reserve(end - begin);
    std::vector<std::size_t> starts(parts + 1);
    for (int table = 0; table < 2; ++table) {
        hashes.clear();
        std::fill(starts.begin(), starts.end(), 0);
        for (std::size_t i = begin; i < end; ++i) {
            const Entry& e = m_entries[i];
            if (!e.node)
                continue;
            const std::uint64_t hash = table == 0 ? e.hash : HashNode(e.node);
            hashes.push_back(Item{hash, static_cast<std::uint32_t>(i)});
            ++starts[((hash & m_mask) >> shift) + 1];
        }
        for (std::size_t p = 1; p <= parts; ++p)
            starts[p] += starts[p - 1];
        sorted.resize(hashes.size());
        for (const Item& item : hashes)
            sorted[starts[(item.hash & m_mask) >> shift]++] = item;
        for (const Item& item : sorted) {
            if (table == 0)
                PlaceId(item.hash, item.entry);
            else
                PlaceSlot(m_nodeSlots, m_mask, item.hash, item.entry);
        }
    }
}

std::size_t CElementIdIndex::FindNodeSlot(XmlNode node) const
{
    Place();
    if (!node || m_nodeSlots.empty())
        return kNone;
    const std::uint64_t hash = HashNode(node);
    for (std::size_t i = hash & m_mask; m_nodeSlots[i].entry != kNone; i = (i + 1) & m_mask)
        if (m_nodeSlots[i].tag == Tag(hash) && m_entries[m_nodeSlots[i].entry].node == node)
            return i;
    return kNone;
}

bool CElementIdIndex::Add(std::string id, XmlNode node, std::uint64_t created)
{
    if (!node || Contains(node))
        return false;
    if (2 * (m_live + 1) > m_idSlots.size())
        Rehash(m_idSlots.empty() ? 16 : 2 * m_idSlots.size());
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_entries.size());
        m_entries.emplace_back();
        m_placed = m_entries.size();
    }
    Entry& e = m_entries[index];
    e.hash = HashId(id);
    e.id = std::move(id);
    e.node = node;
    e.created = created;
    PlaceId(e.hash, index);
    PlaceSlot(m_nodeSlots, m_mask, HashNode(node), index);
    ++m_live;
    return true;
}

void CElementIdIndex::AddFresh(std::string id, XmlNode node)
{
    if (!node)
        return;
    Entry& e = m_entries.emplace_back();
    e.hash = HashId(id);
    e.id = std::move(id);
    e.node = node;
    ++m_live;
}

CElementIdIndex::Entry* CElementIdIndex::Find(XmlNode node)
{
    const std::size_t slot = FindNodeSlot(node);
    return slot == kNone ? nullptr : &m_entries[m_nodeSlots[slot].entry];
}

bool CElementIdIndex::Remove(XmlNode node)
{
    const std::size_t nodeSlot = FindNodeSlot(node);
    if (nodeSlot == kNone)
        return false;
    const std::uint32_t index = m_nodeSlots[nodeSlot].entry;
    TakeSlot(m_nodeSlots, nodeSlot, true);
    const Entry& e = m_entries[index];
    if (e.prevSameId != kNone) {
        // Inside its id's list: only the list changes.
        m_entries[e.prevSameId].nextSameId = e.nextSameId;
        if (e.nextSameId != kNone)
            m_entries[e.nextSameId].prevSameId = e.prevSameId;
    } else {
        // First of its list: the next one under the id takes the slot, or the slot goes.
        for (std::size_t i = e.hash & m_mask; m_idSlots[i].entry != kNone; i = (i + 1) & m_mask) {
            if (m_idSlots[i].entry != index)
                continue;
            if (e.nextSameId != kNone) {
                m_idSlots[i].entry = e.nextSameId;
                m_entries[e.nextSameId].prevSameId = kNone;
            } else {
                TakeSlot(m_idSlots, i, false);
            }
            break;
        }
    }
    m_entries[index] = Entry();
    m_free.push_back(index);
    --m_live;
    return true;
}

void CElementIdIndex::TakeSlot(std::vector<Slot>& slots, std::size_t hole, bool nodes)
{
    close_probe_gap(
        slots, hole, [](const Slot& slot) { return slot.entry != kNone; },
        [&](const Slot& slot) {
            const Entry& e = m_entries[slot.entry];
            return nodes ? HashNode(e.node) : e.hash;
        });
}
