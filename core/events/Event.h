#pragma once

#include <string>

#include "core/events/EventType.h"
#include "core/SceneElement.h"

class CEventTarget;

// An event names a page-script function (its handler) and the circumstance in which the system
// calls it. It belongs to an owner, the scene or a solid.
class CEvent : public CSceneElement {
public:
    CEvent();
    ~CEvent() override;

    std::string GetAttribute(const std::string& name) override;
    virtual const char* GetHandler() const;

    void SetOwner(CEventTarget* owner) { m_owner = owner; }
    CEventTarget* GetOwner() const { return m_owner; }
    void SetHandler(const char* text);
    void SetAttr(const char* text);
    void SetAttrValue(const char* text);
    int GetEventType() const { return m_eventType; }
    bool IsUserEvent() const { return event_type_is_user(m_eventType); }

protected:
    CEventTarget* m_owner = nullptr; // not owned
    std::string m_attrValue;
    std::string m_attr;
    std::string m_handler;
    int m_eventType = EVENT_NONE;
};
