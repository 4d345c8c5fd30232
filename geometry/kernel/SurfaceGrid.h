#pragma once

#include <vector>

#include "math/Point.h"

// Closure flags of a SurfaceGrid.
constexpr unsigned char SURFACE_WRAP_ROWS = 1;    // the last row joins the first
constexpr unsigned char SURFACE_WRAP_COLUMNS = 2; // the last column joins the first

// A rectangular grid of sample points: the point of row r and column c at r * columns + c.
struct SurfaceGrid {
    std::vector<Point> m_points;
    int m_rows = 0;
    int m_columns = 0;
    unsigned char m_closure = 0;

    int Count() const { return static_cast<int>(m_points.size()); }
    void Clear()
    {
        m_points.clear();
        m_rows = 0;
        m_columns = 0;
        m_closure = 0;
    }
};

// Replaces indices by the grid's triangles, 3 indices each: for every row pair (P, Q) and column
// pair (j, j'), (P*b + j, Q*b + j, Q*b + j') and (P*b + j, Q*b + j', P*b + j'); a wrapped
// direction starts with the pair (last, 0). A grid whose point count does not match its rows and
// columns gives no triangles.
void surface_grid_triangles(const SurfaceGrid& grid, std::vector<int>& indices);
