#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>

#include "geometry/model/QEMReader.h"
#include "support/ModelFixtures.h"
#include "support/HeapInUse.h"
#include "support/Watchdog.h"

namespace {

// Loads a file image and, when it loads, asks every accessor of every shape and group, which
// builds the render meshes. A failed load must leave an empty model.
void load_and_use(const std::vector<unsigned char>& file)
{
    CQEMReader r(32);
    const int rc = r.LoadMemory(file.data(), file.size());
    if (rc != 0) {
        ASSERT_EQ(r.m_numShapes, 0);
        ASSERT_EQ(r.GetGroupCount(), 0);
        return;
    }
    for (int i = 0; i < r.m_numShapes; ++i) {
        const int vertices = r.GetVertexCount(i);
        const int triangles = r.GetTriangleCount(i);
        const int* t = r.GetTriangles(i);
        for (int k = 0; k < 3 * triangles; ++k)
            ASSERT_TRUE(t[k] >= 0 && t[k] < vertices);
        r.GetVertices(i);
        r.GetNormals(i);
        r.GetTexCoords(i);
        if (const int* m = r.GetTriangleMaterials(i)) {
            for (int k = 0; k < triangles; ++k)
                ASSERT_TRUE(m[k] >= 0 && m[k] < r.GetMaterialCount(i));
        }
        for (int j = 0; j < r.GetMaterialCount(i); ++j)
            ASSERT_NE(r.GetMaterial(i, j), nullptr);
    }
    for (int n = 0; n < r.GetGroupCount(); ++n)
        for (int s : r.GetGroupAt(n)->shapes)
            ASSERT_TRUE(s >= 0 && s < r.m_numShapes);
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& [name, writer] : grammar_fixtures())
            m_fixtures.push_back({name, writer.Finish(), writer.Fields()});
    }

    struct Fixture {
        std::string name;
        std::vector<unsigned char> file;
        std::vector<CQemWriter::Field> fields;
    };
    std::vector<Fixture> m_fixtures;
    CMessageRecorder m_quiet;
};

} // namespace

TEST_F(HostileInput, FixturesLoad)
{
    for (const Fixture& f : m_fixtures) {
        CQEMReader r(32);
        EXPECT_EQ(r.LoadMemory(f.file.data(), f.file.size()), 0) << f.name << ": " << r.GetError();
        EXPECT_GT(r.m_numShapes, 0) << f.name;
        load_and_use(f.file);
    }
    EXPECT_TRUE(m_quiet.Messages().empty());
}

