/*
 * Turns a SurfaceGrid into a triangle index list with two triangles per quad of neighbouring rows
 * and columns; a wrapped direction adds the quad that joins last to first.
 */
#include "geometry/kernel/SurfaceGrid.h"

void surface_grid_triangles(const SurfaceGrid& grid, std::vector<int>& indices)
{
    indices.clear();
    const int a = grid.m_rows, b = grid.m_columns;
    if (a <= 0 || b <= 0 || static_cast<long long>(a) * b != static_cast<long long>(grid.m_points.size()))
        return;
    const bool wrapRows = (grid.m_closure & SURFACE_WRAP_ROWS) != 0;
    const bool wrapColumns = (grid.m_closure & SURFACE_WRAP_COLUMNS) != 0;
    const int quadRows = wrapRows ? a : a - 1;
    const int quadsPerRow = wrapColumns ? b : b - 1;
    if (quadRows <= 0 || quadsPerRow <= 0)
        return;
    indices.reserve(6 * static_cast<size_t>(quadRows) * quadsPerRow);
    for (int r = 0; r < quadRows; ++r) {
        // When rows wrap, row pair r is (r - 1, r) and r = 0 gives (last, 0). Example for a = 3:
        // (2, 0), (0, 1), (1, 2).
        int P = wrapRows ? (r == 0 ? a - 1 : r - 1) : r;
        int Q = wrapRows ? (r == 0 ? 0 : r) : r + 1;
        for (int c = 0; c < quadsPerRow; ++c) {
            int j = wrapColumns ? (c == 0 ? b - 1 : c - 1) : c;
            int k = wrapColumns ? (c == 0 ? 0 : c) : c + 1;
            indices.insert(indices.end(), {P * b + j, Q * b + j, Q * b + k, P * b + j, Q * b + k, P * b + k});
        }
    }
}
