#pragma once

// Small builders for the physics kit's tests.

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/PhysicsKit.h"

inline const PhysQuat kUnrotated{};

inline PhysTemplate phys_template(const char* name, bool fixed = false, double mass = 1.0)
{
    PhysTemplate t;
    t.name = name;
    t.fixed = fixed;
    t.mass = mass;
    return t;
}

// The eight corners of a box centred on the origin.
inline std::vector<PhysVec3> box_corners(double hx, double hy, double hz)
{
    std::vector<PhysVec3> corners;
    for (double x : {-hx, hx})
        for (double y : {-hy, hy})
            for (double z : {-hz, hz})
                corners.push_back({x, y, z});
    return corners;
}

// A fixed, tracked slab whose top face is the plane y = 0.
inline std::unique_ptr<CPhysBody> make_floor(CPhysEnvironment& env)
{
    std::vector<PhysVec3> corners = box_corners(50.0, 0.5, 50.0);
    for (PhysVec3& c : corners)
        c[1] -= 0.5;
    auto body = env.CreateConvexBody(phys_template("floor", true), CPhysSurface::FromPointCloud(corners), kUnrotated,
                                     {0.0, 0.0, 0.0});
    body->EnableCollisionTracking();
    return body;
}

inline double distance(const PhysVec3& a, const PhysVec3& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Simulates from the environment's time to `until` in steps of `frame`.
inline void run_frames(CPhysEnvironment& env, double until, double frame = 0.02)
{
    const long long start = std::llround(env.GetTime() / frame);
    const long long end = std::llround(until / frame);
    for (long long i = start + 1; i <= end; ++i)
        env.SimulateUntil(static_cast<double>(i) * frame);
}

// Whether the body has no speed at all (asleep, or held still).
inline bool still(const CPhysBody& body)
{
    return body.GetLinearVelocity() == PhysVec3{0.0, 0.0, 0.0} && body.GetAngularVelocity() == PhysVec3{0.0, 0.0, 0.0};
}

// A table case's name as a test name: letters and digits kept, the rest underscores.
inline std::string test_name(const char* text)
{
    std::string name;
    for (const char* c = text; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}
