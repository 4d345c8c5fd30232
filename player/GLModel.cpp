/*
 * Turns a model geometry into draw records of the resource cache. Build picks one shape group or
 * the whole model, charges the instance's records and work, allocates the records, splits the
 * shapes into parts and compiles every part into the first record's lists. Draw replays that
 * record, first advancing a key-framed animation. While the owner solid has deformers, each draw
 * compiles the lists again from deformed vertex copies. Draw and ApplyDeformers work only from
 * what Build left in m_model and m_parts.
 */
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

// Only such a part sends texture coordinates.
bool textured(const Material* material)
{
    return material && material->textureMode != 0 && material->texture;
}

} // namespace

// A group id other than -1 wins over a shape name, and with neither the whole model is drawn. A
// geometry that is not a CGeomURL, or one without a model, gives null with whole = false, so
// nothing is drawn.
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

// A shape with no material still takes one record: shapes of 0, 1 and 3 materials take 1 + 1 + 3 =
// 5.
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
        // One material: compiled from its arrays, each vertex once and three indices a triangle;
        // several: each corner of each triangle given on its own. The records are charged apart.
        work += materials == 1 ? triangles + vertices : kCornerWork * triangles;
        if (deformed)
            work += vertices;
    }
    if (const CModelAnimation* animation = m_model->GetAnimation())
        work += animation->GetCommandCount();
    return work;
}

