#include "core/events/Event.h"

CEvent::CEvent() = default;

CEvent::~CEvent() = default;

std::string CEvent::GetAttribute(const std::string& name)
{
    if (name == "handler")
        return m_handler;
    if (name == "attr")
        return m_attr;
    if (name == "attrValue")
        return m_attrValue;
    return CSceneElement::GetAttribute(name);
}

const char* CEvent::GetHandler() const
{
    return m_handler.c_str();
}

void CEvent::SetHandler(const char* text)
{
    m_handler = text ? text : "";
}

void CEvent::SetAttr(const char* text)
{
    m_attr = text ? text : "";
}

void CEvent::SetAttrValue(const char* text)
{
    m_attrValue = text ? text : "";
}
