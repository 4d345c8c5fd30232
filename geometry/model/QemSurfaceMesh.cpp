#include "geometry/model/QemSurfaceMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/kernel/CoonsBoundary.h"
#include "geometry/kernel/CurveInterpolator.h"
#include "geometry/kernel/CurveParams.h"
#include "geometry/kernel/KernelLimits.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/kernel/Sweep.h"

namespace {

bool finite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool all_finite(const std::vector<Point>& points)
{
    return std::all_of(points.begin(), points.end(), finite);
}

// The points a curve record may generate: its samples (at most s per control or data point and
// one more) and, for an interpolating curve, its linear system, which weighs c * c / 4 for c data
// points (the solver is dense; at most KERNEL_MAX_INTERPOLATION_POINTS of them are solved).
std::int64_t curve_work(const QemCurveRecord& record)
{
    const std::int64_t s = std::max(record.samples, 0);
    const std::int64_t c = std::int64_t(record.points.size());
    const std::int64_t samples = s * (c + 1) + 1;
    switch (record.kind) {
    case QemCurveKind::Nurbs:
        return samples;
    case QemCurveKind::Smooth:
        if (record.smoothKind == CURVE_SMOOTH_INTERPOLATE) {
            const std::int64_t solved = std::min<std::int64_t>(c, KERNEL_MAX_INTERPOLATION_POINTS);
            return samples + solved * solved / 4;
        }
        return record.smoothKind == CURVE_SMOOTH_APPROXIMATE ? samples : 0;
    case QemCurveKind::Points:
    case QemCurveKind::None:
        break;
    }
    return 0;
}

// An upper bound of the grid a surface's builder can make from these curves; it also bounds the
// builders' nearest-vertex searches (profile points times path points).
std::int64_t grid_points(const QemSurfaceRecord& record, const std::vector<Curve>& curves)
{
    auto count = [&curves](std::size_t i) { return i < curves.size() ? std::int64_t(curves[i].Count()) : 0; };
    switch (record.kind) {
    case QemSurfaceKind::Coons:
        if (curves.size() == 1) {
            // One loop padded to a multiple of 4 points and cut into four sides of a quarter each.
            const std::int64_t side = (count(0) + 3) / 4 + 1;
            return side * side;
        }
        if (curves.size() == 4) {
            std::int64_t m = 0;
            for (std::size_t i = 0; i < 4; ++i)
                m = std::max(m, count(i));
            return m * m;
        }
        return 0; // refused before any work
    case QemSurfaceKind::Sweep:
        if (record.thirdCurve != 0)
            return count(0) * std::max(count(1), count(2));
        // A profile touching the path makes one row more than the path has points.
        return count(0) * (count(1) + 1);
    case QemSurfaceKind::Extrusion:
        return count(0) * count(1);
    }
    return 0;
}

// Which curves of a surface are closed by the closing rule: every curve of a Coons patch, the
// profile and the path (or first rail) of a sweep, both curves of an extrusion; never a second rail.
bool closed_by_rule(QemSurfaceKind kind, std::size_t place)
{
    return kind == QemSurfaceKind::Coons || place < 2;
}

// Builds the grid; false when the builder made none.
bool build_grid(const QemSurfaceRecord& record, const std::vector<Curve>& curves, SurfaceGrid& grid)
{
    switch (record.kind) {
    case QemSurfaceKind::Coons: {
        CoonsBoundary boundary;
        for (const Curve& c : curves)
            boundary.Add(&c);
        return boundary.Build(grid);
    }
    case QemSurfaceKind::Sweep: {
        if (curves.size() < 2 || (record.thirdCurve != 0 && curves.size() < 3))
            return false;
        CSweep sweep;
        sweep.SetProfile(curves[0]);
        if (record.thirdCurve == 0) {
            sweep.SetScales(record.endScale, curves[1]);
            sweep.Sweep(grid, curves[1], record.sweepOption, Point(0, 0, 0));
        } else {
            sweep.SweepRails(grid, curves[1], curves[2]);
        }
        return grid.Count() > 0;
    }
    case QemSurfaceKind::Extrusion: {
        if (curves.size() < 2)
            return false;
        CSweep sweep;
        sweep.SetProfile(curves[0]);
        sweep.Extrude(grid, curves[1]);
        return grid.Count() > 0;
    }
    }
    return false;
}

} // namespace

bool qem_curve_from_record(const QemCurveRecord& record, Curve& out, CQemWorkBudget& work)
{
    out.Clear();
    if (!all_finite(record.points))
        return false;
    work.Charge(curve_work(record));
    switch (record.kind) {
    case QemCurveKind::Points:
        out.m_points = record.points;
        break;
    case QemCurveKind::Nurbs:
        curve_evaluate_ncur(out, record.points, record.knots, record.rational == 1 ? &record.weights : nullptr,
                            record.samples);
        break;
    case QemCurveKind::Smooth:
        curve_evaluate_smoo(out, record.smoothKind, record.points, record.samples);
        break;
    case QemCurveKind::None:
        break;
    }
    return true;
}

void qem_grid_to_mesh(const SurfaceGrid& grid, Mesh& shape)
{
    const int count = grid.Count();
    // The grid points are both the polygon points and the render vertices.
    shape.points.resize(std::size_t(count) * 3);
    if (count > 0)
        std::memcpy(shape.points.data(), grid.m_points.data(), std::size_t(count) * sizeof(Point));
    shape.vertexCount = count;
    shape.faces.clear();
    shape.edges.clear();
    shape.edgeFlags.clear();
    shape.faceCount = shape.faceListLength = shape.edgeCount = 0;
    shape.verticesShared = 1;
    shape.vertices.clear();
    shape.renderVertexCount = count;
    surface_grid_triangles(grid, shape.triangles);
    shape.triangleCount = int(shape.triangles.size() / 3);
    shape.normals.clear();
    shape.texCoords.clear();
    shape.triangleMaterials.clear();
    shape.built = 1;
    mesh_compute_normals(&shape);
    mesh_compute_texcoords(&shape);
}

bool qem_build_surface_mesh(const QemSurfaceRecord& record, Mesh& shape, CQemWorkBudget& work)
{
    std::vector<Curve> curves(record.curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        qem_curve_from_record(record.curves[i], curves[i], work);
        if (closed_by_rule(record.kind, i))
            curve_detect_closed(curves[i]);
    }
    const std::int64_t points = grid_points(record, curves);
    if (points > KERNEL_MAX_GRID_POINTS)
        return false;
    // A grid point and the two triangles of the cell it starts at most.
    work.Charge(3 * points);

    SurfaceGrid grid;
    if (!build_grid(record, curves, grid))
        return false;
    // Overflowing transforms (huge coordinates or scales) would hand the renderer infinities.
    if (!all_finite(grid.m_points))
        return false;
    qem_grid_to_mesh(grid, shape);
    return shape.renderVertexCount > 0;
}
