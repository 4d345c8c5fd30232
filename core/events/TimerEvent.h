#pragma once

#include <cstdint>

#include "core/events/Event.h"

// Calls its handler once at a scene time and/or repeatedly through a page interval.
class CTimerEvent : public CEvent {
public:
    CTimerEvent();
    ~CTimerEvent() override;

    std::string GetAttribute(const std::string& name) override;

    void SetAt(float ms) { m_at = ms; }
    float GetAt() const { return m_at; }
    void SetEvery(float ms) { m_every = ms; }
    float GetEvery() const { return m_every; }
    std::int32_t GetAtTimerId() const { return m_atTimerId; }
    void SetAtTimerId(std::int32_t id) { m_atTimerId = id; }
    std::int32_t GetIntervalTimerId() const { return m_intervalTimerId; }
    void SetIntervalTimerId(std::int32_t id) { m_intervalTimerId = id; }

private:
    std::int32_t m_atTimerId = 0;        // pending one-shot page timer; 0 = none
    std::int32_t m_intervalTimerId = 0;  // running page interval; -1 = none started
    float m_every = -1.0f;
    float m_at = 0.0f;
};
