#pragma once

#include <vector>

#include "math/Point.h"

// A dense N x N system with point right-hand sides, solved in double precision. Each solve owns
// its own storage, so solves never share state.
struct LinearSystem {
    int m_size = 0;
    std::vector<double> m_matrix; // row-major, m_size x m_size
    std::vector<double> m_rhs;    // 3 per row

    // Zero-filled storage for an n x n system.
    void Reset(int n);
    double& At(int row, int column) { return m_matrix[static_cast<size_t>(row) * m_size + column]; }
    double At(int row, int column) const { return m_matrix[static_cast<size_t>(row) * m_size + column]; }
    void SetRhs(int row, const Point& p);
};

// Gaussian elimination without scaling. A diagonal element below 0.0001 in magnitude is swapped
// with the first later row whose element reaches 0.0001; without one, the column is skipped.
void solve_eliminate(LinearSystem& system);
// Back substitution into out (one point per unknown). False when the last diagonal element is
// exactly 0 or another one is below 0.0001 in magnitude.
bool solve_back_substitute(LinearSystem& system, std::vector<Point>& out);
// Releases the storage.
void solve_release(LinearSystem& system);
