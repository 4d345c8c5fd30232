#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/memory/MemoryHint.h"
#include "geometry/images/JpegImage.h"
#include "geometry/kernel/KernelLimits.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/kernel/NurbsSurface.h"
#include "geometry/images/Noise.h"
#include "geometry/images/ProceduralTexture.h"
#include "geometry/model/QemLimits.h"
#include "geometry/model/QemParser.h"

namespace {

constexpr std::uint32_t TAG_NURB = qem_tag("NURB");
constexpr std::uint32_t TAG_COLR = qem_tag("COLR");
constexpr std::uint32_t TAG_TX2D = qem_tag("TX2D");
constexpr std::uint32_t TAG_TXEX = qem_tag("TXEX");
constexpr std::uint32_t TAG_TXBU = qem_tag("TXBU");
constexpr std::uint32_t TAG_MAPP = qem_tag("MAPP");
constexpr std::uint32_t TAG_GEOM = qem_tag("GEOM");
constexpr std::uint32_t TAG_ITRS = qem_tag("ITRS");
constexpr std::uint32_t TAG_UVFA = qem_tag("UVFA");
constexpr std::uint32_t TAG_MAFA = qem_tag("MAFA");
constexpr std::uint32_t TAG_MATL = qem_tag("MATL");
constexpr std::uint32_t TAG_CRAN = qem_tag("CRAN");
constexpr std::uint32_t TAG_SMTY = qem_tag("SMTY");
constexpr std::uint32_t TAG_CULL = qem_tag("CULL");

constexpr float BYTE_TO_COLOR = 0.003921569f;
constexpr float BYTE_TO_SHININESS = 0.005f;
constexpr double DEG_TO_RAD = 3.141592653589793 / 180.0;

float color_byte(unsigned char c)
{
    return float(c) * BYTE_TO_COLOR;
}

Material& material0(Mesh& shape)
{
    // Every shape keeps at least one material (MATL refuses an empty list).
    return shape.materials[0];
}

// Reads the three axis rows and the origin row of a placement into the texture, then inverts it so
// that (p, 1) times the placement gives p's coordinates along the axes, measured from the origin.
void set_inverted_placement(Texture& t, const float rows[12])
{
    float out[16] = {0};
    for (int k = 0; k < 3; ++k) {
        const float* axis = rows + 3 * k;
        const double len2 = double(axis[0]) * axis[0] + double(axis[1]) * axis[1] + double(axis[2]) * axis[2];
        if (!(len2 > 0.0) || !std::isfinite(len2))
            continue; // a zero axis maps everything to 0 along it
        const double dot = double(rows[9]) * axis[0] + double(rows[10]) * axis[1] + double(rows[11]) * axis[2];
        for (int r = 0; r < 3; ++r)
            out[4 * r + k] = float(axis[r] / len2);
        out[12 + k] = float(-dot / len2);
    }
    out[15] = 1.0f;
    std::memcpy(t.placement, out, sizeof out);
}

Texture& new_texture(Mesh& shape, int kind)
{
    Material& m = material0(shape);
    m.texture = std::make_unique<Texture>();
    m.texture->kind = kind;
    m.textureMode = 1;
    return *m.texture;
}

// A shared image must come from an earlier shape of this file.
const Texture* shared_source(QemParseContext& ctx, int shape, int material, const char* chunk)
{
    if (shape < 0 || shape >= ctx.shapeIndex)
        throw QemFormatError(std::string(chunk) + " shares the image of a shape that is not an earlier one");
    const Mesh& src = ctx.shapes[std::size_t(shape)];
    if (material < 0 || material >= int(src.materials.size()))
        throw QemFormatError(std::string(chunk) + " shares the image of a material that does not exist");
    return src.materials[std::size_t(material)].texture.get();
}

void share_image(Texture& t, const Texture* src, int shape)
{
    if (!src || !src->pixels)
        return; // left without pixels
    t.pixels = src->pixels;
    t.width = src->width;
    t.height = src->height;
    // The buffer's layout comes with it, whatever the chunk declared.
    t.components = src->components;
    t.sourceShape = shape;
}

void grow_group(ShapeGroup& group, const float* points, std::int64_t count)
{
    group.GrowPoints(points, count);
}

void check_indices(const int* idx, std::int64_t n, int limit, const char* chunk)
{
    bool bad = false;
    for (std::int64_t i = 0; i < n; ++i)
        bad |= unsigned(idx[i]) >= unsigned(limit);
    if (bad)
        throw QemFormatError(std::string("vertex index out of range in ") + chunk);
}

// A new polygon geometry replaces whatever the shape held: a render mesh built from older points
// would index the wrong array.
void drop_render_mesh(Mesh& shape)
{
    shape.triangleCount = 0;
    shape.triangles.clear();
    shape.renderVertexCount = 0;
    shape.verticesShared = 0;
    shape.vertices.clear();
    shape.normals.clear();
    shape.texCoords.clear();
    shape.triangleMaterials.clear();
    shape.adjacency.reset();
    shape.built = 0;
}

void read_nurb(QemParseContext& ctx, Mesh& shape, ShapeGroup& group)
{
    CQemStream& s = ctx.stream;
    s.ReadInt(); // len
    const int nu = s.ReadInt(), nv = s.ReadInt(), ku = s.ReadInt(), kv = s.ReadInt();
    const int rational = s.ReadInt();
    int samplesU = s.ReadInt(), samplesV = s.ReadInt();
    if (nu < 1 || nv < 1)
        throw QemFormatError("NURB with no control points");
    const std::int64_t degU = std::int64_t(ku) - nu - 1, degV = std::int64_t(kv) - nv - 1;
    if (degU < 1 || degV < 1 || degU > NURBS_MAX_DEGREE || degV > NURBS_MAX_DEGREE)
        throw QemFormatError("NURB degree out of range");
    const int stride = rational ? 4 : 3;
    s.RequireCount(std::int64_t(ku) + kv, 4, "NURB knots");
    auto surface = make_mesh_part<CNurbsSurface>();
    surface->m_knotsU.resize(std::size_t(ku));
    surface->m_knotsV.resize(std::size_t(kv));
    s.ReadFloats(surface->m_knotsU.data(), ku, "NURB knots");
    s.ReadFloats(surface->m_knotsV.data(), kv, "NURB knots");
    for (const std::vector<float>* knots : {&surface->m_knotsU, &surface->m_knotsV}) {
        const std::vector<float>& k = *knots;
        for (std::size_t i = 0; i < k.size(); ++i)
            if (!std::isfinite(k[i]) || (i > 0 && k[i] < k[i - 1]))
                throw QemFormatError("NURB knots are not an ascending sequence");
        if (!(k.front() < k.back()))
            throw QemFormatError("NURB knots span no parameter range");
    }
    const std::int64_t points = std::int64_t(nu) * nv;
    s.RequireCount(points, 4 * stride, "NURB control points");
    s.ReadFloatVector(surface->m_net, points * stride, "NURB control points");
    for (std::int64_t i = 0; i < points; ++i) {
        float* p = surface->m_net.data() + i * stride;
        group.Grow(p[0], p[1], p[2]);
        if (rational) {
            p[0] *= p[3];
            p[1] *= p[3];
            p[2] *= p[3];
        }
    }
    surface->m_rational = rational;
    surface->m_degreeU = int(degU);
    surface->m_degreeV = int(degV);
    surface->m_countU = nu;
    surface->m_countV = nv;
    surface->m_knotCountU = ku;
    surface->m_knotCountV = kv;

    if (!mesh_limit_nurbs_samples(*surface, samplesU, samplesV))
        throw QemFormatError("NURB surface too large to tessellate");
    mesh_set_flag(&shape, MESH_NURBS, true);
    shape.nurbs = std::move(surface);
    shape.subdivisionLevel = samplesU;
    shape.subdivisionType = samplesV;
    shape.built = 0;
}

void read_colr(QemParseContext& ctx, Mesh& shape)
{
    unsigned char c[4];
    ctx.stream.ReadBytes(c, 4, "COLR");
    if (shape.materials.size() != 1)
        return;
    Material& m = material0(shape);
    for (int k = 0; k < 3; ++k)
        m.diffuse[k] = color_byte(c[k]);
    m.alpha = 1.0f;
}

// Returns false when the embedded image could not be decoded: the shape body ends there.
bool read_txbu(QemParseContext& ctx, Mesh& shape)
{
    CQemStream& s = ctx.stream;
    const int width = s.ReadInt(), height = s.ReadInt(), components = s.ReadInt(), flags = s.ReadInt();
    unsigned char color[3];
    s.ReadBytes(color, 3, "TXBU");
    float matrix[9];
    s.ReadFloats(matrix, 9, "TXBU");
    const int n = s.ReadInt();
    if (n < 0)
        throw QemFormatError("negative image length in TXBU");
    Texture& t = new_texture(shape, TEXTURE_EMBEDDED);
    t.width = width;
    t.height = height;
    t.components = components;
    t.mode = flags & 7;
    t.uWrap = flags & 0x30;
    t.vWrap = flags & 0x300;
    for (int k = 0; k < 3; ++k)
        t.color[k] = color_byte(color[k]);
    std::memcpy(t.matrix, matrix, sizeof matrix);
    t.mapping = 0;
    if (n == 0) {
        const int src = s.ReadInt();
        share_image(t, shared_source(ctx, src, 0, "TXBU"), src);
        return true;
    }
    const int result = qem_read_texture_jpeg(ctx, n, width, height, components, t.pixels);
    if (result != JPEG_DECODED) {
        t.width = t.height = t.components = 0;
        return result < 0; // a refused image fails alone
    }
    t.sourceShape = -1;
    return true;
}

// Values of large arrays are converted a block at a time and checked while the block is still in
// the cache.
constexpr std::int64_t BLOCK = 16384;

void read_geom(QemParseContext& ctx, Mesh& shape, ShapeGroup& group)
{
    CQemStream& s = ctx.stream;
    s.ReadInt(); // len
    const int v = s.ReadInt(), faceCount = s.ReadInt(), f = s.ReadInt();
    const int level = s.ReadInt();
    if (faceCount < 0)
        throw QemFormatError("negative face count in GEOM");
    // The shape's own points, and a triangle for each corner past the second of a face, whatever
    // level it asks for: the shape keeps them, and is drawn from them when it is not refined (a
    // refinement is the generators' work, charged on top). Before the arrays are read, what the
    // counts make at least (the list holds a count and the corners of each face); the rest once
    // the faces are known.
    const std::int64_t least =
        std::int64_t(v) + std::max<std::int64_t>(0, std::int64_t(f) - 3 * std::int64_t(faceCount));
    ctx.work.ChargeOwn(least);
    s.RequireCount(v, 12, "GEOM points");
    std::vector<float> points;
    memory_reserve_huge(points, std::size_t(v) * 3);
    ShapeGroup box;
    for (std::int64_t done = 0; done < v;) {
        const std::int64_t n = std::min<std::int64_t>(BLOCK, v - done);
        s.AppendFloats(points, 3 * n, "GEOM points");
        box.GrowPoints(points.data() + 3 * done, n);
        done += n;
    }
    s.RequireCount(f, 4, "GEOM face list");
    std::vector<int> faces;
    memory_reserve_huge(faces, std::size_t(f));
    // Walk the faces as they arrive: each corner count must fit the list, each index the points.
    std::int64_t pos = 0, nextCount = 0, triangles = 0;
    int facesLeft = faceCount;
    bool badIndex = false;
    while (pos < f) {
        const std::int64_t n = std::min<std::int64_t>(BLOCK, f - pos);
        s.AppendInts(faces, n, "GEOM face list");
        const int* list = faces.data();
        for (const std::int64_t end = pos + n; pos < end; ++pos) {
            if (pos == nextCount && facesLeft > 0) {
                const int corners = list[pos];
                if (corners < 0 || corners > f - pos - 1)
                    throw QemFormatError("GEOM face corner count out of range");
                nextCount = pos + 1 + corners;
                triangles += std::max(corners - 2, 0);
                --facesLeft;
            } else if (pos < nextCount) {
                badIndex |= unsigned(list[pos]) >= unsigned(v);
            }
        }
    }
    if (badIndex)
        throw QemFormatError("vertex index out of range in GEOM");
    if (facesLeft > 0)
        throw QemFormatError("GEOM face list is shorter than its face count");
    ctx.work.ChargeOwn(std::int64_t(v) + triangles - least);
    drop_render_mesh(shape);
    shape.vertexCount = v;
    shape.faceCount = faceCount;
    shape.faceListLength = f;
    shape.subdivisionLevel = std::clamp(level, 0, QEM_MAX_SUBDIVISION_LEVEL);
    shape.points = std::move(points);
    shape.faces = std::move(faces);
    if (!box.IsEmpty()) {
        group.Grow(box.min[0], box.min[1], box.min[2]);
        group.Grow(box.max[0], box.max[1], box.max[2]);
    }
    // The edge list is built when subdivision or the adjacency tables first need it: most shapes
    // never do, and hashing every edge of a large shape would cost more than reading it.
    shape.edges.clear();
    shape.edgeCount = 0;
}

void read_uvfa(QemParseContext& ctx)
{
    CQemStream& s = ctx.stream;
    s.ReadInt(); // len
    const int n = s.ReadInt();
    s.RequireCount(n, 4, "UVFA corners");
    std::vector<int> groups(static_cast<std::size_t>(n));
    s.ReadInts(groups.data(), n, "UVFA corners");
    const int m = s.ReadInt();
    s.RequireCount(m, 8, "UVFA coordinates");
    std::vector<float> coords(std::size_t(m) * 2);
    s.ReadFloats(coords.data(), std::int64_t(m) * 2, "UVFA coordinates");
    for (std::int64_t pos = 0; pos < n;) {
        const int count = groups[std::size_t(pos)];
        if (count < 0 || count > n - pos - 1)
            throw QemFormatError("UVFA corner count out of range");
        for (int k = 1; k <= count; ++k)
            if (groups[std::size_t(pos + k)] < 0 || groups[std::size_t(pos + k)] >= m)
                throw QemFormatError("UVFA coordinate index out of range");
        pos += count + 1;
    }
    ctx.uvGroups = std::move(groups);
    ctx.uvCoords = std::move(coords);
    ctx.uvCount = m;
    ctx.uvPending = true;
}

// The coordinate indices of a pending UVFA as three per ITRS triangle (one group of a count 3 and
// three indices per triangle as read).
std::vector<int> pending_uv_corners(QemParseContext& ctx, int triangles)
{
    const std::vector<int>& g = ctx.uvGroups;
    if (std::int64_t(g.size()) != 4 * std::int64_t(triangles))
        throw QemFormatError("UVFA corners do not match the ITRS triangles");
    std::vector<int> corners(std::size_t(triangles) * 3);
    for (std::size_t t = 0; t < std::size_t(triangles); ++t) {
        if (g[4 * t] != 3)
            throw QemFormatError("UVFA corners do not match the ITRS triangles");
        for (std::size_t k = 0; k < 3; ++k)
            corners[3 * t + k] = g[4 * t + 1 + k];
    }
    return corners;
}

void read_itrs(QemParseContext& ctx, Mesh& shape, ShapeGroup& group)
{
    CQemStream& s = ctx.stream;
    const int v = s.ReadInt(), t = s.ReadInt();
    ctx.work.ChargeOwn(std::int64_t(v) + std::int64_t(t));
    s.RequireCount(v, 12, "ITRS points");
    std::vector<float> points;
    s.ReadFloatVector(points, std::int64_t(v) * 3, "ITRS points");
    s.RequireCount(t, 12, "ITRS triangles");
    std::vector<int> tris;
    s.ReadIntVector(tris, std::int64_t(t) * 3, "ITRS triangles");
    check_indices(tris.data(), std::int64_t(t) * 3, v, "ITRS");

    drop_render_mesh(shape);
    // The points serve as both polygon points and render vertices; an earlier face list would
    // index other points.
    shape.faces.clear();
    shape.edges.clear();
    shape.edgeFlags.clear();
    shape.faceCount = shape.faceListLength = shape.edgeCount = 0;
    shape.vertexCount = v;
    shape.points = std::move(points);
    shape.verticesShared = 1;
    shape.renderVertexCount = v;
    shape.triangles = std::move(tris);
    shape.triangleCount = t;
    grow_group(group, shape.points.data(), v);
    // The coordinate indices belong to triangle corners: they follow the corners through the
    // removal of degenerate triangles and the turning of triangles while normals are built.
    const bool withUv = ctx.uvPending && material0(shape).textureMode == 1;
    std::vector<int> corners;
    if (withUv)
        corners = pending_uv_corners(ctx, t);
    mesh_compute_normals(&shape, &ctx.triangleOrigin, withUv ? &corners : nullptr);
    ctx.itrsTriangles = t;
    if (withUv)
        mesh_apply_uv(&shape, corners, ctx.uvCount, ctx.uvCoords.data());
    ctx.uvPending = false;
    ctx.uvGroups.clear();
    ctx.uvCoords.clear();
    shape.built = 1;
}

void read_mafa(QemParseContext& ctx, Mesh& shape)
{
    const int t = ctx.itrsTriangles;
    std::vector<int> read(static_cast<std::size_t>(t));
    ctx.stream.ReadInts(read.data(), t, "MAFA");
    // Degenerate triangles were dropped by the ITRS: each kept triangle takes its own index.
    shape.triangleMaterials.assign(std::size_t(shape.triangleCount), 0);
    for (int i = 0; i < shape.triangleCount && i < int(ctx.triangleOrigin.size()); ++i)
        shape.triangleMaterials[std::size_t(i)] = read[std::size_t(ctx.triangleOrigin[std::size_t(i)])];
}

void read_int_chunk(QemParseContext& ctx, int& out)
{
    ctx.stream.ReadInt(); // len
    out = ctx.stream.ReadInt();
}

// Material indices are checked once the shape is complete: MATL may follow MAFA. So is the work
// of its render mesh, which is built only when it is first asked for (by the renderer, or not at
// all): charged now, the file is refused before anything is built, and no build can pass the
// file's budget later.
void finish_shape(QemParseContext& ctx, Mesh& shape)
{
    for (int m : shape.triangleMaterials)
        if (m < 0 || m >= int(shape.materials.size()))
            throw QemFormatError("material index out of range in MAFA");
    ctx.work.Charge(mesh_build_work(shape));
}

} // namespace

