// The curved-patch scheme of mesh subdivision: every edge becomes a cubic Bezier curve whose end
// tangents come from the edge's neighbourhood, and every face a patch over its edge curves.
#include <algorithm>
#include <cstdint>

#include "math/Vec3.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/mesh/MeshSubdivide.h"
#include "geometry/model/QemLimits.h"
#include "geometry/mesh/SubdivTopology.h"

namespace {

constexpr int MAX_SAMPLES = 2 * QEM_MAX_SUBDIVISION_LEVEL;
// Beyond this many faces at a vertex, repeated face normals are no longer looked for.
constexpr int MAX_NORMAL_DEDUP = 256;

bool defined(const Point& n)
{
    return n.x != VEC3_UNDEFINED && n.y != VEC3_UNDEFINED && n.z != VEC3_UNDEFINED;
}

enum class Source { None, Plane, Vertex };

class CPatchBuilder {
public:
    // polylineNormal: the normal every vertex of a polyline record takes, else null.
    CPatchBuilder(const Mesh& mesh, const SubdivTopology& topo, int n, const Point* polylineNormal)
        : m_mesh(mesh), m_t(topo), m_n(n), m_polylineNormal(polylineNormal)
    {
    }

    // Output sizes in 64 bits; false when they pass the caps.
    bool Size()
    {
        // Each original vertex is kept and each edge adds its n - 1 inner samples; with n = 4 an
        // edge gives 3 new points.
        const std::int64_t n = m_n;
        m_points = std::int64_t(m_t.vertexCount) + std::int64_t(m_t.edgeCount) * (n - 1);
        m_faces = 0;
        m_faceListLength = 0;
        for (int f = 0; f < m_t.faceCount; ++f) {
            const int k = m_t.FaceSize(f);
            if (k == 3) {
                // The inner points of the triangular grid; with n = 4 this gives 3·2/2 = 3,
                // matching the loop in Triangle (two at t = 1, one at t = 2).
                m_points += (n - 1) * (n - 2) / 2;
                // n² small triangles, each stored as its count followed by three indices.
                m_faces += n * n;
                m_faceListLength += 4 * n * n;
            } else if (k == 4) {
                // A quad keeps an (n - 1) × (n - 1) block of inner points and yields n² quads of
                // five ints each.
                m_points += (n - 1) * (n - 1);
                m_faces += n * n;
                m_faceListLength += 5 * n * n;
            } else {
                // A face of five or more corners stays one polygon through its k corners and the
                // k·(n - 1) side samples: 1 + k·n ints.
                m_faces += 1;
                m_faceListLength += 1 + k * n;
            }
        }
        const std::int64_t cap = QEM_MAX_SUBDIVIDED_FACES;
        // Checked before Build allocates anything, so an oversized request fails without touching
        // memory.
        return m_faces <= cap && m_points <= 4 * cap && m_faceListLength <= 8 * cap;
    }

    // Size must have run first, since the buffer sizes come from it. Vertex edges and normals feed
    // EdgeCurves, and the edge samples and control points must exist before any face patch reads
    // them.
    std::unique_ptr<Mesh> Build()
    {
        VertexEdges();
        VertexNormals();
        std::unique_ptr<Mesh> out = mesh_new(MESH_FACES, nullptr);
        // Every point slot is reserved up front; face interiors are appended at m_next in face
        // order.
        out->points.assign(3 * std::size_t(m_points), 0.0f);
        m_out = reinterpret_cast<Point*>(out->points.data());
        // The original vertices keep their indices 0..V-1 in the output.
        std::copy(m_mesh.points.begin(), m_mesh.points.begin() + 3 * std::ptrdiff_t(m_t.vertexCount), out->points.begin());
        // The first free slot after the vertices and all edge samples.
        m_next = m_t.vertexCount + m_t.edgeCount * (m_n - 1);
        EdgeCurves();
        m_faceList = &out->faces;
        m_faceList->reserve(std::size_t(m_faceListLength));
        for (int f = 0; f < m_t.faceCount; ++f) {
            const int k = m_t.FaceSize(f);
            if (k == 3)
                Triangle(f);
            else if (k == 4)
                Quad(f);
            else
                Polygon(f);
        }
        // Counts are those predicted by Size; the face list length is taken from what was actually
        // written.
        out->vertexCount = int(m_points);
        out->faceCount = int(m_faces);
        out->faceListLength = int(out->faces.size());
        out->subdivisionLevel = 0;
        mesh_build_edges(out.get());
        return out;
    }

private:
    const Point& P(int v) const { return m_mesh.PolygonPoints()[v]; }

