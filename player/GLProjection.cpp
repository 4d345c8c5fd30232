/*
 * Works out the perspective numbers in plain arithmetic, without OpenGL calls, keeping each finite
 * and positive whatever the camera, zoom or view area.
 */
#include "player/GLProjection.h"

#include <algorithm>
#include <cmath>

#include "math/Point.h"

namespace {

constexpr double kDegreesPerRadianTwice = 114.59155902616465; // 360 / pi
constexpr double kMaxFov = 179.0;
constexpr double kMinFov = 1e-3;
constexpr float kMinZoom = 1e-6f;

} // namespace

double projection_aspect(int viewLeft, int viewTop, int viewWidth, int viewHeight)
{
    const double w = double(viewWidth) - double(viewLeft);
    const double h = double(viewHeight) - double(viewTop);
    // The negated tests also catch NaN.
    if (!(w > 0.0) || !(h > 0.0))
        return 1.0;
    return float(w / h);
}

double projection_fov(float fieldOfView, float zoom, double aspect)
{
    // The negated test also sends NaN to the smallest zoom.
    if (!(zoom >= kMinZoom))
        zoom = kMinZoom;
    double fov;
    if (fieldOfView != -1.0f) {
        fov = double(fieldOfView) / double(zoom);
    } else {
        double arg = 0.5 / double(zoom);
        if (aspect < 1.0)
            arg /= aspect;
        // With zoom 1 and aspect at least 1, arg is 0.5 and the field is 2·atan(0.5) ≈ 53.13
        // degrees. At aspect 0.5, arg becomes 1 and the field is 90 degrees.
        fov = std::atan(arg) * kDegreesPerRadianTwice;
    }
    if (!std::isfinite(fov) || fov > kMaxFov)
        fov = kMaxFov;
    return std::max(fov, kMinFov);
}

float projection_box_size(const Point& min, const Point& max)
{
    const float size = std::max({max.x - min.x, max.y - min.y, max.z - min.z});
    if (!std::isfinite(size) || !(size > 0.0f))
        return 0.0f;
    return size;
}

GLProjection projection_compute(float fieldOfView, float zoom, int viewLeft, int viewTop, int viewWidth,
                                int viewHeight, float size)
{
    GLProjection p;
    p.aspect = projection_aspect(viewLeft, viewTop, viewWidth, viewHeight);
    p.fov = projection_fov(fieldOfView, zoom, p.aspect);
    // A scene size of 10 gives planes at 0.02 and 20, so far is always 1000 times near.
    p.zNear = 2.0 * double(size) * 0.001;
    p.zFar = 2.0 * double(size);
    return p;
}