int qem_texture_mode(int code)
{
    return code == 2 ? 1 : code == 3 ? 4 : 2;
}

int qem_read_embedded_jpeg(QemParseContext& ctx, std::int64_t n, int width, int height, int components,
                           ImagePixels& pixels)
{
    CQemStream& s = ctx.stream;
    s.Require(n, "embedded JPEG");
    const int ok = jpeg_decode_memory(s.Cursor(), std::size_t(n), pixels, width, height, components);
    s.Skip(n, "embedded JPEG");
    return ok;
}

int qem_read_texture_jpeg(QemParseContext& ctx, std::int64_t n, int width, int height, int components,
                          std::shared_ptr<unsigned char[]>& pixels)
{
    CQemStream& s = ctx.stream;
    s.Require(n, "embedded JPEG");
    const unsigned char* bytes = s.Cursor();
    const std::size_t key = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(n)));
    // A few images a hash at most, so that images made to share one hash cost no more than
    // images that do not.
    constexpr int PER_HASH = 4;
    int candidates = 0;
    const auto [first, last] = ctx.decodedImages.equal_range(key);
    for (auto it = first; it != last; ++it, ++candidates) {
        const QemParseContext::DecodedImage& d = it->second;
        if (d.size == n && d.width == width && d.height == height && d.components == components &&
            std::memcmp(d.bytes, bytes, std::size_t(n)) == 0) {
            s.Skip(n, "embedded JPEG");
            pixels = d.pixels;
            return JPEG_DECODED;
        }
    }
    ImagePixels decoded;
    const int result = qem_read_embedded_jpeg(ctx, n, width, height, components, decoded);
    if (result != JPEG_DECODED)
        return result;
    pixels = std::move(decoded);
    if (candidates < PER_HASH)
        ctx.decodedImages.emplace(key, QemParseContext::DecodedImage{bytes, n, width, height, components, pixels});
    return result;
}

