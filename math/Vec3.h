#pragma once

#include "math/Point.h"

// Free functions on Point records for the curve, surface and mesh kernels. Points are passed by
// address; an output may be one of the inputs. One tolerance serves "equal", "zero" and "parallel".
constexpr double VEC3_TOLERANCE = 0.0001;
// Marks a normal component that could not be determined.
constexpr float VEC3_UNDEFINED = -32000.0f;

// Each writes its result into the first argument and returns it.
Point* vec3_copy(Point* dst, const Point* src); // a null dst copies nothing and gives null
Point* vec3_add(Point* out, const Point* a, const Point* b);
Point* vec3_sub(Point* out, const Point* a, const Point* b);
Point* vec3_scale(Point* out, const Point* v, double s);
Point* vec3_divide(Point* out, const Point* v, double s);
Point* vec3_negate(Point* out, const Point* v);
Point* vec3_midpoint(Point* out, const Point* a, const Point* b);
Point* vec3_add_to(Point* v, const Point* w);
Point* vec3_sub_from(Point* v, const Point* w);
Point* vec3_scale_by(Point* v, double s);
Point* vec3_divide_by(Point* v, double s);
// v divided by its length, or by 1 when the length is below the tolerance.
Point* vec3_normalized(Point* out, const Point* v);
Point* vec3_normalize(Point* v);

int vec3_equal(const Point* a, const Point* b);
double vec3_dot(const Point* a, const Point* b);
double vec3_length(const Point* v);
// 1 when either vector is (nearly) zero; otherwise the cosine clamped to [-1, 1].
double vec3_cos_angle(const Point* a, const Point* b);
double vec3_angle(const Point* a, const Point* b);
double sine_weight(double length, double x);

// Line through p along d cut with the plane through q with normal n; 0 when parallel (out untouched).
int vec3_line_plane(const Point* d, const Point* n, const Point* p, const Point* q, Point* out);
double vec3_segment_weight(const Point* a, const Point* b, const Point* d);
Point* vec3_triangle_normal(Point* out, const Point* a, const Point* b, const Point* c);
Point* vec3_common_perpendicular(Point* out, const Point* v, const Point* w);
Point* vec3_plane_perpendicular(Point* out, const Point* a, const Point* b, const Point* c);
Point* vec3_corner_tangent(Point* out, const Point* prev, const Point* cur, const Point* next);

// Newell sum over one face entry (count n, then n indices into vertices); not normalised.
Point* vec3_newell_sum(Point* out, const Point* vertices, const int* face);
// Normal of a closed polygon of n points; undefined components are VEC3_UNDEFINED.
Point* vec3_polygon_normal(Point* out, const Point* points, int n);
