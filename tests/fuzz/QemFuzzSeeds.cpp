// Writes the valid test models into the folder given, as a corpus: each plain, gzip-compressed,
// and as three gzip members with zero padding after them, and a model larger than one of the
// 256 KiB pieces the reader inflates at a time, in members cut at a piece's end. Then streams
// that pass the target's decompressed size cap within one piece: whole, cut short, and with a
// wrong check value.
#include <cstdio>
#include <string>

#include "fuzz/QemFuzz.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

namespace {

// Three members, the last one of the final four bytes (so the gzip trailer tells nothing of the
// whole), then zero padding.
std::vector<unsigned char> members_and_padding(const std::vector<unsigned char>& plain)
{
    const std::size_t n = plain.size();
    std::vector<unsigned char> packed = CQemWriter::GzipMembers(plain, {n / 2, n >= 4 ? n - 4 : n});
    packed.insert(packed.end(), 512, 0);
    return packed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    int n = 0;
    auto write = [&](const std::string& name, const std::vector<unsigned char>& bytes) {
        ++n;
        return write_bytes(dir + "/" + name, bytes);
    };
    for (auto& [name, writer] : grammar_fixtures()) {
        const std::vector<unsigned char> file = writer.Finish();
        if (!write(name + ".qem", file) || !write(name + ".vtz", CQemWriter::Gzip(file)) ||
            !write(name + "-members.vtz", members_and_padding(file)))
            return 1;
    }
    constexpr std::size_t piece = std::size_t(256) << 10;
    const std::vector<unsigned char> large = grid_model(90, 90);
    if (!write("cube-v1.qem", cube_model(1)) || !write("column-members.vtz", members_and_padding(column_model())) ||
        !write("grid-large.vtz", CQemWriter::Gzip(large)) ||
        !write("grid-large-members.vtz", CQemWriter::GzipMembers(large, {piece - 1, piece + 1})))
        return 1;
    // A header and zeros, 100 KiB more than the cap.
    std::vector<unsigned char> over = {'K', 'Q', 'E', 'M', 0, 0, 0, 2};
    over.resize(std::size_t(QEM_FUZZ_MAX_FILE_SIZE) + (std::size_t(100) << 10));
    const std::vector<unsigned char> overGz = CQemWriter::Gzip(over);
    std::vector<unsigned char> badCheck = overGz;
    badCheck[badCheck.size() - 8] ^= 1; // the trailer's CRC-32
    if (!write("over-cap.vtz", overGz) ||
        !write("over-cap-cut.vtz", std::vector<unsigned char>(overGz.begin(), overGz.end() - 10)) ||
        !write("over-cap-bad-check.vtz", badCheck))
        return 1;
    std::printf("%d seeds written (the largest model %zu bytes unpacked)\n", n, large.size());
    return 0;
}