// Parts, deformed copies and the triangle count are cleared first, so every return below reports
// only what this build made.
int CGLModel::Build()
{
    const auto* geometry = dynamic_cast<const CGeomURL*>(m_element);
    m_model = geometry ? geometry->ShareModel() : nullptr;
    m_parts.clear();
    m_deformed.clear();
    m_triangleCount = 0;
    if (!m_model || !m_cache)
        return m_triangleCount;
    bool whole = false;
    const ShapeGroup* group = SelectGroup(whole);
    // The range is sized from the shapes the groups list, which are the ones drawn.
    int records = 0;
    std::int64_t work = 0;
    // A named group the model lacks leaves both counts at 0. The charge is still made, and the
    // instance ends with no records.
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
    // For a geometry named tree whose url is m.qem this reads: the geometry "tree" of m.qem.
    // Without a url the tail is dropped; without a name the quotes are empty.
    const std::string what = "the geometry \"" + std::string(geometry->GetName() ? geometry->GetName() : "") + "\"" +
                             (url && *url ? std::string(" of ") + url : std::string());
    // When the charge is refused, no parts are collected and no lists are compiled, so the
    // triangle count stays 0.
    if (!ChargeInstance(records, work, what)) {
        AllocateRecords(0);
        return m_triangleCount;
    }
    AllocateRecords(records);
    if (group) {
        CollectParts(*group, Point(group->centre[0], group->centre[1], group->centre[2]));
    } else if (whole) {
        // The box is read as three minimum then three maximum coordinates: (0, 0, 0) to (2, 4, 6)
        // gives the centre (1, 2, 3). All groups share it, so they keep their places relative to
        // each other.
        const float* box = m_model->GetBoundingBox();
        const Point centre((box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f);
        for (int n = 0; n < m_model->GetGroupCount(); ++n)
            if (const ShapeGroup* g = m_model->GetGroupAt(n))
                CollectParts(*g, centre);
    }
    // The empty vector makes every part draw its shape's own vertices.
    if (records > 0)
        CompileLists({});
    return m_triangleCount;
}

// One stray index rejects the whole shape, because EmitArrays hands the index array to
// glDrawElements as it is. The product is taken in size_t so that a large count cannot overflow
// int.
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

void CGLModel::CollectParts(const ShapeGroup& group, const Point& centre)
{
    const Color colour = m_element->GetColor();
    const CEnvMap* envMap = m_element->GetEnvMap();
    for (int shape : group.shapes) {
        if (shape < 0 || shape >= m_model->m_numShapes)
            continue;
        const int materials = m_model->GetMaterialCount(shape);
        // The shape is built first: building it renders a procedural texture's image, which the
        // material's texture uploads.
        const int count = m_model->GetTriangleCount(shape);
        // A single-material part (material -1) draws the shape's full arrays. Its triangles count
        // only when CheckedTriangles passes, since EmitArrays draws nothing otherwise.
        if (materials == 1) {
            const Material* material = m_model->GetMaterial(shape, 0);
            Part part{shape, -1, centre, textured(material), {}, {}};
            if (material)
                part.look = m_cache->PrepareModelMaterial(*material, colour, envMap, m_model);
            if (CheckedTriangles(shape))
                m_triangleCount += count;
            m_parts.push_back(std::move(part));
            continue;
        }
        // The triangles of each material, found in one pass: looked for among all the triangles
        // for each material, a shape of many of both took their product.
        const int* triangleMaterials = m_model->GetTriangleMaterials(shape);
        const Mesh* mesh = m_model->GetShape(shape);
        // Per-triangle materials are used only when the mesh holds one for every triangle;
        // otherwise every triangle goes to material 0.
        const bool hasMaterials = triangleMaterials && mesh->triangleMaterials.size() >= std::size_t(count);
        // This shape's parts sit at first + material index, so a triangle finds its part without a
        // search.
        const std::size_t first = m_parts.size();
        for (int a = 0; a < materials; ++a) {
            const Material* material = m_model->GetMaterial(shape, a);
            Part part{shape, a, centre, textured(material), {}, {}};
            if (material)
                part.look = m_cache->PrepareModelMaterial(*material, colour, envMap, m_model);
            m_parts.push_back(std::move(part));
        }
        const int vertexCount = m_model->GetVertexCount(shape);
        const int* triangles = m_model->GetTriangles(shape);
        for (int t = 0; triangles && m_model->GetVertices(shape) && t < count; ++t) {
            const int a = hasMaterials ? triangleMaterials[t] : 0;
            const int* corners = triangles + std::size_t(t) * 3;
            const auto outside = [vertexCount](int v) { return v < 0 || v >= vertexCount; };
            // A triangle with its material out of range or a corner outside the vertices is
            // dropped and not counted, which is why EmitTriangles can use its corners unchecked.
            // With zero materials every triangle is dropped, as 0 >= 0.
            if (a < 0 || a >= materials || std::any_of(corners, corners + 3, outside))
                continue;
            m_parts[first + std::size_t(a)].triangles.push_back(t);
            ++m_triangleCount;
        }
    }
}

// vertices is the shape's own array or a deformed copy. Normals and texture coordinates are sent
// only when their arrays cover every vertex.
void CGLModel::EmitArrays(const Part& part, const float* vertices)
{
    Mesh* mesh = m_model->GetShape(part.shape);
    const int count = m_model->GetTriangleCount(part.shape);
    const int* triangles = CheckedTriangles(part.shape);
    const int vertexCount = m_model->GetVertexCount(part.shape);
    const float* normals = m_model->GetNormals(part.shape);
    const float* texCoords = m_model->GetTexCoords(part.shape);
    const bool hasNormals = normals && mesh->normals.size() >= std::size_t(vertexCount) * 3;
    const bool hasTexCoords = part.textured && texCoords && mesh->texCoords.size() >= std::size_t(vertexCount) * 2;
    const bool cull = mesh->cull != 0;
    const Point scale = static_cast<const CGeomURL*>(m_element)->GetScale();

    if (cull)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    // Together the two matrices give each vertex scale × (vertex − centre), the same result
    // EmitTriangles works out by hand.
    glPushMatrix();
    glScalef(scale.x, scale.y, scale.z);
    glPushMatrix();
    glTranslatef(-part.centre.x, -part.centre.y, -part.centre.z);
    if (triangles && vertices) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, vertices);
        if (hasNormals) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, normals);
        }
        // Texture coordinates are scaled by sScale and tScale, as EmitTriangles multiplies them.
        // The texture matrix is restored after the draw.
        if (hasTexCoords) {
            glMatrixMode(GL_TEXTURE);
            glPushMatrix();
            glLoadIdentity();
            glScalef(part.look.sScale, part.look.tScale, 1.0f);
            glMatrixMode(GL_MODELVIEW);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
        }
        // The indices passed CheckedTriangles, so none is negative and reading them as
        // GL_UNSIGNED_INT keeps their values.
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
}

