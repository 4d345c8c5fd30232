#pragma once

#include <vector>

#include "math/Point.h"
#include "geometry/kernel/Curve.h"
#include "geometry/kernel/FrameMatrix.h"
#include "geometry/kernel/SurfaceGrid.h"

// Bits of the sweep option value.
constexpr int SWEEP_MODE_MASK = 3;      // frame mode:
constexpr int SWEEP_MODE_NONE = 0;      //   no frames after the first
constexpr int SWEEP_MODE_BEND = 1;      //   turn with the path
constexpr int SWEEP_MODE_MITRE = 2;     //   project onto the mitre planes
constexpr int SWEEP_MODE_TRANSLATE = 3; //   move without turning
constexpr int SWEEP_TURN_FIRST = 4;     // turn the first frame so the profile normal follows the path
constexpr int SWEEP_ANCHOR = 8;         // use the anchor handed in instead of the profile centre
constexpr int SWEEP_TOUCH = 0x10;       // look for a path vertex on the profile

// The option value for the flags word of a SWEE chunk; the touching-point search is always on.
int sweep_option_from_flags(int flags);

// Carries a profile curve through a list of frames and stacks the transformed copies into a
// SurfaceGrid: sweeps along a path, two-rail sweeps and extrusions. Every matrix goes through the
// current math library object. The grid rows run from the last frame (row 0) to the first.
class CSweep {
public:
    CSweep();

    // Copies the profile and its closed flag; the profile normal (unit Newell normal) and centre
    // (bounding-box centre) follow from it.
    void SetProfile(const Curve& profile);
    // One scale factor per path point growing from 1 to endScale with the length along the path;
    // all 1 when the path has no length.
    void SetScales(float endScale, const Curve& path);

    // The builders give an empty grid, without searching, when profile points times path (or
    // rail) points exceed the grid cap.
    void Sweep(SurfaceGrid& grid, const Curve& path, int option, const Point& anchor);
    // The profile carried along rail1 and turned and stretched to keep touching rail2. No frames
    // (an empty grid) unless both rails touch the profile.
    void SweepRails(SurfaceGrid& grid, const Curve& rail1, const Curve& rail2);
    // The profile moved along the path and scaled so its distance from its axis follows the path.
    void Extrude(SurfaceGrid& grid, const Curve& path);

    void AddFrame(const FrameMatrix& frame);
    // Appends m * (last frame), or m itself when there is none.
    void AddComposedFrame(const FrameMatrix& m);
    void ReverseFrames();

    // Reverses the profile (and negates its normal) when the normal points against d.
    void OrientProfile(const Point& d);
    // One frame per path point in the mode of option.
    void ComputeFrames(const Curve& path, int option, const Point& anchor);
    void RailFrames(const Curve& rail1, const Curve& rail2);
    void ExtrusionFrames(const Curve& path);
    // The grid from the frames; empty without frames or beyond the grid cap.
    void BuildGrid(SurfaceGrid& grid);
    // Bit 0 when the path is closed, bit 1 when the profile is.
    void SetGridClosure(SurfaceGrid& grid, const Curve& path) const;

    const std::vector<FrameMatrix>& Frames() const { return m_frames; }
    const Curve& Profile() const { return m_profile; }
    const Point& ProfileNormal() const { return m_profileNormal; }
    const Point& ProfileCentre() const { return m_profileCentre; }
    const std::vector<float>& Scales() const { return m_scales; }

private:
    // A sweep over the same profile, for the halves of a touching sweep.
    CSweep PartialSweep() const;

    std::vector<Curve> m_transformedProfiles;
    Curve m_profile;
    std::vector<FrameMatrix> m_frames;
    Point m_profileNormal;
    Point m_profileCentre;
    std::vector<float> m_scales;
};
