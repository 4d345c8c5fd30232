/*
 * Tests how CQEMReader loads models from a path and from memory: plain and gzip streams, version 1
 * and 2 files, headers that are not models, the decompressed size cap, and the reasons and message
 * boxes that failed loads leave behind. Each model is built with CQemWriter or the fixtures,
 * loaded, and read back through the reader's accessors. A CMessageRecorder made in a test captures
 * the message boxes shown while it lives. The size cap is static and so shared by every reader,
 * and the tests that change it set it back at their end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "geometry/model/QEMReader.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

namespace {

using Vec = CQemWriter::Vec;

// EXPECT_FLOAT_EQ allows a few units of rounding, and EXPECT rather than ASSERT lets all three
// axes be reported when one differs.
void ExpectPoint(const Point& p, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

// LoadMemory returns 0 when the model loads and 1 when it does not, as the tests below check.
int load(CQEMReader& r, const std::vector<unsigned char>& file)
{
    return r.LoadMemory(file.data(), file.size());
}

} // namespace

// The two readers must agree on file length, so GetFileLength reports the length of the data after
// decompression, not the size of the gzip file on disk.
TEST(QEMReader, PlainAndGzipFilesLoadTheSameFromTheirPathAsGiven)
{
    CTempDir dir;
    const std::vector<unsigned char> plain = cube_model(2);
    // Mixed case: the path is opened as given, never a lower-cased copy.
    const std::string plainPath = dir.Path("Cube.VTZ"), gzPath = dir.Path("Cube-Gz.vtz");
    ASSERT_TRUE(write_bytes(plainPath, plain));
    ASSERT_TRUE(write_bytes(gzPath, CQemWriter::Gzip(plain)));

    // The path constructor loads at once, so the shape count can be checked right after
    // construction.
    CQEMReader a(plainPath.c_str(), 256), b(gzPath.c_str(), 256);
    ASSERT_EQ(a.m_numShapes, 1);
    ASSERT_EQ(b.m_numShapes, 1);
    EXPECT_EQ(a.GetPath(), plainPath);
    EXPECT_EQ(a.GetFileLength(), b.GetFileLength());
    ASSERT_EQ(a.GetTriangleCount(0), b.GetTriangleCount(0));
    EXPECT_EQ(std::vector<int>(a.GetTriangles(0), a.GetTriangles(0) + 3 * a.GetTriangleCount(0)),
              std::vector<int>(b.GetTriangles(0), b.GetTriangles(0) + 3 * b.GetTriangleCount(0)));
    // The box holds six floats: the minimum corner, then the maximum corner.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(a.GetBoundingBox()[k], b.GetBoundingBox()[k]);
}

TEST(QEMReader, VersionOneFileHasNoChecksumAndEndsWithItsData)
{
    const std::vector<unsigned char> file = cube_model(1);
    // A version 1 file ends with the bare end tag, with no checksum after it.
    ASSERT_EQ(std::string(file.end() - 4, file.end()), "EOF ");
    CQEMReader r(256);
    EXPECT_EQ(load(r, file), 0);
    EXPECT_EQ(r.m_numShapes, 1);
}

TEST(QEMReader, IdenChunkIsSkipped)
{
    CQemWriter w(2);
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    // The second argument of Finish writes an IDEN chunk, which the reader must step over.
    EXPECT_EQ(load(r, w.Finish("KQEM", true)), 0);
    EXPECT_EQ(r.m_numShapes, 1);
}

TEST(QEMReader, HeadersThatAreNotModels)
{
    CMessageRecorder messages;
    CQemWriter w(2);
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    // KORV is recognised but not loadable; an unknown tag and a short file are not models.
    EXPECT_EQ(load(r, w.Finish("KORV")), 1);
    EXPECT_EQ(load(r, w.Finish("XQEM")), 1);
    const std::vector<unsigned char> shortFile = {'K', 'Q', 'E', 'M', 0, 0, 0};
    EXPECT_EQ(load(r, shortFile), 1);
    EXPECT_EQ(r.m_numShapes, 0);
    EXPECT_TRUE(messages.Messages().empty());
    // A KORV file's checksum is still tested.
    std::vector<unsigned char> korv = w.Finish("KORV");
    // Flipping one bit of the body breaks the checksum. This is the only case here that shows a
    // message box.
    korv[10] ^= 1;
    EXPECT_EQ(load(r, korv), 1);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Invalid Checksum in QEM file");
}

TEST(QEMReader, MissingFileAndEmptyPath)
{
    CMessageRecorder messages;
    CQEMReader missing("/nonexistent/folder/model.vtz", 256);
    EXPECT_EQ(missing.m_numShapes, 0);
    EXPECT_EQ(missing.Load("/nonexistent/folder/model.vtz"), 1);
    // An absent or empty path returns 0, while a missing file returns 1. None of them shows a
    // message.
    EXPECT_EQ(missing.Load(nullptr), 0);
    EXPECT_EQ(missing.Load(""), 0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(QEMReader, FileOfOnlyTheEndTagHasTheDerivedView)
{
    CQemWriter w(2);
    w.Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w.Finish()), 0);
    EXPECT_EQ(r.m_numShapes, 0);
    EXPECT_EQ(r.GetGroupCount(), 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.GetBoundingBox()[k], 0.0f);
    Point p;
    // With no shapes the box is all zeros, so the derived view sits at the origin looking at
    // itself, with the up vector along +Y.
    ExpectPoint(r.GetViewPosition(p), 0, 0, 0);
    ExpectPoint(r.GetViewTarget(p), 0, 0, 0);
    ExpectPoint(r.GetViewUp(p), 0, 1, 0);
}

TEST(QEMReader, CubeModelBoxAndView)
{
    CQEMReader r(256);
    ASSERT_EQ(load(r, cube_model()), 0);
    const float* box = r.GetBoundingBox();
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{0, 0, 0, 1, 1, 1}));
    Point p;
    // For the unit cube the target is the box centre (0.5, 0.5, 0.5), and the position is that
    // centre moved 2 along +Z, giving 2.5.
    ExpectPoint(r.GetViewPosition(p), 0.5f, 0.5f, 2.5f);
    ExpectPoint(r.GetViewTarget(p), 0.5f, 0.5f, 0.5f);
    ExpectPoint(r.GetViewUp(p), 0, 1, 0);
    const ShapeGroup* g = r.FindGroupById(1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->shapes, std::vector<int>{0});
    EXPECT_FLOAT_EQ(g->centre[0], 0.5f);
}

TEST(QEMReader, GivenViewIsKept)
{
    CQemWriter w(2);
    // A view chunk given in the file is kept as it is, including an up vector along +Z.
    w.View({1, 2, 3}, {4, 5, 6}, {0, 0, 1}).Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w.Finish()), 0);
    Point p;
    ExpectPoint(r.GetViewPosition(p), 1, 2, 3);
    ExpectPoint(r.GetViewTarget(p), 4, 5, 6);
    ExpectPoint(r.GetViewUp(p), 0, 0, 1);
}

TEST(QEMReader, GroupsInByteWiseKeyOrderAndFoundByIdOrName)
{
    CQemWriter w(2);
    for (int id : {2, 10, 7})
        w.Grou(id).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd();
    w.GrouNamed("Wheel").GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w.Finish()), 0);
    ASSERT_EQ(r.GetGroupCount(), 4);
    std::vector<std::string> keys;
    for (int n = 0; n < r.GetGroupCount(); ++n)
        keys.push_back(*r.GetGroupNameAt(n));
    // Numeric ids are kept as decimal strings and sorted byte-wise: '1' < '2' < '7' < 'W', so "10"
    // comes before "2".
    EXPECT_EQ(keys, (std::vector<std::string>{"10", "2", "7", "Wheel"}));
    EXPECT_EQ(r.GetGroupAt(0), r.FindGroupById(10));
    // GetGroupAt accepts only 0 to count - 1. Index 4 is one past the end here.
    EXPECT_EQ(r.GetGroupAt(4), nullptr);
    EXPECT_EQ(r.GetGroupAt(-1), nullptr);
    // Group id 7 and group name "7" find the same group.
    EXPECT_EQ(r.FindGroupById(7), r.FindGroupByName("7"));
    EXPECT_NE(r.FindGroupByName("Wheel"), nullptr);
    EXPECT_EQ(r.FindGroupByName(nullptr), nullptr);
    EXPECT_EQ(r.FindGroupById(3), nullptr);
}

TEST(QEMReader, AccessorsOutsideTheShapesReturnNothingAndBuildNothing)
{
    CQEMReader r(256);
    ASSERT_EQ(load(r, cube_model()), 0);
    // -1 and m_numShapes are the two indices just outside the valid range.
    for (int i : {-1, r.m_numShapes}) {
        EXPECT_EQ(r.GetVertexCount(i), 0);
        EXPECT_EQ(r.GetVertices(i), nullptr);
        EXPECT_EQ(r.GetNormals(i), nullptr);
        EXPECT_EQ(r.GetTexCoords(i), nullptr);
        EXPECT_EQ(r.GetTriangleCount(i), 0);
        EXPECT_EQ(r.GetTriangles(i), nullptr);
        EXPECT_EQ(r.GetTriangleMaterials(i), nullptr);
        EXPECT_EQ(r.GetMaterialCount(i), 0);
        EXPECT_EQ(r.GetMaterial(i, 0), nullptr);
        EXPECT_EQ(r.GetShape(i), nullptr);
    }
    // Shapes are built lazily. Shape 0 is still unbuilt after the load and is built by the time
    // its triangle count has been read.
    EXPECT_EQ(r.GetShape(0)->built, 0);
    EXPECT_EQ(r.GetMaterial(0, 1), nullptr);
    EXPECT_EQ(r.GetMaterialCount(0), 1);
    EXPECT_EQ(r.GetTriangleCount(0), 12);
    EXPECT_EQ(r.GetShape(0)->built, 1);
}

TEST(QEMReader, TwoTopLevelShapesAreCountedButOnlyTheFirstIsInGroupZero)
{
    CQemWriter w(2);
    std::vector<Vec> far = cube_points();
    for (Vec& p : far)
        p.x += 10;
    // Both shapes are written outside any group.
    w.Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd();
    w.Shap().Geom(far, 6, cube_faces()).ShapEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w.Finish()), 0);
    EXPECT_EQ(r.m_numShapes, 2);
    ASSERT_EQ(r.GetGroupCount(), 1);
    // Only the first top-level shape goes into group "0". The second, at x 10 to 11, is counted
    // but adds nothing to the box, so the box's maximum x stays 1.
    EXPECT_EQ(r.FindGroupByName("0")->shapes, std::vector<int>{0});
    EXPECT_EQ(r.GetBoundingBox()[3], 1.0f); // only group boxes make up the model box
}

TEST(QEMReader, EmptyGroupsDoNotPullTheBoxTowardsTheOrigin)
{
    CQemWriter w(2);
    std::vector<Vec> far = cube_points();
    for (Vec& p : far)
        p.x += 10;
    // Group 1 is empty. If it counted as a box at the origin, the minimum x would come out 0
    // instead of 10.
    w.Grou(1).GrouEnd().Grou(2).Shap().Geom(far, 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w.Finish()), 0);
    EXPECT_EQ(r.GetBoundingBox()[0], 10.0f);
    EXPECT_EQ(r.GetBoundingBox()[3], 11.0f);
}

TEST(QEMReader, UnknownTopLevelChunkIsSkipped)
{
    CQemWriter w(2);
    // An unknown chunk is skipped over its five bytes of data, and the shapes after it still load.
    w.Unknown("ABCD", {1, 2, 3, 4, 5}).Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    CQEMReader r(256);
    ASSERT_EQ(load(r, w.Finish()), 0);
    EXPECT_EQ(r.m_numShapes, 1);
}

TEST(QEMReader, TruncatedGzipStreamIsAnError)
{
    CTempDir dir;
    const std::vector<unsigned char> gz = CQemWriter::Gzip(cube_model());
    const std::string path = dir.Path("cut.vtz");
    // The gzip trailer is 8 bytes, so cutting 10 removes it and part of the compressed data.
    ASSERT_TRUE(write_bytes(path, std::vector<unsigned char>(gz.begin(), gz.end() - 10)));
    CMessageRecorder messages;
    CQEMReader r(path.c_str(), 256);
    EXPECT_EQ(r.m_numShapes, 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    // A load from a path shows a message box. The same bytes loaded from memory keep the specific
    // reason in GetError.
    EXPECT_EQ(messages.Messages()[0].text, "CQEMReader error while reading file");
    EXPECT_EQ(r.LoadMemory(gz.data(), gz.size() - 10), 1);
    EXPECT_EQ(r.GetError(), "the gzip stream is truncated");
}

TEST(QEMReader, DecompressedSizeIsCapped)
{
    const std::vector<unsigned char> gz = CQemWriter::Gzip(cube_model());
    const std::int64_t before = CQEMReader::GetMaxFileSize();
    // 64 bytes is far less than the decompressed cube, so the load must stop at the cap.
    CQEMReader::SetMaxFileSize(64);
    CMessageRecorder messages;
    CQEMReader r(256);
    EXPECT_EQ(r.LoadMemory(gz.data(), gz.size()), 1);
    EXPECT_EQ(r.m_numShapes, 0);
    EXPECT_EQ(messages.Messages().size(), 1u);
    CQEMReader::SetMaxFileSize(before);
    // After the cap is restored, the same reader loads the same bytes: a failed load does not
    // spoil it.
    EXPECT_EQ(r.LoadMemory(gz.data(), gz.size()), 0);
}

// Streams that pass the cap within one of the pieces a file is read in: from memory the cap is met
// first; from a file a piece whose read fails is dropped whole, so a fault after the cap in that
// piece may be named instead. Either way nothing loads, and a valid stream names the cap both ways.
TEST(QEMReader, StreamPastTheCapIsRefusedFromAFileAndFromMemory)
{
    // The cap is 1 MiB, and the plain data runs 100 KiB past it.
    constexpr std::int64_t cap = std::int64_t(1) << 20;
    // Only a header padded with zeros. It compresses to very little but decompresses beyond the
    // cap.
    std::vector<unsigned char> plain = {'K', 'Q', 'E', 'M', 0, 0, 0, 2};
    plain.resize(std::size_t(cap) + (std::size_t(100) << 10));
    const std::vector<unsigned char> gz = CQemWriter::Gzip(plain);
    std::vector<unsigned char> badCheck = gz;
    badCheck[badCheck.size() - 8] ^= 1; // the trailer's CRC-32
    const std::string capPassed = "the file is larger than the decompressed size cap";
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        const char* fault; // what the file's load may name instead of the cap
    };
    // Each case gives a fault that a load from a file may name in place of the cap, because the
    // piece in which its read fails is dropped whole.
    const Case cases[] = {
        {"whole.vtz", gz, nullptr},
        {"cut.vtz", std::vector<unsigned char>(gz.begin(), gz.end() - 10), "the gzip stream is truncated"},
        {"check.vtz", badCheck, "the gzip stream is corrupt"},
    };
    const std::int64_t before = CQEMReader::GetMaxFileSize();
    CQEMReader::SetMaxFileSize(cap);
    CTempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Path(c.name);
        ASSERT_TRUE(write_bytes(path, c.file));
        CMessageRecorder messages;
        CQEMReader fromFile(256), fromMemory(256);
        EXPECT_EQ(fromFile.Load(path.c_str()), 1) << c.name;
        EXPECT_EQ(load(fromMemory, c.file), 1) << c.name;
        // From memory the cap is always met first, whatever fault lies later in the stream.
        EXPECT_EQ(fromMemory.GetError(), capPassed) << c.name;
        if (fromFile.GetError() != capPassed) {
            EXPECT_EQ(fromFile.GetError(), c.fault ? c.fault : "") << c.name;
        }
        EXPECT_EQ(fromFile.m_numShapes + fromMemory.m_numShapes, 0) << c.name;
        // Each failed load shows one message box, so there are two per case.
        EXPECT_EQ(messages.Messages().size(), 2u) << c.name;
    }
    CQEMReader::SetMaxFileSize(before);
}

TEST(QEMReader, ReleasedFileBufferLeavesTheModelUsable)
{
    CQEMReader r(256);
    ASSERT_EQ(load(r, cube_model()), 0);
    // Shape 0 has not been built before this point. It still builds afterwards with normals, so
    // the load keeps what building needs apart from the file buffer.
    r.ReleaseFileBuffer();
    EXPECT_FALSE(r.HasFileBuffer());
    EXPECT_EQ(r.GetTriangleCount(0), 12);
    EXPECT_NE(r.GetNormals(0), nullptr);
}

namespace {

// What the renderer takes from a model: the same in both, shape by shape.
void ExpectSameModel(CQEMReader& a, CQEMReader& b, const std::string& what)
{
    // Labels each failure with the case and the source being compared.
    SCOPED_TRACE(what);
    ASSERT_EQ(a.m_numShapes, b.m_numShapes);
    EXPECT_EQ(a.GetFileLength(), b.GetFileLength());
    EXPECT_EQ(std::vector<float>(a.GetBoundingBox(), a.GetBoundingBox() + 6),
              std::vector<float>(b.GetBoundingBox(), b.GetBoundingBox() + 6));
    // Converts a Point into a vector so that whole coordinates compare, and print, in one
    // expectation.
    const auto xyz = [](const Point& p) { return std::vector<float>{p.x, p.y, p.z}; };
    Point pa, pb;
    EXPECT_EQ(xyz(a.GetViewPosition(pa)), xyz(b.GetViewPosition(pb)));
    EXPECT_EQ(xyz(a.GetViewTarget(pa)), xyz(b.GetViewTarget(pb)));
    EXPECT_EQ(a.GetGroupCount(), b.GetGroupCount());
    // Vertices and normals are compared as 3 floats per vertex, and triangles as 3 indices each.
    for (int i = 0; i < a.m_numShapes; ++i) {
        const int vertices = a.GetVertexCount(i), triangles = a.GetTriangleCount(i);
        ASSERT_EQ(vertices, b.GetVertexCount(i));
        ASSERT_EQ(triangles, b.GetTriangleCount(i));
        EXPECT_EQ(std::vector<float>(a.GetVertices(i), a.GetVertices(i) + 3 * vertices),
                  std::vector<float>(b.GetVertices(i), b.GetVertices(i) + 3 * vertices));
        EXPECT_EQ(std::vector<float>(a.GetNormals(i), a.GetNormals(i) + 3 * vertices),
                  std::vector<float>(b.GetNormals(i), b.GetNormals(i) + 3 * vertices));
        EXPECT_EQ(std::vector<int>(a.GetTriangles(i), a.GetTriangles(i) + 3 * triangles),
                  std::vector<int>(b.GetTriangles(i), b.GetTriangles(i) + 3 * triangles));
    }
}

} // namespace

// Every gzip stream that gunzip accepts loads as its data do: one member or several (gzip -c a b
// > ab), an empty member, and zero padding after the last member (as tape blocks leave it), for a
// model smaller than one of the 256 KiB pieces the file is read in and one of several pieces with
// member boundaries before, at and after a piece's end. The size the last member's trailer
// announces is then no guide to the whole.
TEST(QEMReader, EveryGzipStreamThatGunzipAcceptsLoadsTheSameModel)
{
    // The size of the pieces a file is read in. The cuts below are placed around its multiples.
    constexpr std::size_t piece = std::size_t(256) << 10;
    const std::vector<unsigned char> small = column_model();
    const std::vector<unsigned char> large = grid_model(120, 120);
    // These bounds make sure the small model fits inside one piece and that cuts at piece + 1 and
    // 2 * piece + 7 fall inside the large model.
    ASSERT_LT(small.size(), piece);
    ASSERT_GT(large.size(), 2 * piece);
    struct Case {
        const char* name;
        const std::vector<unsigned char>& plain;
        std::vector<std::size_t> cuts;
        std::size_t padding;
    };
    const std::size_t s = small.size(), l = large.size();
    const Case cases[] = {
        {"one member", small, {}, 0},
        {"two members", small, {s / 2}, 0},
        {"three members", small, {s / 3, 2 * s / 3}, 0},
        {"a last member of four bytes", small, {s - 4}, 0},
        {"an empty member between two", small, {s / 2, s / 2}, 0},
        {"zero padding", small, {}, 512},
        {"three members and zero padding", small, {s / 3, 2 * s / 3}, 3},
        {"large, one member", large, {}, 0},
        {"large, two members cut at a piece's end", large, {piece}, 0},
        {"large, two members cut a byte before a piece's end", large, {piece - 1}, 0},
        {"large, three members cut after pieces' ends", large, {piece + 1, 2 * piece + 7}, 0},
        {"large, a last member of a hundred bytes and padding", large, {l - 100}, 4096},
        {"large, zero padding", large, {}, 7},
    };
    CTempDir dir;
    const std::string path = dir.Path("packed.vtz");
    for (const Case& c : cases) {
        // GzipMembers starts a new member at each cut. A cut repeated at s / 2 therefore writes a
        // member with no data.
        std::vector<unsigned char> packed = CQemWriter::GzipMembers(c.plain, c.cuts);
        packed.insert(packed.end(), c.padding, 0);
        ASSERT_TRUE(write_bytes(path, packed));
        CMessageRecorder messages;
        CQEMReader reference(256), fromMemory(256);
        // The reference comes from the plain bytes, so any difference comes from the gzip reading.
        ASSERT_EQ(load(reference, c.plain), 0);
        CQEMReader fromFile(path.c_str(), 256);
        // After a successful load the error string is empty.
        EXPECT_EQ(fromFile.GetError(), "") << c.name;
        EXPECT_EQ(load(fromMemory, packed), 0) << c.name << ": " << fromMemory.GetError();
        EXPECT_TRUE(messages.Messages().empty()) << c.name;
        ExpectSameModel(reference, fromFile, std::string(c.name) + ", from the file");
        ExpectSameModel(reference, fromMemory, std::string(c.name) + ", from memory");
    }
}

// A load that fails says why (for the player's host and the logs), whether the reader shows a
// message box for it or, as for files that are no models at all, stays silent.
TEST(QEMReader, EveryFailedLoadKeepsItsReason)
{
    CQemWriter w(2);
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    // Flipping a byte of the body gives a checksum mismatch, which is the one silent-reader
    // failure here that shows a message box.
    std::vector<unsigned char> badSum = w.Finish();
    badSum[12] ^= 1;
    std::vector<unsigned char> longIden = w.Finish("KQEM", true);
    // The value at offset 16 becomes a length far past the file's end. After Restamp the load
    // names the IDEN chunk rather than the checksum.
    CQemWriter::SetInt(longIden, 16, 0x7fffffff);
    CQemWriter::Restamp(longIden);
    // A version 1 file has no checksum, so a truncated one is caught only when a chunk runs past
    // the end of the data.
    const std::vector<unsigned char> cube1 = cube_model(1);
    const std::vector<unsigned char> gz = CQemWriter::Gzip(cube_model());
    struct Case {
        const char* name;
        std::vector<unsigned char> file; // none: the path names a folder
        const char* reason;
        const char* message; // the reader's message box, if it shows one
    };
    // Reasons are matched as substrings of GetError, and a null message means no message box may
    // appear.
    const Case cases[] = {
        {"short.vtz", {'K', 'Q', 'E', 'M', 0, 0, 0}, "shorter than", nullptr},
        {"tag.vtz", w.Finish("XQEM"), "no model", nullptr},
        {"korv.vtz", w.Finish("KORV"), "KORV", nullptr},
        {"iden.vtz", longIden, "the IDEN chunk runs past the end of the data", nullptr},
        {"sum.vtz", badSum, "the checksum does not match", "Invalid Checksum in QEM file"},
        {"cut.vtz", std::vector<unsigned char>(gz.begin(), gz.end() - 10), "the gzip stream is truncated",
         "CQEMReader error while reading file"},
        {"early.vtz", std::vector<unsigned char>(cube1.begin(), cube1.end() - 10), "runs past the end of the data",
         "CQEMReader error while reading file"},
        {"folder.vtz", {}, "could not be read", nullptr},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Path(c.name);
        // An empty file in a case stands for a path that names a folder, so a folder is made there
        // instead of a file.
        if (c.file.empty())
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        else
            ASSERT_TRUE(write_bytes(path, c.file));
        CMessageRecorder messages;
        CQEMReader r(256);
        EXPECT_EQ(r.Load(path.c_str()), 1) << c.name;
        EXPECT_EQ(r.m_numShapes, 0) << c.name;
        EXPECT_NE(r.GetError().find(c.reason), std::string::npos) << c.name << ": " << r.GetError();
        ASSERT_EQ(messages.Messages().size(), c.message ? 1u : 0u) << c.name;
        if (c.message) {
            EXPECT_EQ(messages.Messages()[0].text, c.message) << c.name;
        }
        if (c.file.empty())
            ::rmdir(path.c_str());
    }
    // The reason for a missing file carries the system's error text, which is checked for "No such
    // file".
    CQEMReader missing(256);
    EXPECT_EQ(missing.Load(dir.Path("missing.vtz").c_str()), 1);
    EXPECT_NE(missing.GetError().find("No such file"), std::string::npos) << missing.GetError();
}
