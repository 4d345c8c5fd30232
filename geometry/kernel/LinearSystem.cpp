/*
 * Solves dense systems by Gaussian elimination. Callers Reset, fill At and SetRhs, and run
 * solve_eliminate to reach upper-triangular form. solve_back_substitute then gives one point per
 * unknown, with the x, y and z right-hand sides carried together, and solve_release frees the
 * storage.
 */
#include "geometry/kernel/LinearSystem.h"

#include <cmath>
#include <utility>

void LinearSystem::Reset(int n)
{
    m_size = n;
    m_matrix.assign(static_cast<size_t>(n) * n, 0.0);
    m_rhs.assign(static_cast<size_t>(n) * 3, 0.0);
}

void LinearSystem::SetRhs(int row, const Point& p)
{
    m_rhs[3 * static_cast<size_t>(row)] = p.x;
    m_rhs[3 * static_cast<size_t>(row) + 1] = p.y;
    m_rhs[3 * static_cast<size_t>(row) + 2] = p.z;
}

void solve_eliminate(LinearSystem& s)
{
    const int n = s.m_size;
    for (int e = 0; e < n; ++e) {
        // A pivot row is only sought when the diagonal is tiny. A column with no usable row is
        // left uneliminated, and back substitution then rejects its diagonal unless it is the last
        // one and not exactly zero.
        if (std::fabs(s.At(e, e)) < 0.0001) {
            int swap = -1;
            for (int r = e + 1; r < n; ++r) {
                if (std::fabs(s.At(r, e)) >= 0.0001) {
                    swap = r;
                    break;
                }
            }
            if (swap < 0)
                continue;
            for (int c = 0; c < n; ++c)
                std::swap(s.At(e, c), s.At(swap, c));
            for (int k = 0; k < 3; ++k)
                std::swap(s.m_rhs[3 * e + k], s.m_rhs[3 * swap + k]);
        }
        const double pivot = s.At(e, e);
        for (int r = e + 1; r < n; ++r) {
            double a = s.At(r, e);
            // The interpolation matrices are banded: skipping rows with nothing to remove keeps
            // the elimination near quadratic and changes no value.
            if (a == 0.0)
                continue;
            double f = a / pivot;
            // Columns before e are already zero in row r, so updating from e onward is enough.
            for (int c = e; c < n; ++c)
                s.At(r, c) -= f * s.At(e, c);
            for (int k = 0; k < 3; ++k)
                s.m_rhs[3 * r + k] -= f * s.m_rhs[3 * e + k];
        }
    }
}

bool solve_back_substitute(LinearSystem& s, std::vector<Point>& out)
{
    const int n = s.m_size;
    out.clear();
    if (n == 0)
        return true;
    if (s.At(n - 1, n - 1) == 0.0)
        return false;
    for (int r = 0; r < n - 1; ++r) {
        if (std::fabs(s.At(r, r)) < 0.0001)
            return false;
    }
    std::vector<double> x(static_cast<size_t>(n) * 3);
    // Rows are solved bottom-up, each using the unknowns already solved to its right, once per
    // coordinate.
    for (int r = n - 1; r >= 0; --r) {
        for (int k = 0; k < 3; ++k) {
            double v = s.m_rhs[3 * r + k];
            for (int c = r + 1; c < n; ++c)
                v -= s.At(r, c) * x[3 * c + k];
            x[3 * r + k] = v / s.At(r, r);
        }
    }
    out.resize(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        out[r].Set(float(x[3 * r]), float(x[3 * r + 1]), float(x[3 * r + 2]));
    return true;
}

void solve_release(LinearSystem& s)
{
    s.m_size = 0;
    // Swapping with empty vectors gives back the capacity, which clear would keep.
    std::vector<double>().swap(s.m_matrix);
    std::vector<double>().swap(s.m_rhs);
}
