#include "player/GLModel.h"

#include <algorithm>

#include <GL/gl.h>

#include "core/particles/Deformer.h"
#include "core/geoms/GeomURL.h"
#include "core/solids/Solid.h"
#include "math/Material.h"
#include "math/Mesh.h"
#include "geometry/model/AnimationCommand.h"
#include "geometry/model/ModelAnimation.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/ShapeGroup.h"
#include "player/GLResourceCache.h"

namespace {

bool textured(const Material* material)
{
    return material && material->textureMode != 0 && material->texture;
}

} // namespace

const ShapeGroup* CGLModel::SelectGroup(bool& whole) const
{
    whole = false;
    const auto* geometry = dynamic_cast<const CGeomURL*>(m_element);
    if (!geometry || !m_model)
        return nullptr;
    if (geometry->GetGroup() != -1)
        return m_model->FindGroupById(geometry->GetGroup());
    if (geometry->GetShapeName())
        return m_model->FindGroupByName(geometry->GetShapeName());
    whole = true;
    return nullptr;
}

int CGLModel::CountRecords(const ShapeGroup& group) const
{
    int count = 0;
    for (int shape : group.shapes)
        if (shape >= 0 && shape < m_model->m_numShapes)
            count += std::max(1, m_model->GetMaterialCount(shape));
    return count;
}

std::int64_t CGLModel::InstanceWork(const ShapeGroup& group) const
{
    const bool deformed = HasDeformers();
    std::int64_t work = 0;
    for (int shape : group.shapes) {
        if (shape < 0 || shape >= m_model->m_numShapes)
            continue;
        const std::int64_t triangles = m_model->GetTriangleCount(shape);
        const std::int64_t vertices = m_model->GetVertexCount(shape);
        const int materials = m_model->GetMaterialCount(shape);
        work += kRecordWork * std::max(1, materials);
        // One material: compiled from its arrays, each vertex once and three indices a triangle;
        // several: each corner of each triangle given on its own.
        work += materials == 1 ? triangles + vertices : kCornerWork * triangles;
        if (deformed)
            work += vertices;
    }
    if (const CModelAnimation* animation = m_model->GetAnimation())
        work += animation->GetCommandCount();
    return work;
}

