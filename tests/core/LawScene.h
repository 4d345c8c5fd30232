#pragma once

// A scene built in code for the physics law tables: solids are declared first and made (added to
// the scene, their bodies created) in the order they were declared or in the reverse order, as a
// scene file may list them either way; then the clock runs in 20 ms frames, with the bodies left
// to fall asleep or kept awake the way a page script can keep them (setting a solid's velocity to
// "0 0 0", which adds nothing to its motion).

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "core/Scene.h"
#include "core/forces/GravityForce.h"
#include "core/forces/SpringForce.h"
#include "core/links/SphericalLink.h"
#include "core/solids/Solid.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolCylinder.h"
#include "core/volumes/VolPlan.h"
#include "core/volumes/VolSphere.h"
#include "platform/physics/PhysicsKit.h"

class LawScene {
public:
    explicit LawScene(const Point& gravity)
    {
        auto force = std::make_unique<CGravityForce>(&m_scene);
        force->SetGravity(gravity);
        m_scene.AddGlobalForce(std::move(force));
    }

    CScene& Scene() { return m_scene; }

    // A fixed plane volume through `at`; unrotated its face looks up (+y).
    CSolid* Plane(const Point& at, const Point& rotation, float roughness, float stiffness = 1.0f)
    {
        CSolid* s = Declare("plane", true, at, rotation, roughness, stiffness);
        s->SetVolume(std::make_unique<CVolPlan>("planeVolume"));
        return s;
    }

    CSolid* Block(const char* name, bool fixed, const Point& at, const Point& size, const Point& rotation,
                  float roughness, float stiffness)
    {
        CSolid* s = Declare(name, fixed, at, rotation, roughness, stiffness);
        auto volume = std::make_unique<CVolBox>("blockVolume");
        volume->SetSize(size.x, size.y, size.z);
        s->SetVolume(std::move(volume));
        return s;
    }

    CSolid* Ball(const char* name, const Point& at, float radius, float roughness, float stiffness)
    {
        CSolid* s = Declare(name, false, at, Point(0, 0, 0), roughness, stiffness);
        auto volume = std::make_unique<CVolSphere>("ballVolume");
        volume->SetRadius(radius);
        s->SetVolume(std::move(volume));
        return s;
    }

    // A cylinder volume along its solid's y axis.
    CSolid* Cylinder(const char* name, bool fixed, const Point& at, float radius, float length,
                     const Point& rotation, float roughness, float stiffness)
    {
        CSolid* s = Declare(name, fixed, at, rotation, roughness, stiffness);
        auto volume = std::make_unique<CVolCylinder>("cylinderVolume");
        volume->SetRadius(radius);
        volume->SetLength(length);
        s->SetVolume(std::move(volume));
        return s;
    }

    // A fixed solid that meets nothing, for springs and joints to hang from.
    CSolid* Hook(const Point& at) { return Declare("hook", true, at, Point(0, 0, 0), 0.0f, 0.0f); }

    // A spring on `solid` to `target`, anchored at their origins.
    CSpringForce* Spring(CSolid* solid, CSolid* target, float restLength, float constant, float damping)
    {
        auto spring = std::make_unique<CSpringForce>(&m_scene);
        spring->SetSolid(solid);
        spring->SetTarget(target);
        spring->SetRestingLength(restLength);
        spring->SetConstant(constant);
        spring->SetDamping(damping);
        CSpringForce* raw = spring.get();
        solid->AddForce(std::move(spring));
        return raw;
    }

    // A ball joint of `owner` to `target` at `point` (in the owner's coordinates).
    CSphericalLink* Joint(CSolid* owner, CSolid* target, const Point& point)
    {
        auto link = std::make_unique<CSphericalLink>(&m_scene);
        link->SetSolid(owner);
        link->SetTarget(target);
        link->SetPoint(point);
        CSphericalLink* raw = link.get();
        owner->AddLink(std::move(link));
        return raw;
    }

    // Adds the declared solids to the scene and makes their bodies, in the order declared or
    // reversed; springs and joints are made as the later of their two bodies is.
    void Build(bool reversed)
    {
        if (reversed)
            std::reverse(m_declared.begin(), m_declared.end());
        for (std::unique_ptr<CSolid>& owned : m_declared) {
            CSolid* s = owned.get();
            m_scene.AddSolid(std::move(owned));
            s->BuildVolumeShape();
            s->CreateBody();
            if (!s->IsFixed())
                m_movable.push_back(s);
        }
        m_declared.clear();
    }

    // Starts the clock at scene time 0.
    void Start()
    {
        m_scene.SetRunning(true);
        m_scene.Simulate(0);
    }

    // Plays 20 ms frames up to `until` (ms of scene time), calling `frame` after each. Kept awake,
    // every movable solid's velocity is set to "0 0 0" every 500 ms.
    void Run(int until, bool awake, const std::function<void(int)>& frame = {})
    {
        for (m_time += 20; m_time <= until; m_time += 20) {
            m_scene.Simulate(m_time);
            if (awake && m_time % 500 == 0) {
                for (CSolid* s : m_movable)
                    s->SetVelocity(Point(0.0f, 0.0f, 0.0f));
            }
            if (frame)
                frame(m_time);
        }
        m_time -= 20;
    }

    int Time() const { return m_time; }

    // The movable solids still in the scene.
    const std::vector<CSolid*>& Movable() const { return m_movable; }
    void Forget(CSolid* s) { std::erase(m_movable, s); }

private:
    CSolid* Declare(const char* name, bool fixed, const Point& at, const Point& rotation, float roughness,
                    float stiffness)
    {
        auto s = std::make_unique<CSolid>(name, &m_scene);
        s->SetFixed(fixed);
        s->SetPosition(at);
        s->SetRotation(rotation);
        s->SetRoughness(roughness);
        s->SetStiffness(stiffness);
        CSolid* raw = s.get();
        m_declared.push_back(std::move(s));
        return raw;
    }

    CScene m_scene;
    std::vector<std::unique_ptr<CSolid>> m_declared;
    std::vector<CSolid*> m_movable;
    int m_time = 0;
};

// How far a solid's body has turned from an orientation, in degrees.
inline double turned_degrees(const CSolid* s, const PhysQuat& from)
{
    const PhysQuat q = s->GetBody()->GetOrientation();
    const double dot = std::fabs(q.w * from.w + q.x * from.x + q.y * from.y + q.z * from.z);
    return 2.0 * std::acos(std::min(dot, 1.0)) * 180.0 / std::numbers::pi;
}

// Whether a solid's body is still: asleep, it has no speed at all.
inline bool at_rest(const CSolid* s)
{
    const PhysVec3 zero{0.0, 0.0, 0.0};
    return s->GetBody()->GetLinearVelocity() == zero && s->GetBody()->GetAngularVelocity() == zero;
}
