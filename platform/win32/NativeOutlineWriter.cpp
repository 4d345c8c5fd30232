/*
 * Builds GGO_NATIVE outline bytes from a pen-style path. MoveTo opens a contour, and LineTo,
 * ConicTo and CubicTo add points to runs of one primitive type. EndContour, called by the next
 * MoveTo and by Finish, packs the contour's runs into one record appended to a single byte buffer.
 * Every point goes through ToFixed, which converts it to 16.16 and widens the control box. Cubics
 * are split into quadratic pieces until the estimated error is within tolerance.
 */
#include "platform/win32/NativeOutlineWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

FIXED fixed_from_double(double v)
{
    // Example: 1.5 scales to 98304, bits 0x00018000, giving value 1 and fract 0x8000; -0.25 gives
    // -16384, bits 0xFFFFC000, value -1 and fract 0xC000.
    double scaled = std::round(v * 65536.0);
    if (!(scaled >= -2147483648.0)) // also catches NaN
        scaled = -2147483648.0;
    if (scaled > 2147483647.0)
        scaled = 2147483647.0;
    auto bits = std::uint32_t(std::int32_t(scaled));
    FIXED f;
    f.fract = WORD(bits & 0xFFFFu);
    f.value = SHORT(std::int16_t(std::uint16_t(bits >> 16)));
    return f;
}

double fixed_to_double(FIXED f)
{
    // The whole part is signed and the fraction always adds, so -0.25 reads back as -1 + 0.75.
    return double(f.value) + double(f.fract) / 65536.0;
}

POINTFX CNativeOutlineWriter::ToFixed(double x, double y)
{
    POINTFX p;
    p.x = fixed_from_double(x);
    p.y = fixed_from_double(y);
    // The box follows what is written, clamping included.
    double fx = fixed_to_double(p.x), fy = fixed_to_double(p.y);
    // The first point sets the box; later points only widen it.
    if (!m_hasPoints) {
        m_minX = m_maxX = fx;
        m_minY = m_maxY = fy;
        m_hasPoints = true;
    } else {
        m_minX = std::min(m_minX, fx);
        m_maxX = std::max(m_maxX, fx);
        m_minY = std::min(m_minY, fy);
        m_maxY = std::max(m_maxY, fy);
    }
    return p;
}

void CNativeOutlineWriter::MoveTo(double x, double y)
{
    // Writes the previous contour's record before m_runs is reused.
    EndContour();
    m_inContour = true;
    // The start point lives in the polygon header rather than in a run, yet it still counts toward
    // the box.
    m_start = ToFixed(x, y);
    m_current = {x, y};
}

void CNativeOutlineWriter::AddPoint(WORD type, double x, double y, bool newRun)
{
    // A new run starts when asked, when the type changes, or when the last run is full; otherwise
    // the point extends the run, so consecutive lines share one TT_PRIM_LINE record.
    if (newRun || m_runs.empty() || m_runs.back().type != type || m_runs.back().points.size() >= kMaxRunPoints)
        m_runs.push_back(Run{type, {}});
    m_runs.back().points.push_back(ToFixed(x, y));
    m_current = {x, y};
}

void CNativeOutlineWriter::LineTo(double x, double y)
{
    // Segments before any MoveTo are dropped; a zero-length line would only repeat the current
    // point.
    if (!m_inContour || (x == m_current.x && y == m_current.y))
        return;
    AddPoint(TT_PRIM_LINE, x, y, false);
}

void CNativeOutlineWriter::ConicTo(double cx, double cy, double x, double y, bool joinsPrevious)
{
    if (!m_inContour)
        return;
    // Merging needs the last run to be a spline holding at least a control and its end point, with
    // room for one more point: popping the end and pushing control and end grows the run by one.
    if (joinsPrevious && !m_runs.empty() && m_runs.back().type == TT_PRIM_QSPLINE && m_runs.back().points.size() >= 2 &&
        m_runs.back().points.size() < kMaxRunPoints) {
        // The implied point is dropped: the reader puts it back halfway between the controls.
        m_runs.back().points.pop_back();
        m_runs.back().points.push_back(ToFixed(cx, cy));
        m_runs.back().points.push_back(ToFixed(x, y));
        m_current = {x, y};
        return;
    }
    // Otherwise the control starts a fresh spline run and the end point joins it.
    AddPoint(TT_PRIM_QSPLINE, cx, cy, true);
    AddPoint(TT_PRIM_QSPLINE, x, y, false);
}

