/*
 * Places copies of a profile curve by a list of frame matrices and stacks them into a SurfaceGrid.
 * SetProfile fixes the profile with its unit normal and centre, and SetScales gives optional
 * per-point scales. Sweep, SweepRails and Extrude each clear m_frames, fill it through
 * ComputeFrames, RailFrames or ExtrusionFrames, then call BuildGrid and SetGridClosure. Because
 * AddComposedFrame builds on the last frame, composed modes need their frames appended in path
 * order.
 */
#include "geometry/kernel/Sweep.h"

#include <algorithm>
#include <cmath>

#include "math/Vec3.h"
#include "geometry/kernel/KernelLimits.h"
#include "geometry/kernel/MathLibrary.h"

namespace {

FrameMatrix translation(const Point& t)
{
    FrameMatrix m;
    m.Translation(t);
    return m;
}

FrameMatrix uniform_scale(float s, const Point& centre)
{
    FrameMatrix m;
    m.ScaleAbout(Point(s, s, s), centre);
    return m;
}

FrameMatrix rotation(const Point& from, const Point& to)
{
    FrameMatrix m;
    m.RotationBetween(from, to);
    return m;
}

// The path without points equal to their predecessor in the path as handed in.
Curve without_repeats(const Curve& path)
{
    Curve out;
    out.m_closed = path.m_closed;
    for (size_t i = 0; i < path.m_points.size(); ++i) {
        if (i > 0 && curve_points_equal(path.m_points[i], path.m_points[i - 1]))
            continue;
        out.m_points.push_back(path.m_points[i]);
    }
    return out;
}

// The nearest-vertex searches compare every path vertex with every profile edge, and the grid
// holds a profile copy per path vertex: a pair beyond the grid cap is refused before either.
bool too_large(const Curve& profile, long long pathPoints)
{
    return static_cast<long long>(profile.Count()) * pathPoints > KERNEL_MAX_GRID_POINTS;
}

// Ratio of consecutive scales, for frames composed onto the previous one. Example: scales {1, 1.5,
// 2} give 1.5 then 1.333, which multiply back to 2. A zero previous scale gives 1.
float scale_ratio(const std::vector<float>& s, int i)
{
    return s[i - 1] != 0.0f ? s[i] / s[i - 1] : 1.0f;
}

} // namespace

// Example: flags 0x10 without 0x20 give 0x12 | SWEEP_TURN_FIRST = 0x16, which is touch with mitre
// frames. Bits 0x1 and 0x2 win over 0x10, which wins over 0x40.
int sweep_option_from_flags(int flags)
{
    int option;
    if (flags & 3)
        option = 0x11;
    else if (flags & 0x10)
        option = 0x12;
    else if (flags & 0x40)
        option = 0x13;
    else
        option = 0x10;
    if ((flags & 0x20) == 0)
        option |= SWEEP_TURN_FIRST;
    return option;
}

CSweep::CSweep()
{
    m_frames.reserve(20);
}

CSweep CSweep::PartialSweep() const
{
    CSweep part;
    part.m_profile = m_profile;
    part.m_profileNormal = m_profileNormal;
    part.m_profileCentre = m_profileCentre;
    return part;
}

void CSweep::SetProfile(const Curve& profile)
{
    m_profile = profile;
    Point n = curve_newell_normal(profile.m_points.data(), profile.Count());
    double len = vec3_length(&n);
    if (len != 0.0)
        vec3_divide_by(&n, len);
    m_profileNormal = n;
    m_profileCentre = curve_bbox_centre(profile.m_points);
}

void CSweep::SetScales(float endScale, const Curve& path)
{
    const int n = path.Count();
    m_scales.assign(static_cast<size_t>(n), 1.0f);
    if (n < 2)
        return;
    // Example: edge lengths 3 and 1 give along = {0, 3, 4}, and with endScale 2 the scales are 1,
    // 1.75, 2. The negated test below also returns on a NaN total.
    std::vector<double> along(static_cast<size_t>(n), 0.0);
    for (int i = 1; i < n; ++i)
        along[i] = along[i - 1] + point_distance(path.m_points[i], path.m_points[i - 1]);
    const double total = along[n - 1];
    if (!(total > 0.0))
        return;
    for (int i = 1; i < n; ++i)
        m_scales[i] = float(1.0 + (double(endScale) - 1.0) * along[i] / total);
}

void CSweep::AddFrame(const FrameMatrix& frame)
{
    m_frames.push_back(frame);
}

