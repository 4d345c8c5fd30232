#include "hosts/plugin/InstanceRegistry.h"

#include <algorithm>

void CInstanceRegistry::Add(NPP instance)
{
    if (instance && !Contains(instance))
        m_instances.push_back(instance);
}

void CInstanceRegistry::Remove(NPP instance)
{
    std::erase(m_instances, instance);
    if (m_current == instance)
        m_current = nullptr;
}

bool CInstanceRegistry::Contains(NPP instance) const
{
    return instance && std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end();
}

std::int32_t CInstanceRegistry::PeerNumber(NPP instance)
{
    return std::int32_t(std::uint32_t(reinterpret_cast<std::uintptr_t>(instance)));
}

NPP CInstanceRegistry::FindByPeer(std::int32_t peer) const
{
    NPP found = nullptr;
    for (NPP instance : m_instances) {
        if (PeerNumber(instance) != peer)
            continue;
        if (found)
            return nullptr; // ambiguous: act on neither
        found = instance;
    }
    return found;
}

void CInstanceRegistry::SetCurrent(NPP instance)
{
    if (Contains(instance))
        m_current = instance;
}
