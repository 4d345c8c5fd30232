#pragma once

#include "core/forces/Force.h"
#include "core/solids/SolidRef.h"
#include "math/Point.h"

class CSolid;

// A force between a point of its solid and a point of a target solid.
class CTwoBodyForce : public CForce {
public:
    explicit CTwoBodyForce(CScene* scene);
    ~CTwoBodyForce() override;

    std::string GetAttribute(const std::string& name) override;
    virtual void SetTargetPoint(const Point& p) { m_targetPoint = p; }
    virtual void SetPoint(const Point& p) { m_point = p; }
    virtual void SetTarget(CSolid* target) { m_target = target; }
    virtual void SetSolid(CSolid* solid) { m_solid = solid; }
    // The target solid is going; the force forgets it right after.
    virtual void OnTargetGoing() {}

    Point GetPoint() const { return m_point; }
    Point GetTargetPoint() const { return m_targetPoint; }
    CSolid* GetTarget() const { return m_target; }
    CSolid* GetSolid() const { return m_solid; }

protected:
    CSolidRef<CSolid> m_target{[this] { OnTargetGoing(); }}; // not owned; null once the target goes
    CSolid* m_solid = nullptr;  // not owned
    Point m_point;
    Point m_targetPoint;
};
