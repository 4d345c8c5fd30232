/*
 * Tracks a particle's life: setters fix its start state and ranges, then each Advance moves it by
 * velocity times dt and blends its colour and size toward their end values.
 */
#include "core/particles/Particle.h"

#include <climits>
#include <cstdint>

void Particle::Start(int t)
{
    m_birthTime = t;
    m_time = t;
}

void Particle::SetPosition(const Point& p)
{
    m_position = p;
    m_previousPosition = p;
}

void Particle::SetColors(const Color& initial, const Color& end)
{
    m_color = initial;
    m_initialColor = initial;
    m_endColor = end;
}

void Particle::SetSizes(float initial, float end)
{
    m_size = initial;
    m_initialSize = initial;
    m_endSize = end;
}

void Particle::SetLifeSpan(int ms)
{
    // Scene values may be anything: keep the sum from overflowing.
    std::int64_t death = std::int64_t(m_birthTime) + ms;
    // Birth INT_MAX - 10 with a 100 ms span clamps to INT_MAX.
    if (death > INT_MAX)
        death = INT_MAX;
    if (death < INT_MIN)
        death = INT_MIN;
    m_deathTime = int(death);
}

bool Particle::IsAlive() const
{
    // Subtracting in 64 bits keeps death minus time from overflowing.
    return std::int64_t(m_deathTime) - m_time > 0 && m_size > 0.0f;
}

bool Particle::Advance(int t, int dt)
{
    m_time = t;
    if (!IsAlive())
        return false;
    m_previousPosition = m_position;
    Point step = m_velocity;
    step *= float(dt);
    m_position += step;
    m_previousColor = m_color;
    std::int64_t span = std::int64_t(m_deathTime) - m_birthTime;
    // Birth 1000, death 3000 and t 1500 give x = 0.25; a zero or negative span jumps straight to
    // the end values.
    float x = span > 0 ? float(std::int64_t(t) - m_birthTime) / float(span) : 1.0f;
    m_initialColor.Lerp(m_endColor, x, m_color);
    m_size = (1.0f - x) * m_initialSize + x * m_endSize;
    return true;
}
