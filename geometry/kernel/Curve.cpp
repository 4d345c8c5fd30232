/*
 * Point and polyline helpers of the curve kernel: tolerance-based equality, closing and
 * de-duplicating curves, normals, point-to-segment and point-to-curve distances, and resampling.
 * curve_resample inserts extra points along edges. curve_distribute_extra decides how many each
 * edge gets by length, curve_tangents supplies the tangents, and hermite_point places each
 * inserted point linearly or on a cubic Hermite span. Original points stay in their order.
 */
#include "geometry/kernel/Curve.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "math/Vec3.h"
#include "geometry/kernel/KernelLimits.h"

bool curve_points_equal(const Point& a, const Point& b)
{
    // The tolerance applies per axis, so points 0.0001 apart in each of x, y and z still count as
    // equal.
    const float tol = 0.0001f;
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

void curve_detect_closed(Curve& curve)
{
    if (curve.Count() >= 2 && curve_points_equal(curve.m_points.back(), curve.m_points.front())) {
        curve.m_points.pop_back();
        curve.m_closed = 1;
    }
}

void curve_remove_duplicates(Curve& out, const Curve& curve)
{
    Curve result;
    result.m_closed = curve.m_closed;
    result.m_points.reserve(curve.m_points.size());
    for (size_t i = 0; i < curve.m_points.size(); ++i) {
        // Each point is compared with its input predecessor, not with the last kept point. The
        // result is built separately and swapped in, so out may alias the input.
        if (i > 0 && curve_points_equal(curve.m_points[i], curve.m_points[i - 1]))
            continue;
        result.m_points.push_back(curve.m_points[i]);
    }
    if (result.Count() >= 2 && curve_points_equal(result.m_points.back(), result.m_points.front())) {
        result.m_points.pop_back();
        result.m_closed = 1;
    }
    out.Swap(result);
}

Point curve_newell_normal(const Point* points, int n)
{
    if (n < 3)
        return Point();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Point& p = points[i];
        const Point& q = points[(i + 1) % n];
        // Each edge p to q adds its projected-area terms. For a planar polygon the sum's length is
        // twice the area, and its direction follows the winding. An exact zero sum, from collinear
        // or cancelling points, falls back to +z.
        x += (p.y - q.y) * (p.z + q.z);
        y += (p.z - q.z) * (p.x + q.x);
        z += (p.x - q.x) * (p.y + q.y);
    }
    if (x == 0.0f && y == 0.0f && z == 0.0f)
        return Point(0.0f, 0.0f, 1.0f);
    return Point(x, y, z);
}

Point curve_bbox_centre(const std::vector<Point>& points)
{
    if (points.empty())
        return Point();
    Point lo = points[0], hi = points[0];
    for (const Point& p : points) {
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    Point mid;
    vec3_midpoint(&mid, &lo, &hi);
    return mid;
}

double point_distance(const Point& p, const Point& q)
{
    Point d = p - q;
    return vec3_length(&d);
}

double line_distance(const Point& p, const Point& origin, const Point& direction, Point* foot)
{
    Point d = p - origin;
    Point u = direction.Unit();
    // along is the signed projection of p - origin onto the unit direction. The foot lies that far
    // along the line, and the distance is the perpendicular remainder.
    double along = vec3_dot(&d, &u);
    Point onLine = u * along;
    if (foot)
        *foot = origin + onLine;
    Point off = d - onLine;
    return vec3_length(&off);
}

double segment_distance(const Point& p, const Point& origin, const Point& edge, Point* closest)
{
    Point d = p - origin;
    Point end = origin + edge;
    Point fromEnd = p - end;
    Point c;
    // The dot products choose the region. A projection before origin, or within 0.0001 past it,
    // gives origin; one at or past the end gives end; otherwise the perpendicular foot is used.
    // Example: origin (0,0,0), edge (2,0,0) and p (1,1,0) give dots 2 and -2, so the foot is
    // (1,0,0) and the distance 1. The distance is recomputed from c.
    if (vec3_dot(&d, &edge) >= 0.0001) {
        if (vec3_dot(&fromEnd, &edge) <= -0.0001)
            line_distance(p, origin, edge, &c);
        else
            c = end;
    } else {
        c = origin;
    }
    if (closest)
        *closest = c;
    return point_distance(p, c);
}

double curve_distance_to_point(const Point& p, const Curve& curve, Point* closest)
{
    int n = curve.Count();
    if (n == 0)
        return 0.0;
    const std::vector<Point>& pts = curve.m_points;
    if (n == 1) {
        if (closest)
            *closest = pts[0];
        return point_distance(p, pts[0]);
    }
    // A closed curve adds the edge from the last point back to the first. The strict < keeps the
    // earliest edge on a tie.
    int edges = curve.m_closed ? n : n - 1;
    double best = 0.0;
    Point bestPoint;
    for (int i = 0; i < edges; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % n];
        Point c;
        double d = segment_distance(p, a, b - a, &c);
        if (i == 0 || d < best) {
            best = d;
            bestPoint = c;
        }
    }
    if (closest)
        *closest = bestPoint;
    return best;
}

