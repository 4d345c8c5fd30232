#include "platform/physics/ConvexHull.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// qhull writes warnings and errors to the file it is given; a failed hull is reported by the
// caller in its own words, so qhull's text goes nowhere.
struct NullSink {
    FILE* file = std::fopen("/dev/null", "w");
    ~NullSink()
    {
        if (file) {
            std::fclose(file);
        }
    }
};

// One qhull run, released however the run ends.
struct QhullRun {
    qhT qh;
    explicit QhullRun(FILE* errors) { qh_zero(&qh, errors); }
    ~QhullRun()
    {
        qh_freeqhull(&qh, !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(&qh, &curlong, &totlong);
    }
    QhullRun(const QhullRun&) = delete;
    QhullRun& operator=(const QhullRun&) = delete;
};

double det3(const double a[3], const double b[3], const double c[3])
{
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

}  // namespace

void CConvexHull::Clear()
{
    m_vertices.clear();
    m_volume = 0.0;
    m_centroid = {0.0, 0.0, 0.0};
    m_unitInertia = {0.0, 0.0, 0.0};
}

bool CConvexHull::Build(const std::vector<PhysVec3>& points)
{
    Clear();
    if (points.size() < 4 || points.size() > static_cast<size_t>(INT32_MAX / 3)) {
        return false;
    }
    std::vector<coordT> coords;
    coords.reserve(points.size() * 3);
    double extent = 0.0;
    for (const PhysVec3& p : points) {
        for (double v : p) {
            if (!std::isfinite(v)) {
                return false;
            }
            coords.push_back(v);
        }
    }
    for (size_t axis = 0; axis < 3; ++axis) {
        double lo = coords[axis], hi = coords[axis];
        for (size_t i = axis; i < coords.size(); i += 3) {
            lo = std::min(lo, coords[i]);
            hi = std::max(hi, coords[i]);
        }
        extent = std::max(extent, hi - lo);
    }
    if (!(extent > 0.0) || !std::isfinite(extent)) {
        return false;
    }

    NullSink sink;
    auto run = std::make_unique<QhullRun>(sink.file);
    qhT* qh = &run->qh;
    char options[] = "qhull Qt";
    const int exitcode =
        qh_new_qhull(qh, 3, static_cast<int>(points.size()), coords.data(), False, options, nullptr, sink.file);
    if (exitcode != 0) {
        return false;
    }

    vertexT* vertex = nullptr;
    vertexT** vertexp = nullptr;
    FORALLvertices {
        const coordT* p = vertex->point;
        m_vertices.push_back({p[0], p[1], p[2]});
    }
    if (m_vertices.size() < 4) {
        Clear();
        return false;
    }
    double ref[3] = {0.0, 0.0, 0.0};
    for (const PhysVec3& v : m_vertices) {
        for (int i = 0; i < 3; ++i) {
            ref[i] += v[i];
        }
    }
    for (double& r : ref) {
        r /= static_cast<double>(m_vertices.size());
    }

    // Tetrahedra from an inner point to every (triangulated) facet: volume, first and second moments
    // about the inner point.
    double volume = 0.0;
    double first[3] = {0.0, 0.0, 0.0};
    double second[3][3] = {{0.0}};
    facetT* facet = nullptr;
    FORALLfacets {
        double corner[3][3];
        int n = 0;
        FOREACHvertex_(facet->vertices) {
            if (n < 3) {
                for (int i = 0; i < 3; ++i) {
                    corner[n][i] = vertex->point[i] - ref[i];
                }
            }
            ++n;
        }
        if (n != 3) {
            continue;
        }
        const double v = std::fabs(det3(corner[0], corner[1], corner[2])) / 6.0;
        double sum[3];
        for (int i = 0; i < 3; ++i) {
            sum[i] = corner[0][i] + corner[1][i] + corner[2][i];
            first[i] += v * sum[i] / 4.0;
        }
        // The integral of x x^T over a tetrahedron with one corner at the origin:
        // V/20 (sum of ci ci^T + (sum ci)(sum ci)^T).
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                double s = sum[r] * sum[c];
                for (int k = 0; k < 3; ++k) {
                    s += corner[k][r] * corner[k][c];
                }
                second[r][c] += v / 20.0 * s;
            }
        }
        volume += v;
    }

    // A hull that qhull accepts but that has next to no volume is as flat as one it refuses.
    if (!(volume > 1e-12 * extent * extent * extent)) {
        Clear();
        return false;
    }
    double g[3];
    for (int i = 0; i < 3; ++i) {
        g[i] = first[i] / volume;
        m_centroid[i] = ref[i] + g[i];
    }
    double cov[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            cov[r][c] = second[r][c] / volume - g[r] * g[c];
        }
    }
    m_volume = volume;
    m_unitInertia = {cov[1][1] + cov[2][2], cov[0][0] + cov[2][2], cov[0][0] + cov[1][1]};
    return true;
}