    // Builds a compressed list of the edges at each vertex. Each edge end is counted into slot v +
    // 1, and the prefix sums turn the counts into start offsets. A vertex with three edges
    // therefore owns a range of length 3, and m_vertexEdgeStart[V] ends at 2·E.
    void VertexEdges()
    {
        const int V = m_t.vertexCount, E = m_t.edgeCount;
        m_vertexEdgeStart.assign(std::size_t(V) + 1, 0);
        for (int i = 0; i < 2 * E; ++i)
            ++m_vertexEdgeStart[std::size_t(m_t.edgeVerts[std::size_t(i)]) + 1];
        for (int v = 0; v < V; ++v)
            m_vertexEdgeStart[std::size_t(v) + 1] += m_vertexEdgeStart[std::size_t(v)];
        m_vertexEdges.assign(std::size_t(m_vertexEdgeStart[std::size_t(V)]), 0);
        // The start offsets are copied to serve as write cursors, so the offsets themselves stay
        // intact.
        std::vector<int> fill(m_vertexEdgeStart.begin(), m_vertexEdgeStart.end() - 1);
        for (int e = 0; e < E; ++e)
            for (int k = 0; k < 2; ++k)
                m_vertexEdges[std::size_t(fill[std::size_t(m_t.edgeVerts[2 * std::size_t(e) + k])]++)] = e;
    }

    // The normalised sum of the defined normals of a vertex's faces, each direction counted once.
    void VertexNormals()
    {
        const int V = m_t.vertexCount;
        m_normals.assign(std::size_t(V), Point());
        // A polyline record has a single normal for all vertices, so no face normals are gathered.
        if (m_polylineNormal) {
            std::fill(m_normals.begin(), m_normals.end(), *m_polylineNormal);
            return;
        }
        std::vector<Point> faceNormals(std::size_t(m_t.faceCount));
        const int* face = m_mesh.faces.data();
        for (int f = 0; f < m_t.faceCount; ++f) {
            mesh_face_normal(&faceNormals[std::size_t(f)], &m_mesh, face);
            // Face records are a count followed by that many indices, so the walk advances by
            // face[0] + 1.
            face += face[0] + 1;
        }
        const MeshVertexFaces vf = mesh_vertex_faces(&m_mesh);
        for (int v = 0; v < V; ++v) {
            const int* entry = vf[v];
            const int k = entry[0];
            Point s;
            for (int a = 1; a <= k; ++a) {
                const Point& n = faceNormals[std::size_t(entry[a])];
                if (!defined(n))
                    continue;
                // A normal is skipped when an equal one appears among the next MAX_NORMAL_DEDUP
                // entries. Two coplanar faces at a vertex then add their direction once, through
                // the later of the two.
                bool repeated = false;
                for (int b = a + 1; b <= k && b <= a + MAX_NORMAL_DEDUP && !repeated; ++b)
                    repeated = vec3_equal(&n, &faceNormals[std::size_t(entry[b])]) != 0;
                if (!repeated)
                    s += n;
            }
            vec3_normalize(&s);
            m_normals[std::size_t(v)] = s;
        }
    }

    // v is expected to be one end of e; the result is the other end.
    int Far(int e, int v) const
    {
        const int a = m_t.edgeVerts[2 * std::size_t(e)];
        return a == v ? m_t.edgeVerts[2 * std::size_t(e) + 1] : a;
    }