Mesh& qem_new_shape(QemParseContext& ctx, ShapeGroup& group)
{
    if (ctx.shapes.size() >= std::size_t(QEM_MAX_SHAPES))
        throw QemFormatError("too many shapes");
    ctx.work.ChargeOwn(QEM_RECORD_WORK);
    ctx.shapes.emplace_back();
    ctx.shapeIndex = int(ctx.shapes.size()) - 1;
    Mesh& shape = ctx.shapes.back();
    shape.materials.resize(1);
    shape.materialCount = 1;
    shape.creaseAngle = 1.0f;
    group.shapes.push_back(ctx.shapeIndex);
    ctx.uvPending = false;
    ctx.uvGroups.clear();
    ctx.uvCoords.clear();
    ctx.itrsTriangles = 0;
    ctx.triangleOrigin.clear();
    return shape;
}

void qem_read_matl(QemParseContext& ctx, Mesh& shape)
{
    CQemStream& s = ctx.stream;
    const int c = s.ReadInt();
    if (c < 1)
        throw QemFormatError("MATL with no materials");
    s.RequireCount(c, 15, "MATL");
    ctx.work.ChargeOwn(QEM_MATERIAL_WORK * c);
    std::vector<Material> materials(static_cast<std::size_t>(c));
    for (int i = 0; i < c; ++i) {
        Material& m = materials[std::size_t(i)];
        unsigned char b[11];
        s.ReadBytes(b, 11, "MATL");
        for (int k = 0; k < 3; ++k) {
            m.ambient[k] = color_byte(b[k]);
            m.diffuse[k] = color_byte(b[3 + k]);
            m.specular[k] = color_byte(b[6 + k]);
        }
        m.shininess = float(b[9]) * BYTE_TO_SHININESS;
        m.alpha = color_byte(b[10]);
        const int w = s.ReadInt();
        if (w == 0)
            continue;
        const int h = s.ReadInt(), comp = s.ReadInt(), n = s.ReadInt();
        m.texture = std::make_unique<Texture>();
        Texture& t = *m.texture;
        t.kind = TEXTURE_MATERIAL;
        t.width = w;
        t.height = h;
        t.components = comp;
        m.textureMode = 1;
        if (n == -1) {
            const int srcShape = s.ReadInt(), srcMaterial = s.ReadInt();
            share_image(t, shared_source(ctx, srcShape, srcMaterial, "MATL"), srcShape);
            continue;
        }
        if (n < 0)
            throw QemFormatError("negative image length in MATL");
        const int result = qem_read_texture_jpeg(ctx, n, w, h, comp, t.pixels);
        if (result != JPEG_DECODED) {
            t.width = t.height = t.components = 0;
            if (result < 0)
                continue; // a refused image fails alone
            break; // the remaining materials keep their defaults
        }
        t.decoded = 1;
    }
    shape.materials = std::move(materials);
    shape.materialCount = c;
}

