#pragma once

#include <cstdint>
#include <memory>

#include "core/EventTarget.h"
#include "math/Matrix4.h"

class CGeom;
class CRenderNode;

// A scene element with a geometry, a renderer node and a picking id: the base of the solids and
// of the links.
class CSceneObject : public CEventTarget {
public:
    CSceneObject();
    ~CSceneObject() override;

    // The object-to-world transform (solids take it from their physics body).
    virtual void GetTransform(Matrix4& out) = 0;

    // Takes the new geometry; the previous one is handed back, not deleted.
    std::unique_ptr<CGeom> SetGeometry(std::unique_ptr<CGeom> geometry);
    CGeom* GetGeometry() const { return m_geometry.get(); }
    CGeom* FindGeometry(const char* name) const;
    // Forgets the geometry (handed back to the caller), then deletes the drawable.
    std::unique_ptr<CGeom> DetachGeometry();

    CRenderNode* GetDrawable() const { return m_drawable.get(); }
    void SetDrawable(std::unique_ptr<CRenderNode> node);
    // Deletes the node so that the renderer builds a new one.
    void DeleteDrawable();

    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }
    bool IsChanged() const { return m_changed != 0; }
    void SetObjectId(std::int32_t id) { m_objectId = id; }
    std::int32_t GetObjectId() const { return m_objectId; }

    // Triangles of the drawable attached to this object's node; 0 without node or drawable.
    int GetTriangleCount() const;

protected:
    unsigned char m_changed = 0;
    std::int32_t m_objectId = -1;
    std::unique_ptr<CRenderNode> m_drawable;
    std::unique_ptr<CGeom> m_geometry;

private:
    // Every way the node goes passes here.
    void DropDrawable();
};
