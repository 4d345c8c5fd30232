/*
 * Exercises CSweep, which copies a profile curve along a path and writes the copies as the rows of
 * a surface grid, along with its two-rail sweep and its extrusion. Each test sets the profile
 * first, optionally sets scales along the path, then calls Sweep, SweepRails or Extrude and
 * inspects the grid, the profile centre and normal, the scales or the frames. The rows come out in
 * reverse path order, so the last row is the copy at the first path point. The cases cover
 * translating, turning, bending and mitring, closed paths and profiles, repeated and degenerate
 * points, reversed inputs, and inputs so large they are refused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/Vec3.h"
#include "geometry/kernel/Sweep.h"

namespace {

// Compares each axis separately so that a failure names the axis; the tests that rotate or
// resample pass looser tolerances.
void ExpectPoint(const Point& p, const Point& q, float tol = 1e-5f)
{
    EXPECT_NEAR(p.x, q.x, tol);
    EXPECT_NEAR(p.y, q.y, tol);
    EXPECT_NEAR(p.z, q.z, tol);
}

// The closed flag is set directly from the argument, not detected from the end points.
Curve make_curve(std::vector<Point> points, bool closed = false)
{
    Curve c;
    c.m_points = std::move(points);
    c.m_closed = closed ? 1 : 0;
    return c;
}

// A counter-clockwise square in the z = 0 plane (normal +z), away from the origin.
Curve square(float x0 = 2.0f, float y0 = 0.0f, bool closed = true)
{
    // The corners run (x0, y0), (x0 + 1, y0), (x0 + 1, y0 + 1), (x0, y0 + 1), which is
    // counter-clockwise seen from +z; with the defaults the centre is (2.5, 0.5, 0), off any path
    // through the origin.
    return make_curve({{x0, y0, 0}, {x0 + 1, y0, 0}, {x0 + 1, y0 + 1, 0}, {x0, y0 + 1, 0}}, closed);
}

const Point& at(const SurfaceGrid& g, int row, int column)
{
    // Row-major lookup: row r starts at r * m_columns, computed in size_t.
    return g.m_points[static_cast<size_t>(row) * g.m_columns + column];
}

} // namespace

TEST(Sweep, OptionValuesFromFlags)
{
    // Each pair holds an input flag value and the option that sweep_option_from_flags must return
    // for it.
    const int table[][2] = {{0, 0x14}, {1, 0x15}, {0x21, 0x11}, {0x10, 0x16}, {0x40, 0x17}, {0x30, 0x12}};
    for (const auto& row : table)
        EXPECT_EQ(sweep_option_from_flags(row[0]), row[1]) << row[0];
}

TEST(Sweep, TranslateRowsWithoutTurn)
{
    Curve profile = square();
    // A two-point path straight up +z, along the profile normal; the grid gets one row per path
    // point and one column per profile point.
    Curve path = make_curve({{0, 0, 0}, {0, 0, 1}});
    CSweep sweep;
    sweep.SetProfile(profile);
    sweep.SetScales(1.0f, path);
    SurfaceGrid grid;
    sweep.Sweep(grid, path, 0x13, Point());
    ASSERT_EQ(grid.m_rows, 2);
    ASSERT_EQ(grid.m_columns, 4);
    const Point c = sweep.ProfileCentre();
    ExpectPoint(c, {2.5f, 0.5f, 0});
    for (int j = 0; j < 4; ++j) {
        const Point& p = profile.m_points[j];
        // Each copy is the profile moved so that its centre lands on a path point. For p = (2, 0,
        // 0) and c = (2.5, 0.5, 0), row 1 (the origin) holds (-0.5, -0.5, 0), and row 0 adds 1 in
        // z.
        ExpectPoint(at(grid, 0, j), {p.x - c.x, p.y - c.y, p.z + 1 - c.z});
        ExpectPoint(at(grid, 1, j), {p.x - c.x, p.y - c.y, p.z - c.z});
    }
    // The closed profile wraps the columns, while the open path leaves the rows unwrapped.
    EXPECT_EQ(grid.m_closure, SURFACE_WRAP_COLUMNS);
}

TEST(Sweep, TranslateTurnsOnlyTheFirstCopy)
{
    // A profile in the x = 0 plane (normal +x) along a path in +z: bit 4 turns the first copy only.
    Curve profile = make_curve({{0, 2, 0}, {0, 3, 0}, {0, 3, 1}, {0, 2, 1}}, true);
    Curve path = make_curve({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    CSweep sweep;
    sweep.SetProfile(profile);
    // The Newell normal of these four points in the x = 0 plane is +x, across the path's +z
    // direction.
    ExpectPoint(sweep.ProfileNormal(), {1, 0, 0});
    SurfaceGrid grid;
    sweep.Sweep(grid, path, 0x17, Point());
    ASSERT_EQ(grid.m_rows, 3);
    // First frame (last row): the profile plane now faces +z.
    Point n = curve_newell_normal(&at(grid, 2, 0), 4);
    // Row 2 is the first frame: its normal has lost its x part and now points along the path.
    EXPECT_NEAR(n.x, 0.0f, 1e-5f);
    EXPECT_GT(n.z, 0.0f);
    // Later frames keep the profile's own orientation.
    Point n0 = curve_newell_normal(&at(grid, 0, 0), 4);
    // Row 0, the last frame, keeps the +x normal, which shows that only the first copy turned.
    EXPECT_GT(n0.x, 0.0f);
    EXPECT_NEAR(n0.z, 0.0f, 1e-5f);
}

TEST(Sweep, TouchingProfileSplitsThePath)
{
    // This profile has a vertex at the origin, which is also the middle path point.
    Curve profile = make_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
    Curve path = make_curve({{0, 0, -1}, {0, 0, 0}, {0, 0, 1}});
    CSweep sweep;
    sweep.SetProfile(profile);
    sweep.SetScales(1.0f, path);
    SurfaceGrid grid;
    sweep.Sweep(grid, path, 0x13, Point());
    ASSERT_EQ(grid.m_rows, 4); // the touching vertex has two frames
    for (int j = 0; j < 4; ++j) {
        const Point& p = profile.m_points[j];
        // The copies are not recentred here: the profile moves by each path offset directly, and
        // the shared origin gives two rows, 1 and 2, both equal to the profile.
        ExpectPoint(at(grid, 0, j), p + Point(0, 0, 1));
        ExpectPoint(at(grid, 1, j), p);
        ExpectPoint(at(grid, 2, j), p);
        ExpectPoint(at(grid, 3, j), p + Point(0, 0, -1));
    }
}

TEST(Sweep, SinglePointPathGivesOneRow)
{
    CSweep sweep;
    sweep.SetProfile(square());
    SurfaceGrid grid;
    // One path point gives one copy and no quads, so no triangles.
    sweep.Sweep(grid, make_curve({{5, 5, 5}}), 0x14, Point());
    EXPECT_EQ(grid.m_rows, 1);
    std::vector<int> indices;
    surface_grid_triangles(grid, indices);
    EXPECT_TRUE(indices.empty());

    // An empty path clears the grid, including what the previous call left in it.
    sweep.Sweep(grid, make_curve({}), 0x14, Point());
    EXPECT_EQ(grid.m_rows, 0);
    EXPECT_EQ(grid.Count(), 0);
}

TEST(Sweep, ClosedPathAndProfileWrap)
{
    CSweep sweep;
    sweep.SetProfile(square(0.5f, 0.5f));
    // With a closed four-point path and a closed profile, both the rows and the columns wrap, so
    // there are 4 by 4 quads, each giving 6 indices: 96 in all.
    Curve path = make_curve({{0, 0, 0}, {0, 0, 3}, {3, 0, 3}, {3, 0, 0}}, true);
    sweep.SetScales(1.0f, path);
    SurfaceGrid grid;
    sweep.Sweep(grid, path, 0x15, Point());
    EXPECT_EQ(grid.m_closure, SURFACE_WRAP_ROWS | SURFACE_WRAP_COLUMNS);
    ASSERT_EQ(grid.m_rows, 4);
    std::vector<int> indices;
    surface_grid_triangles(grid, indices);
    EXPECT_EQ(indices.size(), 6u * 4 * 4);
}

TEST(Sweep, RepeatedPathPointLosesTheTaper)
{
    Curve path = make_curve({{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 2}});
    CSweep sweep;
    sweep.SetProfile(square());
    // Point 2 repeats point 1; SetScales still gives one scale for each of the four points, ending
    // at the end scale of 3.
    sweep.SetScales(3.0f, path);
    ASSERT_EQ(sweep.Scales().size(), 4u);
    EXPECT_FLOAT_EQ(sweep.Scales()[3], 3.0f);
    SurfaceGrid grid;
    sweep.Sweep(grid, path, 0x13, Point());
    // Sweep drops the repeat, leaving 3 rows, and resets every scale to 1, so each copy keeps a
    // unit edge.
    ASSERT_EQ(grid.m_rows, 3);
    for (float s : sweep.Scales())
        EXPECT_FLOAT_EQ(s, 1.0f);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(point_distance(at(grid, r, 0), at(grid, r, 1)), 1.0, 1e-5);

    // Without a repeat the profile grows to the end scale.
    Curve clean = make_curve({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    // On the clean path the scale runs by distance from 1 at the start to 3 at the end: the middle
    // copy (row 1) gets 2 and the last copy (row 0) gets 3.
    sweep.SetScales(3.0f, clean);
    sweep.Sweep(grid, clean, 0x13, Point());
    EXPECT_NEAR(point_distance(at(grid, 0, 0), at(grid, 0, 1)), 3.0, 1e-5);
    EXPECT_NEAR(point_distance(at(grid, 1, 0), at(grid, 1, 1)), 2.0, 1e-5);
}

TEST(Sweep, ScalesOfAPathWithoutLength)
{
    CSweep sweep;
    // All three points coincide, so there is no length to spread the taper over, and each scale is
    // 1.
    sweep.SetScales(2.0f, make_curve({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
    ASSERT_EQ(sweep.Scales().size(), 3u);
    for (float s : sweep.Scales())
        EXPECT_EQ(s, 1.0f);
    // An empty path gives an empty scale list.
    sweep.SetScales(2.0f, make_curve({}));
    EXPECT_TRUE(sweep.Scales().empty());
}

TEST(Sweep, ProfileAgainstThePathIsReversed)
{
    Curve profile = square();
    // The path runs -z, against the profile's +z normal, so the profile is reversed: column j
    // holds profile point 3 - j, and the stored normal becomes -z.
    Curve path = make_curve({{0, 0, 0}, {0, 0, -1}});
    CSweep sweep;
    sweep.SetProfile(profile);
    SurfaceGrid grid;
    sweep.Sweep(grid, path, 0x13, Point());
    ASSERT_EQ(grid.m_columns, 4);
    const Point c = sweep.ProfileCentre();
    for (int j = 0; j < 4; ++j) {
        const Point& p = profile.m_points[3 - j];
        ExpectPoint(at(grid, 1, j), {p.x - c.x, p.y - c.y, p.z - c.z});
    }
    ExpectPoint(sweep.ProfileNormal(), {0, 0, -1});
}

TEST(Sweep, BendKeepsTheProfileRigidRoundACorner)
{
    // A unit square centred on the origin, so each of its edges has length 1.
    Curve profile = make_curve({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, true);
    // The path rises to (0, 0, 8) and then turns to +x, a right-angle corner at its third point.
    Curve path = make_curve({{0, 0, 5}, {0, 0, 6}, {0, 0, 8}, {2, 0, 8}, {4, 0, 8}});
    CSweep sweep;
    sweep.SetProfile(profile);
    sweep.SetScales(1.0f, path);
    SurfaceGrid grid;
    sweep.Sweep(grid, path, 0x15, Point());
    ASSERT_EQ(grid.m_rows, 5);
    // Every row must keep sides of length 1: the bend rotates the copies without shearing or
    // scaling them.
    for (int r = 0; r < grid.m_rows; ++r) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(point_distance(at(grid, r, j), at(grid, r, (j + 1) % 4)), 1.0, 1e-4) << r;
    }
    // The last copy faces along the last edge (+x) and is centred on the last path point.
    Point n = curve_newell_normal(&at(grid, 0, 0), 4);
    // Row 0 holds the copy at the last path point, and its normal lies along +x, the direction of
    // the last edge.
    EXPECT_NEAR(n.y, 0.0f, 1e-4f);
    EXPECT_NEAR(n.z, 0.0f, 1e-4f);
    EXPECT_GT(n.x, 0.0f);
    // The bounding-box centre of row 0's four points must be the last path point.
    Point centre = curve_bbox_centre(std::vector<Point>(grid.m_points.begin(), grid.m_points.begin() + 4));
    ExpectPoint(centre, {4, 0, 8}, 1e-4f);
}

TEST(Sweep, MitreCopyLiesInTheMitrePlane)
{
    Curve profile = make_curve({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, true);
    // One right-angle corner at (0, 0, 2) between +z and +x; the mitre plane bisects the two
    // directions, with normal (1, 0, 1).
    Curve path = make_curve({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}});
    CSweep sweep;
    sweep.SetProfile(profile);
    sweep.SetScales(1.0f, path);
    SurfaceGrid grid;
    sweep.Sweep(grid, path, 0x16, Point());
    ASSERT_EQ(grid.m_rows, 3);
    // Row 1 is the copy at the corner (0, 0, 2): on the plane with normal (1, 0, 1).
    for (int j = 0; j < 4; ++j) {
        const Point& p = at(grid, 1, j);
        // A point on that plane through (0, 0, 2) satisfies x + (z - 2) = 0.
        EXPECT_NEAR(p.x + (p.z - 2.0f), 0.0f, 1e-5f);
    }
}

TEST(Sweep, TwoRailsStretchTheProfile)
{
    // The ends of this open profile touch the first points of the two rails.
    Curve profile = make_curve({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
    Curve rail1 = make_curve({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    // The second rail moves away, so the span grows from 1 to 2 to 3 and the profile is stretched
    // to match.
    Curve rail2 = make_curve({{1, 0, 0}, {2, 0, 1}, {3, 0, 2}});
    CSweep sweep;
    sweep.SetProfile(profile);
    SurfaceGrid grid;
    sweep.SweepRails(grid, rail1, rail2);
    ASSERT_EQ(grid.m_rows, 3);
    // Row 2 - i belongs to rail point i, and the end columns lie exactly on the rails.
    for (int i = 0; i < 3; ++i) {
        const int row = 2 - i;
        ExpectPoint(at(grid, row, 0), rail1.m_points[i]);
        ExpectPoint(at(grid, row, 2), rail2.m_points[i]);
    }

    // The second rail given backwards is reversed first.
    Curve backwards = rail2;
    std::reverse(backwards.m_points.begin(), backwards.m_points.end());
    // Reversed, the rail starts at (3, 0, 2), far from the profile; it is turned round, so row 0
    // still ends there.
    sweep.SweepRails(grid, rail1, backwards);
    ASSERT_EQ(grid.m_rows, 3);
    ExpectPoint(at(grid, 0, 2), {3, 0, 2});

    // Rails that do not touch the profile make no frames.
    Curve away = make_curve({{5, 5, 5}, {5, 5, 6}, {5, 5, 7}});
    // This rail starts at (5, 5, 5) and touches no profile point, so the grid is emptied.
    sweep.SweepRails(grid, rail1, away);
    EXPECT_EQ(grid.m_rows, 0);
    EXPECT_EQ(grid.Count(), 0);
}

TEST(Sweep, TwoRailsWithRepeatedPointsFollowTheCleanedRails)
{
    Curve profile = make_curve({{0, 0, 0}, {1, 0, 0}});
    Curve rail1 = make_curve({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    // More points as handed in, but the same number once the repeats are gone.
    Curve rail2 = make_curve({{1, 0, 0}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 2}});
    CSweep sweep;
    sweep.SetProfile(profile);
    SurfaceGrid grid;
    sweep.SweepRails(grid, rail1, rail2);
    // The repeats are dropped before the rails are paired, so both rails have three points, and
    // row 0 ends on (1, 0, 2).
    ASSERT_EQ(grid.m_rows, 3);
    ExpectPoint(at(grid, 0, 1), {1, 0, 2});

    // A rail point on the other rail: the stretch of a zero-length segment counts as 1.
    Curve pinch = make_curve({{1, 0, 0}, {0, 0, 1}, {1, 0, 2}});
    // The middle point of pinch equals rail1's middle point, so the span there has zero length,
    // yet the points must stay finite.
    sweep.SweepRails(grid, rail1, pinch);
    ASSERT_EQ(grid.m_rows, 3);
    for (const Point& p : grid.m_points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));

    // A rail that is a single point (after dropping repeats) gives no frames.
    sweep.SweepRails(grid, make_curve({{0, 0, 0}}), rail2);
    EXPECT_EQ(grid.m_rows, 0);
}

TEST(Sweep, ExtrusionFramesFollowTheDistanceFromTheAxis)
{
    // The path starts on the profile vertex (1, 0, 0), so the first frame is the profile
    // unchanged.
    Curve profile = make_curve({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, true);
    Curve path = make_curve({{1, 0, 0}, {1, 0, 1}, {1.5f, 0, 2}});
    CSweep sweep;
    sweep.SetProfile(profile);
    SurfaceGrid grid;
    sweep.Extrude(grid, path);
    ASSERT_EQ(grid.m_rows, 3);
    EXPECT_EQ(grid.m_closure, SURFACE_WRAP_COLUMNS);
    // The copy of the vertex on the profile is the profile itself (last row: first frame).
    for (int j = 0; j < 4; ++j)
        ExpectPoint(at(grid, 2, j), profile.m_points[j]);
    // Same distance from the axis: moved, not scaled.
    for (int j = 0; j < 4; ++j)
        ExpectPoint(at(grid, 1, j), profile.m_points[j] + Point(0, 0, 1));
    // Half the distance: scaled by 0.5 / sqrt(0.5) about (1, 0, 0), moved by (0.5, 0, 2).
    const float f = 0.5f / std::sqrt(0.5f);
    // f is about 0.707; x is scaled about 1 and shifted by 0.5, y is scaled about 0, and z becomes
    // the path height 2.
    for (int j = 0; j < 4; ++j) {
        const Point& p = profile.m_points[j];
        ExpectPoint(at(grid, 0, j), {1 + (p.x - 1) * f + 0.5f, p.y * f, 2});
    }

    // A path leaving against the profile normal: the frames are reversed.
    Curve down = make_curve({{1, 0, 0}, {1, 0, -1}});
    // The path leaves toward -z, so after the frames are reversed, row 0 rather than row 1 holds
    // the unchanged profile.
    sweep.Extrude(grid, down);
    ASSERT_EQ(grid.m_rows, 2);
    for (int j = 0; j < 4; ++j)
        ExpectPoint(at(grid, 0, j), profile.m_points[j]);

    // An empty path empties the grid.
    sweep.Extrude(grid, make_curve({}));
    EXPECT_EQ(grid.Count(), 0);
}

TEST(Sweep, ExtrusionOfAShortProfileIsDefined)
{
    CSweep sweep;
    // A two-point open profile encloses no area, yet extruding it along +y must still give finite
    // points.
    sweep.SetProfile(make_curve({{0, 0, 0}, {1, 0, 0}}));
    SurfaceGrid grid;
    sweep.Extrude(grid, make_curve({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}));
    ASSERT_EQ(grid.m_rows, 3);
    for (const Point& p : grid.m_points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(Sweep, OversizedProfileAndPathAreRefusedWithoutSearching)
{
    // 20000 x 20000 points: a nearest-vertex search over them would take minutes.
    std::vector<Point> line(20000);
    // The profile runs along x and the path along z, each with 20000 points.
    for (size_t i = 0; i < line.size(); ++i)
        line[i].Set(float(i), 0, 0);
    std::vector<Point> up(line.size());
    for (size_t i = 0; i < up.size(); ++i)
        up[i].Set(0, 0, float(i));
    CSweep sweep;
    sweep.SetProfile(make_curve(line));
    SurfaceGrid grid;
    // Each of the three calls returns an empty grid for inputs this large, and no frames are kept
    // afterwards.
    sweep.Sweep(grid, make_curve(up), 0x17, Point());
    EXPECT_EQ(grid.Count(), 0);
    sweep.SweepRails(grid, make_curve(up), make_curve(up));
    EXPECT_EQ(grid.Count(), 0);
    sweep.Extrude(grid, make_curve(up));
    EXPECT_EQ(grid.Count(), 0);
    EXPECT_TRUE(sweep.Frames().empty());
}
