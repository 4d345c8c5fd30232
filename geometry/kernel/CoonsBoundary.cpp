/*
 * Builds an m x m Coons patch grid from one closed curve or four open curves. Build runs the steps
 * in order. Chain orders and orients the curves into a loop, and Equalise brings them all to one
 * point count. A single loop is then cut into four sides by PatchFromLoop, while four curves go
 * straight to Patch. Reversed and resampled copies live in Build's local created vector, so the
 * loop's pointers are only valid during Build.
 */
#include "geometry/kernel/CoonsBoundary.h"

#include <algorithm>

#include "geometry/kernel/KernelLimits.h"

bool CoonsBoundary::Chain(std::vector<const Curve*>& loop, std::vector<std::unique_ptr<Curve>>& created) const
{
    loop.clear();
    if (m_curves.empty())
        return false;
    for (const Curve* c : m_curves) {
        if (!c || c->Count() == 0)
            return false;
    }
    // A single curve needs no chaining but must itself be closed. With several curves, any closed
    // one is rejected because it has no free end to join.
    if (m_curves.size() == 1) {
        if (!m_curves[0]->m_closed)
            return false;
        loop.push_back(m_curves[0]);
        return true;
    }
    for (const Curve* c : m_curves) {
        if (c->m_closed)
            return false;
    }
    // Each step takes the lowest-index unused curve that touches the current end. A start match is
    // appended as it is; an end match is appended as a reversed copy owned by created. The first
    // curve keeps its own direction.
    std::vector<bool> taken(m_curves.size(), false);
    taken[0] = true;
    loop.push_back(m_curves[0]);
    for (size_t step = 1; step < m_curves.size(); ++step) {
        const Point end = loop.back()->m_points.back();
        bool found = false;
        for (size_t i = 0; i < m_curves.size() && !found; ++i) {
            if (taken[i])
                continue;
            const Curve* c = m_curves[i];
            if (curve_points_equal(c->m_points.front(), end)) {
                loop.push_back(c);
                found = true;
            } else if (curve_points_equal(c->m_points.back(), end)) {
                auto reversed = std::make_unique<Curve>(*c);
                std::reverse(reversed->m_points.begin(), reversed->m_points.end());
                loop.push_back(reversed.get());
                created.push_back(std::move(reversed));
                found = true;
            }
            if (found)
                taken[i] = true;
        }
        if (!found)
            return false;
    }
    return curve_points_equal(loop.front()->m_points.front(), loop.back()->m_points.back());
}

bool CoonsBoundary::Equalise(std::vector<const Curve*>& loop, std::vector<std::unique_ptr<Curve>>& created)
{
    int m = 0;
    // m is the largest point count. Each shorter curve gets m - Count() inserted points, so every
    // side ends with exactly m points, as Patch requires. Resampling keeps the original points, so
    // the joined ends stay put.
    for (const Curve* c : loop)
        m = std::max(m, c->Count());
    for (const Curve*& c : loop) {
        if (c->Count() >= m)
            continue;
        auto resampled = std::make_unique<Curve>();
        if (!curve_resample(*resampled, *c, m - c->Count(), CURVE_RESAMPLE_HERMITE))
            return false;
        c = resampled.get();
        created.push_back(std::move(resampled));
    }
    return true;
}

bool CoonsBoundary::PatchFromLoop(SurfaceGrid& grid, const Curve& loop)
{
    int n = loop.Count();
    if (n < 1)
        return false;
    // The loop is padded to a multiple of 4. Example: 10 points give extra = 2, so 12 points and q
    // = 3. Side s takes points 3s to 3s + 3, and the last side wraps to point 0. Each side then
    // has q + 1 = 4 points, and neighbouring sides share a corner point.
    int extra = (4 - n % 4) % 4;
    Curve padded;
    if (!curve_resample(padded, loop, extra, CURVE_RESAMPLE_LINEAR))
        return false;
    const std::vector<Point>& p = padded.m_points;
    int q = padded.Count() / 4;
    Curve sides[4];
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i <= q; ++i)
            sides[s].m_points.push_back(p[(s * q + i) % padded.Count()]);
    }
    const Curve* curves[4] = {&sides[0], &sides[1], &sides[2], &sides[3]};
    return Patch(grid, curves);
}

