#include "core/events/CollideEvent.h"

#include <algorithm>

#include "core/events/CollisionListener.h"
#include "core/solids/Solid.h"

CCollideEvent::CCollideEvent()
{
    m_eventType = EVENT_COLLIDE;
}

CCollideEvent::~CCollideEvent()
{
    if (m_listener) {
        CSolid* owner = dynamic_cast<CSolid*>(m_owner);
        if (owner && owner->GetBody())
            owner->GetBody()->RemoveCollisionListener(m_listener.get());
    }
}

std::string CCollideEvent::GetAttribute(const std::string& name)
{
    if (name == "target")
        return m_targets;
    return CEvent::GetAttribute(name);
}

void CCollideEvent::AttachListener()
{
    CSolid* owner = dynamic_cast<CSolid*>(m_owner);
    if (m_listener || !owner || !owner->GetBody())
        return;
    m_listener = std::make_unique<CCollisionListener>(this);
    owner->GetBody()->AddCollisionListener(m_listener.get());
}

void CCollideEvent::DetachListener()
{
    m_listener.reset();
}

void CCollideEvent::OnCollision(const char* partnerName)
{
    if (m_targets.empty() || !partnerName)
        return;
    if (m_targets.find(partnerName) == std::string::npos)
        return;
    if (std::find(m_pending.begin(), m_pending.end(), partnerName) == m_pending.end())
        m_pending.emplace_back(partnerName);
}

std::string CCollideEvent::GetPending(int i) const
{
    if (i < 0 || i >= int(m_pending.size()))
        return std::string();
    return m_pending[std::size_t(i)];
}
