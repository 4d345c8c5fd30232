#pragma once

#include <string>
#include <vector>

#include "core/events/Event.h"
#include "math/Point.h"

// Calls its handler when a solid comes within a radius of a point or of the owner solid.
class CProximityEvent : public CEvent {
public:
    enum When { WHEN_IN = 0, WHEN_OUT = 1, WHEN_INOUT = 2 };

    CProximityEvent();
    ~CProximityEvent() override;

    std::string GetAttribute(const std::string& name) override;

    void SetPoint(const Point& p) { m_point = p; }
    Point GetPoint() const { return m_point; }
    void SetRadius(float r) { m_radius = r; }
    float GetRadius() const { return m_radius; }
    int GetWhen() const { return m_when; }
    // "in", "out" or "inout" (any case); anything else leaves the value.
    void SetWhen(const char* text);
    // Stores the text and appends each non-empty ";"-separated name to the target list.
    void SetTargets(const char* text);
    const std::string& GetTargetText() const { return m_targetText; }
    std::string GetTargetName(int i) const;
    int GetTargetNameCount() const { return int(m_targetNames.size()); }

private:
    Point m_point;
    float m_radius = 0.0f;
    std::string m_targetText;
    std::vector<std::string> m_targetNames;
    int m_when = WHEN_INOUT;
};
