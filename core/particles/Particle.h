#pragma once

#include "math/Color.h"
#include "math/Point.h"

// One record of an emitter's particle pool. A plain record: the emitter moves records between its
// free and live lists and the particle renderer reads them directly.
class Particle {
public:
    // Birth and current time t (milliseconds).
    void Start(int t);
    // Position and previous position p.
    void SetPosition(const Point& p);
    // Units per millisecond.
    void SetVelocity(const Point& v) { m_velocity = v; }
    // Current and initial colour = initial.
    void SetColors(const Color& initial, const Color& end);
    // Current and initial size = initial.
    void SetSizes(float initial, float end);
    // Death time = birth time + ms (saturated to the int range).
    void SetLifeSpan(int ms);
    // Judged at the time of the last Start or Advance: time left and a size above 0.
    bool IsAlive() const;
    // Moves and ages the particle to time t; false (and nothing changes but the time) when it
    // is no longer alive.
    bool Advance(int t, int dt);

    Point m_previousPosition;
    Point m_position;
    Point m_velocity;
    Color m_previousColor;
    Color m_color;
    Color m_initialColor;
    Color m_endColor;
    float m_size = 0.0f;
    float m_initialSize = 0.0f;
    float m_endSize = 0.0f;
    int m_birthTime = 0;
    int m_deathTime = 0;
    int m_time = 0;
};
