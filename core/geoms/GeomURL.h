#pragma once

#include <memory>
#include <string>

#include "core/geoms/Geom.h"

class CQEMReader;
struct ShapeGroup;

// A shape taken from a binary model: a named or numbered shape group, or the whole model.
class CGeomURL : public CGeom {
public:
    explicit CGeomURL(const char* name);
    ~CGeomURL() override;

    std::string GetAttribute(const std::string& name) override;
    BoundingSphere GetBoundingSphere() override { return m_boundingSphere; }
    BoundingBox GetBoundingBox() override { return m_boundingBox; }
    void GetRandomSurfacePoint(Point& point, Point& normal) override;

    void SetUrl(const char* url) { m_url = url ? url : ""; m_hasUrl = url != nullptr; }
    const char* GetUrl() const { return m_hasUrl ? m_url.c_str() : nullptr; }
    void SetShapeName(const char* name) { m_shapeName = name ? name : ""; m_hasShapeName = name != nullptr; }
    const char* GetShapeName() const { return m_hasShapeName ? m_shapeName.c_str() : nullptr; }
    void SetScale(const Point& scale) { m_scale = scale; }
    Point GetScale() const { return m_scale; }
    void SetGroup(int group) { m_group = group; }
    int GetGroup() const { return m_group; }
    // Holds a loaded model (shared with the model cache's other holders) and, with an owner, takes
    // the bounds of the selected group.
    void SetModel(std::shared_ptr<CQEMReader> model);
    CQEMReader* GetModel() const { return m_model.get(); }
    // For a drawable that keeps the model while it draws from it.
    const std::shared_ptr<CQEMReader>& ShareModel() const { return m_model; }

private:
    // The group chosen by number, else by name; null for the whole model or when not found.
    const ShapeGroup* SelectedGroup() const;

    std::string m_shapeName;
    bool m_hasShapeName = false;
    Point m_scale{1.0f, 1.0f, 1.0f};
    std::string m_url;
    bool m_hasUrl = false;
    std::shared_ptr<CQEMReader> m_model;
    int m_group = -1;
    BoundingSphere m_boundingSphere;
    BoundingBox m_boundingBox;
};
