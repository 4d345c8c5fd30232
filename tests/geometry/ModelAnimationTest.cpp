/*
 * Checks how animation commands turn a frame number into a 4x4 float matrix and an active flag,
 * and how CModelAnimation advances its frame counter and combines its commands into one matrix per
 * frame. The helpers call Evaluate or NextFrame on a fresh matrix and read back the diagonal or
 * the translation in elements 12 to 14. Cases cover wrapping, spin angles and axis codes, move
 * interpolation and stepping, one-frame and reversed ranges, scale and fog, the order in which
 * commands combine, and an animation read from a QEM file built in memory.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "geometry/model/FogCommand.h"
#include "geometry/model/ModelAnimation.h"
#include "geometry/model/MoveCommand.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/ScaleCommand.h"
#include "geometry/model/SpinCommand.h"
#include "support/ModelFixtures.h"

namespace {

using Matrix = std::array<float, 16>;

// Every element starts at 7, so a command that writes nothing stays visible, as the fog case
// checks. Evaluate's return value (1 on an active frame, 0 otherwise in these cases) goes to
// active when it is given.
Matrix evaluate(const CAnimationCommand& c, int frame, int* active = nullptr)
{
    Matrix m;
    m.fill(7.0f);
    const int r = c.Evaluate(frame, m.data());
    if (active)
        *active = r;
    return m;
}

// NextFrame writes the matrix for the current frame and then moves the counter on; its return
// value is dropped here.
Matrix frame_of(CModelAnimation& a)
{
    Matrix m;
    a.NextFrame(m.data());
    return m;
}

// The diagonal elements are those at 0, 5, 10 and 15, where i % 5 == 0; every element must lie
// within 1e-6 of the identity.
bool is_identity(const Matrix& m)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m[std::size_t(i)] - (i % 5 == 0 ? 1.0f : 0.0f)) > 1e-6f)
            return false;
    return true;
}

Point translation(const Matrix& m)
{
    return Point(m[12], m[13], m[14]);
}

// Builds a move with no previous command; m_count follows the point list unless a case overwrites
// it afterwards.
std::unique_ptr<CMoveCommand> move(int start, int end, int mode, std::vector<Point> points)
{
    auto c = std::make_unique<CMoveCommand>(start, end, nullptr);
    c->m_mode = mode;
    c->m_count = int(points.size());
    c->m_points = std::move(points);
    return c;
}

} // namespace

// With 60 frames the counter reads 59 after 59 steps and wraps to 0 on the 60th.
TEST(ModelAnimation, FramesWrapAtTheFrameCount)
{
    CModelAnimation a;
    a.SetTiming(60, 30);
    for (int i = 0; i < 59; ++i)
        frame_of(a);
    EXPECT_EQ(a.GetCurrentFrame(), 59);
    frame_of(a);
    EXPECT_EQ(a.GetCurrentFrame(), 0);

    CModelAnimation empty; // no frames at all: the counter stays at 0
    Matrix m;
    EXPECT_EQ(empty.NextFrame(m.data()), 1);
    EXPECT_TRUE(is_identity(m));
    EXPECT_EQ(empty.GetCurrentFrame(), 0);
}

// Angles run from 0 on the start frame to the full angle on end - 1. Frame 5 of 0..11 is 5 / 10 of
// 90 degrees, which is 45 degrees or 0.785398 radians, and its cosine is the first diagonal
// element. Frame 11 is past the range: inactive, yet still the identity.
TEST(ModelAnimation, SpinAnglesOverItsFrames)
{
    CSpinCommand spin(0, 11, nullptr);
    spin.m_axis = CSpinCommand::AxisCodeFromFile(3); // (0, 0, -1)
    spin.m_angle = 90;
    int active = 0;
    EXPECT_TRUE(is_identity(evaluate(spin, 0, &active)));
    EXPECT_EQ(active, 1);
    // Frame 10 is the last active frame: the whole 90 degrees.
    const Matrix m = evaluate(spin, 10);
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m[1], 1.0f, 1e-6); // t x y - s z with z = -1
    EXPECT_NEAR(m[4], -1.0f, 1e-6);
    EXPECT_NEAR(m[10], 1.0f, 1e-6);
    const Matrix half = evaluate(spin, 5);
    EXPECT_NEAR(half[0], std::cos(0.785398f), 1e-6);
    EXPECT_TRUE(is_identity(evaluate(spin, 11, &active)));
    EXPECT_EQ(active, 0);
}

// Each spin covers frames 0..2, so frame 1 is its last active frame and holds the whole quarter
// turn. Codes 1 to 3 give the negative x, y and z axes and their negatives give the positive ones.
// Codes 0 and 7 fall back to the axis of code 1.
TEST(ModelAnimation, SpinAxisCodes)
{
    // Axis read back from a quarter turn: (-m(1,2), -m(2,0), -m(0,1)).
    const struct {
        int file;
        Point axis;
    } cases[] = {{1, {-1, 0, 0}}, {-1, {1, 0, 0}}, {2, {0, -1, 0}}, {-2, {0, 1, 0}},
                 {3, {0, 0, -1}}, {-3, {0, 0, 1}}, {7, {-1, 0, 0}}, {0, {-1, 0, 0}}};
    for (const auto& c : cases) {
        CSpinCommand spin(0, 2, nullptr);
        spin.m_axis = CSpinCommand::AxisCodeFromFile(c.file);
        spin.m_angle = 90;
        const Matrix m = evaluate(spin, 1);
        EXPECT_NEAR(-m[6], c.axis.x, 1e-6) << c.file;
        EXPECT_NEAR(-m[8], c.axis.y, 1e-6) << c.file;
        EXPECT_NEAR(-m[1], c.axis.z, 1e-6) << c.file;
    }
}

// Mode 0 interpolates and mode 1 jumps. Two points over frames 0..10: frame 5 is halfway, so y is
// 1. With three points each segment spans five frames: frame 2 is 2/5 of the way to p1 (x 0.4),
// and frame 7 is 2/5 from p1 to p2 (1 + 0.4 * 4 = 2.6). In step mode the expectations match the
// nearest point: frame 3 is 0.6 of a segment, so p1, and frame 8 is 1.6, so p2.
TEST(ModelAnimation, MoveModes)
{
    const Point p0(0, 0, 0), p1(1, 2, 3), p2(5, 2, 3);
    auto linear = move(0, 11, 0, {p0, p1});
    EXPECT_FLOAT_EQ(translation(evaluate(*linear, 0)).y, 0.0f);
    EXPECT_FLOAT_EQ(translation(evaluate(*linear, 5)).y, 1.0f);
    EXPECT_FLOAT_EQ(translation(evaluate(*linear, 10)).z, 3.0f);

    auto steps = move(0, 11, 1, {p0, p1});
    for (int f = 0; f <= 10; ++f)
        EXPECT_FLOAT_EQ(translation(evaluate(*steps, f)).x, f < 5 ? 0.0f : 1.0f) << f;

    // Three points: each segment over its own half of the frames, through the middle point.
    auto path = move(0, 11, 0, {p0, p1, p2});
    EXPECT_FLOAT_EQ(translation(evaluate(*path, 2)).x, 0.4f);
    EXPECT_FLOAT_EQ(translation(evaluate(*path, 5)).x, 1.0f);
    EXPECT_FLOAT_EQ(translation(evaluate(*path, 7)).x, 1.0f + 0.4f * 4.0f);
    EXPECT_FLOAT_EQ(translation(evaluate(*path, 10)).x, 5.0f);
    auto pathSteps = move(0, 11, 1, {p0, p1, p2});
    EXPECT_FLOAT_EQ(translation(evaluate(*pathSteps, 2)).x, 0.0f);
    EXPECT_FLOAT_EQ(translation(evaluate(*pathSteps, 3)).x, 1.0f);
    EXPECT_FLOAT_EQ(translation(evaluate(*pathSteps, 8)).x, 5.0f);

    // No point is the identity, one point is that point; a count beyond the points is ignored.
    int active = 0;
    EXPECT_TRUE(is_identity(evaluate(*move(0, 5, 0, {}), 2, &active)));
    EXPECT_EQ(active, 1);
    EXPECT_FLOAT_EQ(translation(evaluate(*move(0, 5, 0, {p2}), 2)).x, 5.0f);
    auto liar = move(0, 5, 0, {p1});
    liar->m_count = 1000;
    EXPECT_FLOAT_EQ(translation(evaluate(*liar, 4)).y, 2.0f);
}

// With end = start + 1 the start frame is also the last active frame, so frame 4 gives the whole
// 180 degrees, whose cosine, -1, lands in element 5.
TEST(ModelAnimation, CommandsOfOneFrameAndEmptyRanges)
{
    // end = start + 1: active on the start frame only, at its end state (no division by zero).
    CSpinCommand spin(4, 5, nullptr);
    spin.m_angle = 180;
    const Matrix m = evaluate(spin, 4);
    for (float v : m)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(m[5], -1.0f, 1e-6);
    auto mv = move(4, 5, 0, {Point(0, 0, 0), Point(2, 0, 0)});
    EXPECT_FLOAT_EQ(translation(evaluate(*mv, 4)).x, 2.0f);
    // end <= start: never active.
    int active = 1;
    CScaleCommand backwards(9, 3, nullptr);
    evaluate(backwards, 5, &active);
    EXPECT_EQ(active, 0);
    // Frames far apart do not overflow.
    CScaleCommand wide(-2000000000, 2000000000, nullptr);
    const Matrix w = evaluate(wide, 0);
    EXPECT_NEAR(w[0], 0.505f, 1e-3);
}

// A default scale runs along the diagonal from 0.01 on the start frame to 1 on frame 10, with
// element 15 kept at 1. The fog reports itself inactive and leaves the sentinel 7 in place.
TEST(ModelAnimation, ScaleAndFog)
{
    CScaleCommand scale(0, 11, nullptr);
    EXPECT_FLOAT_EQ(evaluate(scale, 0)[0], 0.01f);
    EXPECT_FLOAT_EQ(evaluate(scale, 10)[10], 1.0f);
    EXPECT_FLOAT_EQ(evaluate(scale, 10)[15], 1.0f);

    CFogCommand fog(0, 11, nullptr);
    int active = 1;
    const Matrix untouched = evaluate(fog, 3, &active);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(ModelAnimation, SpinOnTheLeftTheRestOnTheRight)
{
    // Whatever the file order: the rotation block comes from SPIN and the translation row from
    // MOVE unturned (R . T); a SCAL after the MOVE scales the translation (T . S).
    for (bool spinFirst : {true, false}) {
        // Each command is linked to the one added before it through GetLastCommand.
        CModelAnimation a;
        a.SetTiming(20, 10);
        auto add_spin = [&] {
            auto spin = std::make_unique<CSpinCommand>(0, 11, a.GetLastCommand());
            spin->m_axis = CSpinCommand::AxisCodeFromFile(-3);
            spin->m_angle = 90;
            a.AddCommand(std::move(spin));
        };
        auto add_move = [&] {
            auto mv = std::make_unique<CMoveCommand>(0, 11, a.GetLastCommand());
            mv->m_count = 2;
            mv->m_points = {Point(0, 0, 0), Point(10, 0, 0)};
            a.AddCommand(std::move(mv));
        };
        if (spinFirst) {
            add_spin();
            add_move();
        } else {
            add_move();
            add_spin();
        }
        auto scale = std::make_unique<CScaleCommand>(0, 11, a.GetLastCommand());
        scale->m_from[0] = scale->m_to[0] = 2.0f;
        a.AddCommand(std::move(scale));
        a.AddCommand(std::make_unique<CFogCommand>(0, 11, a.GetLastCommand()));

        Matrix m;
        // Eleven steps end on frame 10, where every command is at its end state, and leave the
        // counter at 11. Code -3 is the +z axis, the move ends at x 10, and the scale doubles x,
        // so the translation becomes 20.
        for (int f = 0; f <= 10; ++f)
            m = frame_of(a);
        // R . T . S with a quarter turn about +z: rows (0, -1, 0), (2, 0, 0), translation (20, 0, 0).
        EXPECT_NEAR(m[0], 0.0f, 1e-6) << spinFirst;
        EXPECT_NEAR(m[1], -1.0f, 1e-6) << spinFirst;
        EXPECT_NEAR(m[4], 2.0f, 1e-6) << spinFirst;
        EXPECT_NEAR(m[12], 20.0f, 1e-5) << spinFirst;
        EXPECT_NEAR(m[13], 0.0f, 1e-5) << spinFirst;
        EXPECT_EQ(a.GetCurrentFrame(), 11);
    }
}

TEST(ModelAnimation, ReadFromAModelAndReleasedWhateverItsCount)
{
    CQemWriter w;
    w.AnimBegin(30, 0).Spin(0, 1, 2, 45).Move(0, 30, 0, {{0, 0, 0}}).Wait(5, 5).AnimEnd();
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    const std::vector<unsigned char> file = w.Finish();
    CQEMReader r(32);
    ASSERT_EQ(r.LoadMemory(file.data(), file.size()), 0);
    CModelAnimation* a = r.GetAnimation();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetDuration(), 0); // rate 0
    a->SetCommandCount(0);          // the list is still released in full (checked by the leak sanitizer)
    Matrix m;
    for (int i = 0; i < 31; ++i) {
        m = frame_of(*a);
        for (float v : m)
            ASSERT_TRUE(std::isfinite(v));
    }
    // The counter reads 1 after 31 steps, so it wrapped once, after the 30 frames the writer asked
    // for.
    EXPECT_EQ(a->GetCurrentFrame(), 1);
}