    bool EdgeHasFace(int e, int f) const
    {
        // At most two faces are stored per edge, so only those are checked.
        const int n = std::min(m_t.edgeFaceCount[std::size_t(e)], 2);
        for (int i = 0; i < n; ++i)
            if (m_t.edgeFaces[2 * std::size_t(e) + std::size_t(i)] == f)
                return true;
        return false;
    }

    // Where the tangent of edge e at its end v comes from; s receives the vertex of a Vertex source.
    Source TangentSource(int e, int v, int& s) const
    {
        const int b = m_vertexEdgeStart[std::size_t(v)], end = m_vertexEdgeStart[std::size_t(v) + 1];
        const int valence = end - b;
        const int faces = m_t.edgeFaceCount[std::size_t(e)];
        // Finds the first edge at v, in edge index order, other than e that passes accept, and
        // puts its far end in s.
        auto other_edge = [&](auto&& accept) {
            for (int i = b; i < end; ++i) {
                const int o = m_vertexEdges[std::size_t(i)];
                if (o != e && accept(o)) {
                    s = Far(o, v);
                    return true;
                }
            }
            return false;
        };
        // On a border edge, the other border edge at v gives the continuation when v has valence
        // 3, or valence 2 on a face of more than four corners.
        if (faces == 1) {
            const int f = m_t.edgeFaces[2 * std::size_t(e)];
            if (valence == 3 || (valence == 2 && m_t.FaceSize(f) > 4))
                if (other_edge([&](int o) { return m_t.edgeFaceCount[std::size_t(o)] == 1; }))
                    return Source::Vertex;
            return Source::None;
        }
        // Edges with no face, or with more than two, fall back to the edge direction.
        if (faces != 2)
            return Source::None;
        const int f1 = m_t.edgeFaces[2 * std::size_t(e)], f2 = m_t.edgeFaces[2 * std::size_t(e) + 1];
        const int n1 = m_t.FaceSize(f1), n2 = m_t.FaceSize(f2);
        if (n1 <= 4 && n2 <= 4) {
            // The straight continuation at a regular vertex; elsewhere (and at a valence-4 vertex
            // that has none) the plane at right angles to the vertex normal.
            if (valence == 4 && other_edge([&](int o) { return !EdgeHasFace(o, f1) && !EdgeHasFace(o, f2); }))
                return Source::Vertex;
            return Source::Plane;
        }
        // Between two large faces there is no tangent source; the edge direction is used.
        if (n1 >= 5 && n2 >= 5)
            return Source::None;
        // Across a mixed edge, the source is the edge at v that bounds the large face but not the
        // small one.
        const int big = n1 >= 5 ? f1 : f2, small = n1 >= 5 ? f2 : f1;
        if (other_edge([&](int o) { return EdgeHasFace(o, big) && !EdgeHasFace(o, small); }))
            return Source::Vertex;
        return Source::None;
    }

    // Tangent at v towards w; false when it is only the direction of the edge.
    bool Tangent(int e, int v, int w, Point& t) const
    {
        // s is only filled for a Vertex source.
        int s = -1;
        switch (TangentSource(e, v, s)) {
        case Source::Plane:
            vec3_plane_perpendicular(&t, &P(v), &P(w), &m_normals[std::size_t(v)]);
            return true;
        case Source::Vertex:
            vec3_corner_tangent(&t, &P(s), &P(v), &P(w));
            return true;
        case Source::None:
            break;
        }
        // The fallback is the unit chord from v to w; returning false lets EdgeCurves replace it
        // by mirroring the other end's tangent.
        const Point d = P(w) - P(v);
        vec3_normalized(&t, &d);
        return false;
    }

    // Rebuilds the tangent at `self` from the one given at `other` (mirrored across the chord).
    static void Mirror(const Point& self, const Point& other, const Point& otherTangent, Point& t)
    {
        // d runs from the other end to this one, and c is its cosine with the other tangent. Below
        // 0.01 the chord direction t already holds is kept. With c = 1 the result is -d/2, which
        // is the chord direction again.
        const Point d = self - other;
        const double c = vec3_cos_angle(&d, &otherTangent);
        if (c >= 0.01) {
            const Point r = otherTangent * (c * vec3_length(&d) / 2.0) - d;
            vec3_normalized(&t, &r);
        }
    }