int CGLModel::Build()
{
    const auto* geometry = dynamic_cast<const CGeomURL*>(m_element);
    m_model = geometry ? geometry->ShareModel() : nullptr;
    m_arrayShapes.clear();
    if (!m_model || !m_cache)
        return m_triangleCount;
    bool whole = false;
    const ShapeGroup* group = SelectGroup(whole);
    // The range is sized from the shapes the groups list, which are the ones drawn.
    int records = 0;
    std::int64_t work = 0;
    if (group) {
        records = CountRecords(*group);
        work = InstanceWork(*group);
    } else if (whole) {
        for (int n = 0; n < m_model->GetGroupCount(); ++n)
            if (const ShapeGroup* g = m_model->GetGroupAt(n)) {
                records += CountRecords(*g);
                work += InstanceWork(*g);
            }
    }
    // Every instance compiles lists of its own: charged before any is made.
    const char* url = geometry->GetUrl();
    if (!ChargeInstance(work, "the geometry \"" + std::string(geometry->GetName() ? geometry->GetName() : "") + "\"" +
                                  (url && *url ? std::string(" of ") + url : std::string()))) {
        AllocateRecords(0);
        return m_triangleCount;
    }
    AllocateRecords(records);
    int record = m_firstRecord;
    const Point scale = geometry->GetScale();
    if (group) {
        BuildShapeGroup(*group, Point(group->centre[0], group->centre[1], group->centre[2]), scale, record);
    } else if (whole) {
        const float* box = m_model->GetBoundingBox();
        const Point centre((box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f);
        for (int n = 0; n < m_model->GetGroupCount(); ++n)
            if (const ShapeGroup* g = m_model->GetGroupAt(n))
                BuildShapeGroup(*g, centre, scale, record);
    }
    return m_triangleCount;
}

const int* CGLModel::CheckedTriangles(int shape)
{
    const int vertices = m_model->GetVertexCount(shape);
    const int count = m_model->GetTriangleCount(shape);
    const int* triangles = m_model->GetTriangles(shape);
    if (!triangles || count <= 0)
        return nullptr;
    for (std::size_t i = 0; i < std::size_t(count) * 3; ++i)
        if (triangles[i] < 0 || triangles[i] >= vertices)
            return nullptr;
    return triangles;
}

void CGLModel::CompileArrays(const ArrayShape& s, const float* vertices)
{
    Mesh* mesh = m_model->GetShape(s.shape);
    const int count = m_model->GetTriangleCount(s.shape);
    const int* triangles = CheckedTriangles(s.shape);
    const int vertexCount = m_model->GetVertexCount(s.shape);
    const float* normals = m_model->GetNormals(s.shape);
    const float* texCoords = m_model->GetTexCoords(s.shape);
    const bool hasNormals = normals && mesh->normals.size() >= std::size_t(vertexCount) * 3;
    const bool hasTexCoords = s.textured && texCoords && mesh->texCoords.size() >= std::size_t(vertexCount) * 2;
    const bool cull = mesh->cull != 0;
    const Point scale = static_cast<const CGeomURL*>(m_element)->GetScale();

    m_cache->BeginGeometryList(s.record);
    if (cull)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glPushMatrix();
    glScalef(scale.x, scale.y, scale.z);
    glPushMatrix();
    glTranslatef(-s.centre.x, -s.centre.y, -s.centre.z);
    if (triangles && vertices) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, vertices);
        if (hasNormals) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, normals);
        }
        if (hasTexCoords) {
            glMatrixMode(GL_TEXTURE);
            glPushMatrix();
            glLoadIdentity();
            glScalef(s.sScale, s.tScale, 1.0f);
            glMatrixMode(GL_MODELVIEW);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
        }
        glDrawElements(GL_TRIANGLES, count * 3, GL_UNSIGNED_INT, triangles);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (hasTexCoords) {
            glMatrixMode(GL_TEXTURE);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
    }
    glPopMatrix();
    glPopMatrix();
    if (cull)
        glDisable(GL_CULL_FACE);
    m_cache->EndGeometryList();
}

