// Writes the valid test models (plain and gzip-compressed) into the folder given, as a corpus.
#include <cstdio>
#include <string>

#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    int n = 0;
    for (auto& [name, writer] : grammar_fixtures()) {
        const std::vector<unsigned char> file = writer.Finish();
        if (!write_bytes(dir + "/" + name + ".qem", file) || !write_bytes(dir + "/" + name + ".vtz", CQemWriter::Gzip(file)))
            return 1;
        n += 2;
    }
    if (!write_bytes(dir + "/cube-v1.qem", cube_model(1)))
        return 1;
    std::printf("%d seeds written\n", n + 1);
    return 0;
}
