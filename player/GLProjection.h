#pragma once

// The numbers of the renderer's perspective projection: field of view from the camera and the
// zoom, aspect from the view area, near and far planes from the size of the scene.

struct Point;

struct GLProjection {
    double fov = 0.0; // degrees, vertical
    double aspect = 1.0;
    double zNear = 0.0;
    double zFar = 0.0;
};

// Width over height of the view area; 1 for an area without height or width (a window shrunk to
// nothing), so that the projection stays finite.
double projection_aspect(int viewLeft, int viewTop, int viewWidth, int viewHeight);

// The vertical field of view in degrees. A camera field of view (not -1) is divided by the zoom;
// otherwise a window one unit wide at distance one, narrowed by the zoom and, in a view higher
// than wide, by the aspect. Kept within (0, 179] degrees; a zoom that is not a positive number
// (0, negative, NaN) counts as the smallest positive zoom.
double projection_fov(float fieldOfView, float zoom, double aspect);

// The largest extent of a box; 0 when the box is missing, inverted or not finite.
float projection_box_size(const Point& min, const Point& max);

// Field of view, aspect and the planes 2 x size x 0.001 and 2 x size.
GLProjection projection_compute(float fieldOfView, float zoom, int viewLeft, int viewTop, int viewWidth,
                                int viewHeight, float size);