void qem_read_mapp(QemParseContext& ctx, Mesh& shape)
{
    CQemStream& s = ctx.stream;
    const int width = s.ReadInt(), height = s.ReadInt(), components = s.ReadInt(), mapping = s.ReadInt();
    float rows[12] = {0};
    s.ReadFloats(rows, 9, "MAPP");
    if (ctx.version >= 3) {
        float dropped[3];
        s.ReadFloats(dropped, 3, "MAPP");
    }
    const int value = s.ReadInt(), modeCode = s.ReadInt(), uRepeat = s.ReadInt(), vRepeat = s.ReadInt();
    const int n = s.ReadInt();
    if (n < 0)
        throw QemFormatError("negative image length in MAPP");
    Texture& t = new_texture(shape, TEXTURE_MAPPED);
    t.width = width;
    t.height = height;
    t.components = components;
    t.mapping = mapping;
    set_inverted_placement(t, rows);
    t.value = value;
    t.mode = qem_texture_mode(modeCode);
    t.uRepeat = uRepeat;
    t.vRepeat = vRepeat;
    if (uRepeat > 1)
        t.uWrap = 0x10;
    if (vRepeat > 1)
        t.vWrap = 0x100;
    if (n == 0) {
        const int src = s.ReadInt();
        share_image(t, shared_source(ctx, src, 0, "MAPP"), src);
        return;
    }
    if (qem_read_texture_jpeg(ctx, n, width, height, components, t.pixels) == JPEG_DECODED) {
        t.decoded = 1;
        t.sourceShape = -1;
    } else {
        t.width = t.height = t.components = 0;
    }
}

