/*
 * Gravity force whose setter also passes the vector to the scene's physics environment, when there
 * is one.
 */
#include "core/forces/GravityForce.h"

#include "core/Scene.h"
#include "platform/physics/PhysicsKit.h"

CGravityForce::CGravityForce(CScene* scene) : CVectorForce(scene)
{
    m_kind = KIND_GRAVITY_FORCE;
    // Runs this class's SetGravity, so an environment present now gets the default gravity at
    // once.
    SetGravity(Point(0.0f, -9.81f, 0.0f));
}

CGravityForce::~CGravityForce() = default;

void CGravityForce::SetGravity(const Point& g)
{
    m_vector = g;
    if (m_scene && m_scene->GetEnvironment())
        m_scene->GetEnvironment()->SetGravity({double(g.x), double(g.y), double(g.z)});
}
