#pragma once

#include <vector>

#include "math/Point.h"

// A kernel curve: sample points in curve order and a closed flag. A closed curve's last point
// joins its first; the first point is not repeated at the end.
struct Curve {
    std::vector<Point> m_points;
    unsigned char m_closed = 0;

    int Count() const { return static_cast<int>(m_points.size()); }
    void Clear()
    {
        m_points.clear();
        m_closed = 0;
    }
    void Swap(Curve& other)
    {
        m_points.swap(other.m_points);
        std::swap(m_closed, other.m_closed);
    }
};

// Resampling modes of curve_resample.
constexpr int CURVE_RESAMPLE_LINEAR = 0;
constexpr int CURVE_RESAMPLE_HERMITE = 2;

// Two points of the curve kernel are equal when they differ by at most 0.0001 in x, y and z.
bool curve_points_equal(const Point& a, const Point& b);

// Drops a last point that equals the first (at least two points) and marks the curve closed.
void curve_detect_closed(Curve& curve);
// out = the points with every point equal to its predecessor dropped, the input's closed flag, and
// a last point equal to the first removed (out then closed). out may be the input.
void curve_remove_duplicates(Curve& out, const Curve& curve);

// Newell sum over the closed polygon (not normalised); (0, 0, 0) for fewer than 3 points and
// (0, 0, 1) when the sum is exactly zero.
Point curve_newell_normal(const Point* points, int n);
// Centre of the axis-aligned bounding box; (0, 0, 0) for no points.
Point curve_bbox_centre(const std::vector<Point>& points);

double point_distance(const Point& p, const Point& q);
// Distance of p from the line through origin along direction (a zero direction: from origin).
double line_distance(const Point& p, const Point& origin, const Point& direction, Point* foot);
// Distance of p from the segment origin .. origin + edge, with the closest point.
double segment_distance(const Point& p, const Point& origin, const Point& edge, Point* closest);
// Distance of p from the curve's polygon (closing edge included when closed); 0 for an empty curve.
double curve_distance_to_point(const Point& p, const Curve& curve, Point* closest);
// The first of points nearest to the curve's polygon and the closest curve point; true when that
// distance is at most 0.0001. No points or an empty curve: false, index and closest untouched.
bool curve_nearest_vertex(const Curve& curve, const std::vector<Point>& points, int* index, Point* closest);

// Tangents of every point with the given tension.
void curve_tangents(std::vector<Point>& out, const Curve& curve, float tension);
// One tangent: factor * (next - previous); at open ends the point itself stands in.
Point curve_tangent_at(const Point* points, int n, int index, bool closed, float factor);
// Point at t of the edge a..b: linear, or cubic Hermite with tangents ta and tb.
Point hermite_point(const Point& a, const Point& b, const Point& ta, const Point& tb, float t, int mode);
// How many of the extra points each edge receives (edges in order, closing edge last): one at a
// time to the edge with the largest share length / (received + 1), the first on a tie.
std::vector<int> curve_distribute_extra(const Curve& curve, int extra);
// A copy of the curve with extra points inserted (negative counts as 0). False, out empty, when
// the result would exceed the curve point cap.
bool curve_resample(Curve& out, const Curve& curve, int extra, int mode);