    void EdgeCurves()
    {
        const int E = m_t.edgeCount, n = m_n;
        const std::vector<double> B = mesh_bernstein_table(n);
        m_controls.assign(4 * std::size_t(E), Point());
        for (int e = 0; e < E; ++e) {
            const int a = m_t.edgeVerts[2 * std::size_t(e)], b = m_t.edgeVerts[2 * std::size_t(e) + 1];
            Point t0, t1;
            // Both ends are computed before mirroring. Only a one-sided pair is changed; two good
            // tangents, or two fallbacks, stay as they are.
            const bool g0 = Tangent(e, a, b, t0), g1 = Tangent(e, b, a, t1);
            if (g0 && !g1)
                Mirror(P(b), P(a), t0, t1);
            else if (g1 && !g0)
                Mirror(P(a), P(b), t1, t0);
            Point* c = &m_controls[4 * std::size_t(e)];
            c[0] = P(a);
            // The inner control points sit along the end tangents, at distances given by
            // vec3_segment_weight.
            c[1] = P(a) + t0 * vec3_segment_weight(&P(a), &P(b), &t0);
            c[2] = P(b) + t1 * vec3_segment_weight(&P(b), &P(a), &t1);
            c[3] = P(b);
            for (int i = 1; i < n; ++i) {
                // Row i - 1 of the table holds the four cubic Bernstein weights at t = i/n.
                const double* w = &B[4 * std::size_t(i - 1)];
                Point p;
                for (int j = 0; j < 4; ++j)
                    p += c[j] * w[j];
                m_out[SampleIndex(e, i)] = p;
            }
        }
    }

    // The samples of edge e are contiguous, for i from 1 to n - 1. For example, V = 10, n = 4, e =
    // 2 and i = 1 give 10 + 6 + 0 = 16.
    int SampleIndex(int e, int i) const { return m_t.vertexCount + e * (m_n - 1) + (i - 1); }

    // The point s steps along the side of face f that leaves its corner k, in the face's direction.
    int Side(int f, int k, int s) const
    {
        // s runs from 0 to n. The ends map to the face's own corners, and the inner steps are
        // reversed when the edge runs against the face: with n = 4, step 1 then reads sample 3.
        const int b = m_t.faceStart[std::size_t(f)], size = m_t.FaceSize(f);
        const int from = m_t.corners[std::size_t(b + k)];
        if (s == 0)
            return from;
        if (s == m_n)
            return m_t.corners[std::size_t(b + (k + 1) % size)];
        const int e = m_t.cornerEdges[std::size_t(b + k)];
        return SampleIndex(e, m_t.edgeVerts[2 * std::size_t(e)] == from ? s : m_n - s);
    }

    // Control point j of the side of face f that leaves corner k, in the face's direction.
    const Point& SideControl(int f, int k, int j) const
    {
        const int b = m_t.faceStart[std::size_t(f)];
        const int e = m_t.cornerEdges[std::size_t(b + k)];
        // Control points are stored from the edge's first vertex, so they are read backwards, j →
        // 3 - j, when the corner is the edge's second vertex.
        const bool forward = m_t.edgeVerts[2 * std::size_t(e)] == m_t.corners[std::size_t(b + k)];
        return m_controls[4 * std::size_t(e) + std::size_t(forward ? j : 3 - j)];
    }

    void AddFace(std::initializer_list<int> corners)
    {
        m_faceList->push_back(int(corners.size()));
        m_faceList->insert(m_faceList->end(), corners.begin(), corners.end());
    }

