#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/QemWriter.h"

// Building blocks of test models and a recorder of the reader's messages.

// The unit cube [0, 1]^3: 8 corners and 6 quads facing outwards.
std::vector<CQemWriter::Vec> cube_points();
std::vector<int> cube_faces();
// A grid of w x h quads (split into triangles) in the z = 0 plane, (w + 1) x (h + 1) vertices.
void grid_mesh(int w, int h, std::vector<CQemWriter::Vec>& points, std::vector<std::array<int, 3>>& triangles);

// A version-2 model of one group holding the cube, with the view derived from its box.
std::vector<unsigned char> cube_model(int version = 2);

// The column of examples/column.vtz: a version-2 model of one group, a gold cylinder of radius
// 0.4 and height 3 about the y axis, centred on the origin, closed at both ends, with 32 sides
// and 30 bands so that a deformer bends its surface smoothly.
std::vector<unsigned char> column_model();

// A version-2 model of one group holding a w x h grid of triangles in the z = 0 plane: a model
// of any size (about 16 w h bytes of faces and 12 (w + 1)(h + 1) of points).
std::vector<unsigned char> grid_model(int w, int h);

// Models of a few hundred bytes to a few hundred kilobytes whose shapes ask the generators for far
// more than their own size, one group each.
// `shapes` NURBS sheets of degree 1 over a 6 x 6 net (five knot spans each way), sampled `samples`
// times a span both ways.
std::vector<unsigned char> nurbs_sheets_model(int shapes, int samples);
// `shapes` sheets of w x h quads, each subdivided `level` times by the subdivision type.
std::vector<unsigned char> subdivided_sheets_model(int shapes, int w, int h, int level, int type);
// `shapes` triangles, each with a procedural texture, whose image is rendered when the shape is built.
std::vector<unsigned char> procedural_shapes_model(int shapes);
// One triangle with a procedural texture whose colour ramp has `keys` keys, all at position 0 but
// the last (at 1): every value below 1 falls between the last two.
std::vector<unsigned char> long_ramp_model(int keys);
// One face through `corners` points on a circle (an odd number), each joined to the one `step`
// places on: a step of (corners - 1) / 2 makes a star whose every edge crosses nearly every other;
// a step of 1 the convex polygon. Refined `level` times by the subdivision type when level > 0.
std::vector<unsigned char> star_face_model(int corners, int step, int level = 0, int type = 0);
// One shape of `count` triangles that are all the same one (a few hundred bytes of gzip however
// many): as a VolGeom's surface, as many pieces in one place.
std::vector<unsigned char> same_triangles_model(int count);
// The NURB chunk and the quad sheet of those models.
CQemWriter::NurbChunk nurbs_sheet(int samples);
void quad_sheet(int w, int h, std::vector<CQemWriter::Vec>& points, std::vector<int>& faces);

// Valid models that between them use every chunk of the grammar (for the hostile-input sweeps),
// each with its name.
std::vector<std::pair<std::string, CQemWriter>> grammar_fixtures();

// Records the messages the reader shows while it lives; the default handler is restored after.
class CMessageRecorder {
public:
    CMessageRecorder();
    ~CMessageRecorder();
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    struct Message {
        std::string text;
        std::string caption;
    };
    const std::vector<Message>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

private:
    std::vector<Message> m_messages;
};

// A private temporary folder, removed with everything in it.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
