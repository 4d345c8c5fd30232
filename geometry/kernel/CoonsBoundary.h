#pragma once

#include <memory>
#include <vector>

#include "geometry/kernel/Curve.h"
#include "geometry/kernel/SurfaceGrid.h"

// The boundary of a Coons patch: one closed curve, or four curves that join end to end into a
// closed loop. The curves belong to the caller; copies the builder makes (reversed, resampled or
// cut curves) belong to the builder and go when it is done.
class CoonsBoundary {
public:
    void Add(const Curve* curve) { m_curves.push_back(curve); }

    // The Coons patch of the curves. False (grid emptied) when they do not chain into a closed
    // loop, when the list holds neither 1 nor 4 curves, when a boundary has a single point, or when
    // the grid would exceed the grid cap.
    bool Build(SurfaceGrid& grid) const;

    // Steps of Build. Copies made on the way are kept in created.
    bool Chain(std::vector<const Curve*>& loop, std::vector<std::unique_ptr<Curve>>& created) const;
    // Resamples (cubic Hermite) every curve shorter than the longest up to its point count.
    static bool Equalise(std::vector<const Curve*>& loop, std::vector<std::unique_ptr<Curve>>& created);
    // One closed curve padded linearly to a multiple of 4 points and cut into four curves.
    static bool PatchFromLoop(SurfaceGrid& grid, const Curve& loop);
    // Four curves of m points each (m >= 2), in loop order: C0 bottom, C1 right (upwards), C2 top
    // (right to left), C3 left (downwards); the bilinearly blended Coons surface, m x m points.
    static bool Patch(SurfaceGrid& grid, const Curve* const curves[4]);

    std::vector<const Curve*> m_curves;
};
