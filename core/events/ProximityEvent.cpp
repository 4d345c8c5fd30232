#include "core/events/ProximityEvent.h"

#include "math/AsciiText.h"
#include "math/NumberText.h"

CProximityEvent::CProximityEvent()
{
    m_eventType = EVENT_PROXIMITY;
}

CProximityEvent::~CProximityEvent() = default;

std::string CProximityEvent::GetAttribute(const std::string& name)
{
    if (name == "point")
        return m_point.ToString();
    if (name == "radius")
        return text_format_f(m_radius);
    if (name == "target")
        return m_targetText;
    if (name == "when")
        return m_when == WHEN_IN ? "in" : m_when == WHEN_OUT ? "out" : "inout";
    return CEvent::GetAttribute(name);
}

void CProximityEvent::SetWhen(const char* text)
{
    if (!text)
        return;
    if (ascii_equal_nocase(text, "in"))
        m_when = WHEN_IN;
    else if (ascii_equal_nocase(text, "out"))
        m_when = WHEN_OUT;
    else if (ascii_equal_nocase(text, "inout"))
        m_when = WHEN_INOUT;
}

void CProximityEvent::SetTargets(const char* text)
{
    m_targetText = text ? text : "";
    std::size_t start = 0;
    while (start <= m_targetText.size()) {
        std::size_t end = m_targetText.find(';', start);
        if (end == std::string::npos)
            end = m_targetText.size();
        if (end > start)
            m_targetNames.push_back(m_targetText.substr(start, end - start));
        start = end + 1;
    }
}

std::string CProximityEvent::GetTargetName(int i) const
{
    if (i < 0 || i >= int(m_targetNames.size()))
        return std::string();
    return m_targetNames[std::size_t(i)];
}