bool curve_nearest_vertex(const Curve& curve, const std::vector<Point>& points, int* index, Point* closest)
{
    if (points.empty() || curve.Count() == 0)
        return false;
    double best = 0.0;
    int bestIndex = 0;
    Point bestPoint;
    for (size_t j = 0; j < points.size(); ++j) {
        Point c;
        double d = curve_distance_to_point(points[j], curve, &c);
        if (j == 0 || d < best) {
            best = d;
            bestIndex = static_cast<int>(j);
            bestPoint = c;
        }
    }
    if (index)
        *index = bestIndex;
    if (closest)
        *closest = bestPoint;
    // True only when the nearest point lies within 0.0001 of the polygon. On a tie, the strict <
    // keeps the first such point.
    return best <= 0.0001;
}

void curve_tangents(std::vector<Point>& out, const Curve& curve, float tension)
{
    int n = curve.Count();
    const std::vector<Point>& p = curve.m_points;
    out.assign(static_cast<size_t>(n), Point());
    if (n <= 2)
        return;
    // Interior tangents are central differences times tension; with the tension 0.5 that
    // curve_resample passes, these are Catmull-Rom tangents. Two or fewer points leave every
    // tangent zero.
    for (int i = 1; i < n - 1; ++i)
        out[i] = (p[i + 1] - p[i - 1]) * tension;
    if (curve.m_closed) {
        out[0] = (p[1] - p[n - 1]) * tension;
        out[n - 1] = out[0];
    } else {
        out[0] = (p[1] - p[0]) * tension;
        out[n - 1] = (p[n - 1] - p[n - 2]) * tension;
    }
}

Point curve_tangent_at(const Point* points, int n, int index, bool closed, float factor)
{
    if (n <= 0 || index < 0 || index >= n)
        return Point();
    // At an open end the missing neighbour is the point itself. Example: index 0 gives factor *
    // (p1 - p0).
    const Point& prev = index > 0 ? points[index - 1] : (closed ? points[n - 1] : points[0]);
    const Point& next = index < n - 1 ? points[index + 1] : (closed ? points[0] : points[n - 1]);
    return (next - prev) * factor;
}

Point hermite_point(const Point& a, const Point& b, const Point& ta, const Point& tb, float t, int mode)
{
    if (mode != CURVE_RESAMPLE_HERMITE) {
        Point out;
        out.SetLerp(a, b, t);
        return out;
    }
    float t2 = t * t, t3 = t2 * t;
    // h0 and h1 weight the end points (h0(0) = 1, h1(1) = 1), and h2 and h3 weight the tangents.
    // Any mode other than CURVE_RESAMPLE_HERMITE returns the linear interpolation instead.
    float h0 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    float h1 = 3.0f * t2 - 2.0f * t3;
    float h2 = t * (1.0f - t) * (1.0f - t);
    float h3 = t2 * (t - 1.0f);
    return Point(h0 * a.x + h1 * b.x + h2 * ta.x + h3 * tb.x, h0 * a.y + h1 * b.y + h2 * ta.y + h3 * tb.y,
                 h0 * a.z + h1 * b.z + h2 * ta.z + h3 * tb.z);
}