    // A cubic triangular Bezier net over the three side curves, sampled on the grid of steps 1/N.
    void Triangle(int f)
    {
        const int n = m_n;
        // net[i][j] with i the power of the first corner's weight and j the second's.
        Point net[4][4];
        // Each side's last control point is the next side's first, so only j = 0..2 is read from
        // each of the three sides.
        net[3][0] = SideControl(f, 0, 0);
        net[2][1] = SideControl(f, 0, 1);
        net[1][2] = SideControl(f, 0, 2);
        net[0][3] = SideControl(f, 1, 0);
        net[0][2] = SideControl(f, 1, 1);
        net[0][1] = SideControl(f, 1, 2);
        net[0][0] = SideControl(f, 2, 0);
        net[1][0] = SideControl(f, 2, 1);
        net[2][0] = SideControl(f, 2, 2);
        // The single inner control point is the mean of the six side inner controls.
        Point centre;
        for (const Point* p : {&net[2][1], &net[1][2], &net[0][2], &net[0][1], &net[1][0], &net[2][0]})
            centre += *p;
        net[1][1] = centre * (1.0 / 6.0);

        // Grid (s, t): s steps towards the second corner, t towards the third.
        std::vector<int> index(std::size_t(n + 1) * std::size_t(n + 1), -1);
        auto at = [&](int s, int t) -> int& { return index[std::size_t(t) * std::size_t(n + 1) + std::size_t(s)]; };
        for (int s = 0; s <= n; ++s)
            at(s, 0) = Side(f, 0, s);
        for (int t = 1; t <= n; ++t)
            at(n - t, t) = Side(f, 1, t);
        for (int t = 1; t < n; ++t)
            at(0, t) = Side(f, 2, n - t);
        static const double fact[4] = {1, 1, 2, 6};
        for (int t = 1; t <= n - 2; ++t)
            for (int s = 1; s <= n - 1 - t; ++s) {
                // a, b and c are the barycentric weights of the first, second and third corners.
                // Each control point is weighted by 3!/(i!·j!·k!)·a^i·b^j·c^k, so at a = 1 the
                // patch reduces to net[3][0], the first corner.
                const double b = double(s) / n, c = double(t) / n, a = 1.0 - b - c;
                const double pa[4] = {1, a, a * a, a * a * a}, pb[4] = {1, b, b * b, b * b * b};
                const double pc[4] = {1, c, c * c, c * c * c};
                Point p;
                for (int i = 0; i <= 3; ++i)
                    for (int j = 0; j <= 3 - i; ++j) {
                        const int k = 3 - i - j;
                        p += net[i][j] * (6.0 / (fact[i] * fact[j] * fact[k]) * pa[i] * pb[j] * pc[k]);
                    }
                m_out[m_next] = p;
                at(s, t) = m_next++;
            }
        for (int t = 0; t < n; ++t)
            for (int s = 0; s < n - t; ++s) {
                // The upward triangle of each cell. The downward one below it exists only where it
                // stays inside the face (s + t ≤ n - 2), giving n² triangles in all.
                AddFace({at(s, t), at(s + 1, t), at(s, t + 1)});
                if (s + t <= n - 2)
                    AddFace({at(s + 1, t), at(s + 1, t + 1), at(s, t + 1)});
            }
    }