void CGLModel::BuildShapeGroup(const ShapeGroup& group, const Point& centre, const Point& scale, int& record)
{
    const Color colour = m_element->GetColor();
    const CEnvMap* envMap = m_element->GetEnvMap();
    for (int shape : group.shapes) {
        if (shape < 0 || shape >= m_model->m_numShapes)
            continue;
        const int materials = m_model->GetMaterialCount(shape);
        if (materials == 1) {
            // The shape is built first: building it renders a procedural texture's image, which
            // the material list uploads.
            const float* vertices = m_model->GetVertices(shape);
            const Material* material = m_model->GetMaterial(shape, 0);
            ArrayShape s{record, shape, centre, 1.0f, 1.0f, textured(material)};
            if (material)
                m_cache->BuildModelMaterialList(record, *material, colour, s.sScale, s.tScale, envMap, m_model);
            if (CheckedTriangles(shape))
                m_triangleCount += m_model->GetTriangleCount(shape);
            CompileArrays(s, vertices);
            m_arrayShapes.push_back(s);
            ++record;
            continue;
        }
        const int vertexCount = m_model->GetVertexCount(shape);
        const int count = m_model->GetTriangleCount(shape);
        const float* vertices = m_model->GetVertices(shape);
        const float* normals = m_model->GetNormals(shape);
        const float* texCoords = m_model->GetTexCoords(shape);
        const int* triangles = m_model->GetTriangles(shape);
        const int* triangleMaterials = m_model->GetTriangleMaterials(shape);
        const Mesh* mesh = m_model->GetShape(shape);
        const bool hasNormals = normals && mesh->normals.size() >= std::size_t(vertexCount) * 3;
        const bool hasTexCoords = texCoords && mesh->texCoords.size() >= std::size_t(vertexCount) * 2;
        const bool hasMaterials = triangleMaterials && mesh->triangleMaterials.size() >= std::size_t(count);
        // The triangles of each material, found in one pass: looked for among all the triangles
        // for each material, a shape of many of both took their product.
        std::vector<int> first(std::size_t(materials) + 1, 0), order;
        if (vertices && triangles && count > 0) {
            const auto material_of = [&](int t) { return hasMaterials ? triangleMaterials[t] : 0; };
            for (int t = 0; t < count; ++t)
                if (const int a = material_of(t); a >= 0 && a < materials)
                    ++first[std::size_t(a) + 1];
            for (int a = 0; a < materials; ++a)
                first[std::size_t(a) + 1] += first[std::size_t(a)];
            order.resize(std::size_t(first[std::size_t(materials)]));
            std::vector<int> next(first.begin(), first.end() - 1);
            for (int t = 0; t < count; ++t)
                if (const int a = material_of(t); a >= 0 && a < materials)
                    order[std::size_t(next[std::size_t(a)]++)] = t;
        }
        for (int a = 0; a < materials; ++a) {
            const Material* material = m_model->GetMaterial(shape, a);
            float sScale = 1.0f, tScale = 1.0f;
            if (material)
                m_cache->BuildModelMaterialList(record + a, *material, colour, sScale, tScale, envMap, m_model);
            const bool mapped = textured(material) && hasTexCoords;
            int drawn = 0;
            m_cache->BeginGeometryList(record + a);
            glBegin(GL_TRIANGLES);
            for (int i = first[std::size_t(a)]; i < first[std::size_t(a) + 1]; ++i) {
                const int t = order[std::size_t(i)];
                const int* corners = triangles + std::size_t(t) * 3;
                if (std::any_of(corners, corners + 3, [&](int v) { return v < 0 || v >= vertexCount; }))
                    continue;
                for (int k = 0; k < 3; ++k) {
                    const std::size_t v = std::size_t(corners[k]);
                    if (hasNormals)
                        glNormal3fv(normals + v * 3);
                    if (mapped)
                        glTexCoord2f(texCoords[v * 2] * sScale, texCoords[v * 2 + 1] * tScale);
                    const float* p = vertices + v * 3;
                    glVertex3f(scale.x * (p[0] - centre.x), scale.y * (p[1] - centre.y), scale.z * (p[2] - centre.z));
                }
                ++drawn;
            }
            glEnd();
            m_cache->EndGeometryList();
            m_triangleCount += drawn;
        }
        record += std::max(1, materials);
    }
}

void CGLModel::Draw()
{
    if (!m_element || !m_element->IsVisible())
        return;
    // A key-framed model advances one frame on every draw of its node (picking draws included);
    // the frame's matrix goes onto the model-view matrix as it stands.
    if (m_model && m_model->GetAnimation()) {
        float frame[16];
        CAnimationCommand::SetIdentity(frame);
        m_model->GetAnimation()->NextFrame(frame);
        glMultMatrixf(frame);
    }
    CGLDrawable::Draw();
}

void CGLModel::ApplyDeformers()
{
    CSolid* owner = OwnerSolid();
    if (!owner || !m_model || !m_cache)
        return;
    for (const ArrayShape& s : m_arrayShapes) {
        const int n = m_model->GetVertexCount(s.shape);
        const float* source = m_model->GetVertices(s.shape);
        if (n <= 0 || !source)
            continue;
        // Each deformer reads what the one before it wrote.
        const float* input = source;
        int out = 0;
        for (int d = 0; d < owner->GetDeformerCount(); ++d) {
            CDeformer* deformer = owner->GetDeformer(d);
            if (!deformer)
                continue;
            m_deformed[out].resize(std::size_t(n) * 3);
            deformer->Deform(n, reinterpret_cast<const Point*>(input), reinterpret_cast<Point*>(m_deformed[out].data()));
            input = m_deformed[out].data();
            out ^= 1;
        }
        CompileArrays(s, input);
    }
}
