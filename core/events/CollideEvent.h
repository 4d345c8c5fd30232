#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/events/Event.h"

class CCollisionListener;

// Calls its handler when the owner's body hits one of the named partners.
class CCollideEvent : public CEvent {
public:
    CCollideEvent();
    ~CCollideEvent() override;

    std::string GetAttribute(const std::string& name) override;

    // The target text: names separated by ";"; a partner counts when its name occurs anywhere in it.
    void SetTargets(const char* text) { m_targets = text ? text : ""; }
    std::string GetTargets() const { return m_targets; }

    // Adds a listener to the owner's body (once; only when the owner has a body).
    void AttachListener();
    // Forgets the listener without touching the body (the body is gone).
    void DetachListener();
    void OnCollision(const char* partnerName);

    int GetPendingCount() const { return int(m_pending.size()); }
    std::string GetPending(int i) const;
    void ClearPending() { m_pending.clear(); }

private:
    std::unique_ptr<CCollisionListener> m_listener;
    std::string m_targets;
    std::vector<std::string> m_pending;
};
