#include "core/events/UserEvent.h"

#include "core/events/KeyNames.h"

CUserEvent::CUserEvent() = default;

CUserEvent::~CUserEvent() = default;

std::string CUserEvent::GetAttribute(const std::string& name)
{
    if (name == "eventType")
        return event_type_name(m_eventType);
    if (name == "key")
        return m_keyText;
    return CEvent::GetAttribute(name);
}

void CUserEvent::SetEventType(const char* text)
{
    int type = event_type_from_name(text);
    if (type > 0)
        m_eventType = type;
}

void CUserEvent::SetKey(const char* text)
{
    m_isCharKey = 0;
    m_keyText = text ? text : "";
    m_keyCode = key_name_to_code(m_keyText.c_str());
    if (m_keyCode == -1)
        m_isCharKey = 1;
}

bool CUserEvent::MatchesKey(int virtualKey, int character) const
{
    if (m_isCharKey)
        return !m_keyText.empty() && character == static_cast<unsigned char>(m_keyText[0]);
    return virtualKey == m_keyCode;
}
