// Feeds arbitrary bytes to the model reader (as a file image, gzip-compressed or plain) and, when
// they load, asks every accessor, which builds every shape.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/QEMReader.h"
#include "geometry/QemChecksum.h"
#include "geometry/QemMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qem_set_message_handler([](const std::string&, const std::string&) {});
        CQEMReader::SetMaxFileSize(std::int64_t(16) << 20);
        return true;
    }();
    (void)quiet;

    // Plain files of version 2 and later get a matching checksum, so that mutated inputs reach the
    // chunk parser instead of stopping at the checksum test.
    std::vector<std::uint8_t> file(data, data + size);
    if (size >= 12 && std::memcmp(data, "KQEM", 4) == 0 && data[4] < 0x80 &&
        (data[4] | data[5] | data[6] | (data[7] & 0xfe)) != 0) {
        const std::uint32_t sum = qem_checksum(std::int64_t(size - 4), file.data());
        for (int k = 0; k < 4; ++k)
            file[size - 4 + std::size_t(k)] = static_cast<std::uint8_t>(sum >> (8 * k));
    }

    CQEMReader reader(32);
    if (reader.LoadMemory(file.data(), file.size()) != 0)
        return 0;
    for (int i = 0; i < reader.m_numShapes; ++i) {
        const int vertices = reader.GetVertexCount(i);
        const int triangles = reader.GetTriangleCount(i);
        const int* t = reader.GetTriangles(i);
        for (int k = 0; k < 3 * triangles; ++k)
            if (t[k] < 0 || t[k] >= vertices)
                __builtin_trap();
        reader.GetVertices(i);
        reader.GetNormals(i);
        reader.GetTexCoords(i);
        reader.GetTriangleMaterials(i);
        for (int j = 0; j < reader.GetMaterialCount(i); ++j)
            reader.GetMaterial(i, j);
    }
    for (int n = 0; n < reader.GetGroupCount(); ++n)
        for (int s : reader.GetGroupAt(n)->shapes)
            if (s < 0 || s >= reader.m_numShapes)
                __builtin_trap();
    return 0;
}
