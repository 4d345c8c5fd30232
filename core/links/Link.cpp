/*
 * Defines the base link: the target's name as an attribute, no transform, no joint of its own, and
 * MakeConstraint, which derived links call to ask the scene's physics environment for a joint
 * between the two bodies.
 */
#include "core/links/Link.h"

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "platform/physics/PhysicsKit.h"

CLink::CLink(CScene* scene) : m_scene(scene)
{
    m_kind = KIND_LINK;
}

CLink::~CLink() = default;

std::string CLink::GetAttribute(const std::string& name)
{
    if (name == "target")
        return m_target ? m_target->GetName() : "";
    return CSceneObject::GetAttribute(name);
}

void CLink::GetTransform(Matrix4&) {}

void CLink::CreateConstraint() {}

void CLink::MakeConstraint(const Point& anchor, const Point* axis, int fixedTranslations, int fixedRotations)
{
    // Missing solids or bodies return at once, leaving any earlier joint in place.
    if (!m_solid || !m_target || !m_solid->GetBody() || !m_target->GetBody())
        return;
    // Any earlier joint is dropped before a new one is made or refused.
    m_constraint.reset();
    if (m_solid->IsFixed() && m_target->IsFixed())
        return;
    if (!m_scene || !m_scene->GetEnvironment())
        return;
    PhysVec3 a{double(anchor.x), double(anchor.y), double(anchor.z)};
    PhysVec3 ax;
    if (axis)
        ax = {double(axis->x), double(axis->y), double(axis->z)};
    m_constraint = m_scene->GetEnvironment()->CreateConstraint(*m_solid->GetBody(), a, axis ? &ax : nullptr,
                                                               fixedTranslations, fixedRotations,
                                                               *m_target->GetBody());
}
