#pragma once

#include <memory>

#include "core/SceneObject.h"
#include "core/solids/SolidRef.h"
#include "math/Point.h"

class CPhysConstraint;
class CScene;
class CSolid;

// Joins the body of its solid to the body of a target solid with one joint of the kit.
class CLink : public CSceneObject {
public:
    explicit CLink(CScene* scene);
    ~CLink() override;

    std::string GetAttribute(const std::string& name) override;
    // A link has no body of its own: nothing is written.
    void GetTransform(Matrix4& out) override;
    // Makes the joint when both bodies exist and not both solids are fixed; the base makes none.
    virtual void CreateConstraint();

    void SetSolid(CSolid* solid) { m_solid = solid; }
    CSolid* GetSolid() const { return m_solid; }
    void SetTarget(CSolid* target) { m_target = target; }
    CSolid* GetTarget() const { return m_target; }
    CPhysConstraint* GetConstraint() const { return m_constraint.get(); }

protected:
    // The shared steps of the joint links: the anchor, an optional axis and the fixed axes.
    void MakeConstraint(const Point& anchor, const Point* axis, int fixedTranslations, int fixedRotations);

    CSolid* m_solid = nullptr;  // not owned
    CSolidRef<CSolid> m_target; // not owned; null once the target goes
    CScene* m_scene;            // not owned
    std::unique_ptr<CPhysConstraint> m_constraint;
};
