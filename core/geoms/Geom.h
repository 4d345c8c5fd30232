#pragma once

#include <memory>
#include <vector>

#include "core/geoms/Appearance.h"
#include "core/SceneElement.h"
#include "math/BoundingBox.h"
#include "math/BoundingSphere.h"

class CEnvMap;
class CSceneObject;

// Base of every geometry element. All coordinates are in the geometry's own frame, centred on the
// origin of the owning solid.
class CGeom : public CSceneElement {
public:
    CGeom();
    ~CGeom() override;

    std::string GetAttribute(const std::string& name) override;
    virtual BoundingSphere GetBoundingSphere() = 0;
    virtual BoundingBox GetBoundingBox() = 0;
    // A random point of the surface and a direction there; the default is the origin and (1, 1, 1).
    virtual void GetRandomSurfacePoint(Point& point, Point& normal);

    void SetAppearance(const CAppearance& appearance) { m_appearance.Assign(appearance); }
    const CAppearance& GetAppearance() const { return m_appearance; }
    void SetColor(float red, float green, float blue);
    Color GetColor() const { return m_appearance.m_color; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    bool IsVisible() const { return m_visible != 0; }

    void SetOwner(CSceneObject* owner) { m_owner = owner; }
    CSceneObject* GetOwner() const { return m_owner; }

    // True when a map is attached and its image has arrived.
    bool HasEnvMap() const;
    CEnvMap* GetEnvMap() const { return m_envMap.get(); }
    // The geometry owns its map.
    void SetEnvMap(std::unique_ptr<CEnvMap> map);

    // Child geometries are references that point at this geometry (the control's geometry
    // references); they are not owned.
    int GetChildCount() const { return int(m_children.size()); }
    CGeom* GetChild(int i) const;
    void AddChild(CGeom* child);
    void RemoveChild(CGeom* child);
    // Asks the renderer to rebuild the drawables of every child's owner, recursively.
    void InvalidateRenderNodes();

protected:
    // Told by a geometry this one is a child of, as that geometry is deleted.
    virtual void OnParentDeleted(CGeom* parent);

    unsigned char m_visible = 1;
    std::unique_ptr<CEnvMap> m_envMap;
    std::vector<CGeom*> m_children;
    CSceneObject* m_owner = nullptr; // not owned
    CAppearance m_appearance;
};