void CNativeOutlineWriter::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    if (!m_inContour)
        return;
    const Vec p0 = m_current;
    // Splitting into n pieces and taking each piece's best midpoint quadratic leaves an error of
    // about sqrt(3)/36 |p3 - 3 c2 + 3 c1 - p0| / n^3.
    double dx = x - 3.0 * c2x + 3.0 * c1x - p0.x;
    double dy = y - 3.0 * c2y + 3.0 * c1y - p0.y;
    double error = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy);
    // Example: with a difference vector of length 100 the error is about 4.81; one piece leaves
    // 4.81 > 1 and two leave 0.60, so n is 2.
    int n = 1;
    while (n < kMaxCubicPieces && error / (double(n) * n * n) > kCubicTolerance)
        ++n;

    auto at = [&](double t) {
        double u = 1.0 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return Vec{a * p0.x + b * c1x + c * c2x + d * x, a * p0.y + b * c1y + c * c2y + d * y};
    };
    auto derivative = [&](double t) {
        double u = 1.0 - t;
        return Vec{3 * (u * u * (c1x - p0.x) + 2 * u * t * (c2x - c1x) + t * t * (x - c2x)),
                   3 * (u * u * (c1y - p0.y) + 2 * u * t * (c2y - c1y) + t * t * (y - c2y))};
    };
    for (int i = 0; i < n; ++i) {
        double t0 = double(i) / n, t1 = double(i + 1) / n, h = t1 - t0;
        Vec a = at(t0);
        // The last piece ends exactly on the given end point instead of an evaluated one.
        Vec b = i + 1 == n ? Vec{x, y} : at(t1);
        // The piece's own cubic controls, then the quadratic control (3 (c1 + c2) - a - b) / 4.
        Vec da = derivative(t0), db = derivative(t1);
        // The piece's cubic controls lie along the tangents at its ends, a third of the piece's
        // parameter length times the derivative.
        Vec k1{a.x + da.x * h / 3.0, a.y + da.y * h / 3.0};
        Vec k2{b.x - db.x * h / 3.0, b.y - db.y * h / 3.0};
        Vec q{(3.0 * (k1.x + k2.x) - a.x - b.x) / 4.0, (3.0 * (k1.y + k2.y) - a.y - b.y) / 4.0};
        // Each piece opens its own spline run, so no piece depends on an implied halfway point
        // from its neighbour.
        AddPoint(TT_PRIM_QSPLINE, q.x, q.y, true);
        AddPoint(TT_PRIM_QSPLINE, b.x, b.y, false);
    }
}

void CNativeOutlineWriter::EndContour()
{
    // Without an open contour this does nothing, so a second Finish adds no records.
    if (!m_inContour)
        return;
    m_inContour = false;
    // A contour with only its MoveTo writes nothing.
    if (m_runs.empty())
        return;
    // The full size is known before copying, so the header can carry it and the buffer is resized
    // once.
    DWORD size = DWORD(sizeof(TTPOLYGONHEADER));
    for (const Run& run : m_runs)
        size += ttpolycurve_size(DWORD(run.points.size()));

    std::size_t at = m_bytes.size();
    m_bytes.resize(at + size);
    TTPOLYGONHEADER header{size, TT_POLYGON_TYPE, m_start};
    std::memcpy(m_bytes.data() + at, &header, sizeof header);
    at += sizeof header;
    for (const Run& run : m_runs) {
        // Each run is written as its type and point count as two WORDs, then its POINTFX array.
        WORD head[2] = {run.type, WORD(run.points.size())};
        std::memcpy(m_bytes.data() + at, head, sizeof head);
        at += sizeof head;
        std::memcpy(m_bytes.data() + at, run.points.data(), run.points.size() * sizeof(POINTFX));
        at += run.points.size() * sizeof(POINTFX);
    }
    // Clearing the runs readies the writer for the next contour.
    m_runs.clear();
}

const std::vector<unsigned char>& CNativeOutlineWriter::Finish()
{
    EndContour();
    return m_bytes;
}
