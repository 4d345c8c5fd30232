#include "geometry/images/ColorRamp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void ColorRamp::Reserve(int n)
{
    if (n < capacity)
        return;
    capacity = n;
    colors.resize(std::size_t(n) * 3, 0.0f);
    positions.resize(std::size_t(n), 0.0f);
    seconds.resize(std::size_t(n), 0.0f);
    modes.resize(std::size_t(n), 0);
}

CRampIntervals::CRampIntervals(const float* positions, int keys)
{
    for (int i = 0; i < keys; ++i)
        if (!std::isnan(positions[i]))
            m_bounds.push_back(positions[i]);
    std::sort(m_bounds.begin(), m_bounds.end());
    m_bounds.erase(std::unique(m_bounds.begin(), m_bounds.end()), m_bounds.end());
    const std::size_t segments = m_bounds.empty() ? 0 : m_bounds.size() - 1;
    m_first.assign(segments, -1);
    // The pairs in key order each take the segments they cover that no earlier pair took; next[j]
    // leads past segments taken already, so each segment is taken once.
    std::vector<std::size_t> next(segments + 1);
    std::iota(next.begin(), next.end(), std::size_t(0));
    const auto untaken = [&next](std::size_t j) {
        std::size_t root = j;
        while (next[root] != root)
            root = next[root];
        while (next[j] != root) {
            const std::size_t up = next[j];
            next[j] = root;
            j = up;
        }
        return root;
    };
    const auto bound = [this](float p) {
        return std::size_t(std::lower_bound(m_bounds.begin(), m_bounds.end(), p) - m_bounds.begin());
    };
    for (int i = 0; i + 1 < keys; ++i) {
        if (!(positions[i] < positions[i + 1]))
            continue; // empty, or a position that is not a number
        const std::size_t end = bound(positions[i + 1]);
        for (std::size_t j = untaken(bound(positions[i])); j < end; j = untaken(j)) {
            m_first[j] = i;
            next[j] = j + 1;
        }
    }
}

int CRampIntervals::Find(float x, std::int64_t& compared) const
{
    compared = 0;
    const std::size_t above = std::size_t(std::upper_bound(m_bounds.begin(), m_bounds.end(), x,
                                                           [&compared](float value, float bound) {
                                                               ++compared;
                                                               return value < bound;
                                                           }) -
                                          m_bounds.begin());
    if (above == 0 || above >= m_bounds.size())
        return -1;
    return m_first[above - 1];
}
