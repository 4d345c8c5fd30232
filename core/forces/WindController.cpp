/*
 * Each step, pushes every non-fixed body lying downwind of the wind's position along the wind
 * vector plus a random shift, scaled by mass and step length and falling with distance. All
 * settings are read from the force on each call.
 */
#include "core/forces/WindController.h"

#include <cmath>

#include "core/forces/WindForce.h"
#include "math/Random.h"

CWindController::~CWindController() = default;

void CWindController::DoStep(double dt, const std::vector<CPhysBody*>& bodies)
{
    if (!m_force)
        return;
    Point v = m_force->GetVector();
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return;
    Point p = m_force->GetPosition();
    float len = v.Length();
    int r = random_next();
    // Example: r = 16383 or zero variation gives b = 0, so w equals the vector and k = length *
    // dt. The same b is added to all three components.
    float b = m_force->GetVariation() * (float(r) - 16383.0f) * 3.0518509e-05f * len;
    Point w(v.x + b, v.y + b, v.z + b);
    double k = (double(len) + b) * dt;
    for (CPhysBody* body : bodies) {
        if (!body || body->IsFixed())
            continue;
        PhysVec3 pos = body->GetPosition();
        double dx = pos[0] - p.x, dy = pos[1] - p.y, dz = pos[2] - p.z;
        // Skips bodies behind or level with the plane through the position across the vector.
        if (dx * v.x + dy * v.y + dz * v.z <= 0.0)
            continue;
        double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (dist == 0.0)
            continue;
        // Example: mass 2, length 5, b 0, dt 0.01, distance 10 gives f = 0.01, an impulse of the
        // vector times 0.01.
        double f = body->GetMass() * k / dist;
        body->ApplyCentralImpulse({w.x * f, w.y * f, w.z * f});
        body->Wake();
    }
}
