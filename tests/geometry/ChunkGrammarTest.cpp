/*
 * Builds QEM model files in memory with CQemWriter, loads them through CQEMReader::LoadMemory, and
 * checks the meshes, materials, textures, animations, groups and surface records the reader
 * produces. Each test chains writer calls in the order the chunks appear in the file, hands the
 * finished bytes to the load helper, then queries the reader. A load result of 0 means the file
 * was accepted, even when a single image inside it failed. A result of 1 goes with an empty model,
 * one recorded message and a non-empty error string. Several tests share one small red JPEG
 * fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/model/FogCommand.h"
#include "geometry/kernel/KernelLimits.h"
#include "geometry/mesh/MeshAdjacency.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/model/MoveCommand.h"
#include "geometry/kernel/NurbsSurface.h"
#include "geometry/images/ProceduralTexture.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/QemSurface.h"
#include "geometry/model/ScaleCommand.h"
#include "geometry/model/SpinCommand.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

namespace {

using Vec = CQemWriter::Vec;
using Tri = std::array<int, 3>;

// Returns the reader's own result, which these tests expect to be 0 for an accepted file and 1 for
// a malformed one.
int load(CQEMReader& r, CQemWriter& w)
{
    // Finish gives the complete byte image of everything chained so far. The local vector holds
    // those bytes for as long as LoadMemory runs.
    const std::vector<unsigned char> file = w.Finish();
    return r.LoadMemory(file.data(), file.size());
}

// The function-local static encodes the 8 x 8 red image once, on first use, and every later test
// reuses the same bytes.
const std::vector<unsigned char>& red_jpeg()
{
    static const std::vector<unsigned char> j = jpeg_make_solid(8, 8, {255, 0, 0}, 90);
    return j;
}

} // namespace

// A GEOM chunk stores the cube's polygons unbuilt. faceListLength 30 is 6 faces times 5 ints, a
// corner count followed by four corners. The last Geom argument, 2, becomes subdivisionLevel. The
// material and crease values checked below are the defaults a shape gets when the file gives none.
TEST(ChunkGrammar, GeomKeepsPolygonsForLater)
{
    CQemWriter w;
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces(), 2).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    const Mesh* m = r.GetShape(0);
    EXPECT_EQ(m->built, 0);
    EXPECT_EQ(m->vertexCount, 8);
    EXPECT_EQ(m->faceCount, 6);
    EXPECT_EQ(m->faceListLength, 30);
    EXPECT_EQ(m->subdivisionLevel, 2);
    // The edge list waits for subdivision or the adjacency tables.
    EXPECT_EQ(m->edgeCount, 0);
    // The cube has 12 edges, and they appear only once the adjacency tables are asked for.
    mesh_adjacency(r.GetShape(0), MeshAdjacency::VERTEX_EDGES);
    EXPECT_EQ(m->edgeCount, 12);
    EXPECT_EQ(m->materialCount, 1);
    EXPECT_FLOAT_EQ(m->materials[0].diffuse[0], 0.8f);
    EXPECT_FLOAT_EQ(m->creaseAngle, 1.0f);
}

// grid_mesh(2, 1) gives 3 x 2 = 6 points and two quads split into 4 triangles. Unlike GEOM, ITRS
// is built as soon as it is read.
TEST(ChunkGrammar, ItrsIsBuiltAtOnceAndMafaFollowsItsTriangles)
{
    std::vector<Vec> pts;
    std::vector<Tri> tris;
    grid_mesh(2, 1, pts, tris);
    CQemWriter w;
    CQemWriter::MaterialEntry a, b;
    // Matl comes first so that MAFA's indices 0 and 1 fit the two materials. The malformed-file
    // test shows that index 1 with the single default material is rejected.
    w.Grou(1).Shap().Matl({a, b}).Itrs(pts, tris).Mafa({0, 1, 1, 0}).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    const Mesh* m = r.GetShape(0);
    EXPECT_EQ(m->built, 1);
    EXPECT_EQ(m->verticesShared, 1);
    EXPECT_EQ(r.GetVertexCount(0), 6);
    EXPECT_EQ(r.GetTriangleCount(0), 4);
    ASSERT_NE(r.GetTriangleMaterials(0), nullptr);
    EXPECT_EQ(std::vector<int>(r.GetTriangleMaterials(0), r.GetTriangleMaterials(0) + 4), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_NEAR(r.GetNormals(0)[2], 1.0f, 1e-6f);
    EXPECT_EQ(r.GetTexCoords(0), nullptr);
}

TEST(ChunkGrammar, DegenerateTrianglesLeaveWithTheirUvCornersAndMaterials)
{
    // Triangle 0 is degenerate; the last triangle takes its place and must keep its own corners.
    // The last triangle also faces the other way, so building normals turns a triangle round:
    // its coordinates must turn with its corners.
    const std::vector<Vec> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // {0, 0, 1} repeats a corner, so it is the degenerate one. Dropping it leaves 2 triangles,
    // with the triangle of material 1 moved into slot 0.
    const std::vector<Tri> tris = {{0, 0, 1}, {0, 1, 2}, {0, 3, 2}};
    CQemWriter w;
    CQemWriter::MaterialEntry a, b, c;
    w.Grou(1).Shap().Matl({a, b, c});
    CQemWriter::TxbuChunk tx;
    tx.jpeg = red_jpeg();
    w.Txbu(tx);
    w.Uvfa({{0, 0, 0}, {0, 1, 2}, {0, 3, 2}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    w.Itrs(pts, tris).Mafa({2, 0, 1}).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    ASSERT_EQ(r.GetTriangleCount(0), 2);
    const int* t = r.GetTriangles(0);
    const float* uv = r.GetTexCoords(0);
    const float* v = r.GetVertices(0);
    ASSERT_NE(uv, nullptr);
    const int* mats = r.GetTriangleMaterials(0);
    // The check finds each triangle by whether it has the corner at (0, 1), not by its slot, so it
    // holds whichever order the reader leaves.
    for (int i = 0; i < 2; ++i) {
        // The triangle over the corners 0, 2, 3 has material 1; the one over 0, 1, 2 material 0.
        bool hasCorner3 = false;
        for (int k = 0; k < 3; ++k)
            hasCorner3 |= v[3 * t[3 * i + k]] == 0.0f && v[3 * t[3 * i + k] + 1] == 1.0f;
        EXPECT_EQ(mats[i], hasCorner3 ? 1 : 0);
        for (int k = 0; k < 3; ++k) {
            const int vi = t[3 * i + k];
            // Each corner's coordinates are its own position in this fixture.
            EXPECT_FLOAT_EQ(uv[2 * vi], v[3 * vi]);
            EXPECT_FLOAT_EQ(uv[2 * vi + 1], v[3 * vi + 1]);
        }
    }
}

// Shape 0 has only the default material, so COLR sets it: 255 / 255 = 1.0 and 51 / 255 = 0.2.
// Shape 1 has two materials, so its COLR is ignored and diffuse stays at the default 0.8.
TEST(ChunkGrammar, ColrOnlyOnAShapeWithOneMaterial)
{
    CQemWriter w;
    CQemWriter::MaterialEntry a, b;
    w.Grou(1).Shap().Colr(255, 0, 51).ShapEnd().Shap().Matl({a, b}).Colr(255, 0, 0).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    const Material* m = r.GetMaterial(0, 0);
    EXPECT_FLOAT_EQ(m->diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(m->diffuse[2], 0.2f);
    EXPECT_EQ(m->alpha, 1.0f);
    EXPECT_FLOAT_EQ(r.GetMaterial(1, 0)->diffuse[0], 0.8f);
}

// The 11 material bytes give ambient, diffuse and specular rgb. The tenth byte, 100, gives
// shininess 0.5, and the eleventh, 51, gives alpha 51 / 255 = 0.2. CRAN 90 degrees becomes pi / 2
// radians, CULL 0x1ff keeps only its low byte 0xff, and SMTY passes through unchanged.
TEST(ChunkGrammar, MaterialBytesCreaseCullAndSubdivisionType)
{
    CQemWriter w;
    CQemWriter::MaterialEntry m;
    m.bytes = {255, 0, 0, 0, 255, 0, 0, 0, 255, 100, 51};
    w.Grou(1).Shap().Matl({m}).Cran(90).Cull(0x1ff).Smty(8).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    const Material* mat = r.GetMaterial(0, 0);
    EXPECT_FLOAT_EQ(mat->ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(mat->diffuse[1], 1.0f);
    EXPECT_FLOAT_EQ(mat->specular[2], 1.0f);
    EXPECT_FLOAT_EQ(mat->shininess, 0.5f);
    EXPECT_FLOAT_EQ(mat->alpha, 0.2f);
    EXPECT_EQ(mat->texture, nullptr);
    const Mesh* s = r.GetShape(0);
    EXPECT_NEAR(s->creaseAngle, 1.5707963f, 1e-6f);
    EXPECT_EQ(s->cull, 0xff);
    EXPECT_EQ(s->subdivisionType, 8);
}

// The reader's constructor argument, 64, sets the procedural texture's width. The parameter 50
// becomes frequency 5, and octaves 1000 is capped at 16. The placement rows are a scale of 2 with
// origin (4, 6, 8). Inverting them gives 1 / 2 = 0.5 on the diagonal and -4 * 0.5 = -2 for the x
// origin. Version 1 ignores the origin, so it keeps 0.
TEST(ChunkGrammar, ProceduralTextureRecordAndPlacementOrigin)
{
    for (int version : {1, 2}) {
        CQemWriter w(version);
        CQemWriter::Tx2dChunk tx;
        tx.rows = {2, 0, 0, 0, 2, 0, 0, 0, 2, 4, 6, 8};
        tx.params = {50, 0.25f, 1000, 0.5f, 0.5f};
        tx.keys = {{{1, 0, 0}, 0.0f, 0.5f, 0}, {{0, 1, 0}, 1.0f, 0.5f, 2}};
        w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).Tx2d(tx).ShapEnd().GrouEnd().Eof();
        CQEMReader r(64);
        ASSERT_EQ(load(r, w), 0);
        const Material* m = r.GetMaterial(0, 0);
        ASSERT_NE(m->texture, nullptr);
        const Texture& t = *m->texture;
        EXPECT_EQ(m->textureMode, 1);
        EXPECT_EQ(t.kind, TEXTURE_PROCEDURAL);
        EXPECT_EQ(t.width, 64);
        EXPECT_EQ(t.components, 4);
        ASSERT_NE(t.procedural, nullptr);
        EXPECT_FLOAT_EQ(t.procedural->frequency, 5.0f);
        EXPECT_FLOAT_EQ(t.procedural->octaves, 16.0f); // capped
        ASSERT_EQ(t.procedural->ramp->keyCount, 2);
        EXPECT_EQ(t.procedural->ramp->modes[1], 2);
        // Inverted placement: axis 2 becomes 0.5; the origin row only counts from version 2 on.
        EXPECT_FLOAT_EQ(t.placement[0], 0.5f);
        EXPECT_FLOAT_EQ(t.placement[12], version == 1 ? 0.0f : -2.0f);
        EXPECT_FLOAT_EQ(t.placement[15], 1.0f);
        // The image exists (zero-filled until rendered) and texture coordinates are built.
        EXPECT_NE(r.GetTexCoords(0), nullptr);
    }
}

// TXEX only changes an existing texture. Shape 0 has none, so nothing is created there. On shape
// 1, the MAPP texture takes value 5, and the second argument 3 is stored as mode 4.
TEST(ChunkGrammar, TxexNeedsATexture)
{
    CQemWriter w;
    CQemWriter::MappChunk mapp;
    mapp.jpeg = red_jpeg();
    w.Grou(1).Shap().Txex(5, 3).ShapEnd().Shap().Mapp(mapp).Txex(5, 3).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    EXPECT_EQ(r.GetMaterial(0, 0)->texture, nullptr);
    const Texture* t = r.GetMaterial(1, 0)->texture.get();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value, 5);
    EXPECT_EQ(t->mode, 4);
}

// Versions 2 and 3 must give equal placements even though version 3 carries three extra floats.
// The values checked after that are what uRepeat 3 and modeCode 2 become in the stored texture.
TEST(ChunkGrammar, MappVersionThreeExtraFloatsChangeNothing)
{
    std::vector<std::unique_ptr<CQEMReader>> readers;
    for (int version : {2, 3}) {
        CQemWriter w(version);
        CQemWriter::MappChunk mapp;
        mapp.jpeg = red_jpeg();
        mapp.extra = {7, 8, 9};
        mapp.uRepeat = 3;
        mapp.modeCode = 2;
        w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).Mapp(mapp).ShapEnd().GrouEnd().Eof();
        readers.push_back(std::make_unique<CQEMReader>(256));
        ASSERT_EQ(load(*readers.back(), w), 0);
    }
    const Texture* a = readers[0]->GetMaterial(0, 0)->texture.get();
    const Texture* b = readers[1]->GetMaterial(0, 0)->texture.get();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::vector<float>(a->placement, a->placement + 16), std::vector<float>(b->placement, b->placement + 16));
    EXPECT_EQ(b->uWrap, 0x10);
    EXPECT_EQ(b->vWrap, 0x200);
    EXPECT_EQ(b->mode, 1);
    EXPECT_EQ(b->decoded, 1);
    EXPECT_EQ(b->sourceShape, -1);
    EXPECT_GT(b->pixels[0], 240);
}

// The second shape's TXBU names shape 0, so both textures point at one pixel buffer. The sharing
// texture reports the owner's 4 components, not its own declared 3.
TEST(ChunkGrammar, SharedImagesComeFromEarlierShapes)
{
    CQemWriter w;
    CQemWriter::TxbuChunk own;
    own.jpeg = red_jpeg();
    own.components = 4;
    CQemWriter::TxbuChunk shared;
    shared.shareShape = 0;
    shared.components = 3; // the shared buffer keeps its own layout
    w.Grou(1).Shap().Txbu(own).ShapEnd().Shap().Txbu(shared).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    const Texture* a = r.GetMaterial(0, 0)->texture.get();
    const Texture* b = r.GetMaterial(1, 0)->texture.get();
    EXPECT_EQ(a->pixels.get(), b->pixels.get());
    EXPECT_EQ(b->sourceShape, 0);
    EXPECT_EQ(b->components, 4);
    EXPECT_EQ(a->kind, TEXTURE_EMBEDDED);
}

TEST(ChunkGrammar, FailedTxbuImageEndsTheShapeBodyEarly)
{
    // After the bad image the shape body ends; the reader goes on at group level, where "ESHA"
    // is an unknown surface chunk skipped by its length (0 here).
    CQemWriter w;
    CQemWriter::TxbuChunk bad;
    bad.jpeg = {1, 2, 3, 4, 5, 6};
    w.Grou(1).Shap().Txbu(bad).Tag("ESHA").Int(0).GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    // The shape still counts and keeps a texture, but with no pixels, because an undecodable image
    // is not a file error (load returned 0).
    EXPECT_EQ(r.m_numShapes, 1);
    EXPECT_EQ(r.GetMaterial(0, 0)->texture->pixels, nullptr);
}

TEST(ChunkGrammar, FailedMaterialImageEndsTheMaterialList)
{
    // Two materials are announced; the first one's image fails, so the second is not read and
    // the shape body goes on with the bytes that follow as tags.
    CQemWriter w;
    // Written by hand: a MATL count of 2, then 11 zero material bytes and an image declaration
    // whose three data bytes cannot decode.
    w.Grou(1).Shap().Tag("MATL").Int(2);
    for (int k = 0; k < 11; ++k)
        w.Byte(0);
    w.Int(8).Int(8).Int(3).Int(3).Bytes({9, 9, 9});
    // COLR is read as a shape-body tag after the cut material list. Because the shape reports two
    // materials, it leaves material 1 at the default 0.8.
    w.Colr(1, 2, 3).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    EXPECT_EQ(r.GetMaterialCount(0), 2);
    EXPECT_EQ(r.GetMaterial(0, 0)->texture->pixels, nullptr);
    EXPECT_EQ(r.GetMaterial(0, 1)->texture, nullptr);
    EXPECT_FLOAT_EQ(r.GetMaterial(0, 1)->diffuse[0], 0.8f);
}

// The 3 x 3 control net has z = 1 and weight 2 at every point. Because the surface is rational,
// the stored net holds weighted coordinates: point 1 has x = 1, stored as 1 * 2 = 2 at m_net[4].
// uSamples 5 becomes subdivisionLevel, and the 100000 v samples are capped to at most 256 in
// subdivisionType.
TEST(ChunkGrammar, NurbsSurfaceIsStoredForLaterTessellation)
{
    CQemWriter w;
    CQemWriter::NurbChunk n;
    n.rational = 1;
    n.uSamples = 5;
    n.vSamples = 100000;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            n.net.insert(n.net.end(), {float(i), float(j), 1.0f, 2.0f});
    w.Grou(1).Shap().Nurb(n).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    const Mesh* m = r.GetShape(0);
    EXPECT_TRUE(m->flags & MESH_NURBS);
    ASSERT_NE(m->nurbs, nullptr);
    EXPECT_EQ(m->nurbs->m_degreeU, 2);
    EXPECT_EQ(m->nurbs->m_countV, 3);
    EXPECT_EQ(m->nurbs->m_rational, 1);
    EXPECT_FLOAT_EQ(m->nurbs->m_net[4], 2.0f); // x * w of point 1
    EXPECT_EQ(m->subdivisionLevel, 5);
    EXPECT_LE(m->subdivisionType, 256); // capped sample count
    // The box grows by the points before the weights multiply them.
    EXPECT_EQ(r.GetBoundingBox()[3], 2.0f);
    // Asking for triangles tessellates the surface at the (capped) sample counts.
    EXPECT_GT(r.GetTriangleCount(0), 0);
}

// Only the last animation block is kept. 60 frames at rate 30 give 2000 ms. The typed commands are
// linked both ways, through GetNext and GetPrevious, in the order the file lists them.
TEST(ChunkGrammar, AnimationCommandsInFileOrder)
{
    CQemWriter w;
    w.AnimBegin(5, 0).Wait(0, 1).AnimEnd(); // replaced by the next one
    w.AnimBegin(60, 30).Spin(0, 11, -2, 90).Move(0, 11, 1, {{0, 0, 0}, {1, 2, 3}});
    w.Scal(0, 5, {1, 1, 1}, {2, 2, 2}).Foga(0, 5, 0.5f, 0.25f);
    // An unknown command ends the list after its frames; the next bytes are a top-level tag.
    w.Tag("BLNK").Int(0).Int(0).Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    const CModelAnimation* a = r.GetAnimation();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetFrameCount(), 60);
    EXPECT_EQ(a->GetDuration(), 2000);
    EXPECT_EQ(a->GetCommandCount(), 5);
    const auto* spin = dynamic_cast<const CSpinCommand*>(a->GetFirstCommand());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->m_axis, 3);
    EXPECT_EQ(spin->m_angle, 90);
    const auto* move = dynamic_cast<const CMoveCommand*>(spin->GetNext());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->m_mode, 1);
    EXPECT_FLOAT_EQ(move->m_points[1].z, 3.0f);
    const auto* scale = dynamic_cast<const CScaleCommand*>(move->GetNext());
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->GetPrevious(), move);
    const auto* fog = dynamic_cast<const CFogCommand*>(scale->GetNext());
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->GetNext(), nullptr);
}

// A rate of 0 gives duration 0 rather than a division by zero. At the ms scale above, 2e9 frames
// at rate 1 would be 2e12 ms, past the int range, yet the duration must still come out positive.
TEST(ChunkGrammar, AnimationRateZeroHasNoDuration)
{
    CModelAnimation a;
    a.SetTiming(60, 0);
    EXPECT_EQ(a.GetDuration(), 0);
    a.SetTiming(2000000000, 1);
    EXPECT_GT(a.GetDuration(), 0);
}

// BGIM stores its first word as given. With 4 components, each red pixel keeps a fourth byte of 0.
TEST(ChunkGrammar, BackgroundImage)
{
    CQemWriter w;
    w.Bgim(7, 8, 8, 4, red_jpeg()).Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    const CBackgroundImage* bg = r.GetBackgroundImage();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetWord(), 7);
    EXPECT_EQ(bg->GetComponents(), 4);
    EXPECT_GT(bg->GetPixels()[0], 240);
    EXPECT_EQ(bg->GetPixels()[3], 0);
}

// A corrupt background image still loads with result 0. Everything read before it, though, is
// gone: shapes, groups and animation. The view is also reset to the fallback, whose up vector has
// y = 1 instead of the written (1, 0, 0).
TEST(ChunkGrammar, FailedBackgroundImageGivesAnEmptyModelWithTheFallbackView)
{
    CQemWriter w;
    w.View({1, 2, 3}, {4, 5, 6}, {1, 0, 0});
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd();
    w.AnimBegin(10, 10).Wait(0, 5).AnimEnd();
    w.Bgim(0, 8, 8, 3, {0xff, 0xd8, 0xff, 0x00}).Eof();
    CQEMReader r(256);
    EXPECT_EQ(load(r, w), 0);
    EXPECT_EQ(r.m_numShapes, 0);
    EXPECT_EQ(r.GetGroupCount(), 0);
    EXPECT_EQ(r.GetAnimation(), nullptr);
    EXPECT_EQ(r.GetBackgroundImage(), nullptr);
    Point up;
    r.GetViewUp(up);
    EXPECT_EQ(up.y, 1.0f);
}

// The second Grou(12) is merged with the first, giving 2 groups. The named group's name stops at
// the embedded NUL, so it is found as "Wheel". A numbered group is found by its id written in
// decimal.
TEST(ChunkGrammar, GroupIdsAndNames)
{
    CQemWriter w;
    w.Grou(12).GrouEnd().GrouNamed(std::string("Wheel\0junk", 10)).GrouEnd().Grou(12).GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    EXPECT_NE(r.FindGroupByName("12"), nullptr);
    EXPECT_NE(r.FindGroupByName("Wheel"), nullptr);
    EXPECT_EQ(r.GetGroupCount(), 2);
}

// The material added in the COONS body has its fourth byte at 0, so diffuse red is 0, and its CRAN
// of 10 degrees is stored in radians. The 1000000 NURBS curve samples are capped so that samples
// times the 7 knots stays within 2^20. The unknown WHAT chunk is skipped.
TEST(ChunkGrammar, SurfaceChunksKeepTheirRecordsAndShapes)
{
    using CurveChunk = CQemWriter::CurveChunk;
    CurveChunk loop;
    loop.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    CurveChunk ncur;
    ncur.kind = CQemWriter::CurveKind::Ncur;
    ncur.points = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
    ncur.knots = {0, 0, 0, 0.5f, 1, 1, 1};
    ncur.samples = 1000000;
    CurveChunk smoo;
    smoo.kind = CQemWriter::CurveKind::Smoo;
    smoo.smoothKind = 0x20;
    smoo.points = {{0, 0, 0}, {1, 0, 0}};
    CurveChunk other;
    other.kind = CQemWriter::CurveKind::Other;

    CQemWriter w;
    w.Grou(5);
    w.Coon({loop}, [](CQemWriter& m) {
        CQemWriter::MaterialEntry mat;
        mat.bytes[3] = 0;
        m.Matl({mat}).Cran(10);
    });
    // Sweep flags 0x10 are stored as option 0x16, the same mapping checked in the
    // SweepOptionValues test.
    w.Swee(0x10, 0.5f, {loop, ncur, smoo});
    w.Smoo(0x40, 3, {{0, 0, 0}, {1, 1, 1}}).Egeo().Unknown("WHAT", {1, 2, 3});
    w.Extr(1, {other, loop});
    w.Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd();
    w.GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w), 0);
    ASSERT_EQ(r.m_numShapes, 4);
    const ShapeGroup* g = r.FindGroupById(5);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->shapes, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(g->surfaces.size(), 3u);

    const QemSurfaceRecord& coon = g->surfaces[0];
    EXPECT_EQ(coon.kind, QemSurfaceKind::Coons);
    EXPECT_EQ(coon.shape, 0);
    ASSERT_EQ(coon.curves.size(), 1u);
    EXPECT_EQ(coon.curves[0].points.size(), 4u);
    EXPECT_FLOAT_EQ(r.GetMaterial(0, 0)->diffuse[0], 0.0f);
    EXPECT_NEAR(r.GetShape(0)->creaseAngle, 10 * 3.14159265f / 180, 1e-6f);

    const QemSurfaceRecord& swee = g->surfaces[1];
    EXPECT_EQ(swee.kind, QemSurfaceKind::Sweep);
    EXPECT_EQ(swee.sweepOption, 0x16);
    EXPECT_FLOAT_EQ(swee.endScale, 0.5f);
    ASSERT_EQ(swee.curves.size(), 3u);
    EXPECT_EQ(swee.curves[1].kind, QemCurveKind::Nurbs);
    EXPECT_EQ(swee.curves[1].knots.size(), 7u);
    EXPECT_LE(std::int64_t(swee.curves[1].samples) * 7, std::int64_t(1) << 20);
    EXPECT_EQ(swee.curves[2].kind, QemCurveKind::Smooth);
    EXPECT_EQ(swee.curves[2].smoothKind, 0x20);
    EXPECT_EQ(swee.curves[2].points.size(), 2u);

    const QemSurfaceRecord& extr = g->surfaces[2];
    EXPECT_EQ(extr.kind, QemSurfaceKind::Extrusion);
    EXPECT_EQ(extr.shape, 2);
    EXPECT_EQ(extr.curves[0].kind, QemCurveKind::None);
    // Surface shapes are meshed while the file is read: the three-point loop, padded to four
    // points, makes a 2 x 2 patch; the extrusion without a profile makes nothing.
    EXPECT_EQ(r.GetShape(0)->built, 1);
    EXPECT_EQ(r.GetTriangleCount(0), 2);
    EXPECT_EQ(r.GetShape(2)->built, 1);
    EXPECT_EQ(r.GetTriangleCount(2), 0);
    EXPECT_EQ(r.GetTriangleCount(3), 12);
}

// Each pair gives the flags and the option qem_sweep_option must return for them.
TEST(ChunkGrammar, SweepOptionValues)
{
    const std::pair<int, int> cases[] = {{0, 0x14}, {1, 0x15}, {0x21, 0x11}, {0x10, 0x16}, {0x40, 0x17}, {0x30, 0x12}};
    for (auto [flags, option] : cases)
        EXPECT_EQ(qem_sweep_option(flags), option) << flags;
}

// Every case must fail under both versions 1 and 2 with load result 1, no shapes, no groups,
// exactly one message with the fixed text, and a non-empty error. A JPEG whose declared length
// runs past the file is a file error, unlike undecodable bytes that lie within the file.
TEST(ChunkGrammar, MalformedFilesGiveAnErrorAndAnEmptyModel)
{
    using Build = std::function<void(CQemWriter&)>;
    const std::vector<std::pair<const char*, Build>> cases = {
        {"negative skip", [](CQemWriter& w) { w.Tag("JUNK").Int(-4).Eof(); }},
        {"skip past the end", [](CQemWriter& w) { w.Tag("JUNK").Int(1000).Eof(); }},
        {"points past the end",
         [](CQemWriter& w) { w.Shap().Tag("GEOM").Len().Int(0x20000000).Int(0).Int(0).Int(0).ShapEnd().Eof(); }},
        {"corner count past the list",
         [](CQemWriter& w) { w.Shap().Geom(cube_points(), 1, {5, 0, 1, 2}).ShapEnd().Eof(); }},
        {"negative corner count", [](CQemWriter& w) { w.Shap().Geom(cube_points(), 1, {-1, 0}).ShapEnd().Eof(); }},
        {"vertex index", [](CQemWriter& w) { w.Shap().Geom(cube_points(), 1, {3, 0, 1, 8}).ShapEnd().Eof(); }},
        {"triangle index", [](CQemWriter& w) { w.Shap().Itrs(cube_points(), {{0, 1, -1}}).ShapEnd().Eof(); }},
        {"uv index",
         [](CQemWriter& w) { w.Shap().Uvfa({{0, 1, 5}}, {{0, 0}, {1, 1}}).Itrs(cube_points(), {{0, 1, 2}}).ShapEnd().Eof(); }},
        {"material index", [](CQemWriter& w) { w.Shap().Itrs(cube_points(), {{0, 1, 2}}).Mafa({1}).ShapEnd().Eof(); }},
        {"jpeg past the end", [](CQemWriter& w) { w.Tag("BGIM").Int(0).Int(8).Int(8).Int(3).Int(100).Int(0); }},
        {"shared image of the same shape",
         [](CQemWriter& w) {
             // A shape may only share the image of an earlier shape, so naming itself (0 in the
             // first shape) is rejected.
             CQemWriter::TxbuChunk t;
             t.shareShape = 0;
             w.Shap().Txbu(t).ShapEnd().Eof();
         }},
        {"shared image of a later shape",
         [](CQemWriter& w) {
             // MATL's shareShape 1 names the shape that follows, which is rejected the same way.
             CQemWriter::MaterialEntry m;
             m.width = 8;
             m.height = 8;
             m.shareShape = 1;
             w.Shap().Matl({m}).ShapEnd().Shap().ShapEnd().Eof();
         }},
        {"no materials", [](CQemWriter& w) { w.Shap().Tag("MATL").Int(0).ShapEnd().Eof(); }},
        {"cut before ESHA", [](CQemWriter& w) { w.Shap().Colr(1, 2, 3); }},
        {"cut before ENGR", [](CQemWriter& w) { w.Grou(1).Shap().ShapEnd(); }},
        {"cut before EOF", [](CQemWriter& w) { w.View({0, 0, 1}, {0, 0, 0}, {0, 1, 0}); }},
        {"cut inside EANI", [](CQemWriter& w) { w.AnimBegin(10, 10).Wait(0, 3); }},
        {"NURB degree",
         [](CQemWriter& w) {
             // 27 floats are 9 xyz points, 3 per direction. With 3 u-knots, the usual relation
             // knots = points + degree + 1 gives degree 3 - 3 - 1 = -1.
             CQemWriter::NurbChunk n;
             n.knotsU = {0, 1, 2};
             n.net.assign(27, 0.0f);
             w.Shap().Nurb(n).ShapEnd().Eof();
         }},
        {"NURB knots descending",
         [](CQemWriter& w) {
             // The fourth knot, 0, follows a 1, so the knot vector descends.
             CQemWriter::NurbChunk n;
             n.knotsU = {0, 0, 1, 0, 1, 1};
             n.net.assign(27, 0.0f);
             w.Shap().Nurb(n).ShapEnd().Eof();
         }},
        {"SMOO without CURV", [](CQemWriter& w) { w.Grou(1).Tag("SMOO").Len().Int(0x40).Int(3).Tag("NCUR").GrouEnd().Eof(); }},
    };
    for (const auto& [name, build] : cases) {
        for (int version : {1, 2}) {
            CQemWriter w(version);
            build(w);
            // The recorder is created before each load, so the single expected message is counted
            // for this case alone.
            CMessageRecorder messages;
            CQEMReader r(256);
            EXPECT_EQ(load(r, w), 1) << name;
            EXPECT_EQ(r.m_numShapes, 0) << name;
            EXPECT_EQ(r.GetGroupCount(), 0) << name;
            ASSERT_EQ(messages.Messages().size(), 1u) << name;
            EXPECT_EQ(messages.Messages()[0].text, "CQEMReader error while reading file") << name;
            EXPECT_FALSE(r.GetError().empty()) << name;
        }
    }
}

// The clamped u-knot vector holds degree + 1 zeros then degree + 1 ones. For degree 9 that is 20
// knots over nu = 10 points. Degrees up to NURBS_MAX_DEGREE must tessellate silently, and higher
// ones must fail with the fixed error.
TEST(ChunkGrammar, NurbsDegreesUpToTheKernelsLimitMakeSurfacesAndHigherOnesAreMalformed)
{
    for (int degree = 9; degree <= 16; ++degree) {
        // A flat clamped surface of that degree in u and degree 2 in v.
        CQemWriter::NurbChunk n;
        n.nu = degree + 1;
        n.knotsU.assign(std::size_t(degree + 1), 0.0f);
        n.knotsU.resize(std::size_t(2 * (degree + 1)), 1.0f);
        for (int j = 0; j < n.nv; ++j)
            for (int i = 0; i < n.nu; ++i)
                n.net.insert(n.net.end(), {float(i) / float(degree), float(j) * 0.5f, 0.0f});
        CQemWriter w;
        w.Grou(1).Shap().Nurb(n).ShapEnd().GrouEnd().Eof();
        CMessageRecorder messages;
        CQEMReader r(256);
        const bool accepted = degree <= NURBS_MAX_DEGREE;
        EXPECT_EQ(load(r, w), accepted ? 0 : 1) << degree;
        if (accepted) {
            EXPECT_GT(r.GetTriangleCount(0), 0) << degree;
            EXPECT_TRUE(messages.Messages().empty()) << degree;
        } else {
            EXPECT_EQ(r.m_numShapes, 0) << degree;
            EXPECT_EQ(r.GetError(), "NURB degree out of range") << degree;
            EXPECT_EQ(messages.Messages().size(), 1u) << degree;
        }
    }
}

// Unusable image declarations (components 0 or -3, width 100000 or -4) fail only the image. The
// shape body goes on, which CULL 1 proves. This differs from the undecodable TXBU bytes above,
// which end the body.
TEST(ChunkGrammar, ImageDeclarationsFailOnlyTheImageAndOddComponentCountsDecode)
{
    struct Case {
        int components;
        int width;
        bool decoded;
    } cases[] = {{1, 8, true}, {2, 8, true}, {5, 8, true}, {3, 8, true}, {0, 8, false}, {-3, 8, false},
                 {3, 100000, false}, {3, -4, false}};
    for (const char* chunk : {"BGIM", "TXBU", "MAPP", "MATL"}) {
        for (const Case& c : cases) {
            const std::string what = std::string(chunk) + " " + std::to_string(c.components) + " " + std::to_string(c.width);
            // Version 3 is used so that all four chunk kinds, including MAPP, are written in their
            // latest layout.
            CQemWriter w(3);
            if (std::string(chunk) == "BGIM")
                w.Bgim(0, c.width, 8, c.components, red_jpeg());
            w.Grou(1).Shap();
            if (std::string(chunk) == "TXBU") {
                CQemWriter::TxbuChunk t;
                t.width = c.width;
                t.components = c.components;
                t.jpeg = red_jpeg();
                w.Txbu(t);
            } else if (std::string(chunk) == "MAPP") {
                CQemWriter::MappChunk t;
                t.width = c.width;
                t.components = c.components;
                t.jpeg = red_jpeg();
                w.Mapp(t);
            } else if (std::string(chunk) == "MATL") {
                // The second material comes after the image: the list goes on past it.
                CQemWriter::MaterialEntry m;
                m.width = c.width;
                m.height = 8;
                m.components = c.components;
                m.jpeg = red_jpeg();
                CQemWriter::MaterialEntry plain;
                // A diffuse red byte of 7 shows that the second material was read after the first
                // one's image.
                plain.bytes[3] = 7;
                w.Matl({m, plain});
            }
            w.Cull(1).ShapEnd().Shap().ShapEnd().GrouEnd().Eof();
            CMessageRecorder messages;
            CQEMReader r(256);
            ASSERT_EQ(load(r, w), 0) << what << ": " << r.GetError();
            EXPECT_TRUE(messages.Messages().empty()) << what;
            EXPECT_EQ(r.m_numShapes, 2) << what;
            EXPECT_EQ(r.GetShape(0)->cull, 1) << what; // the shape body went on after the image
            const unsigned char* pixels = nullptr;
            if (std::string(chunk) == "BGIM") {
                const CBackgroundImage* bg = r.GetBackgroundImage();
                pixels = bg ? bg->GetPixels() : nullptr;
            } else {
                const Texture* t = r.GetMaterial(0, 0)->texture.get();
                ASSERT_NE(t, nullptr) << what;
                pixels = t->pixels.get();
                if (c.decoded) {
                    // A decoded texture keeps the component count it declared, even 1, 2 or 5.
                    EXPECT_EQ(t->components, c.components) << what;
                }
                if (std::string(chunk) == "MATL") {
                    EXPECT_NEAR(r.GetMaterial(0, 1)->diffuse[0], 7.0f / 255.0f, 1e-6f) << what;
                }
            }
            EXPECT_EQ(pixels != nullptr, c.decoded) << what;
            if (c.decoded && pixels) {
                // Red first, then what fits of green and blue; a fourth and fifth byte stay 0. The
                // last pixel ends exactly at the buffer's end (ASan watches it).
                const std::size_t last = std::size_t(8 * 8 - 1) * std::size_t(c.components);
                EXPECT_GT(pixels[last], 240) << what;
                // The second byte is green, which is near 0 for the red fixture.
                if (c.components >= 2) {
                    EXPECT_LT(pixels[last + 1], 15) << what;
                }
                if (c.components == 5) {
                    EXPECT_EQ(pixels[last + 4], 0) << what;
                }
            }
        }
    }
}
