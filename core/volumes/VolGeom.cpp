#include "core/volumes/VolGeom.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/ShapeGroup.h"
#include "platform/physics/PhysicsKit.h"

CVolGeom::CVolGeom(const char* name)
{
    m_kind = KIND_VOL_GEOM;
    SetName(name);
}

CVolGeom::~CVolGeom() = default;

std::string CVolGeom::GetAttribute(const std::string& name)
{
    if (name == "url")
        return m_url;
    if (name == "name")
        return m_shapeName;
    if (name == "scale")
        return m_scale.ToString();
    return CVol::GetAttribute(name);
}

void CVolGeom::BuildKitShape(CSolid* owner)
{
    m_kitSurface.reset();
    m_pieceCharge.Release();
    if (!m_model)
        return;
    std::vector<const ShapeGroup*> groups;
    if (m_group != -1) {
        groups.push_back(m_model->FindGroupById(m_group));
    } else if (m_hasShapeName) {
        groups.push_back(m_model->FindGroupByName(m_shapeName.c_str()));
    } else {
        // Groups keyed by a number only: 0, 1, ... up to the group count.
        for (int i = 0; i < m_model->GetGroupCount(); ++i)
            groups.push_back(m_model->FindGroupById(i));
    }
    // Each triangle is a piece: counted and charged to the scene before any is made.
    const auto each_piece = [&](auto&& take) {
        for (const ShapeGroup* group : groups) {
            if (!group)
                continue;
            for (int shape : group->shapes) {
                const float* verts = m_model->GetVertices(shape);
                const int* tris = m_model->GetTriangles(shape);
                const int vcount = m_model->GetVertexCount(shape);
                const int tcount = m_model->GetTriangleCount(shape);
                if (!verts || !tris)
                    continue;
                for (int t = 0; t < tcount; ++t) {
                    const int* tri = tris + 3 * t;
                    if (tri[0] == tri[1] && tri[1] == tri[2])
                        continue;
                    if (std::min({tri[0], tri[1], tri[2]}) < 0 || std::max({tri[0], tri[1], tri[2]}) >= vcount)
                        continue;
                    take(*group, verts, tri);
                }
            }
        }
    };
    std::int64_t pieces = 0;
    each_piece([&pieces](const ShapeGroup&, const float*, const int*) { ++pieces; });
    if (pieces == 0)
        return;
    const CSolid* solid = owner ? owner : m_owner;
    if (CScene* scene = solid ? solid->GetScene() : nullptr) {
        m_pieceCharge = scene->GetLimits().ChargePieces(
            pieces, "the collision volume \"" + std::string(GetName() ? GetName() : "") + "\" of " + m_url);
        if (m_pieceCharge.Work() != pieces)
            return;
    }
    CPhysCompoundBuilder builder;
    each_piece([&](const ShapeGroup& group, const float* verts, const int* tri) {
        std::vector<PhysVec3> piece;
        for (int k = 0; k < 3; ++k) {
            const int v = tri[k];
            piece.push_back({double(verts[3 * v] - group.centre[0]) * m_scale.x,
                             double(verts[3 * v + 1] - group.centre[1]) * m_scale.y,
                             double(verts[3 * v + 2] - group.centre[2]) * m_scale.z});
        }
        builder.InsertPiece(piece);
    });
    m_kitSurface = builder.Compile();
}
