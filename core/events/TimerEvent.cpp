#include "core/events/TimerEvent.h"

#include "math/NumberText.h"

CTimerEvent::CTimerEvent()
{
    m_eventType = EVENT_TIMER;
}

CTimerEvent::~CTimerEvent() = default;

std::string CTimerEvent::GetAttribute(const std::string& name)
{
    if (name == "at")
        return text_format_f(m_at);
    if (name == "every")
        return text_format_f(m_every);
    return CEvent::GetAttribute(name);
}
