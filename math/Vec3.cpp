/*
 * Implements the address-passing vector helpers and the kernels' geometric routines built on them.
 * Each arithmetic helper reads every input before writing, so an output may alias an input, and
 * scalar work is done in double before each component is rounded once to float. One tolerance test
 * decides zero lengths, parallel lines and degenerate normals.
 */
#include "math/Vec3.h"

#include <cmath>

namespace {

bool below(double q)
{
    return std::fabs(q) < VEC3_TOLERANCE;
}

} // namespace

Point* vec3_copy(Point* dst, const Point* src)
{
    if (!dst)
        return nullptr;
    *dst = *src;
    return dst;
}

Point* vec3_add(Point* out, const Point* a, const Point* b)
{
    out->Set(a->x + b->x, a->y + b->y, a->z + b->z);
    return out;
}

Point* vec3_sub(Point* out, const Point* a, const Point* b)
{
    out->Set(a->x - b->x, a->y - b->y, a->z - b->z);
    return out;
}

Point* vec3_scale(Point* out, const Point* v, double s)
{
    out->Set(float(v->x * s), float(v->y * s), float(v->z * s));
    return out;
}

Point* vec3_divide(Point* out, const Point* v, double s)
{
    out->Set(float(v->x / s), float(v->y / s), float(v->z / s));
    return out;
}

Point* vec3_negate(Point* out, const Point* v)
{
    out->Set(-v->x, -v->y, -v->z);
    return out;
}

Point* vec3_midpoint(Point* out, const Point* a, const Point* b)
{
    out->Set(float((a->x + b->x) * 0.5), float((a->y + b->y) * 0.5), float((a->z + b->z) * 0.5));
    return out;
}

Point* vec3_add_to(Point* v, const Point* w)
{
    return vec3_add(v, v, w);
}

Point* vec3_sub_from(Point* v, const Point* w)
{
    return vec3_sub(v, v, w);
}

Point* vec3_scale_by(Point* v, double s)
{
    return vec3_scale(v, v, s);
}

Point* vec3_divide_by(Point* v, double s)
{
    return vec3_divide(v, v, s);
}

Point* vec3_normalized(Point* out, const Point* v)
{
    double len = vec3_length(v);
    // A vector shorter than the tolerance comes back unchanged rather than scaled up: (0.00005, 0,
    // 0) stays as it is.
    if (below(len))
        len = 1.0;
    return vec3_divide(out, v, len);
}

Point* vec3_normalize(Point* v)
{
    return vec3_normalized(v, v);
}

int vec3_equal(const Point* a, const Point* b)
{
    // Component differences are single-precision values, so the tolerance is compared at that
    // precision too: two points 0.0001 apart are distinct.
    const float tol = float(VEC3_TOLERANCE);
    return std::fabs(a->x - b->x) < tol && std::fabs(a->y - b->y) < tol && std::fabs(a->z - b->z) < tol ? 1 : 0;
}

double vec3_dot(const Point* a, const Point* b)
{
    return double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
}

double vec3_length(const Point* v)
{
    return std::sqrt(vec3_dot(v, v));
}

double vec3_cos_angle(const Point* a, const Point* b)
{
    double p = vec3_length(a) * vec3_length(b);
    // Near-zero vectors count as parallel: cosine 1, angle 0.
    if (below(p))
        return 1.0;
    double c = vec3_dot(a, b) / p;
    // Rounding can push the quotient just past ±1, which acos would turn into NaN.
    if (c > 1.0)
        c = 1.0;
    if (c < -1.0)
        c = -1.0;
    return c;
}

double vec3_angle(const Point* a, const Point* b)
{
    return std::acos(vec3_cos_angle(a, b));
}

double sine_weight(double length, double x)
{
    double s = std::sin(x);
    // The weight is zero at x = 0 and two thirds of length at x = π/2, where sin x / (sin x + 1)
    // is 1/2 and the factor 4/3 applies.
    return length * s / (s + 1.0) * 1.3333333333333333;
}

int vec3_line_plane(const Point* d, const Point* n, const Point* p, const Point* q, Point* out)
{
    double nd = vec3_dot(n, d);
    if (below(nd))
        return 0;
    Point qp;
    vec3_sub(&qp, q, p);
    // t solves n · (p + t d − q) = 0, giving n · (q − p) / (n · d).
    double t = vec3_dot(n, &qp) / nd;
    out->Set(float(p->x + d->x * t), float(p->y + d->y * t), float(p->z + d->z * t));
    return 1;
}

double vec3_segment_weight(const Point* a, const Point* b, const Point* d)
{
    Point s;
    vec3_sub(&s, b, a);
    double theta = 1.5707963267948966 - vec3_angle(d, &s);
    if (theta > VEC3_TOLERANCE) {
        Point mid, x;
        vec3_midpoint(&mid, a, b);
        // The line from a along d is cut with the plane through the midpoint that is normal to the
        // segment; the distance from a to that cut feeds sine_weight.
        if (vec3_line_plane(d, &s, a, &mid, &x)) {
            Point xa;
            vec3_sub(&xa, &x, a);
            return sine_weight(vec3_length(&xa), theta);
        }
    }
    // When d is perpendicular to the segment or points back, or the cut fails, the weight is a
    // fixed fraction of the segment length.
    return vec3_length(&s) * 0.2857142857142857;
}

