/*
 * On its first successful Apply, builds a fixed sensor body spanning the scene's Limit box and
 * attaches a wind controller to it. Later applies return at once, so setters that call Apply then
 * only store; the controller reads position, variation and vector from this force each step.
 */
#include "core/forces/WindForce.h"

#include "core/settings/Limit.h"
#include "math/NumberText.h"
#include "core/Scene.h"
#include "core/forces/WindController.h"
#include "platform/physics/PhysicsKit.h"

CWindForce::CWindForce(CScene* scene) : CVectorForce(scene)
{
    m_kind = KIND_WIND_FORCE;
}

CWindForce::~CWindForce()
{
    // The controller goes before the box whose set it reads.
    m_controller.reset();
    m_windBox.reset();
}

std::string CWindForce::GetAttribute(const std::string& name)
{
    if (name == "position")
        return m_position.ToString();
    if (name == "variation")
        return text_format_f(m_variation);
    return CVectorForce::GetAttribute(name);
}

void CWindForce::Apply()
{
    if ((m_controller && m_windBox) || !m_scene || !m_scene->GetEnvironment())
        return;
    CLimit* limit = m_scene->FindLimit();
    // Without a Limit, a hull or a body nothing is kept, and a later Apply tries again.
    if (!limit)
        return;
    Point lo = limit->GetMin(), hi = limit->GetMax();
    std::vector<PhysVec3> corners;
    // The eight corners of the Limit box, from min and max, feed the convex hull.
    for (float x : {lo.x, hi.x})
        for (float y : {lo.y, hi.y})
            for (float z : {lo.z, hi.z})
                corners.push_back({double(x), double(y), double(z)});
    auto surface = CPhysSurface::FromPointCloud(corners);
    if (!surface)
        return;
    PhysTemplate t;
    t.fixed = true;
    t.roughness = 0.5;
    t.stiffness = 0.5;
    t.name = GetName();
    // The first eight characters of the name, or the whole name if shorter.
    t.groupId = t.name.substr(0, 8);
    m_windBox = m_scene->GetEnvironment()->CreateConvexBody(t, surface, PhysQuat(), {0.0, 0.0, 0.0});
    if (!m_windBox)
        return;
    m_windBox->MakeSensor();
    m_windBox->EnableCollisionTracking();
    m_controller = std::make_unique<CWindController>(this);
    m_controller->Attach(*m_windBox);
}
