#pragma once

#include <string>

// Three single-precision components: positions, directions, sizes and angles.
struct Point {
    float x, y, z;

    Point() : x(0.0f), y(0.0f), z(0.0f) {}
    Point(float px, float py, float pz) : x(px), y(py), z(pz) {}
    Point(const Point&) = default;
    Point& operator=(const Point&) = default;

    Point& Init(float px, float py, float pz) { x = px; y = py; z = pz; return *this; }
    void Set(float px, float py, float pz) { x = px; y = py; z = pz; }
    void Copy(const Point& o) { *this = o; }

    Point& operator+=(const Point& o) { x += o.x; y += o.y; z += o.z; return *this; }
    void Add(const Point& o) { *this += o; }
    Point& operator-=(const Point& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Point& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

    void MultiplyComponents(const Point& o) { x *= o.x; y *= o.y; z *= o.z; }
    void SetProduct(const Point& a, const Point& b) { x = a.x * b.x; y = a.y * b.y; z = a.z * b.z; }
    // this = b - a: the second argument minus the first.
    void SetDifference(const Point& a, const Point& b) { x = b.x - a.x; y = b.y - a.y; z = b.z - a.z; }
    void SetLerp(const Point& a, const Point& b, float t)
    {
        x = (1.0f - t) * a.x + t * b.x;
        y = (1.0f - t) * a.y + t * b.y;
        z = (1.0f - t) * a.z + t * b.z;
    }

    float Dot(const Point& o) const { return x * o.x + y * o.y + z * o.z; }
    Point Cross(const Point& o) const { return Point(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    // This point divided by its length (taken in double precision), or itself when that is 0.
    Point Unit() const;
    float Length() const;
    void Normalize();
    float Distance(const Point& o) const;

    // "%f %f %f"
    std::string ToString() const;
};

// Value arithmetic. A scalar is taken as a double and each component rounded once to float: for a
// float scalar that is exactly the float product or quotient, so callers of either kind agree.
inline Point operator+(const Point& a, const Point& b) { return Point(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Point operator-(const Point& a, const Point& b) { return Point(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Point operator-(const Point& a) { return Point(-a.x, -a.y, -a.z); }
inline Point operator*(const Point& v, double s) { return Point(float(v.x * s), float(v.y * s), float(v.z * s)); }
inline Point operator*(double s, const Point& v) { return v * s; }
inline Point operator/(const Point& v, double s) { return Point(float(v.x / s), float(v.y / s), float(v.z / s)); }