TEST_F(HostileInput, EveryTruncation)
{
    for (const Fixture& f : m_fixtures) {
        SCOPED_TRACE(f.name);
        const std::size_t data = f.file.size() - 4;
        for (std::size_t n = 0; n <= data; ++n) {
            // Cut chunk data under a valid checksum, so that the parser meets the end.
            std::vector<unsigned char> cut(f.file.begin(), f.file.begin() + std::ptrdiff_t(n));
            cut.insert(cut.end(), 4, 0);
            CQemWriter::Restamp(cut);
            load_and_use(cut);
            // The plain cut fails at the checksum or the header.
            std::vector<unsigned char> raw(f.file.begin(), f.file.begin() + std::ptrdiff_t(n));
            load_and_use(raw);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(HostileInput, MutatedCountsLengthsAndIndices)
{
    for (const Fixture& f : m_fixtures) {
        SCOPED_TRACE(f.name);
        for (const CQemWriter::Field& field : f.fields) {
            const int v = field.value;
            for (int value : {-1, 0, 1, 2, 3, v - 1, v + 1, 2 * v + 1, 0xffff, 1 << 20, 1 << 28, INT_MAX, INT_MIN}) {
                if (value == v)
                    continue;
                std::vector<unsigned char> bad = f.file;
                CQemWriter::SetInt(bad, field.offset, value);
                CQemWriter::Restamp(bad);
                load_and_use(bad);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST_F(HostileInput, EveryByteChanged)
{
    for (const Fixture& f : m_fixtures) {
        SCOPED_TRACE(f.name);
        for (std::size_t i = 8; i + 4 < f.file.size(); ++i) {
            for (unsigned char x : {0x01, 0xff}) {
                std::vector<unsigned char> bad = f.file;
                bad[i] ^= x;
                CQemWriter::Restamp(bad);
                load_and_use(bad);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST_F(HostileInput, TruncatedGzipStreams)
{
    for (const Fixture& f : m_fixtures) {
        const std::vector<unsigned char> gz = CQemWriter::Gzip(f.file);
        for (std::size_t n = 0; n < gz.size(); n += 3) {
            std::vector<unsigned char> cut(gz.begin(), gz.begin() + std::ptrdiff_t(n));
            CQEMReader r(32);
            EXPECT_EQ(r.LoadMemory(cut.data(), cut.size()), 1) << f.name << " cut at " << n;
            EXPECT_EQ(r.m_numShapes, 0);
        }
    }
}

namespace {

// A shape whose NURBS sheet is followed in its group by a sweep of a profile of `profile` points
// along a path of as many: one file asking two generators at once.
std::vector<unsigned char> nurbs_and_sweep_model(int profile)
{
    CQemWriter::CurveChunk across, along;
    for (int i = 0; i < profile; ++i) {
        across.points.push_back({float(i), 0, 0});
        along.points.push_back({0, float(i % 2), float(i)});
    }
    CQemWriter w;
    w.Grou(1).Shap().Nurb(nurbs_sheet(256)).ShapEnd();
    w.Swee(0x60, 1.0f, {across, along});
    w.GrouEnd().Eof();
    return w.Finish();
}

} // namespace

// The generators of one file (NURBS tessellation, subdivision, surface chunks, procedural images)
// share one work budget, charged before the work whether it is done while the file is read or
// when a shape is first built: small files whose shapes would make gigabytes are refused as a
// whole, with the reason, and files within the budget load.
TEST(ModelWorkBudget, FilesAskingForMoreThanTheBudgetAreRefused)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        bool refused;
    };
    const Case cases[] = {
        {"one NURBS sheet of 256 samples a span", nurbs_sheets_model(1, 256), false},
        {"four NURBS sheets", CQemWriter::Gzip(nurbs_sheets_model(4, 256)), true},
        {"sixteen NURBS sheets", CQemWriter::Gzip(nurbs_sheets_model(16, 256)), true},
        {"one sheet of 4,095 quads at Catmull-Clark level 5", subdivided_sheets_model(1, 65, 63, 5, 2), false},
        {"eight sheets of 4,095 quads at Catmull-Clark level 5", subdivided_sheets_model(8, 65, 63, 5, 2), true},
        {"eight sheets of 10,000 quads in patches of level 5", subdivided_sheets_model(8, 100, 100, 5, 5), true},
        {"sixty procedural images", procedural_shapes_model(60), false},
        {"seventy procedural images", procedural_shapes_model(70), true},
        {"three hundred procedural images", procedural_shapes_model(300), true},
        {"a NURBS sheet and a small sweep", nurbs_and_sweep_model(100), false},
        {"a NURBS sheet and a large sweep", nurbs_and_sweep_model(2000), true},
        // The tessellator computes every crossing of a face's edges (and then gives no triangles).
        {"a star face of 1,001 corners", star_face_model(1001, 500), true},
        {"a star face of 3,001 corners", CQemWriter::Gzip(star_face_model(3001, 1500)), true},
        {"a star face of 101 corners", star_face_model(101, 50), false},
        {"a convex face of 100,001 corners", CQemWriter::Gzip(star_face_model(100001, 1)), false},
        // A file's own triangles are built and drawn like generated ones: 15,000,000 equal
        // triangles in 466 KB of gzip took 3.3 GB and ten minutes of drawing before they were bounded.
        {"9,000,000 triangles of its own", CQemWriter::Gzip(same_triangles_model(9000000)), true},
        {"1,000,000 triangles of its own", CQemWriter::Gzip(same_triangles_model(1000000)), false},
    };
    for (const Case& c : cases) {
        CMessageRecorder messages;
        CQEMReader r(256);
        const int rc = r.LoadMemory(c.file.data(), c.file.size());
        if (!c.refused) {
            EXPECT_EQ(rc, 0) << c.name << ": " << r.GetError();
            EXPECT_TRUE(messages.Messages().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(rc, 1) << c.name;
        EXPECT_EQ(r.m_numShapes, 0) << c.name;
        EXPECT_EQ(r.GetGroupCount(), 0) << c.name;
        EXPECT_NE(r.GetError().find(" a model file "), std::string::npos) << c.name << ": " << r.GetError();
        EXPECT_EQ(messages.Messages().size(), 1u) << c.name;
        for (const auto& m : messages.Messages())
            EXPECT_EQ(m.text, "CQEMReader error while reading file") << c.name;
    }
}

// The budget is set from what a unit of work costs (docs/model-files.md): whatever a file asks
// for, once it loads, building all its shapes takes a few hundred megabytes at most. The largest
// shapes the caps let through: Catmull-Clark and Loop sheets asking for level 5, a NURBS sheet
// sampled 256 times a span, a sweep, images, a tessellated face. (Only a sanitizer build counts.)
TEST(ModelWorkBudget, FilesThatLoadBuildInAFewHundredMegabytes)
{
    if (!CHeapPeak::Available())
        GTEST_SKIP() << "the heap's peak is counted in the sanitizer build";
    const std::vector<unsigned char> files[] = {
        subdivided_sheets_model(1, 65, 63, 5, 2),
        subdivided_sheets_model(1, 100, 100, 5, 8),
        nurbs_sheets_model(1, 256),
        nurbs_and_sweep_model(100),
        procedural_shapes_model(60),
        star_face_model(401, 200),
    };
    for (const std::vector<unsigned char>& file : files) {
        CMessageRecorder messages;
        const CHeapPeak peak;
        CQEMReader r(256);
        // Each file is one that loads: one the reader refuses builds nothing to weigh.
        ASSERT_EQ(r.LoadMemory(file.data(), file.size()), 0) << "file " << &file - files << ": " << r.GetError();
        for (int i = 0; i < r.m_numShapes; ++i)
            r.GetTexCoords(i);
        EXPECT_LE(peak.Bytes(), std::size_t(256) << 20)
            << "file " << &file - files << ": " << (peak.Bytes() >> 20) << " MiB";
    }
}

// A face refined into curved patches becomes one polygon of its corners and their edges'
// samples, and a mesh that cannot be refined keeps its faces: either goes to the tessellator,
// which would compute every crossing of its edges (and then give no triangles). A refined face
// whose edges could cross more often than the reader charged for it is left out.
TEST(ModelWorkBudget, RefinedFacesWhoseEdgesMayCrossAreLeftOut)
{
    // The star again, with two triangles on its first edge: an edge of three faces, which no
    // scheme refines.
    std::vector<CQemWriter::Vec> points;
    std::vector<int> faces{3001};
    for (int i = 0; i < 3001; ++i) {
        const double a = 6.283185307179586 * double(i) / 3001.0;
        points.push_back({float(std::cos(a)), float(std::sin(a)), 0.0f});
        faces.push_back(int(std::int64_t(i) * 1500 % 3001));
    }
    points.push_back({0, 0, 1});
    points.push_back({0, 0, -1});
    faces.insert(faces.end(), {3, faces[1], faces[2], 3001, 3, faces[2], faces[1], 3002});
    CQemWriter nonManifold;
    nonManifold.Grou(1).Shap().Geom(points, 3, faces, 1).Smty(2).ShapEnd().GrouEnd().Eof();

    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        int triangles; // what is left once the star is left out
    };
    const Case cases[] = {
        {"a star refined into curved patches", star_face_model(3001, 1500, 1, 5), 0},
        {"a star that cannot be refined, beside two triangles", nonManifold.Finish(), 2},
    };
    const Watchdog watchdog(std::chrono::seconds(60), "building refined star faces");
    for (const Case& c : cases) {
        CQEMReader r(32);
        ASSERT_EQ(r.LoadMemory(c.file.data(), c.file.size()), 0) << c.name << ": " << r.GetError();
        EXPECT_EQ(r.GetTriangleCount(0), c.triangles) << c.name;
    }
}
