#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/memory/MemoryHint.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/model/QemLimits.h"

namespace {

// What one triangulation collects from the tessellator's callbacks (handed to them as the
// polygon data, so no state outlives the call).
struct TessState {
    std::vector<int>* indices;
    GLenum primitive = 0;
    int primitiveVertices = 0;
    int parity = 1;
    bool failed = false; // a vertex without data (an intersection the tessellator could not combine)
};

void GLAPIENTRY on_begin(GLenum type, void* data)
{
    TessState* s = static_cast<TessState*>(data);
    s->primitive = type;
    s->primitiveVertices = 0;
    s->parity = 1;
}

void GLAPIENTRY on_vertex(void* vertex, void* data)
{
    TessState* s = static_cast<TessState*>(data);
    std::vector<int>& out = *s->indices;
    if (!vertex) {
        s->failed = true;
        return;
    }
    const int index = int(static_cast<const double*>(vertex)[3]);
    if (s->primitive == GL_TRIANGLE_FAN) {
        if (s->primitiveVertices >= 3) {
            const std::size_t prev = out.size() - 3;
            const int first = out[prev];
            const int last = out[prev + 2];
            out.push_back(first);
            out.push_back(last);
        }
    } else if (s->primitive == GL_TRIANGLE_STRIP) {
        if (s->primitiveVertices >= 3) {
            const std::size_t prev = out.size() - 3;
            const int a = out[prev], b = out[prev + 1], c = out[prev + 2];
            if (s->parity == 0) {
                out.push_back(a);
                out.push_back(c);
            } else {
                out.push_back(c);
                out.push_back(b);
            }
            s->parity ^= 1;
        }
    } else if (s->primitive != GL_TRIANGLES) {
        return;
    }
    out.push_back(index);
    ++s->primitiveVertices;
}

void GLAPIENTRY on_end(void*) {}

void GLAPIENTRY on_error(GLenum, void*) {}

// The tessellator is not made for non-finite or astronomically large coordinates; such faces are
// split into a plain fan instead.
bool tessellator_safe(const int* face, const float* points)
{
    for (int c = 1; c <= face[0]; ++c) {
        const float* p = points + 3 * std::size_t(face[c]);
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p[k]) || std::fabs(p[k]) > 1e18f)
                return false;
    }
    return true;
}

// The axis the tessellator drops when it projects a face into a plane: the longest of its
// normal, which it takes from the two corners furthest apart along the axis of the largest extent
// and the corner making the largest triangle with them. Its corners are visited in its own order,
// the second to the last and then the first, so that ties go as they go for it.
int projection_axis(const int* face, const float* points)
{
    const int n = face[0];
    const auto corner = [&](int k) { return points + 3 * std::size_t(face[k + 1 < n ? k + 2 : 1]); };
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    int loAt[3] = {0, 0, 0}, hiAt[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k) {
        const float* p = corner(k);
        for (int a = 0; a < 3; ++a) {
            if (p[a] < lo[a]) {
                lo[a] = p[a];
                loAt[a] = k;
            }
            if (p[a] > hi[a]) {
                hi[a] = p[a];
                hiAt[a] = k;
            }
        }
    }
    int i = 0;
    if (hi[1] - lo[1] > hi[0] - lo[0])
        i = 1;
    if (hi[2] - lo[2] > hi[i] - lo[i])
        i = 2;
    if (lo[i] >= hi[i])
        return 2; // every corner in one place
    const auto long_axis = [](const double* v) {
        int a = 0;
        if (std::fabs(v[1]) > std::fabs(v[0]))
            a = 1;
        if (std::fabs(v[2]) > std::fabs(v[a]))
            a = 2;
        return a;
    };
    const float* v1 = corner(loAt[i]);
    const float* v2 = corner(hiAt[i]);
    const double d1[3] = {double(v1[0]) - v2[0], double(v1[1]) - v2[1], double(v1[2]) - v2[2]};
    double normal[3] = {0, 0, 0}, most = 0;
    for (int k = 0; k < n; ++k) {
        const float* p = corner(k);
        const double d2[3] = {double(p[0]) - v2[0], double(p[1]) - v2[1], double(p[2]) - v2[2]};
        const double t[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                             d1[0] * d2[1] - d1[1] * d2[0]};
        const double length2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
        if (length2 > most) {
            most = length2;
            std::copy_n(t, 3, normal);
        }
    }
    return most > 0 ? long_axis(normal) : long_axis(d1); // on one line: any normal will do
}

