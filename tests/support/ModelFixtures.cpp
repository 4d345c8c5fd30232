/*
 * Builds the byte streams of test models by chaining CQemWriter calls, each model a group opened
 * with Grou or GrouNamed and closed with GrouEnd, holding shapes between Shap and ShapEnd and
 * ending with Eof before Finish returns the bytes. The mesh helpers fill point and face arrays
 * that several models and fixtures pass to Geom or Itrs. grammar_fixtures hands back named writers
 * rather than their bytes. CMessageRecorder captures the reader's messages for its lifetime, and
 * CTempDir owns a folder made by mkdtemp that it deletes on destruction.
 */
#include "support/ModelFixtures.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "geometry/model/QemMessage.h"
#include "support/JpegMaker.h"

using Vec = CQemWriter::Vec;

// Corners 0 to 3 go round the z = 0 square and 4 to 7 repeat them at z = 1, so corner i + 4 lies
// above corner i.
std::vector<Vec> cube_points()
{
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}

std::vector<int> cube_faces()
{
    // Each face is its corner count, 4, then its corners; the bottom runs 0, 3, 2, 1 so that its
    // edges 0 to 3 and 3 to 2 give the normal (0, 0, -1), out of the cube.
    return {4, 0, 3, 2, 1, 4, 4, 5, 6, 7, 4, 0, 1, 5, 4, 4, 1, 2, 6, 5, 4, 2, 3, 7, 6, 4, 3, 0, 4, 7};
}

// Both outputs are cleared first, so stale data never survives. Vertex (x, y) has index y (w + 1)
// + x, and each cell is cut along its a to d diagonal: for w = 3, h = 2 that gives 12 points and
// 12 triangles, the first cell using a = 0, b = 1, c = 4, d = 5.
void grid_mesh(int w, int h, std::vector<Vec>& points, std::vector<std::array<int, 3>>& triangles)
{
    points.clear();
    triangles.clear();
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            points.push_back({float(x), float(y), 0.0f});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            triangles.push_back({a, b, d});
            triangles.push_back({a, d, c});
        }
}

std::vector<unsigned char> cube_model(int version)
{
    CQemWriter w(version);
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).Cran(30).ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

// Ring r of 32 points sits at y = -1.5 + 3r / 30, giving 31 rings and 992 points; the face count
// passed to Geom is the 960 side quads plus the two caps.
std::vector<unsigned char> column_model()
{
    constexpr int sides = 32;
    constexpr int bands = 30;
    constexpr float radius = 0.4f;
    constexpr float height = 3.0f;
    std::vector<Vec> points;
    for (int r = 0; r <= bands; ++r)
        for (int s = 0; s < sides; ++s) {
            const double a = 2.0 * 3.14159265358979323846 * s / sides;
            points.push_back({float(radius * std::cos(a)), -height / 2 + height * float(r) / bands,
                              float(radius * std::sin(a))});
        }
    // Every face's corners run counter-clockwise seen from outside.
    std::vector<int> faces;
    // The modulo wraps s = 32 back to corner 0 of the ring, closing each band and the top cap.
    auto at = [](int r, int s) { return r * sides + (s % sides); };
    for (int r = 0; r < bands; ++r)
        for (int s = 0; s < sides; ++s)
            faces.insert(faces.end(), {4, at(r, s + 1), at(r, s), at(r + 1, s), at(r + 1, s + 1)});
    // Bottom cap: 32 corners in ring order.
    faces.push_back(sides);
    for (int s = 0; s < sides; ++s)
        faces.push_back(at(0, s));
    // Top cap walks s from 32 down to 1, so it starts at ring corner 0 and runs backwards, the
    // opposite turn to the bottom cap.
    faces.push_back(sides);
    for (int s = sides; s > 0; --s)
        faces.push_back(at(bands, s));
    CQemWriter w;
    w.Grou(1).Shap().Geom(points, bands * sides + 2, faces).Colr(230, 175, 70).Cran(60).ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> grid_model(int w, int h)
{
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> triangles;
    grid_mesh(w, h, points, triangles);
    std::vector<int> faces;
    // Each triangle takes four ints, its count 3 and its three corners.
    faces.reserve(4 * triangles.size());
    for (const auto& t : triangles)
        faces.insert(faces.end(), {3, t[0], t[1], t[2]});
    CQemWriter writer(2);
    writer.Grou(1).Shap().Geom(points, int(triangles.size()), faces).ShapEnd().GrouEnd().Eof();
    return writer.Finish();
}

// Eight knots over six control points per direction means order 2, and the knot values 0 to 5 give
// five spans each way. The net is stored row by row with i fastest, and z alternates 0 and 1 like
// a checkerboard.
CQemWriter::NurbChunk nurbs_sheet(int samples)
{
    CQemWriter::NurbChunk nurb;
    nurb.nu = nurb.nv = 6;
    nurb.knotsU = nurb.knotsV = {0, 0, 1, 2, 3, 4, 5, 5};
    nurb.uSamples = nurb.vSamples = samples;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            nurb.net.insert(nurb.net.end(), {float(i), float(j), float((i + j) % 2)});
    return nurb;
}

// Heights (x y mod 3) times 0.1 keep the sheet from being flat. Each quad runs a, a + 1, a + w +
// 2, a + w + 1 round its cell: with w = 2 the first is 0, 1, 4, 3.
void quad_sheet(int w, int h, std::vector<Vec>& points, std::vector<int>& faces)
{
    points.clear();
    faces.clear();
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            points.push_back({float(x), float(y), float((x * y) % 3) * 0.1f});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = y * (w + 1) + x;
            faces.insert(faces.end(), {4, a, a + 1, a + w + 2, a + w + 1});
        }
}