// Immediate mode, with the scale, centre and texture scale worked out on the CPU for each corner.
void CGLModel::EmitTriangles(const Part& part)
{
    const int vertexCount = m_model->GetVertexCount(part.shape);
    const int count = m_model->GetTriangleCount(part.shape);
    const float* vertices = m_model->GetVertices(part.shape);
    const float* normals = m_model->GetNormals(part.shape);
    const float* texCoords = m_model->GetTexCoords(part.shape);
    const int* triangles = m_model->GetTriangles(part.shape);
    const Mesh* mesh = m_model->GetShape(part.shape);
    const bool hasNormals = normals && mesh->normals.size() >= std::size_t(vertexCount) * 3;
    const bool mapped = part.textured && texCoords && mesh->texCoords.size() >= std::size_t(vertexCount) * 2;
    const Point scale = static_cast<const CGeomURL*>(m_element)->GetScale();
    const Point& centre = part.centre;
    glBegin(GL_TRIANGLES);
    // The part's triangles were checked as it was made: each names three of the shape's vertices.
    for (int t : part.triangles) {
        // Triangle numbers were stored in ascending order, so once one reaches the count every
        // later one would too.
        if (!vertices || !triangles || t >= count)
            break;
        const int* corners = triangles + std::size_t(t) * 3;
        for (int k = 0; k < 3; ++k) {
            const std::size_t v = std::size_t(corners[k]);
            if (hasNormals)
                glNormal3fv(normals + v * 3);
            if (mapped)
                glTexCoord2f(texCoords[v * 2] * part.look.sScale, texCoords[v * 2 + 1] * part.look.tScale);
            const float* p = vertices + v * 3;
            glVertex3f(scale.x * (p[0] - centre.x), scale.y * (p[1] - centre.y), scale.z * (p[2] - centre.z));
        }
    }
    glEnd();
}

// Runs after Build and again on every deformed draw. It always overwrites the first record's
// lists.
void CGLModel::CompileLists(const std::vector<const float*>& deformed)
{
    const auto emit = [&](std::size_t i) {
        const Part& part = m_parts[i];
        if (part.material >= 0)
            EmitTriangles(part);
        else
            EmitArrays(part, deformed.empty() ? m_model->GetVertices(part.shape) : deformed[i]);
    };
    m_cache->BeginGeometryList(m_firstRecord);
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].look.material)
            m_cache->EmitModelMaterial(m_parts[i].look);
        emit(i);
    }
    m_cache->EndGeometryList();
    // The extra passes, each part's state before its geometry, as the base pass draws them.
    for (bool specular : {false, true}) {
        bool any = false;
        for (const Part& part : m_parts)
            any = any || (part.look.material && (specular ? !m_cache->HasSeparateSpecular() : part.look.env));
        if (!any)
            continue;
        m_cache->BeginPassList(m_firstRecord, specular);
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            if (!m_parts[i].look.material)
                continue;
            // The attribute save keeps one part's pass state from carrying into the next. A part
            // whose pass EmitModelPass refuses adds no geometry.
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            if (m_cache->EmitModelPass(m_parts[i].look, specular))
                emit(i);
            glPopAttrib();
        }
        m_cache->EndGeometryList();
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
    // The animation has already advanced by the time an expired cache stops the draw.
    if (!m_cache || m_cacheRef.expired())
        return;
    // The first record holds the whole instance; the others hold nothing to draw.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT);
    // The lists are compiled again before the replay, so each draw shows the deformers' current
    // output.
    if (HasDeformers())
        ApplyDeformers();
    if (m_recordCount > 0)
        m_cache->DrawRecord(m_firstRecord);
    glPopAttrib();
}

void CGLModel::ApplyDeformers()
{
    CSolid* owner = OwnerSolid();
    if (!owner || !m_model || !m_cache || m_recordCount == 0)
        return;
    m_deformed.resize(m_parts.size());
    std::vector<const float*> vertices(m_parts.size(), nullptr);
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const Part& part = m_parts[i];
        const int n = m_model->GetVertexCount(part.shape);
        const float* source = m_model->GetVertices(part.shape);
        vertices[i] = source;
        // Only single-material parts are deformed. A part drawing one material's triangles keeps
        // its shape's vertices.
        if (part.material >= 0 || n <= 0 || !source)
            continue;
        // Each deformer reads what the one before it wrote; the last writes the part's copy.
        const float* input = source;
        for (int d = 0; d < owner->GetDeformerCount(); ++d) {
            CDeformer* deformer = owner->GetDeformer(d);
            if (!deformer)
                continue;
            // Each deformer writes into whichever buffer it does not read. With two deformers, the
            // first reads the shape and writes m_deformed[i], and the second reads that and writes
            // m_scratch. Null deformers are skipped.
            std::vector<float>& out = input == m_deformed[i].data() ? m_scratch : m_deformed[i];
            out.resize(std::size_t(n) * 3);
            deformer->Deform(n, reinterpret_cast<const Point*>(input), reinterpret_cast<Point*>(out.data()));
            input = out.data();
        }
        // The swap moves a result left in scratch into the part's buffer without a copy, and hands
        // the old buffer on as scratch for the next part.
        if (input == m_scratch.data())
            m_deformed[i].swap(m_scratch);
        vertices[i] = input == source ? source : m_deformed[i].data();
    }
    CompileLists(vertices);
}