bool CoonsBoundary::Patch(SurfaceGrid& grid, const Curve* const curves[4])
{
    const int m = curves[0]->Count();
    for (int s = 0; s < 4; ++s) {
        if (curves[s]->Count() != m)
            return false;
    }
    // The product is taken in long long so that it cannot overflow int before the cap test. m >= 2
    // keeps last = m - 1 non-zero for the divisions below.
    if (m < 2 || static_cast<long long>(m) * m > KERNEL_MAX_GRID_POINTS)
        return false;
    grid.m_points.assign(static_cast<size_t>(m) * m, Point());
    grid.m_rows = m;
    grid.m_columns = m;
    grid.m_closure = 0;
    auto at = [&grid, m](int row, int column) -> Point& { return grid.m_points[static_cast<size_t>(row) * m + column]; };
    const std::vector<Point>& c0 = curves[0]->m_points;
    const std::vector<Point>& c1 = curves[1]->m_points;
    const std::vector<Point>& c2 = curves[2]->m_points;
    const std::vector<Point>& c3 = curves[3]->m_points;
    // C2 and C3 run against the grid's u and v directions, so they are read backwards. Corners are
    // written by both loops, and the second loop's values stand.
    for (int i = 0; i < m; ++i) {
        at(0, i) = c0[i];
        at(m - 1, i) = c2[m - 1 - i];
    }
    for (int j = 0; j < m; ++j) {
        at(j, m - 1) = c1[j];
        at(j, 0) = c3[m - 1 - j];
    }
    const Point p00 = c0.front(), p10 = c1.front(), p11 = c2.front(), p01 = c2.back();
    const float last = float(m - 1);
    // In place, column by column: later points read boundary values this pass already rewrote.
    for (int i = 0; i < m; ++i) {
        const float u = float(i) / last;
        for (int j = 0; j < m; ++j) {
            const float v = float(j) / last;
            const Point bottom = at(0, i), top = at(m - 1, i), left = at(j, 0), right = at(j, m - 1);
            // The two ruled surfaces (left to right in u, bottom to top in v) are added, and the
            // bilinear surface of the corners is subtracted. Example: m = 3 and i = j = 1 give u =
            // v = 0.5, so every corner weight is 0.25.
            const float a = (1 - u) * (1 - v), b = u * (1 - v), c = (1 - u) * v, d = u * v;
            at(j, i) = Point((1 - u) * left.x + u * right.x + (1 - v) * bottom.x + v * top.x -
                                 (a * p00.x + b * p10.x + c * p01.x + d * p11.x),
                             (1 - u) * left.y + u * right.y + (1 - v) * bottom.y + v * top.y -
                                 (a * p00.y + b * p10.y + c * p01.y + d * p11.y),
                             (1 - u) * left.z + u * right.z + (1 - v) * bottom.z + v * top.z -
                                 (a * p00.z + b * p10.z + c * p01.z + d * p11.z));
        }
    }
    return true;
}

bool CoonsBoundary::Build(SurfaceGrid& grid) const
{
    grid.Clear();
    const size_t count = m_curves.size();
    if (count != 1 && count != 4)
        return false;
    std::vector<const Curve*> loop;
    std::vector<std::unique_ptr<Curve>> created;
    if (!Chain(loop, created) || !Equalise(loop, created))
        return false;
    // Clearing again means every false answer from Build leaves an empty grid.
    bool ok = (count == 1) ? PatchFromLoop(grid, *loop[0]) : Patch(grid, loop.data());
    if (!ok)
        grid.Clear();
    return ok;
}