// Whether the face's corners, projected as the tessellator projects them, run round a convex
// polygon once: every corner turns the same way (or goes straight on), and along each axis of the
// plane the edges change direction at most twice. A repeated corner, a corner that turns back or
// a polygon that winds round more than once is not convex. A turn smaller than the rounding of
// the corners' coordinates can make counts as going straight on: a circle of 100,000 corners in
// floats turns either way from corner to corner.
bool face_is_convex(const int* face, const float* points)
{
    const int n = face[0];
    const int axis = projection_axis(face, points);
    const int sAxis = (axis + 1) % 3, tAxis = (axis + 2) % 3;
    const auto at = [&](int k) {
        const float* p = points + 3 * std::size_t(face[1 + k % n]);
        return std::pair<double, double>(p[sAxis], p[tAxis]);
    };
    const auto direction = [](double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; };
    const auto count_flip = [](int d, int& way, int& flips) {
        if (d != 0) {
            flips += way != 0 && d != way;
            way = d;
        }
    };
    int turn = 0, sFlips = 0, tFlips = 0, sWay = 0, tWay = 0;
    for (int k = 0; k < n; ++k) {
        const auto [as, at_] = at(k);
        const auto [bs, bt] = at(k + 1);
        const auto [cs, ct] = at(k + 2);
        const double us = bs - as, ut = bt - at_, vs = cs - bs, vt = ct - bt;
        const double cross = us * vt - ut * vs;
        const double size = std::max({std::fabs(as), std::fabs(at_), std::fabs(bs), std::fabs(bt), std::fabs(cs),
                                      std::fabs(ct)});
        const double rounding = 4.0 * size * 0x1p-23 * (std::fabs(us) + std::fabs(ut) + std::fabs(vs) + std::fabs(vt));
        const bool straight = std::fabs(cross) <= rounding;
        if (straight && us * vs + ut * vt <= 0)
            return false;
        const int way = straight ? 0 : direction(cross);
        if (way != 0) {
            if (turn != 0 && way != turn)
                return false;
            turn = way;
        }
        count_flip(direction(us), sWay, sFlips);
        count_flip(direction(ut), tWay, tFlips);
    }
    return sFlips <= 2 && tFlips <= 2;
}

struct EdgeBox {
    double s0, s1, t0, t1;
};

bool overlap(const EdgeBox& a, const EdgeBox& b)
{
    return a.s0 <= b.s1 && b.s0 <= a.s1 && a.t0 <= b.t1 && b.t0 <= a.t1;
}

// Pairs of boxes that overlap (closed), in one sweep along s: each box, as the sweep reaches it,
// meets the boxes whose s range is still open and whose t range is not wholly below or above
// its own, counted through two Fenwick trees over the t ends.
std::int64_t overlapping_pairs(std::vector<EdgeBox>& boxes)
{
    const std::size_t n = boxes.size();
    std::sort(boxes.begin(), boxes.end(), [](const EdgeBox& a, const EdgeBox& b) { return a.s0 < b.s0; });
    std::vector<double> lows(n), highs(n);
    for (std::size_t k = 0; k < n; ++k) {
        lows[k] = boxes[k].t0;
        highs[k] = boxes[k].t1;
    }
    std::sort(lows.begin(), lows.end());
    std::sort(highs.begin(), highs.end());
    std::vector<std::int64_t> lowTree(n + 1, 0), highTree(n + 1, 0);
    const auto add = [n](std::vector<std::int64_t>& tree, std::size_t at, std::int64_t d) {
        for (std::size_t i = at + 1; i <= n; i += i & (~i + 1))
            tree[i] += d;
    };
    const auto below = [](const std::vector<std::int64_t>& tree, std::size_t count) {
        std::int64_t sum = 0;
        for (std::size_t i = count; i > 0; i -= i & (~i + 1))
            sum += tree[i];
        return sum;
    };
    const auto rank = [](const std::vector<double>& sorted, double v) {
        return std::size_t(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
    };
    // Open boxes by the end of their s range, the first to close on top.
    const auto closes_later = [&boxes](std::size_t a, std::size_t b) { return boxes[a].s1 > boxes[b].s1; };
    std::vector<std::size_t> open;
    std::int64_t pairs = 0, openCount = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const EdgeBox& box = boxes[k];
        while (!open.empty() && boxes[open.front()].s1 < box.s0) {
            const EdgeBox& done = boxes[open.front()];
            add(lowTree, rank(lows, done.t0), -1);
            add(highTree, rank(highs, done.t1), -1);
            --openCount;
            std::pop_heap(open.begin(), open.end(), closes_later);
            open.pop_back();
        }
        // Open boxes wholly below (t1 < t0 of this one) or wholly above (t0 > t1 of this one).
        const std::int64_t under = below(highTree, rank(highs, box.t0));
        const std::size_t notAbove = std::size_t(std::upper_bound(lows.begin(), lows.end(), box.t1) - lows.begin());
        const std::int64_t over = openCount - below(lowTree, notAbove);
        pairs += openCount - under - over;
        add(lowTree, rank(lows, box.t0), 1);
        add(highTree, rank(highs, box.t1), 1);
        ++openCount;
        open.push_back(k);
        std::push_heap(open.begin(), open.end(), closes_later);
    }
    return pairs;
}

} // namespace

