#pragma once

#include <cstddef>
#include <vector>

// The evaluation behind CNurbsSurface::Tessellate: sample records per direction (one per knot-span
// sample, a sample on the middle of the range, crease records at knots of multiplicity p, a final
// record at the end), Cox-de Boor basis values with derivatives, points and normals over the grid
// of records, and the fix for degenerate normals. The scalar path sums in double precision; the
// packed path (selected by cpu_has_sse) sums in single precision with SSE and gives the same values
// to a small tolerance.

// Degeneracy bits of nurbs_point_normal.
constexpr int NURBS_DEGENERATE_U = 1; // no usable u derivative
constexpr int NURBS_DEGENERATE_V = 2; // no usable v derivative

// Control data as the evaluation reads it. Knots are the normalised working copies.
struct NurbsSurfaceView {
    int rational = 0;
    int degreeU = 0;
    int degreeV = 0;
    int countU = 0;
    int countV = 0;
    std::vector<float>* knotsU = nullptr; // countU + degreeU + 1, changed by the knot-run nudge
    std::vector<float>* knotsV = nullptr;
    const float* net = nullptr; // countU * countV points, v outer: 3 floats, or 4 (x*w, y*w, z*w, w)
};

struct NurbsSample {
    double t = 0.0;
    int span = 0;     // span used for the basis
    int interval = 0; // knot interval the sample was made in
};

// The sample records of one direction with degree + 1 basis values and derivatives each.
struct NurbsSamples {
    int degree = 0;
    std::vector<NurbsSample> records;
    std::vector<double> values;
    std::vector<double> derivatives;

    int Count() const { return static_cast<int>(records.size()); }
    const double* Values(int i) const { return values.data() + static_cast<std::size_t>(i) * (degree + 1); }
    const double* Derivatives(int i) const { return derivatives.data() + static_cast<std::size_t>(i) * (degree + 1); }
};

// One record's basis as nurbs_point_normal reads it.
struct NurbsBasisRef {
    int span = 0;
    const double* values = nullptr;
    const double* derivatives = nullptr;
};

// Work storage of one surface's evaluation, kept by the surface and reused.
struct NurbsWork {
    NurbsSamples u;
    NurbsSamples v;
    std::vector<double> netD;  // 4 per control point (w = 1 when not rational)
    std::vector<float> netF;   // the same in single precision for the packed path
    std::vector<double> rowsD; // v-contracted control rows: 8 per u control point
    std::vector<float> rowsF;
    std::vector<float> basisF; // u basis values and derivatives in single precision
    struct Degenerate {
        int u, v, bits;
    };
    std::vector<Degenerate> degenerate;
};

// Moves the last knot of every run of degree + 1 or more equal interior knots slightly forward,
// never past the next knot.
void nurbs_adjust_knot_runs(std::vector<float>& knots, int degree);

// Samples needed in the span a..b so that one lands close to its middle c, near n.
int nurbs_mid_span_samples(double a, double b, double c, int n);

// The degree + 1 non-zero basis values N(span - degree .. span) at t, and their derivatives (divided
// by the degree) when derivatives is not null.
void nurbs_basis(double t, int span, int degree, const float* knots, double* values, double* derivatives);

// Records of one direction with samplesPerSpan samples in every non-empty knot interval. False
// (records empty) when the count would pass maxRecords.
bool nurbs_build_samples(NurbsSamples& out, int degree, int count, const std::vector<float>& knots,
                         int samplesPerSpan, bool normals, long long maxRecords);

// Point (and, when wanted, unit normal) of one u record and one v record, summed in double
// precision. Answers the degeneracy bits; with a bit set the normal is not written.
int nurbs_point_normal(const NurbsSurfaceView& surface, const NurbsBasisRef& u, const NurbsBasisRef& v,
                       bool normals, double point[3], double normal[3]);

// The normal of grid sample (ui, vi) with its degenerate parameters moved 1% towards a neighbour.
// False when it is still degenerate.
bool nurbs_fix_normal(const NurbsSurfaceView& surface, const NurbsSamples& us, const NurbsSamples& vs, int ui,
                      int vi, int bits, double normal[3]);

// Evaluates the grid: U x V points (and normals), v outer, u inner. False, outputs empty, when the
// sample counts pass the caps.
bool nurbs_evaluate_grid(NurbsSurfaceView& surface, int segmentsU, int segmentsV, bool normals, NurbsWork& work,
                         int* samplesU, int* samplesV, std::vector<float>& points, std::vector<float>& normalsOut);

// The grid loops of the two paths. Degenerate samples are listed in work.degenerate, their
// normals left zero.
void nurbs_grid_scalar(const NurbsSurfaceView& surface, NurbsWork& work, bool normals, float* points, float* normalsOut);
void nurbs_grid_sse(const NurbsSurfaceView& surface, NurbsWork& work, bool normals, float* points, float* normalsOut);