std::vector<unsigned char> nurbs_sheets_model(int shapes, int samples)
{
    CQemWriter w;
    w.Grou(1);
    for (int s = 0; s < shapes; ++s)
        w.Shap().Nurb(nurbs_sheet(samples)).ShapEnd();
    w.GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> subdivided_sheets_model(int shapes, int width, int height, int level, int type)
{
    std::vector<Vec> points;
    std::vector<int> faces;
    // The sheet is built once and the same arrays are written into every shape.
    quad_sheet(width, height, points, faces);
    CQemWriter w;
    w.Grou(1);
    for (int s = 0; s < shapes; ++s)
        w.Shap().Geom(points, width * height, faces, level).Smty(type).ShapEnd();
    w.GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> procedural_shapes_model(int shapes)
{
    CQemWriter::Tx2dChunk tx;
    tx.params = {100, 0.3f, 16, 0.5f, 0.5f};
    tx.keys = {{{1, 0, 0}, 0.0f, 0.0f, 0}, {{0, 0, 1}, 1.0f, 0.0f, 2}};
    CQemWriter w;
    w.Grou(1);
    for (int s = 0; s < shapes; ++s)
        w.Shap().Tx2d(tx).Geom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, {3, 0, 1, 2}).ShapEnd();
    w.GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> long_ramp_model(int keys)
{
    CQemWriter::Tx2dChunk tx;
    // Every key starts as the red key at position 0, then the last is replaced by the blue key at
    // 1.
    tx.keys.assign(std::size_t(keys), {{1, 0, 0}, 0.0f, 0.0f, 0});
    tx.keys.back() = {{0, 0, 1}, 1.0f, 0.0f, 0};
    CQemWriter w;
    w.Grou(1).Shap().Tx2d(tx).Geom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, {3, 0, 1, 2}).ShapEnd();
    w.GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> star_face_model(int corners, int step, int level, int type)
{
    std::vector<Vec> points;
    // Brace initialisation makes this a one-element vector holding the corner count, the face's
    // header.
    std::vector<int> faces{corners};
    for (int i = 0; i < corners; ++i) {
        const double a = 6.283185307179586 * double(i) / double(corners);
        points.push_back({float(std::cos(a)), float(std::sin(a)), 0.0f});
        // The product is taken in 64 bits so a large step times i cannot overflow int; with 5
        // corners and step 2 the face visits 0, 2, 4, 1, 3.
        faces.push_back(int(std::int64_t(i) * step % corners));
    }
    CQemWriter w;
    w.Grou(1).Shap().Geom(points, 1, faces, level);
    // Smty is written only for a refined face.
    if (level > 0)
        w.Smty(type);
    w.ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> same_triangles_model(int count)
{
    // The GEOM chunk written plainly: its millions of indices are not recorded as sites.
    CQemWriter w;
    // The header ints give 3 points, count faces, 4 count face ints and a 0, written by hand with
    // Int instead of Geom.
    w.Grou(0).Shap().Tag("GEOM").Len().Int(3).Int(count).Int(4 * count).Int(0);
    for (const Vec& p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{0, 1, 0}})
        w.Point(p);
    for (int i = 0; i < count; ++i)
        w.Int(3).Int(0).Int(1).Int(2);
    w.ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

std::vector<std::pair<std::string, CQemWriter>> grammar_fixtures()
{
    std::vector<std::pair<std::string, CQemWriter>> out;
    // Both images are encoded once and reused by the fixtures below.
    const std::vector<unsigned char> jpeg = jpeg_make_solid(8, 8, {200, 100, 50}, 80);
    const std::vector<unsigned char> grey = jpeg_make_grey(4, 4, 128, 80);

    {
        CQemWriter w;
        w.View({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
        w.Grou(3).Shap().Geom(cube_points(), 6, cube_faces(), 1).Smty(2).Colr(255, 0, 0).Cull(1).Cran(45);
        CQemWriter::MappChunk mapp;
        mapp.mapping = 2;
        mapp.jpeg = jpeg;
        w.Mapp(mapp).Txex(2, 3).ShapEnd();
        // The second cube's MAPP has no image of its own, only shareShape set to 0.
        w.Shap().Geom(cube_points(), 6, cube_faces());
        CQemWriter::MappChunk shared;
        shared.shareShape = 0;
        w.Mapp(shared).ShapEnd().GrouEnd();
        // An unrecognised JUNK chunk sits between the group and Eof.
        w.Unknown("JUNK", {1, 2, 3}).Eof();
        out.emplace_back("polygons", std::move(w));
    }
    {
        CQemWriter w;
        std::vector<Vec> pts;
        std::vector<std::array<int, 3>> tris;
        // A 3 x 2 grid: 12 points and 12 triangles.
        grid_mesh(3, 2, pts, tris);
        w.GrouNamed("Wheel").Shap();
        CQemWriter::MaterialEntry plain, textured, shared;
        textured.width = 4;
        textured.height = 4;
        textured.jpeg = grey;
        w.Matl({plain, textured});
        CQemWriter::TxbuChunk txbu;
        txbu.jpeg = jpeg;
        w.Txbu(txbu);
        std::vector<std::array<int, 3>> corners;
        std::vector<std::array<float, 2>> coords;
        for (std::size_t t = 0; t < tris.size(); ++t) {
            // Triangle t takes texture corners t, t + 1, t + 2 modulo 4, so the fourth triangle
            // wraps to 3, 0, 1.
            corners.push_back({int(t % 4), int((t + 1) % 4), int((t + 2) % 4)});
        }
        coords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        w.Uvfa(corners, coords).Itrs(pts, tris);
        std::vector<int> mats;
        for (std::size_t t = 0; t < tris.size(); ++t)
            mats.push_back(int(t % 2));
        w.Mafa(mats).ShapEnd();
        w.Shap();
        // The second shape's material has no image and names shape 0 and material 1 through its
        // share fields; its TXBU likewise only sets shareShape.
        shared.width = 4;
        shared.height = 4;
        shared.shareShape = 0;
        shared.shareMaterial = 1;
        w.Matl({shared});
        CQemWriter::TxbuChunk sharedTxbu;
        sharedTxbu.shareShape = 0;
        w.Txbu(sharedTxbu).Itrs(pts, tris).ShapEnd().GrouEnd().Eof();
        out.emplace_back("triangles", std::move(w));
    }
    {
        CQemWriter w;
        w.Shap();
        CQemWriter::NurbChunk nurb;
        // A 3 x 3 net of four floats a point with weight 1, its z = (i - 1)(j - 1) a saddle;
        // rational is set to match the fourth float.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                nurb.net.insert(nurb.net.end(), {float(i), float(j), float((i - 1) * (j - 1)), 1.0f});
        nurb.rational = 1;
        w.Nurb(nurb);
        CQemWriter::Tx2dChunk tx;
        tx.keys = {{{1, 0, 0}, 0.0f, 0.0f, 0}, {{0, 0, 1}, 1.0f, 0.0f, 2}};
        w.Tx2d(tx).ShapEnd();
        w.AnimBegin(60, 30).Wait(0, 10).Spin(0, 11, -2, 90).Move(0, 11, 0, {{0, 0, 0}, {1, 0, 0}});
        w.Scal(0, 20, {0.01f, 0.01f, 0.01f}, {1, 1, 1}).Foga(0, 5, 0, 1).AnimEnd();
        // The background image is the 8 x 8 JPEG, whose sizes are the two 8s passed here.
        w.Bgim(0, 8, 8, 3, jpeg).Eof();
        out.emplace_back("nurbs-animation", std::move(w));
    }
    {
        CQemWriter w;
        using CurveChunk = CQemWriter::CurveChunk;
        CurveChunk square;
        // The first point is repeated at the end, so the square is closed.
        square.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
        CurveChunk ncur;
        ncur.kind = CQemWriter::CurveKind::Ncur;
        ncur.points = {{0, 0, 0}, {0, 0, 1}, {0, 1, 2}, {0, 0, 3}};
        // Seven knots for four points give order 3, with one weight per point.
        ncur.knots = {0, 0, 0, 0.5f, 1, 1, 1};
        ncur.weights = {1, 2, 1, 1};
        CurveChunk smoo;
        smoo.kind = CQemWriter::CurveKind::Smoo;
        smoo.points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
        CurveChunk other;
        other.kind = CQemWriter::CurveKind::Other;
        w.Grou(7);
        // The callback writes further chunks through the writer it is handed, here a material and
        // Cran.
        w.Coon({square}, [&](CQemWriter& m) {
            CQemWriter::MaterialEntry mat;
            m.Matl({mat}).Cran(20);
        });
        w.Swee(0x21, 0.5f, {square, ncur});
        w.Swee(0, 1.0f, {square, ncur, smoo});
        w.Extr(1, {smoo, other}, [&](CQemWriter& m) { m.Txex(1, 2); });
        // Egeo and an unrecognised ZZZZ chunk follow the surfaces inside the group.
        w.Smoo(0x80, 5, {{0, 0, 0}, {1, 0, 0}}).Egeo().Unknown("ZZZZ", {9, 9});
        w.GrouEnd().Eof();
        out.emplace_back("surfaces", std::move(w));
    }
    {
        // Surfaces that all make meshes: a four-curve Coons patch with a reversed side and an
        // NCUR side, a tapered bend sweep along an interpolated path with a procedural texture,
        // and an extrusion with a material image.
        CQemWriter w;
        using CurveChunk = CQemWriter::CurveChunk;
        auto curv = [](std::vector<Vec> points) {
            CurveChunk c;
            c.points = std::move(points);
            return c;
        };
        CurveChunk side;
        side.kind = CQemWriter::CurveKind::Ncur;
        side.points = {{1, 0, 0}, {1.2f, 0.5f, 0.3f}, {1, 1, 0}};
        // Six knots for three points: order 3 with a single span.
        side.knots = {0, 0, 0, 1, 1, 1};
        side.samples = 3;
        CurveChunk path;
        path.kind = CQemWriter::CurveKind::Smoo;
        path.points = {{0, 0, 0}, {0, 0, 1}, {0, 1, 2}, {0, 1, 3}};
        path.samples = 2;
        const CurveChunk square = curv({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {2, 0, 0}});
        w.GrouNamed("surfaces");
        // The four sides meet end to end at the corners (0, 0, 0), (1, 0, 0), (1, 1, 0) and (0, 1,
        // 0).
        w.Coon({curv({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}), side, curv({{0, 1, 0}, {1, 1, 0}}),
                curv({{0, 1, 0}, {0, 0, 0}})});
        w.Swee(1, 0.5f, {square, path}, [](CQemWriter& m) {
            CQemWriter::Tx2dChunk tx;
            tx.keys = {{{1, 0, 0}, 0.0f, 0.0f, 0}, {{0, 0, 1}, 1.0f, 0.0f, 2}};
            m.Tx2d(tx).Txex(1, 2).Cran(30);
        });
        w.Extr(0, {curv({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}}),
                   curv({{1, 0, 0}, {1, 0, 1}, {2, 0, 2}})},
               [&](CQemWriter& m) {
                   CQemWriter::MaterialEntry mat;
                   // The image is the 8 x 8 JPEG, matching these sizes.
                   mat.width = mat.height = 8;
                   mat.jpeg = jpeg;
                   m.Matl({mat});
               });
        w.GrouEnd().Eof();
        out.emplace_back("meshed-surfaces", std::move(w));
    }
    return out;
}

CMessageRecorder::CMessageRecorder()
{
    // The handler captures this; copying is deleted, so the pointer stays tied to the one recorder
    // that installed it.
    qem_set_message_handler([this](const std::string& text, const std::string& caption) {
        m_messages.push_back({text, caption});
    });
}

CMessageRecorder::~CMessageRecorder()
{
    // Passing nullptr drops the captured this before the recorder goes.
    qem_set_message_handler(nullptr);
}

CTempDir::CTempDir()
{
    // mkdtemp replaces the XXXXXX in place, which is why the writable pattern.data() is passed.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantri-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data()))
        m_path = made;
}

CTempDir::~CTempDir()
{
    // An empty path means mkdtemp failed and there is nothing to remove; the error_code overload
    // keeps the destructor from throwing.
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}
