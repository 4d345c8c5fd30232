#pragma once

#include <cstddef>
#include <vector>

// Taking a slot out of an open-addressed table that probes linearly (a power-of-two size, a
// slot's home given by its hash): the slots after the hole that a search from their home would
// no longer reach move up into it, and the last slot moved is emptied. isUsed(slot) tells a
// filled slot, homeOf(slot) the hash it was placed by (any bits above the table's are ignored).
template <class Slot, class IsUsed, class HomeOf>
void close_probe_gap(std::vector<Slot>& slots, std::size_t hole, IsUsed isUsed, HomeOf homeOf)
{
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = (hole + 1) & mask; isUsed(slots[k]); k = (k + 1) & mask) {
        // The slot at k stays when its home lies cyclically after the hole and no later than k.
        const std::size_t home = static_cast<std::size_t>(homeOf(slots[k])) & mask;
        const bool stays = hole <= k ? (hole < home && home <= k) : (hole < home || home <= k);
        if (stays)
            continue;
        slots[hole] = slots[k];
        hole = k;
    }
    slots[hole] = Slot();
}
