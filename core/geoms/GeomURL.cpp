/*
 * Defines the model-backed geometry. It reports its url, shape name and scale as attributes, picks
 * a shape group by number or by name, and takes its bounds from that group or from the whole model
 * when a model arrives. Its surface points come from triangles of that group, recentred and
 * scaled.
 */
#include "core/geoms/GeomURL.h"

#include <cmath>
#include <utility>

#include "core/solids/Solid.h"
#include "math/Random.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/ShapeGroup.h"

CGeomURL::CGeomURL(const char* name)
{
    m_kind = KIND_GEOM_URL;
    SetName(name);
    m_appearance.m_color.Set(0.0f, 0.0f, 0.0f, 1.0f);
}

CGeomURL::~CGeomURL() = default;

std::string CGeomURL::GetAttribute(const std::string& name)
{
    if (name == "url")
        return m_url;
    if (name == "name")
        return m_shapeName;
    if (name == "scale")
        return m_scale.ToString();
    return CGeom::GetAttribute(name);
}

const ShapeGroup* CGeomURL::SelectedGroup() const
{
    if (!m_model)
        return nullptr;
    // A group number other than -1 wins over any shape name.
    if (m_group != -1)
        return m_model->FindGroupById(m_group);
    if (m_hasShapeName)
        return m_model->FindGroupByName(m_shapeName.c_str());
    return nullptr;
}

void CGeomURL::SetModel(std::shared_ptr<CQEMReader> model)
{
    m_model = std::move(model);
    // Without an owner or a model, the earlier bounds stay as they were; a missing or empty chosen
    // group also leaves them unchanged.
    if (!m_owner || !m_model)
        return;
    Point lo, hi;
    if (m_group != -1 || m_hasShapeName) {
        const ShapeGroup* group = SelectedGroup();
        if (!group || group->IsEmpty())
            return;
        lo.Set(group->min[0], group->min[1], group->min[2]);
        hi.Set(group->max[0], group->max[1], group->max[2]);
    } else {
        const float* box = m_model->GetBoundingBox();
        lo.Set(box[0], box[1], box[2]);
        hi.Set(box[3], box[4], box[5]);
    }
    // Box (0,0,0)-(2,4,6) gives centre (1,2,3), box (-1,-2,-3)-(1,2,3) and, at scale 1, radius
    // sqrt(56)/2 ≈ 3.74.
    Point centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    if (auto* solid = dynamic_cast<CSolid*>(m_owner)) {
        // An owner solid that already has a position keeps it; the bounds are centred either way.
        if (!solid->HasPosition())
            solid->SetPosition(centre);
    }
    lo -= centre;
    hi -= centre;
    lo.MultiplyComponents(m_scale);
    hi.MultiplyComponents(m_scale);
    m_boundingBox.Set(lo, hi);
    m_boundingSphere.SetRadius(lo.Distance(hi) / 2);
}

void CGeomURL::GetRandomSurfacePoint(Point& point, Point& normal)
{
    // The whole model samples its first group.
    const ShapeGroup* group = SelectedGroup();
    // This applies only when neither a number nor a name was given; a chosen group that is not
    // found falls through to the base sampler.
    if (!group && m_model && m_group == -1 && !m_hasShapeName && m_model->GetGroupCount() > 0)
        group = m_model->GetGroupAt(0);
    if (!group || group->shapes.empty()) {
        CGeom::GetRandomSurfacePoint(point, normal);
        return;
    }
    float u = rand_unit();
    int n = int(group->shapes.size());
    // The same u picks both the shape and the triangle: with 4 shapes and u = 0.5, the shape index
    // is int(1.5) = 1.
    int shape = group->shapes[std::size_t(int(float(n - 1) * u))];
    int t = m_model->GetTriangleCount(shape);
    const int* tris = m_model->GetTriangles(shape);
    const float* verts = m_model->GetVertices(shape);
    const float* normals = m_model->GetNormals(shape);
    int vcount = m_model->GetVertexCount(shape);
    if (t <= 0 || !tris || !verts) {
        CGeom::GetRandomSurfacePoint(point, normal);
        return;
    }
    const int* tri = tris + 3 * int(float(t - 1) * u);
    Point corner[3];
    for (int k = 0; k < 3; ++k) {
        int v = tri[k];
        // Indices outside the vertex count fall back to the base sampler instead of reading past
        // the arrays.
        if (v < 0 || v >= vcount) {
            CGeom::GetRandomSurfacePoint(point, normal);
            return;
        }
        // Each corner is moved by the group's centre and scaled per axis.
        corner[k].Set((verts[3 * v] - group->centre[0]) * m_scale.x, (verts[3 * v + 1] - group->centre[1]) * m_scale.y,
                      (verts[3 * v + 2] - group->centre[2]) * m_scale.z);
    }
    float u1 = rand_unit(), u2 = rand_unit(), u3 = rand_unit();
    Point ab, ac;
    ab.SetLerp(corner[0], corner[1], u1);
    ac.SetLerp(corner[0], corner[2], u2);
    point.SetLerp(ab, ac, u3);
    // The first corner's normal stands for the whole triangle.
    if (normals)
        normal.Set(normals[3 * tri[0]], normals[3 * tri[0] + 1], normals[3 * tri[0] + 2]);
    else
        normal.Set(0.0f, 1.0f, 0.0f);
}
