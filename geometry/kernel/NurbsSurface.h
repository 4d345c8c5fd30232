#pragma once

#include <memory>
#include <vector>

struct NurbsWork;

// A NURBS surface of a binary model shape: the control data that the parser fills, tessellated
// lazily into points, normals and triangles when the shape's render mesh is first needed.
class CNurbsSurface {
public:
    CNurbsSurface();
    CNurbsSurface(const CNurbsSurface&) = delete;
    CNurbsSurface& operator=(const CNurbsSurface&) = delete;
    virtual ~CNurbsSurface();

    // 0 when nothing had to be done, 1 after a new tessellation (also one without triangles).
    // The sample counts are the chunk's subdivision level (u) and type (v): samples per knot span,
    // below 2 counted as 2. Control data that fail HasValidControlData, or sample counts beyond
    // the kernel's caps, give a tessellation without points and triangles. The control data are
    // not changed: knots are normalised to [0, 1] in working copies.
    int Tessellate(int uSamples, int vSamples);

    // Degrees 1..10, knot counts = control point count + degree + 1 matching the stored vectors,
    // at least degree + 1 control points each way, knots finite and non-decreasing with first <
    // last, a net of the right size with finite values.
    bool HasValidControlData() const;

    // Control data, filled by the parser.
    int m_rational = 0; // 0: every weight is 1; otherwise each control point carries a weight
    int m_degreeU = 0;  // knot count - control point count - 1
    int m_degreeV = 0;
    int m_countU = 0;   // control points in u and v
    int m_countV = 0;
    int m_knotCountU = 0;
    int m_knotCountV = 0;
    std::vector<float> m_knotsU;
    std::vector<float> m_knotsV;
    // nU x nV points, v outer and u inner (point (i, j) at i * nU + j); 3 floats each, or 4
    // (x*w, y*w, z*w, w) for a rational surface.
    std::vector<float> m_net;

    // Results of the last tessellation.
    int m_segmentsU = 0; // requested sample counts minus 1
    int m_segmentsV = 0;
    std::vector<float> m_points;  // U x V points, v outer, u inner
    std::vector<float> m_normals; // U x V normals
    std::vector<int> m_indices;   // 3 per triangle
    int m_triangleCount = 0;
    int m_samplesU = 0;
    int m_samplesV = 0;

private:
    bool m_tessellated = false;
    std::vector<float> m_workKnotsU;
    std::vector<float> m_workKnotsV;
    std::unique_ptr<NurbsWork> m_work;
};
