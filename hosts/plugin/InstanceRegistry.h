#pragma once

#include <cstdint>
#include <vector>

#include "platform/npapi/NpapiTypes.h"

// The live plug-in instances of the process (added by NPP_New, removed by NPP_Destroy) and the
// one the Java natives fall back to. A Java peer names its instance by a 32-bit number (the low
// half of the instance's address, as a 32-bit browser stored it); that number is only ever
// compared with live instances, never turned back into a pointer.
class CInstanceRegistry {
public:
    void Add(NPP instance);
    // Forgets the instance; when it was current, there is no current instance any more.
    void Remove(NPP instance);
    bool Contains(NPP instance) const;
    // The live instance whose peer number is peer; null when none or more than one matches.
    NPP FindByPeer(std::int32_t peer) const;
    static std::int32_t PeerNumber(NPP instance);

    // Only a live instance can become current.
    void SetCurrent(NPP instance);
    NPP GetCurrent() const { return m_current; }
    int GetCount() const { return int(m_instances.size()); }

private:
    std::vector<NPP> m_instances;
    NPP m_current = nullptr;
};
