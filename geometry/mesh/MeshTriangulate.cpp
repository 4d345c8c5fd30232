#include <algorithm>
#include <cmath>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/memory/MemoryHint.h"
#include "geometry/mesh/MeshLibrary.h"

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

} // namespace

std::vector<int> mesh_triangulate(const int* faces, int faceCount, const float* points, int* triangleCount)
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
        } else if (n > 3 && !tessellator_safe(face, points)) {
            for (int c = 2; c < n; ++c) {
                indices.push_back(face[1]);
                indices.push_back(face[c]);
                indices.push_back(face[c + 1]);
            }
        } else if (n > 3) {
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