std::vector<int> mesh_triangulate(const int* faces, int faceCount, const float* points, int* triangleCount,
                                  std::int64_t crossingsPerCorner, MeshTessellation* handed)
{
    // Room for what the faces will give (n - 2 triangles each), so that large meshes do not
    // reallocate while they are triangulated.
    std::size_t expected = 0;
    {
        const int* face = faces;
        for (int f = 0; f < faceCount; ++f) {
            if (face[0] >= 3)
                expected += 3 * std::size_t(face[0] - 2);
            face += face[0] + 1;
        }
    }
    std::vector<int> indices;
    memory_reserve_huge(indices, std::max<std::size_t>(expected, 300));
    TessState state;
    state.indices = &indices;
    GLUtesselator* tess = nullptr;
    std::vector<double> corners;

    const int* face = faces;
    for (int f = 0; f < faceCount; ++f) {
        const int n = face[0];
        if (n == 3) {
            indices.insert(indices.end(), face + 1, face + 4);
        } else if (n > 3 && (!tessellator_safe(face, points) || (n >= 5 && face_is_convex(face, points)))) {
            // A fan: for a convex face what the tessellator would make, in time linear in its
            // corners (the tessellator's sweep is not linear even for it).
            for (int c = 2; c < n; ++c) {
                indices.push_back(face[1]);
                indices.push_back(face[c]);
                indices.push_back(face[c + 1]);
            }
        } else if (n > 3 && crossingsPerCorner >= 0 &&
                   mesh_face_crossing_bound(face, points) > crossingsPerCorner * n) {
            // More crossings than were charged for: the tessellator would compute them all and,
            // as edges that cross leave it nothing it can make, give no triangles.
        } else if (n > QEM_MAX_TESSELLATED_CORNERS) {
            // Its sweep would cost more than a file may ask for (QEM_SWEEP_STEPS_PER_UNIT).
        } else if (n > 3) {
            if (handed && n >= 5) {
                ++handed->faces;
                handed->crossingPairs += mesh_face_crossing_bound(face, points);
                handed->sweepWork += mesh_face_sweep_work(face, points);
            }
            if (!tess) {
                tess = gluNewTess();
                if (!tess)
                    break;
                gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(on_begin));
                gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(on_vertex));
                gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(on_end));
                gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(on_error));
            }
            corners.resize(std::size_t(n) * 4);
            for (int c = 0; c < n; ++c) {
                const float* p = points + 3 * std::size_t(face[1 + c]);
                double* rec = corners.data() + 4 * std::size_t(c);
                rec[0] = p[0];
                rec[1] = p[1];
                rec[2] = p[2];
                rec[3] = face[1 + c];
            }
            const std::size_t before = indices.size();
            state.failed = false;
            gluTessBeginPolygon(tess, &state);
            gluTessBeginContour(tess);
            for (int c = 0; c < n; ++c) {
                double* rec = corners.data() + 4 * std::size_t(c);
                gluTessVertex(tess, rec, rec);
            }
            gluTessEndContour(tess);
            gluTessEndPolygon(tess);
            // A polygon the tessellator could not finish leaves no partial triangles behind.
            if (state.failed || (indices.size() - before) % 3 != 0)
                indices.resize(before);
        }
        face += n + 1;
    }
    if (tess)
        gluDeleteTess(tess);
    *triangleCount = int(indices.size() / 3);
    return indices;
}

std::int64_t mesh_face_crossing_bound(const int* face, const float* points)
{
    const int n = face[0];
    if (n < 4 || !tessellator_safe(face, points))
        return 0;
    const int axis = projection_axis(face, points);
    const int sAxis = (axis + 1) % 3, tAxis = (axis + 2) % 3;
    const auto box_of = [&](int k) {
        const float* a = points + 3 * std::size_t(face[1 + k]);
        const float* b = points + 3 * std::size_t(face[k + 1 < n ? k + 2 : 1]);
        return EdgeBox{std::min<double>(a[sAxis], b[sAxis]), std::max<double>(a[sAxis], b[sAxis]),
                       std::min<double>(a[tAxis], b[tAxis]), std::max<double>(a[tAxis], b[tAxis])};
    };
    constexpr int kSmall = 8;
    if (n <= kSmall) {
        // Most faces are small (quads above all): every pair, without the sweep.
        EdgeBox small[kSmall];
        for (int k = 0; k < n; ++k)
            small[k] = box_of(k);
        std::int64_t pairs = 0;
        for (int a = 0; a < n; ++a)
            for (int b = a + 2; b < n; ++b)
                pairs += (a != 0 || b != n - 1) && overlap(small[a], small[b]);
        return pairs;
    }
    std::vector<EdgeBox> boxes;
    boxes.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k)
        boxes.push_back(box_of(k));
    // Neighbours share a corner, so their boxes always overlap: n of the pairs.
    return overlapping_pairs(boxes) - n;
}

std::int64_t mesh_sweep_work(std::int64_t corners)
{
    return corners < 5 ? 0 : (corners * corners + QEM_SWEEP_STEPS_PER_UNIT - 1) / QEM_SWEEP_STEPS_PER_UNIT;
}

std::int64_t mesh_face_sweep_work(const int* face, const float* points)
{
    const int n = face[0];
    if (n < 5 || !tessellator_safe(face, points) || face_is_convex(face, points))
        return 0;
    return mesh_sweep_work(n);
}
