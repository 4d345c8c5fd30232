#include <gtest/gtest.h>

#include <set>

#include "geometry/model/QEMReader.h"
#include "geometry/model/QemChecksum.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

TEST(QemChecksum, EveryByteValueGivesItsOwnTermInEveryPositionClass)
{
    // This is what makes every single-byte change visible in the sum.
    for (int p = 0; p < 16; ++p) {
        std::set<std::uint32_t> terms;
        for (int b = 0; b < 256; ++b)
            terms.insert(std::uint32_t(b) * QEM_CHECKSUM_TABLE[(b ^ p) & 15]);
        EXPECT_EQ(terms.size(), 256u) << "position class " << p;
    }
}

TEST(QemChecksum, MatchesTheDefinitionWhenSummedInSplits)
{
    std::vector<unsigned char> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 37 + 11) ^ (i >> 3));
    std::uint32_t sum = 0;
    for (std::size_t p = 0; p < bytes.size(); ++p)
        sum ^= std::uint32_t(bytes[p]) * QEM_CHECKSUM_TABLE[(bytes[p] ^ p) & 15];
    EXPECT_EQ(qem_checksum(std::int64_t(bytes.size()), bytes.data()), sum);
    EXPECT_EQ(qem_checksum(0, bytes.data()), 0u);
    // Summed in two runs split anywhere, as the reader does while it decompresses.
    for (std::size_t cut : {1, 7, 16, 37, 500, 999}) {
        std::uint32_t split = qem_checksum_update(0, 0, std::int64_t(cut), bytes.data());
        split = qem_checksum_update(split, std::int64_t(cut), std::int64_t(bytes.size() - cut), bytes.data() + cut);
        EXPECT_EQ(split, sum) << cut;
    }
}

TEST(QemChecksum, AnySingleByteChangeFailsTheLoadWithTheChecksumMessage)
{
    const std::vector<unsigned char> file = cube_model(2);
    CMessageRecorder messages;
    CQEMReader reader(256);
    ASSERT_EQ(reader.LoadMemory(file.data(), file.size()), 0);
    ASSERT_TRUE(messages.Messages().empty());
    for (std::size_t pos = 0; pos + 4 < file.size(); ++pos) {
        for (unsigned char delta : {1, 0x80, 0xff}) {
            std::vector<unsigned char> bad = file;
            bad[pos] = static_cast<unsigned char>(bad[pos] + delta);
            const int version = (bad[4] << 24) | (bad[5] << 16) | (bad[6] << 8) | bad[7];
            if (version < 2)
                continue; // a file of version 1 carries no checksum
            messages.Clear();
            EXPECT_EQ(reader.LoadMemory(bad.data(), bad.size()), 1) << "byte " << pos;
            EXPECT_EQ(reader.m_numShapes, 0);
            // A changed tag fails before the checksum is looked at.
            if (pos >= 4) {
                ASSERT_EQ(messages.Messages().size(), 1u) << "byte " << pos;
                EXPECT_EQ(messages.Messages()[0].text, "Invalid Checksum in QEM file");
                EXPECT_EQ(messages.Messages()[0].caption, "QEM reader error");
            }
        }
    }
}

TEST(QemChecksum, StoredLeastSignificantByteFirst)
{
    std::vector<unsigned char> file = cube_model(2);
    const std::uint32_t sum = qem_checksum(std::int64_t(file.size() - 4), file.data());
    const unsigned char* tail = &file[file.size() - 4];
    EXPECT_EQ(tail[0], sum & 0xff);
    EXPECT_EQ(tail[3], sum >> 24);
    // The same sum written big-endian is refused (unless it reads the same both ways).
    if ((sum & 0xff) != (sum >> 24) || ((sum >> 8) & 0xff) != ((sum >> 16) & 0xff)) {
        for (int k = 0; k < 4; ++k)
            file[file.size() - 4 + std::size_t(k)] = static_cast<unsigned char>(sum >> (24 - 8 * k));
        CMessageRecorder messages;
        CQEMReader reader(256);
        EXPECT_EQ(reader.LoadMemory(file.data(), file.size()), 1);
    }
}

TEST(QemChecksum, FilesReadInManyPiecesAreSummedWhole)
{
    // About 1.3 MB of chunk data: the reader inflates and sums a file of that size in several
    // pieces, so a changed byte at or next to a piece's edge must still be seen.
    const std::vector<unsigned char> file = grid_model(200, 200);
    ASSERT_GT(file.size(), std::size_t(1) << 20);

    CTempDir dir;
    const std::string good = dir.Path("good.vtz");
    ASSERT_TRUE(write_bytes(good, CQemWriter::Gzip(file)));
    CMessageRecorder messages;
    CQEMReader reader(good.c_str(), 256);
    ASSERT_EQ(reader.m_numShapes, 1);
    EXPECT_TRUE(messages.Messages().empty());

    const std::size_t piece = std::size_t(256) << 10;
    for (std::size_t pos : {piece - 5, piece - 4, piece - 1, piece, 3 * piece + 1, file.size() / 2, file.size() - 5}) {
        std::vector<unsigned char> bad = file;
        bad[pos] ^= 0x40;
        const std::string path = dir.Path("bad.vtz");
        ASSERT_TRUE(write_bytes(path, CQemWriter::Gzip(bad)));
        messages.Clear();
        CQEMReader r(path.c_str(), 256);
        EXPECT_EQ(r.m_numShapes, 0) << "byte " << pos;
        ASSERT_EQ(messages.Messages().size(), 1u) << "byte " << pos;
        EXPECT_EQ(messages.Messages()[0].text, "Invalid Checksum in QEM file");
    }
}