void qem_read_tx2d(QemParseContext& ctx, Mesh& shape)
{
    CQemStream& s = ctx.stream;
    const int mapping = s.ReadInt();
    float rows[12];
    s.ReadFloats(rows, 12, "TX2D");
    if (ctx.version < 2)
        rows[9] = rows[10] = rows[11] = 0.0f; // version 1 files carry no usable origin
    const int kind = s.ReadInt();
    float params[5];
    s.ReadFloats(params, 5, "TX2D");
    float coords[3];
    s.ReadFloats(coords, 3, "TX2D");
    const int keys = s.ReadInt();
    s.RequireCount(keys, 24, "TX2D ramp");

    auto proc = make_mesh_part<ProceduralTexture>();
    proc->kind = kind;
    proc->frequency = params[0] * 0.1f;
    proc->amount = params[1];
    proc->octaves = std::isfinite(params[2]) ? std::clamp(params[2], 0.0f, QEM_MAX_OCTAVES) : 0.0f;
    const std::int64_t octaves = kind == 1 || kind == 2 ? std::int64_t(proc->octaves) : 0;
    proc->bias = params[3];
    proc->gain = params[4];
    proctex_set_factors(proc.get());
    proc->ramp = std::make_unique<ColorRamp>();
    ColorRamp& ramp = *proc->ramp;
    ramp.Reserve(keys);
    for (int k = 0; k < keys; ++k) {
        s.ReadFloats(&ramp.colors[3 * std::size_t(k)], 3, "TX2D ramp");
        ramp.positions[std::size_t(k)] = s.ReadFloat();
        ramp.seconds[std::size_t(k)] = s.ReadFloat();
        ramp.modes[std::size_t(k)] = s.ReadInt();
    }
    ramp.keyCount = keys;

    Texture& t = new_texture(shape, TEXTURE_PROCEDURAL);
    t.mode = 1; // modulate: the image is lit like the material it colours
    t.mapping = mapping;
    set_inverted_placement(t, rows);
    t.uScale = coords[0];
    t.vScale = coords[1];
    t.rotation = coords[2];
    t.procedural = std::move(proc);
    const int side = std::clamp(ctx.resolution, 1, QEM_MAX_TEXTURE_RESOLUTION);
    t.width = side;
    t.height = side;
    t.components = 4;
    // The pixels are rendered when the shape is built: work of the file, charged first, a pixel a
    // unit and a quarter unit more for each octave of turbulence (kinds 1 and 2 sum one noise a
    // pixel for each). Charged to the image budget like a decoded image; one it cannot afford
    // leaves the texture without pixels.
    ctx.work.Charge(std::int64_t(side) * side * (4 + octaves) / 4);
    if (ImagePixels pixels = image_pixels_allocate(std::int64_t(side) * side * 4)) {
        t.pixels = std::move(pixels);
    } else {
        t.width = t.height = t.components = 0;
    }
    noise_init();
}