void CSweep::AddComposedFrame(const FrameMatrix& m)
{
    if (m_frames.empty()) {
        m_frames.push_back(m);
        return;
    }
    FrameMatrix f = m_frames.back();
    f.PreMultiply(m);
    m_frames.push_back(f);
}

void CSweep::ReverseFrames()
{
    std::reverse(m_frames.begin(), m_frames.end());
}

void CSweep::OrientProfile(const Point& d)
{
    if (vec3_dot(&m_profileNormal, &d) < 0.0) {
        std::reverse(m_profile.m_points.begin(), m_profile.m_points.end());
        m_profileNormal = -m_profileNormal;
    }
}

void CSweep::ComputeFrames(const Curve& path, int option, const Point& anchor)
{
    const std::vector<Point>& P = path.m_points;
    const int n = path.Count();
    if (n == 0)
        return;
    if (static_cast<int>(m_scales.size()) != n)
        SetScales(1.0f, path);
    const Point A = (option & SWEEP_ANCHOR) ? anchor : m_profileCentre;
    const Point C = m_profileCentre;
    const Point N = m_profileNormal;
    const std::vector<float>& s = m_scales;

    // With SWEEP_TURN_FIRST the first frame moves the anchor to the origin, scales by s[0], turns
    // N onto d, moves back, and then moves the anchor to P[0]; each PreMultiply applies after the
    // ones before it. Without the flag only the move to P[0] remains, and s[0] is not applied.
    FrameMatrix f0 = translation(-A);
    if (option & SWEEP_TURN_FIRST) {
        // d is the first edge, or P[n-1] - P[0] on a closed path, or N itself (so no turn) for a
        // single point.
        Point d = n == 1 ? N : (path.m_closed ? P[n - 1] - P[0] : P[1] - P[0]);
        f0.PreMultiply(uniform_scale(s[0], Point()));
        f0.PreMultiply(rotation(N, d));
        f0.PreMultiply(translation(A));
        f0.PreMultiply(translation(P[0] - A));
    } else {
        f0 = translation(P[0] - A);
    }
    AddFrame(f0);

    const int mode = option & SWEEP_MODE_MASK;
    if (mode == SWEEP_MODE_NONE)
        return;
    for (int i = 1; i < n; ++i) {
        const Point e = P[i] - P[i - 1];
        Point d;
        // Interior vertices turn toward the sum of the unit edges in and out. The last vertex uses
        // P[0] - P[i-1] on a closed path and its incoming edge otherwise.
        if (i < n - 1)
            d = (P[i + 1] - P[i]).Unit() + e.Unit();
        else
            d = path.m_closed ? P[0] - P[i - 1] : e;
        if (mode == SWEEP_MODE_BEND) {
            // The previous frame shows where the anchor and the profile normal now lie. The step
            // scales by s[i] / s[i-1], turns that normal onto d about the anchor, moves along e,
            // and is composed onto the previous frame.
            const FrameMatrix& prev = m_frames.back();
            const Point L = prev.TransformPointAffine(A);
            const Point turned = prev.TransformPointAffine(C + N) - prev.TransformPointAffine(C);
            FrameMatrix m = translation(-L);
            m.PreMultiply(uniform_scale(scale_ratio(s, i), Point()));
            m.PreMultiply(rotation(turned, d));
            m.PreMultiply(translation(L));
            m.PreMultiply(translation(e));
            AddComposedFrame(m);
        } else if (mode == SWEEP_MODE_MITRE) {
            FrameMatrix projection;
            // The plane d . x + offset = 0 passes through P[i]. The projection built from it and
            // e, followed by a scale by s[i] / s[i-1] about P[i], is composed onto the previous
            // frame.
            float offset = -float(vec3_dot(&d, &P[i]));
            CMathLibrary::Instance()->SetPlanarProjection(projection.Elements(), &d, offset, &e);
            FrameMatrix m = uniform_scale(scale_ratio(s, i), P[i]);
            projection.PreMultiply(m);
            AddComposedFrame(projection);
        } else {
            // This is an absolute frame: scale by s[i] about the anchor, then move the anchor to
            // P[i], so the profile never turns.
            FrameMatrix m = uniform_scale(s[i], A);
            m.PreMultiply(translation(P[i] - A));
            AddFrame(m);
        }
    }
}

