/*
 * Exercises two surface routines: the triangulation of a row-major surface grid, and the building
 * of a Coons patch from a loop of boundary curves. The helpers build grids with only their counts
 * and closure set, straight sampled curves, and a unit square whose top side has a raised middle
 * point. The triangle test checks the index order for open and wrapped grids, and checks that
 * degenerate or inconsistent grids give an empty list. The Coons tests feed in one closed loop,
 * four curves in loop order, reversed curves and curves of unequal length, plus boundaries that
 * must be refused, and check the grid size, the closure and the point positions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kernel/CoonsBoundary.h"
#include "geometry/kernel/SurfaceGrid.h"

namespace {

// Compares each axis separately so that a failure reports which one differs; the callers that
// compare resampled loops pass the looser 1e-4.
void ExpectPoint(const Point& p, const Point& q, float tol = 1e-5f)
{
    EXPECT_NEAR(p.x, q.x, tol);
    EXPECT_NEAR(p.y, q.y, tol);
    EXPECT_NEAR(p.z, q.z, tol);
}

// The triangulation reads only the counts, the storage size and the closure, so the points stay
// default; the size is multiplied in size_t rather than int.
SurfaceGrid grid_of(int rows, int columns, unsigned char closure)
{
    SurfaceGrid g;
    g.m_rows = rows;
    g.m_columns = columns;
    g.m_points.resize(static_cast<size_t>(rows) * columns);
    g.m_closure = closure;
    return g;
}

// Samples n evenly spaced points from a to b with both ends included; with n = 5 the parameters
// are 0, 0.25, 0.5, 0.75 and 1. n must be at least 2, or the first parameter divides zero by zero.
Curve line(Point a, Point b, int n)
{
    Curve c;
    for (int i = 0; i < n; ++i) {
        Point p;
        p.SetLerp(a, b, float(i) / float(n - 1));
        c.m_points.push_back(p);
    }
    return c;
}

// Four boundary curves of the unit square in loop order with a bump in z on the top side.
struct Square {
    Curve bottom = line({0, 0, 0}, {1, 0, 0}, 5);
    Curve right = line({1, 0, 0}, {1, 1, 0}, 5);
    Curve top = line({1, 1, 0}, {0, 1, 0}, 5);
    Curve left = line({0, 1, 0}, {0, 0, 0}, 5);
    // Of the five top points, the middle one (x = 0.5) is raised to z = 1, which gives the blend a
    // height to carry inward.
    Square() { top.m_points[2].z = 1.0f; }
};

} // namespace

TEST(SurfaceGrid, TriangleOrder)
{
    std::vector<int> indices;
    // A 2 by 2 open grid is one quad: points 0 and 1 are row 0, points 2 and 3 are row 1. It
    // splits into two triangles that share the diagonal from 0 to 3.
    surface_grid_triangles(grid_of(2, 2, 0), indices);
    EXPECT_EQ(indices, (std::vector<int>{0, 2, 3, 0, 3, 1}));

    // Wrapping the columns adds a quad from the last column back to the first, so 2 rows by 3
    // columns give 3 quads, 6 triangles and 18 indices; the first quad listed joins column 2 to
    // column 0.
    surface_grid_triangles(grid_of(2, 3, SURFACE_WRAP_COLUMNS), indices);
    ASSERT_EQ(indices.size(), 18u);
    EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 6), (std::vector<int>{2, 5, 3, 2, 3, 0}));

    // Wrapping the rows: 3 rows by 2 columns give 3 quads, and the first quad listed joins row 2
    // (points 4 and 5) back to row 0 (points 0 and 1).
    surface_grid_triangles(grid_of(3, 2, SURFACE_WRAP_ROWS), indices);
    ASSERT_EQ(indices.size(), 18u);
    EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 6), (std::vector<int>{4, 0, 1, 4, 1, 5}));

    // A single row or a single column has no quads.
    surface_grid_triangles(grid_of(1, 5, 0), indices);
    EXPECT_TRUE(indices.empty());
    surface_grid_triangles(grid_of(5, 1, 0), indices);
    EXPECT_TRUE(indices.empty());
    // The vector is filled beforehand to show that the output is cleared, not appended to, when
    // the grid yields nothing.
    indices = {1, 2, 3};
    surface_grid_triangles(SurfaceGrid(), indices);
    EXPECT_TRUE(indices.empty());

    // The grid claims 3 by 3 = 9 points but holds 8, and the mismatch gives no triangles instead
    // of indices past the end.
    SurfaceGrid lying = grid_of(3, 3, 0);
    lying.m_points.pop_back(); // counts that do not match the points
    surface_grid_triangles(lying, indices);
    EXPECT_TRUE(indices.empty());
}

TEST(Coons, TenPointLoopBecomesAFourByFourPatch)
{
    Curve loop;
    const float r = 2.0f;
    for (int i = 0; i < 10; ++i) {
        float a = 6.2831853f * i / 10.0f;
        loop.m_points.emplace_back(r * std::cos(a), r * std::sin(a), 0.1f * i);
    }
    // Repeating the first point at the end lets curve_detect_closed mark the ten-point loop as
    // closed.
    loop.m_points.push_back(loop.m_points[0]);
    curve_detect_closed(loop);
    ASSERT_TRUE(loop.m_closed);

    CoonsBoundary boundary;
    boundary.Add(&loop);
    SurfaceGrid grid;
    // Ten points do not split into four equal sides, so the loop is padded to 12 points: three
    // edges per side round a 4 by 4 grid.
    ASSERT_TRUE(boundary.Build(grid));
    EXPECT_EQ(grid.m_rows, 4);
    EXPECT_EQ(grid.m_columns, 4);
    EXPECT_EQ(grid.m_closure, 0);

    Curve padded;
    // Linear resampling gives the 12-point reference that the grid's outer ring must match.
    curve_resample(padded, loop, 2, CURVE_RESAMPLE_LINEAR);
    ASSERT_EQ(padded.Count(), 12);
    for (int i = 0; i < 4; ++i)
        ExpectPoint(grid.m_points[i], padded.m_points[i], 1e-4f);
    // The loop runs round the grid: up the last column, back along the last row.
    for (int j = 0; j < 4; ++j)
        ExpectPoint(grid.m_points[j * 4 + 3], padded.m_points[3 + j], 1e-4f);
    // Point 9 is the fourth corner: the corners sit at loop points 0, 3, 6 and 9.
    ExpectPoint(grid.m_points[3 * 4 + 0], padded.m_points[9], 1e-4f);
}

TEST(Coons, ReversedCurveGivesTheSamePatch)
{
    Square s;
    CoonsBoundary forwards;
    forwards.Add(&s.bottom);
    forwards.Add(&s.right);
    forwards.Add(&s.top);
    forwards.Add(&s.left);
    SurfaceGrid expected;
    // Five points per side give a 5 by 5 reference grid.
    ASSERT_TRUE(forwards.Build(expected));
    ASSERT_EQ(expected.m_rows, 5);

    // Reversed, the right side runs from (1, 1, 0) to (1, 0, 0); Build must orient it by its ends
    // and still give identical points.
    Curve backwards = s.right;
    std::reverse(backwards.m_points.begin(), backwards.m_points.end());
    CoonsBoundary mixed;
    mixed.Add(&s.bottom);
    mixed.Add(&backwards);
    mixed.Add(&s.top);
    mixed.Add(&s.left);
    SurfaceGrid grid;
    ASSERT_TRUE(mixed.Build(grid));
    ASSERT_EQ(grid.Count(), expected.Count());
    for (int i = 0; i < grid.Count(); ++i)
        ExpectPoint(grid.m_points[i], expected.m_points[i]);
    // The caller's curves are untouched.
    ExpectPoint(backwards.m_points[0], {1, 1, 0});

    // The blend: the middle of a flat square with one raised top point.
    ExpectPoint(expected.m_points[2 * 5 + 2], {0.5f, 0.5f, 0.5f});
    // Row 4, column 2 is the raised top point itself, so the patch passes through its boundary,
    // while the centre above gets half that height, z = 0.5.
    ExpectPoint(expected.m_points[4 * 5 + 2], {0.5f, 1.0f, 1.0f}); // the boundary stays
}

TEST(Coons, CurvesOfDifferentLengthsAreEqualised)
{
    // Sides of 3, 5, 5 and 4 points are brought up to the longest, 5, which gives a flat 5 by 5
    // grid.
    Curve c0 = line({0, 0, 0}, {1, 0, 0}, 3);
    Curve c1 = line({1, 0, 0}, {1, 1, 0}, 5);
    Curve c2 = line({1, 1, 0}, {0, 1, 0}, 5);
    Curve c3 = line({0, 1, 0}, {0, 0, 0}, 4);
    CoonsBoundary b;
    for (const Curve* c : {&c0, &c1, &c2, &c3})
        b.Add(c);
    SurfaceGrid grid;
    ASSERT_TRUE(b.Build(grid));
    EXPECT_EQ(grid.m_rows, 5);
    EXPECT_EQ(grid.m_columns, 5);
    for (const Point& p : grid.m_points)
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
}

TEST(Coons, BoundariesThatGiveNoPatch)
{
    Square s;
    SurfaceGrid grid;
    // The row count is set beforehand so the test can see that a failed Build resets it to zero.
    grid.m_rows = 7; // a failed build leaves an empty grid

    CoonsBoundary empty;
    EXPECT_FALSE(empty.Build(grid));
    EXPECT_EQ(grid.m_rows, 0);

    // A single open curve does not close a loop.
    CoonsBoundary open;
    open.Add(&s.bottom);
    EXPECT_FALSE(open.Build(grid));

    // Two curves that close a loop.
    Curve there = line({0, 0, 0}, {1, 0, 0}, 3), back = line({1, 0, 0}, {0, 0, 0}, 3);
    CoonsBoundary two;
    two.Add(&there);
    two.Add(&back);
    // Two curves that close a loop are refused, unlike one closed curve or four sides.
    EXPECT_FALSE(two.Build(grid));

    // Four curves with a gap.
    Curve gap = line({0, 1.001f, 0}, {0, 0, 0}, 5);
    CoonsBoundary broken;
    for (const Curve* c : {&s.bottom, &s.right, &s.top, &gap})
        broken.Add(c);
    // A gap of 0.001 at the start of the left side is enough to refuse the loop, so the ends must
    // meet more closely than that.
    EXPECT_FALSE(broken.Build(grid));

    // Four curves of which one is closed.
    Curve closed = s.top;
    // A curve marked closed among the four sides is refused even though its end points match.
    closed.m_closed = 1;
    CoonsBoundary withClosed;
    for (const Curve* c : {&s.bottom, &s.right, &closed, &s.left})
        withClosed.Add(c);
    EXPECT_FALSE(withClosed.Build(grid));

    // Four one-point curves at one place: the patch has no extent.
    Curve dot;
    dot.m_points.push_back({1, 1, 1});
    CoonsBoundary dots;
    for (int i = 0; i < 4; ++i)
        dots.Add(&dot);
    // Four copies of one point have no extent, so the build fails and leaves the grid empty.
    EXPECT_FALSE(dots.Build(grid));
    EXPECT_EQ(grid.Count(), 0);

    // A closed one-point loop is padded to four points and still makes a (flat) patch.
    Curve point;
    // Two equal points make a closed loop of one point; it is padded to four points, which gives a
    // 2 by 2 grid of that same point.
    point.m_points = {{2, 2, 2}, {2, 2, 2}};
    curve_detect_closed(point);
    CoonsBoundary single;
    single.Add(&point);
    ASSERT_TRUE(single.Build(grid));
    EXPECT_EQ(grid.m_rows, 2);
    for (const Point& p : grid.m_points)
        ExpectPoint(p, {2, 2, 2});
}