    // A Coons patch over the four side curves with the cubic Hermite blends.
    void Quad(int f)
    {
        const int n = m_n;
        std::vector<int> index(std::size_t(n + 1) * std::size_t(n + 1), -1);
        auto at = [&](int i, int j) -> int& { return index[std::size_t(j) * std::size_t(n + 1) + std::size_t(i)]; };
        // Sides 2 and 3 run against the grid's i and j directions, so they are read reversed.
        for (int i = 0; i <= n; ++i) {
            at(i, 0) = Side(f, 0, i);
            at(i, n) = Side(f, 2, n - i);
        }
        for (int j = 1; j < n; ++j) {
            at(n, j) = Side(f, 1, j);
            at(0, j) = Side(f, 3, n - j);
        }
        // h0 falls from 1 to 0 and h1 = 1 - h0, each with zero slope at both ends.
        auto h0 = [](double t) { return 2 * t * t * t - 3 * t * t + 1; };
        auto h1 = [](double t) { return 3 * t * t - 2 * t * t * t; };
        const Point A = m_out[at(0, 0)], B = m_out[at(n, 0)], C = m_out[at(n, n)], D = m_out[at(0, n)];
        for (int j = 1; j < n; ++j)
            for (int i = 1; i < n; ++i) {
                const double s = double(i) / n, t = double(j) / n;
                const double s0 = h0(s), s1 = h1(s), t0 = h0(t), t1 = h1(t);
                // Adds the two boundary lofts and subtracts the corner blend. The border samples
                // are reproduced exactly, and the interior uses only sampled points, not control
                // points.
                Point p = m_out[at(i, 0)] * t0 + m_out[at(i, n)] * t1 + (m_out[at(0, j)] * s0 + m_out[at(n, j)] * s1);
                p -= A * (s0 * t0) + B * (s1 * t0) + (D * (s0 * t1) + C * (s1 * t1));
                m_out[m_next] = p;
                at(i, j) = m_next++;
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                AddFace({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    }

    // One polygon through the face's corners and the samples of its sides.
    void Polygon(int f)
    {
        const int size = m_t.FaceSize(f);
        // Step n of each side is left out, because it equals step 0 of the next side; each corner
        // is listed once, and the total matches Size's 1 + k·n.
        m_faceList->push_back(size * m_n);
        for (int k = 0; k < size; ++k)
            for (int s = 0; s < m_n; ++s)
                m_faceList->push_back(Side(f, k, s));
    }

    const Mesh& m_mesh;
    const SubdivTopology& m_t;
    const int m_n;
    const Point* m_polylineNormal;
    std::int64_t m_points = 0, m_faces = 0, m_faceListLength = 0;
    std::vector<int> m_vertexEdgeStart, m_vertexEdges;
    std::vector<Point> m_normals;
    std::vector<Point> m_controls; // 4 a edge, from its first vertex to its second
    // Valid only while Build runs: it points into the output mesh's point array.
    Point* m_out = nullptr;
    int m_next = 0;
    std::vector<int>* m_faceList = nullptr;
};

} // namespace

std::unique_ptr<Mesh> mesh_subdivide_patches(Mesh* mesh)
{
    if (!mesh)
        return nullptr;
    const int n = mesh->subdivisionLevel;
    // n is the number of samples per edge, taken from the record's level. mesh_subdivide stores
    // 2·level there, hence the upper bound MAX_SAMPLES.
    if (n < 1 || n > MAX_SAMPLES)
        return nullptr;
    std::unique_ptr<Mesh> copy = subdiv_clean_copy(*mesh, false);
    SubdivTopology topo;
    if (!copy || !topo.Build(*copy))
        return nullptr;
    // The polyline normal is taken from the mesh as given, not from the cleaned copy.
    Point lineNormal;
    const bool polyline = (mesh->flags & MESH_POLYLINE) != 0;
    if (polyline)
        mesh_normal(&lineNormal, mesh);
    CPatchBuilder builder(*copy, topo, n, polyline ? &lineNormal : nullptr);
    // Requests past the caps return null before any output is allocated.
    if (!builder.Size())
        return nullptr;
    return builder.Build();
}

std::vector<double> mesh_bernstein_table(int n)
{
    // For n ≤ 1 the table is empty, because an edge has no inner samples.
    std::vector<double> table(4 * std::size_t(std::max(n - 1, 0)), 0.0);
    // Row i - 1 holds C(3, j)·t^j·(1 - t)^(3 - j) for t = i/n. With n = 2, the single row at t =
    // 0.5 is 1/8, 3/8, 3/8, 1/8.
    for (int i = 1; i < n; ++i) {
        const long double t = (long double)i / n;
        for (int j = 0; j < 4; ++j) {
            // C(3, j) as the product quotient 3! / (j! (3 - j)!).
            long double c = 1.0L;
            for (int k = 1; k <= j; ++k)
                c = c * (3 - k + 1) / k;
            long double w = c;
            for (int k = 0; k < j; ++k)
                w *= t;
            for (int k = 0; k < 3 - j; ++k)
                w *= 1.0L - t;
            table[4 * std::size_t(i - 1) + std::size_t(j)] = double(w);
        }
    }
    return table;
}
