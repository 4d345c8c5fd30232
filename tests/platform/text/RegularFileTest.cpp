/*
 * Tests read_regular_file and CRegularFile on real paths made in a private temporary folder. Each
 * table case builds its path, reads it under a byte limit, and checks the status, the text handed
 * back and whether an error code was set. A second test opens a file, grows it from outside, and
 * checks that reading still stops at the limit given to Open. The fixture makes the folder for
 * each test and deletes it, with everything inside, afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "platform/text/RegularFile.h"

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    RegularFileTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vt-regular-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place; on failure m_dir stays empty, and each test
        // asserts against that before writing.
        if (::mkdtemp(pattern.data()))
            m_dir = pattern;
    }
    ~RegularFileTest() override
    {
        // Empty only when the folder was never made, so nothing is removed then.
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps the bytes exactly, so a five-byte string is a five-byte file for the
        // limit cases; the temporary stream is closed before the path is returned.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

    std::string m_dir;
};

} // namespace

// What each kind of path gives; a FIFO without a writer must come back at once, not block.
TEST_F(RegularFileTest, OnlyRegularFilesWithinTheLimitAreRead)
{
    ASSERT_FALSE(m_dir.empty());
    struct Case {
        const char* name;
        std::function<std::string()> make;
        std::uint64_t limit;
        RegularFileStatus status;
        std::string text;
    } cases[] = {
        {"regular file", [&] { return Write("a.txt", "hello\nworld"); }, 64, RegularFileStatus::Ok, "hello\nworld"},
        {"exactly the limit", [&] { return Write("b.txt", "12345"); }, 5, RegularFileStatus::Ok, "12345"},
        {"empty", [&] { return Write("c.txt", ""); }, 5, RegularFileStatus::Ok, ""},
        {"one byte too large", [&] { return Write("d.txt", "123456"); }, 5, RegularFileStatus::TooLarge, ""},
        {"fifo", [&] { return ::mkfifo(Path("p").c_str(), 0600) == 0 ? Path("p") : std::string(); }, 64,
         RegularFileStatus::NotRegular, ""},
        {"directory", [&] { return m_dir; }, 64, RegularFileStatus::NotRegular, ""},
        {"device", [] { return std::string("/dev/zero"); }, 64, RegularFileStatus::NotRegular, ""},
        {"missing", [&] { return Path("none.txt"); }, 64, RegularFileStatus::Missing, ""},
        {"under a file", [&] { return Write("e.txt", "x") + "/inner"; }, 64, RegularFileStatus::CannotOpen, ""},
    };
    for (const Case& c : cases) {
        const std::string path = c.make();
        // An empty path means the maker failed, for example mkfifo, and the case cannot run.
        ASSERT_FALSE(path.empty()) << c.name;
        // Seeded with junk so the cases expecting an empty text prove that the call clears it.
        std::string text = "stale";
        // Likewise -1, so Ok, NotRegular and TooLarge must reset it to zero, while Missing and
        // CannotOpen must set a nonzero code.
        int error = -1;
        EXPECT_EQ(read_regular_file(path, c.limit, text, error), c.status) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        // A path that goes through e.txt as if it were a folder counts as CannotOpen, not Missing,
        // yet both carry an error code.
        EXPECT_EQ(error != 0, c.status == RegularFileStatus::Missing || c.status == RegularFileStatus::CannotOpen)
            << c.name;
    }
}

// A file that grows past the limit after it was opened is cut off when the reads pass the limit.
TEST_F(RegularFileTest, FileGrowingPastTheLimitWhileReadIsTooLarge)
{
    ASSERT_FALSE(m_dir.empty());
    const std::string path = Write("grows.txt", "1234");
    CRegularFile file;
    // Open with a limit of 6 succeeds while the file holds 4 bytes.
    ASSERT_EQ(file.Open(path, 6), RegularFileStatus::Ok);
    // Appending through a second stream takes the file to 8 bytes after Open has accepted it.
    std::ofstream(path, std::ios::binary | std::ios::app) << "5678";
    char buffer[16];
    std::size_t count = 0;
    // The 16-byte buffer could take all 8 bytes, so TooLarge must come from the running count
    // passing 6 and not from the buffer size.
    EXPECT_EQ(file.Read(buffer, sizeof buffer, count), RegularFileStatus::TooLarge);
}
