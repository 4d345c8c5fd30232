#pragma once

#include <string>

#include "core/geoms/Geom.h"

// A geometry that stands for another one: the renderer draws its owner with the drawable of the
// geometry it names, and its bounds are that geometry's. It registers itself as a child of its
// target so that a rebuild of the target reaches the referring solid's drawable.
class CGeomRef : public CGeom {
public:
    CGeomRef(const char* name, const char* referencedName);
    ~CGeomRef() override;

    // The target's bounds; empty ones while there is no target.
    BoundingSphere GetBoundingSphere() override;
    BoundingBox GetBoundingBox() override;

    // Stores the target and registers with it, leaving any earlier target. A target that would
    // close a loop of references (itself included) is refused and leaves no target.
    void SetTarget(CGeom* target);
    CGeom* GetTarget() const { return m_target; }
    const std::string& GetReferencedName() const { return m_referencedName; }
    void SetReferencedName(const char* name) { m_referencedName = name ? name : ""; }

    // The geometry at the end of the chain of references; null when a link of it has no target.
    CGeom* GetFinalTarget() const;

protected:
    void OnParentDeleted(CGeom* parent) override;

private:
    CGeom* m_target = nullptr; // not owned
    std::string m_referencedName;
};