void CSweep::Sweep(SurfaceGrid& grid, const Curve& path, int option, const Point& anchor)
{
    m_frames.clear();
    // The size check uses the path as handed in. When the path is empty or too large, m_frames
    // stays empty and BuildGrid clears the grid, but the closure bits are still set.
    if (path.Count() > 0 && !too_large(m_profile, path.Count())) {
        Curve work = without_repeats(path);
        Point a = anchor;
        int k = 0;
        bool touching = false;
        if (option & SWEEP_TOUCH) {
            Point closest;
            if (curve_nearest_vertex(m_profile, work.m_points, &k, &closest)) {
                touching = true;
                option |= SWEEP_ANCHOR;
                a = work.m_points[k];
            }
        }
        if (!touching) {
            if (work.Count() >= 2)
                OrientProfile(work.m_points[1] - work.m_points[0]);
            ComputeFrames(work, option, a);
        } else {
            // The profile sits on the path at vertex k: sweep both ways from there.
            const int partOption = option & ~SWEEP_TURN_FIRST;
            // partOption drops the turn and the anchor sits at work vertex k. Each half's first
            // frame is then the zero translation P[k] - a, so the profile stays where it touches.
            std::vector<FrameMatrix> frames;
            if (k >= 1) {
                CSweep back = PartialSweep();
                // The back half walks vertices k down to 0 and takes the first k + 1 scales; if
                // fewer exist, the count mismatch makes ComputeFrames reset them to 1. Its frames
                // are reversed so the joined list runs from vertex 0.
                back.m_scales.assign(m_scales.begin(), m_scales.begin() + std::min<size_t>(m_scales.size(), k + 1));
                Curve backPath;
                for (int i = k; i >= 0; --i)
                    backPath.m_points.push_back(work.m_points[i]);
                back.OrientProfile(backPath.m_points[1] - backPath.m_points[0]);
                back.ComputeFrames(backPath, partOption, a);
                frames.assign(back.m_frames.rbegin(), back.m_frames.rend());
            }
            // The forward half starts without scales, so ComputeFrames sets all of them to 1.
            // Vertex k gets a frame in both halves, so with k >= 1 the list holds one more frame
            // than the work path has points.
            CSweep forward = PartialSweep();
            Curve forwardPath;
            forwardPath.m_points.assign(work.m_points.begin() + k, work.m_points.end());
            if (forwardPath.Count() >= 2)
                forward.OrientProfile(forwardPath.m_points[1] - forwardPath.m_points[0]);
            forward.ComputeFrames(forwardPath, partOption, a);
            frames.insert(frames.end(), forward.m_frames.begin(), forward.m_frames.end());
            m_frames = std::move(frames);
        }
    }
    BuildGrid(grid);
    SetGridClosure(grid, path);
}

void CSweep::RailFrames(const Curve& rail1, const Curve& rail2)
{
    m_frames.clear();
    Curve R = without_repeats(rail1);
    Curve Q = without_repeats(rail2);
    // A rail needs an edge; then equal point counts of the work copies, so that every index of
    // one rail exists on the other.
    if (R.Count() < 2 || Q.Count() < 2)
        return;
    // curve_resample is given the point-count difference for the shorter rail. The equality test
    // below refuses any result that still differs.
    if (R.Count() > Q.Count()) {
        Curve resampled;
        if (!curve_resample(resampled, Q, R.Count() - Q.Count(), CURVE_RESAMPLE_LINEAR))
            return;
        Q.Swap(resampled);
    } else if (Q.Count() > R.Count()) {
        Curve resampled;
        if (!curve_resample(resampled, R, Q.Count() - R.Count(), CURVE_RESAMPLE_LINEAR))
            return;
        R.Swap(resampled);
    }
    if (Q.Count() != R.Count() || too_large(m_profile, R.Count()))
        return;
    const std::vector<Point>& r = R.m_points;
    Point r0 = r[1] - r[0];
    Point q0 = Q.m_points[1] - Q.m_points[0];
    if (vec3_dot(&r0, &q0) < 0.0)
        std::reverse(Q.m_points.begin(), Q.m_points.end());
    const std::vector<Point>& q = Q.m_points;
    OrientProfile(r0);

    int k1 = 0, k2 = 0;
    Point c1, c2;
    if (!curve_nearest_vertex(m_profile, r, &k1, &c1) || !curve_nearest_vertex(m_profile, q, &k2, &c2))
        return;
    const Point t1 = r[k1], t2 = q[k2];
    auto stretch = [](const Point& b, const Point& e) {
        double lb = vec3_length(&b);
        return lb > 0.0 ? float(vec3_length(&e) / lb) : 1.0f;
    };
    {
        // First frame: turn the chord t2 - t1 between the touching vertices onto q[0] - r[0] about
        // t1, stretch it by the length ratio (lengths 2 and 3 give 1.5), then move t1 to r[0].
        const Point b = t2 - t1, e = q[0] - r[0];
        FrameMatrix f = translation(-t1);
        f.PreMultiply(rotation(b, e));
        f.PreMultiply(uniform_scale(stretch(b, e), Point()));
        f.PreMultiply(translation(t1));
        f.PreMultiply(translation(r[0] - t1));
        AddFrame(f);
    }
    for (int i = 1; i < R.Count(); ++i) {
        // Each later step turns and stretches the previous chord onto the next one about r[i-1],
        // moves r[i-1] to r[i], and is composed onto the previous frame.
        const Point b = q[i - 1] - r[i - 1], e = q[i] - r[i];
        FrameMatrix m = translation(-r[i - 1]);
        m.PreMultiply(rotation(b, e));
        m.PreMultiply(uniform_scale(stretch(b, e), Point()));
        m.PreMultiply(translation(r[i - 1]));
        m.PreMultiply(translation(r[i] - r[i - 1]));
        AddComposedFrame(m);
    }
}