Point* vec3_triangle_normal(Point* out, const Point* a, const Point* b, const Point* c)
{
    Point u, v;
    vec3_sub(&u, b, a);
    vec3_sub(&v, c, a);
    // Edge components under the tolerance become exact zeros before the cross product.
    for (float* f : {&u.x, &u.y, &u.z, &v.x, &v.y, &v.z}) {
        if (below(*f))
            *f = 0.0f;
    }
    Point n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    if (!below(n.x) || !below(n.y) || !below(n.z))
        vec3_normalize(&n);
    *out = n;
    return out;
}

Point* vec3_common_perpendicular(Point* out, const Point* v, const Point* w)
{
    // Each branch fixes one component of p and solves p · v = 0 and p · w = 0 for the rest,
    // dividing only by values above the tolerance; v = (0,0,1), w = (0,1,0) gives p = (1,0,0).
    Point p;
    if (!below(v->z)) {
        double f = -double(v->y) / v->z;
        double g = f * w->z + w->y;
        if (!below(g)) {
            double h = -double(v->x) / v->z;
            double k = (w->z * h + w->x) / g;
            p.Set(1.0f, float(-k), float(h - f * k));
        } else {
            p.Set(0.0f, 1.0f, float(f));
        }
    } else if (!below(v->y)) {
        if (!below(w->z)) {
            double b = -double(v->x) / v->y;
            p.Set(1.0f, float(b), float(-(b * w->y + w->x) / w->z));
        } else {
            p.Set(0.0f, 0.0f, 1.0f);
        }
    } else if (!below(v->x)) {
        if (!below(w->z))
            p.Set(0.0f, 1.0f, float(-double(w->y) / w->z));
        else
            p.Set(0.0f, 0.0f, 1.0f);
    } else {
        p.Set(0.0f, 0.0f, 0.0f);
    }
    vec3_normalize(&p);
    *out = p;
    return out;
}

Point* vec3_plane_perpendicular(Point* out, const Point* a, const Point* b, const Point* c)
{
    Point u, ac, t, r;
    vec3_sub(&u, b, a);
    // a + c makes the triangle's second edge c itself, so t is normal to the plane of u and c; r
    // lies in that plane, perpendicular to c, and is turned to u's side.
    vec3_add(&ac, a, c);
    vec3_triangle_normal(&t, a, b, &ac);
    vec3_common_perpendicular(&r, c, &t);
    if (-vec3_dot(&u, &r) > VEC3_TOLERANCE)
        vec3_negate(&r, &r);
    *out = r;
    return out;
}

Point* vec3_corner_tangent(Point* out, const Point* prev, const Point* cur, const Point* next)
{
    Point d1, d2, sum;
    vec3_sub(&d1, prev, cur);
    double l1 = vec3_length(&d1);
    // Dividing by −l1 makes d1 the unit direction from prev to cur: prev (0,0,0), cur (1,0,0) and
    // next (1,1,0) give a tangent of (0.7071, 0.7071, 0).
    if (!below(l1))
        vec3_divide_by(&d1, -l1);
    vec3_sub(&d2, next, cur);
    double l2 = vec3_length(&d2);
    if (!below(l2))
        vec3_divide_by(&d2, l2);
    vec3_add(&sum, &d1, &d2);
    return vec3_normalized(out, &sum);
}

Point* vec3_newell_sum(Point* out, const Point* vertices, const int* face)
{
    int n = face[0];
    double x = 0, y = 0, z = 0;
    for (int i = 1; i <= n; ++i) {
        const Point& P = vertices[face[i]];
        // i % n + 1 wraps the last corner back to the first; the triangle (0,0,0), (1,0,0),
        // (0,1,0) sums to (0, 0, 1), twice its area along its normal.
        const Point& Q = vertices[face[i % n + 1]];
        x += (double(P.z) + Q.z) * (double(P.y) - Q.y);
        y += (double(P.x) + Q.x) * (double(P.z) - Q.z);
        z += (double(P.y) + Q.y) * (double(P.x) - Q.x);
    }
    out->Set(float(x), float(y), float(z));
    return out;
}

Point* vec3_polygon_normal(Point* out, const Point* points, int n)
{
    if (n < 2) {
        out->Set(VEC3_UNDEFINED, VEC3_UNDEFINED, VEC3_UNDEFINED);
        return out;
    }
    double x = 0, y = 0, z = 0;
    for (int i = 0; i < n; ++i) {
        const Point& P = points[i];
        const Point& Q = points[(i + 1) % n];
        x += (double(P.z) + Q.z) * (double(P.y) - Q.y);
        y += (double(P.x) + Q.x) * (double(P.z) - Q.z);
        z += (double(P.y) + Q.y) * (double(P.x) - Q.x);
    }
    Point sum{float(x), float(y), float(z)};
    if (!below(sum.x) || !below(sum.y) || !below(sum.z)) {
        vec3_normalize(&sum);
    } else {
        // A degenerate polygon keeps the tiny sum only along axes where its first two points
        // differ; n ≥ 2 guarantees that points[1] exists.
        if (below(double(points[1].x) - points[0].x))
            sum.x = VEC3_UNDEFINED;
        if (below(double(points[1].y) - points[0].y))
            sum.y = VEC3_UNDEFINED;
        if (below(double(points[1].z) - points[0].z))
            sum.z = VEC3_UNDEFINED;
    }
    *out = sum;
    return out;
}