void qem_read_txex(QemParseContext& ctx, Mesh& shape)
{
    CQemStream& s = ctx.stream;
    s.ReadInt(); // len
    const int value = s.ReadInt(), modeCode = s.ReadInt();
    Texture* t = material0(shape).texture.get();
    if (!t)
        return;
    t->value = value;
    t->mode = qem_texture_mode(modeCode);
}

void qem_read_cran(QemParseContext& ctx, Mesh& shape)
{
    ctx.stream.ReadInt(); // len
    shape.creaseAngle = float(ctx.stream.ReadFloat() * DEG_TO_RAD);
}

bool qem_read_shape(QemParseContext& ctx, ShapeGroup& group)
{
    qem_new_shape(ctx, group);
    CQemStream& s = ctx.stream;
    for (std::uint32_t tag = s.ReadTag(); tag != QEM_TAG_ESHA; tag = s.ReadTag()) {
        Mesh& shape = ctx.Shape();
        switch (tag) {
        case TAG_NURB: read_nurb(ctx, shape, group); break;
        case TAG_COLR: read_colr(ctx, shape); break;
        case TAG_TX2D: qem_read_tx2d(ctx, shape); break;
        case TAG_TXEX: qem_read_txex(ctx, shape); break;
        case TAG_TXBU:
            if (!read_txbu(ctx, shape)) {
                finish_shape(ctx, shape);
                return false;
            }
            break;
        case TAG_MAPP: qem_read_mapp(ctx, shape); break;
        case TAG_GEOM: read_geom(ctx, shape, group); break;
        case TAG_ITRS: read_itrs(ctx, shape, group); break;
        case TAG_UVFA: read_uvfa(ctx); break;
        case TAG_MAFA: read_mafa(ctx, shape); break;
        case TAG_MATL: qem_read_matl(ctx, shape); break;
        case TAG_CRAN: qem_read_cran(ctx, shape); break;
        case TAG_SMTY: read_int_chunk(ctx, shape.subdivisionType); break;
        case TAG_CULL: {
            int cull = 0;
            read_int_chunk(ctx, cull);
            shape.cull = static_cast<unsigned char>(cull & 0xff);
            break;
        }
        default: s.Skip(s.ReadInt(), "unknown shape chunk"); break;
        }
    }
    finish_shape(ctx, ctx.Shape());
    return true;
}
