/*
 * Checks the parsed control data of a NURBS surface and tessellates it. The knots are copied and
 * rescaled to [0, 1], a view of the surface goes to nurbs_evaluate_grid for points and normals,
 * and the resulting U x V sample grid is split into two triangles per cell. A repeat call with the
 * same sample counts returns 0 without doing any work.
 */
#include "geometry/kernel/NurbsSurface.h"

#include <cmath>

#include "geometry/kernel/KernelLimits.h"
#include "platform/memory/MemoryHint.h"
#include "geometry/kernel/NurbsEvaluator.h"

namespace {

bool knots_valid(const std::vector<float>& knots, int knotCount, int count, int degree)
{
    // Example: degree 3 needs at least 4 control points, and with 5 of them the knot vector must
    // hold 5 + 3 + 1 = 9 values.
    if (degree < 1 || degree > NURBS_MAX_DEGREE || count < degree + 1)
        return false;
    if (knotCount != count + degree + 1 || static_cast<long long>(knots.size()) != knotCount)
        return false;
    for (size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1]))
            return false;
    }
    // Equal first and last knots are rejected, which keeps the range used by normalised above
    // zero.
    return knots.front() < knots.back();
}

// Knots mapped to [0, 1] by their first and last value.
void normalised(std::vector<float>& out, const std::vector<float>& knots)
{
    // Example: knots {2, 2, 3, 4, 4} have first 2 and range 2, giving {0, 0, 0.5, 1, 1}; the
    // arithmetic is done in double before narrowing.
    const double first = knots.front(), range = double(knots.back()) - first;
    out.resize(knots.size());
    for (size_t i = 0; i < knots.size(); ++i)
        out[i] = float((knots[i] - first) / range);
}

} // namespace

CNurbsSurface::CNurbsSurface() = default;

CNurbsSurface::~CNurbsSurface() = default;

bool CNurbsSurface::HasValidControlData() const
{
    if (!knots_valid(m_knotsU, m_knotCountU, m_countU, m_degreeU) ||
        !knots_valid(m_knotsV, m_knotCountV, m_countV, m_degreeV))
        return false;
    const long long stride = m_rational ? 4 : 3;
    if (static_cast<long long>(m_net.size()) != static_cast<long long>(m_countU) * m_countV * stride)
        return false;
    for (float f : m_net) {
        if (!std::isfinite(f))
            return false;
    }
    return true;
}

int CNurbsSurface::Tessellate(int uSamples, int vSamples)
{
    // A request below 2 never matches the stored segment count (which becomes 1), so it
    // tessellates again each time, as the lazy build expects.
    if (m_tessellated && static_cast<long long>(uSamples) - 1 == m_segmentsU &&
        static_cast<long long>(vSamples) - 1 == m_segmentsV)
        return 0;
    // Old results are cleared and m_tessellated is set before validation, so invalid data also
    // count as tessellated and keep empty results until the sample counts change.
    m_points.clear();
    m_normals.clear();
    m_indices.clear();
    m_triangleCount = 0;
    m_samplesU = m_samplesV = 0;
    m_segmentsU = (uSamples < 2 ? 2 : uSamples) - 1;
    m_segmentsV = (vSamples < 2 ? 2 : vSamples) - 1;
    m_tessellated = true;
    if (!HasValidControlData())
        return 1;

    normalised(m_workKnotsU, m_knotsU);
    normalised(m_workKnotsV, m_knotsV);
    if (!m_work)
        m_work = std::make_unique<NurbsWork>();
    NurbsSurfaceView view;
    view.rational = m_rational;
    view.degreeU = m_degreeU;
    view.degreeV = m_degreeV;
    view.countU = m_countU;
    view.countV = m_countV;
    view.knotsU = &m_workKnotsU;
    view.knotsV = &m_workKnotsV;
    view.net = m_net.data();
    int U = 0, V = 0;
    if (!nurbs_evaluate_grid(view, m_segmentsU, m_segmentsV, true, *m_work, &U, &V, m_points, m_normals))
        return 1;
    m_samplesU = U;
    m_samplesV = V;
    if (U >= 2 && V >= 2) {
        m_triangleCount = 2 * (U - 1) * (V - 1);
        large_array_resize(m_indices, static_cast<size_t>(m_triangleCount) * 3);
        int* out = m_indices.data();
        for (int r = 0; r + 1 < V; ++r) {
            for (int c = 0; c + 1 < U; ++c) {
                // cc and d lie one v row further, U points on. Example: U = 3, V = 2 gives 2 * 2 *
                // 1 = 4 triangles; the first cell has a = 0, b = 1, cc = 3, d = 4, giving (0, 4,
                // 3) and (0, 1, 4).
                const int a = r * U + c, b = a + 1, cc = a + U, d = a + U + 1;
                *out++ = a;
                *out++ = d;
                *out++ = cc;
                *out++ = a;
                *out++ = b;
                *out++ = d;
            }
        }
    }
    return 1;
}