void CSweep::SweepRails(SurfaceGrid& grid, const Curve& rail1, const Curve& rail2)
{
    RailFrames(rail1, rail2);
    BuildGrid(grid);
    SetGridClosure(grid, rail1);
}

void CSweep::ExtrusionFrames(const Curve& path)
{
    m_frames.clear();
    const std::vector<Point>& P = path.m_points;
    const int n = path.Count();
    if (n == 0 || too_large(m_profile, n))
        return;
    int k = 0;
    Point c = P[0];
    curve_nearest_vertex(m_profile, P, &k, &c);
    const Point off = c - P[k];
    double len = vec3_length(&m_profileNormal);
    if (len != 0.0)
        vec3_divide_by(&m_profileNormal, len);
    // g is the distance of the touching point c from the profile axis, the line through the centre
    // along the unit normal. A zero g is replaced by 1 to keep the scale finite.
    double g = line_distance(c, m_profileCentre, m_profileNormal, nullptr);
    if (g == 0.0)
        g = 1.0;
    // Frame i scales about c by h / g, where h is the axis distance of P[i] shifted by the same
    // offset, then moves by P[i] - P[k]. Example: g = 2 and h = 3 scale by 1.5. At i = k, h equals
    // a non-zero g, so that frame leaves the profile in place.
    for (int i = 0; i < n; ++i) {
        const double h = line_distance(P[i] + off, m_profileCentre, m_profileNormal, nullptr);
        FrameMatrix f = uniform_scale(float(h / g), c);
        f.PreMultiply(translation(P[i] - P[k]));
        AddFrame(f);
    }
    // Only the sign of the dot product matters, so the raw Newell normal serves here.
    const Point t = curve_tangent_at(P.data(), n, k, false, 0.5f);
    const Point n2 = curve_newell_normal(m_profile.m_points.data(), m_profile.Count());
    if (vec3_dot(&t, &n2) < 0.0)
        ReverseFrames();
}

void CSweep::Extrude(SurfaceGrid& grid, const Curve& path)
{
    ExtrusionFrames(path);
    BuildGrid(grid);
    SetGridClosure(grid, path);
}

void CSweep::BuildGrid(SurfaceGrid& grid)
{
    m_transformedProfiles.clear();
    const int rows = static_cast<int>(m_frames.size());
    const int columns = m_profile.Count();
    // The cap is checked again because the frame count can differ from the path's point count.
    if (rows == 0 || static_cast<long long>(rows) * columns > KERNEL_MAX_GRID_POINTS) {
        grid.Clear();
        return;
    }
    m_transformedProfiles.reserve(m_frames.size());
    for (const FrameMatrix& f : m_frames) {
        Curve copy;
        copy.m_closed = m_profile.m_closed;
        copy.m_points.reserve(m_profile.m_points.size());
        for (const Point& p : m_profile.m_points)
            copy.m_points.push_back(f.TransformPoint(p));
        m_transformedProfiles.push_back(std::move(copy));
    }
    grid.m_points.clear();
    grid.m_points.reserve(static_cast<size_t>(rows) * columns);
    for (int r = rows - 1; r >= 0; --r) {
        const std::vector<Point>& row = m_transformedProfiles[r].m_points;
        grid.m_points.insert(grid.m_points.end(), row.begin(), row.end());
    }
    grid.m_rows = rows;
    grid.m_columns = columns;
    grid.m_closure = 0;
}

void CSweep::SetGridClosure(SurfaceGrid& grid, const Curve& path) const
{
    grid.m_closure = static_cast<unsigned char>((path.m_closed ? SURFACE_WRAP_ROWS : 0) |
                                                (m_profile.m_closed ? SURFACE_WRAP_COLUMNS : 0));
}
