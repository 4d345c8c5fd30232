#include <gtest/gtest.h>

#include <climits>

#include "geometry/model/QEMReader.h"
#include "support/ModelFixtures.h"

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
