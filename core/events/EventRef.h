#pragma once

#include <string>

#include "core/events/Event.h"

// An event that names another event. It carries no handler of its own and its type is no mouse,
// key, timer, collide or proximity code, so no dispatch ever makes a script for it.
class CEventRef : public CEvent {
public:
    CEventRef();
    ~CEventRef() override;

    // Always empty: a reference never runs page code.
    const char* GetHandler() const override;

    void SetTarget(CEvent* target) { m_target = target; }
    CEvent* GetTarget() const { return m_target; }
    const std::string& GetReferencedName() const { return m_referencedName; }
    void SetReferencedName(const char* name) { m_referencedName = name ? name : ""; }

private:
    std::string m_referencedName;
    CEvent* m_target = nullptr; // not owned
};