std::vector<int> curve_distribute_extra(const Curve& curve, int extra)
{
    int n = curve.Count();
    int edges = n < 2 ? 0 : (curve.m_closed ? n : n - 1);
    std::vector<int> counts(static_cast<size_t>(edges), 0);
    if (edges == 0 || extra <= 0)
        return counts;
    std::vector<double> lengths(static_cast<size_t>(edges));
    for (int i = 0; i < edges; ++i)
        lengths[i] = point_distance(curve.m_points[i], curve.m_points[(i + 1) % n]);
    // A heap of (share, edge): the largest share first, the lower edge index on a tie, so each
    // extra point costs a logarithm instead of a scan over all edges.
    struct Entry {
        double share;
        int edge;
    };
    auto later = [](const Entry& a, const Entry& b) {
        if (a.share != b.share)
            return a.share < b.share;
        return a.edge > b.edge;
    };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> heap(later);
    for (int i = 0; i < edges; ++i)
        heap.push({lengths[i], i});
    // Example: edge lengths 3 and 1 with extra = 2. Edge 0 takes the first point, leaving its
    // share at 1.5. Since 1.5 > 1 it takes the second too, giving counts {2, 0}.
    for (int k = 0; k < extra; ++k) {
        Entry top = heap.top();
        heap.pop();
        int e = top.edge;
        counts[e] += 1;
        heap.push({lengths[e] / (counts[e] + 1), e});
    }
    return counts;
}

bool curve_resample(Curve& out, const Curve& curve, int extra, int mode)
{
    if (extra < 0)
        extra = 0;
    int n = curve.Count();
    // The sum is taken in long long so that n + extra cannot overflow int before the cap test.
    if (static_cast<long long>(n) + extra > KERNEL_MAX_CURVE_POINTS) {
        out.Clear();
        return false;
    }
    Curve result;
    result.m_closed = curve.m_closed;
    // With no points, the result is extra default points. With one point, it is extra + 1 copies
    // of that point.
    if (n == 0) {
        result.m_points.assign(static_cast<size_t>(extra), Point());
    } else if (n == 1) {
        result.m_points.assign(static_cast<size_t>(extra) + 1, curve.m_points[0]);
    } else if (extra == 0) {
        result.m_points = curve.m_points;
    } else {
        std::vector<int> counts = curve_distribute_extra(curve, extra);
        std::vector<Point> tangents;
        if (mode == CURVE_RESAMPLE_HERMITE)
            curve_tangents(tangents, curve, 0.5f);
        else
            tangents.assign(static_cast<size_t>(n), Point());
        const std::vector<Point>& p = curve.m_points;
        result.m_points.reserve(static_cast<size_t>(n) + extra);
        auto insert = [&](int a, int b, int k) {
            for (int j = 0; j < k; ++j) {
                // The k inserted points split an edge evenly: k = 2 gives t = 1/3 and 2/3. Each
                // original point is followed by its edge's inserted points. A closed curve's
                // closing-edge points come after its last point.
                float t = float(j + 1) / float(k + 1);
                result.m_points.push_back(hermite_point(p[a], p[b], tangents[a], tangents[b], t, mode));
            }
        };
        for (int i = 0; i < n - 1; ++i) {
            result.m_points.push_back(p[i]);
            insert(i, i + 1, counts[i]);
        }
        result.m_points.push_back(p[n - 1]);
        if (curve.m_closed)
            insert(n - 1, 0, counts[n - 1]);
    }
    out.Swap(result);
    return true;
}
