#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/Point.h"
#include "player/GLProjection.h"

TEST(GLProjection, FieldOfView)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float fieldOfView, zoom;
        int width, height;
        double fov;
    } cases[] = {
        {-1.0f, 1.0f, 64, 64, 53.130102},
        {-1.0f, 2.0f, 64, 64, 28.072487},  // 2 atan(0.25)
        {-1.0f, 2.0f, 32, 64, 53.130102},  // aspect 0.5: 2 atan(0.5)
        {-1.0f, 2.0f, 128, 64, 28.072487}, // wider than high: the aspect does not count
        {120.0f, 0.5f, 64, 64, 179.0},     // 240 capped
        {60.0f, 2.0f, 64, 64, 30.0},
        {60.0f, 0.0f, 64, 64, 179.0},      // a zoom of 0 does not divide by zero
        {-1.0f, inf, 64, 64, 1e-3},        // nor does an infinite one give 0
    };
    for (const Case& c : cases) {
        const GLProjection p = projection_compute(c.fieldOfView, c.zoom, 0, 0, c.width, c.height, 10.0f);
        EXPECT_NEAR(p.fov, c.fov, 1e-4) << c.fieldOfView << " " << c.zoom << " " << c.width << "x" << c.height;
        EXPECT_TRUE(std::isfinite(p.aspect));
    }
}

TEST(GLProjection, PlanesFromTheLimitBox)
{
    const float size = projection_box_size(Point(-10, -2, -4), Point(10, 2, 4));
    EXPECT_FLOAT_EQ(size, 20.0f);
    const GLProjection p = projection_compute(-1.0f, 1.0f, 0, 0, 64, 64, size);
    EXPECT_NEAR(p.zNear, 0.04, 1e-6);
    EXPECT_NEAR(p.zFar, 40.0, 1e-6);
}

TEST(GLProjection, DegenerateViewsAndBoxes)
{
    EXPECT_DOUBLE_EQ(projection_aspect(0, 0, 64, 0), 1.0); // a window without height
    EXPECT_DOUBLE_EQ(projection_aspect(0, 0, 0, 64), 1.0);
    EXPECT_DOUBLE_EQ(projection_aspect(0, 0, 64, 32), 2.0);
    EXPECT_EQ(projection_box_size(Point(), Point()), 0.0f);               // a Limit of no size
    EXPECT_EQ(projection_box_size(Point(1, 1, 1), Point(-1, -1, -1)), 0.0f); // inverted
    EXPECT_EQ(projection_box_size(Point(0, 0, 0), Point(std::nanf(""), 1, 1)), 0.0f);
}
