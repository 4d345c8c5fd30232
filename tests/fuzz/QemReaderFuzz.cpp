// Feeds arbitrary bytes to the model reader along both of its paths, which must agree: as a file
// image in memory, and as a file (held in memory, opened by path) that the reader inflates in
// 256 KiB pieces, as the player loads its models. Bytes that are no gzip stream are also packed as
// several gzip members with zero padding after them, which gunzip reads back as the same bytes and
// the reader must load as it loads them. Whatever loads is asked every accessor, which builds
// every shape, and every array and material the renderer takes from it is compared.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/MemoryFile.h"
#include "fuzz/QemFuzz.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/QemChecksum.h"
#include "geometry/model/QemMessage.h"
#include "support/QemWriter.h"

namespace {

// What a load gave: its result and reason, and what the renderer would take from the model.
struct LoadSummary {
    int result = 0;
    std::string error;
    int shapes = 0;
    int fileLength = 0;
    int groups = 0;
    // The box, then each shape's counts, vertices, triangles, normals, texture coordinates,
    // triangle materials and materials with their textures and images.
    std::vector<unsigned char> bytes;

    bool operator==(const LoadSummary&) const = default;
};

template <class T>
void append(std::vector<unsigned char>& out, const T* data, std::size_t n)
{
    if (data && n)
        out.insert(out.end(), reinterpret_cast<const unsigned char*>(data),
                   reinterpret_cast<const unsigned char*>(data + n));
}

// An array's length, then its elements.
template <class T>
void append_array(std::vector<unsigned char>& out, const T* data, std::size_t n)
{
    const std::size_t length = data ? n : 0;
    append(out, &length, 1);
    append(out, data, length);
}

void append_material(std::vector<unsigned char>& out, const Material* m)
{
    const int present[2] = {m != nullptr, m && m->texture};
    append(out, present, 2);
    if (!m)
        return;
    append(out, m->ambient, 3);
    append(out, m->diffuse, 3);
    append(out, m->specular, 3);
    append(out, &m->shininess, 1);
    append(out, &m->alpha, 1);
    append(out, &m->textureMode, 1);
    if (const Texture* t = m->texture.get()) {
        const int ints[] = {t->kind,        t->mode,    t->uWrap,      t->vWrap,   t->mapping, t->value,
                            t->uRepeat,     t->vRepeat, t->decoded,    t->sourceShape, t->width, t->height,
                            t->components,  t->rendered};
        const float floats[] = {t->uScale, t->vScale, t->rotation};
        append(out, ints, std::size(ints));
        append(out, floats, std::size(floats));
        append(out, t->matrix, 9);
        append(out, t->color, 3);
        append(out, t->placement, 16);
        append_array(out, t->pixels.get(),
                     std::size_t(std::max(0, t->width)) * std::size_t(std::max(0, t->height)) *
                         std::size_t(std::max(0, t->components)));
    }
}

LoadSummary summarise(CQEMReader& reader, int result)
{
    LoadSummary s;
    s.result = result;
    s.error = reader.GetError();
    s.shapes = reader.m_numShapes;
    s.fileLength = reader.GetFileLength();
    s.groups = reader.GetGroupCount();
    append(s.bytes, reader.GetBoundingBox(), 6);
    for (int i = 0; i < reader.m_numShapes; ++i) {
        const int vertices = reader.GetVertexCount(i);
        const int triangles = reader.GetTriangleCount(i);
        const int* t = reader.GetTriangles(i);
        for (int k = 0; k < 3 * triangles; ++k)
            if (t[k] < 0 || t[k] >= vertices)
                __builtin_trap();
        const int materials = reader.GetMaterialCount(i);
        const int counts[3] = {vertices, triangles, materials};
        append(s.bytes, counts, 3);
        append(s.bytes, reader.GetVertices(i), 3 * std::size_t(vertices));
        append(s.bytes, t, 3 * std::size_t(triangles));
        // As the accessors hand them over; their lengths as the shape holds them.
        reader.GetNormals(i);
        reader.GetTexCoords(i);
        reader.GetTriangleMaterials(i);
        const Mesh* shape = reader.GetShape(i);
        append_array(s.bytes, shape->normals.data(), shape->normals.size());
        append_array(s.bytes, shape->texCoords.data(), shape->texCoords.size());
        append_array(s.bytes, shape->triangleMaterials.data(), shape->triangleMaterials.size());
        for (int j = 0; j < materials; ++j)
            append_material(s.bytes, reader.GetMaterial(i, j));
    }
    for (int n = 0; n < reader.GetGroupCount(); ++n)
        for (int shape : reader.GetGroupAt(n)->shapes)
            if (shape < 0 || shape >= reader.m_numShapes)
                __builtin_trap();
    return s;
}

LoadSummary load_file(const std::vector<std::uint8_t>& file)
{
    static CMemoryFile scratch("vt-qem-fuzz");
    scratch.Write(file.data(), file.size());
    CQEMReader reader(32);
    const int result = reader.Load(scratch.Path().c_str());
    return summarise(reader, result);
}

LoadSummary load_memory(const std::vector<std::uint8_t>& file)
{
    CQEMReader reader(32);
    const int result = reader.LoadMemory(file.data(), file.size());
    return summarise(reader, result);
}

constexpr char CAP_PASSED[] = "the file is larger than the decompressed size cap";

// The two loads of the same bytes agree, but for one case where both reasons hold: a gzip stream
// that passes the decompressed size cap and is corrupt or cut further on. From memory the cap is
// passed first; the file is inflated in pieces and a piece whose read fails is dropped whole, so
// the file's load can name the stream's fault instead.
bool same_answer(const LoadSummary& fromFile, const LoadSummary& fromMemory)
{
    if (fromFile == fromMemory)
        return true;
    LoadSummary capPassed = fromFile;
    capPassed.error = CAP_PASSED;
    return fromMemory.error == CAP_PASSED && capPassed == fromMemory &&
           (fromFile.error == "the gzip stream is corrupt" || fromFile.error == "the gzip stream is truncated");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qem_set_message_handler([](const std::string&, const std::string&) {});
        CQEMReader::SetMaxFileSize(QEM_FUZZ_MAX_FILE_SIZE);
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

    const LoadSummary fromFile = load_file(file);
    if (!same_answer(fromFile, load_memory(file)))
        __builtin_trap();

    // The same bytes as three gzip members (the middle one empty when the cuts meet) and padding.
    const bool gzip = size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
    if (!gzip) {
        const std::size_t first = size * std::size_t(size ? data[size / 2] : 0) / 256;
        const std::size_t second = first + (size - first) * std::size_t(size ? data[size - 1] : 0) / 256;
        std::vector<std::uint8_t> packed = CQemWriter::GzipMembers(file, {first, second});
        packed.insert(packed.end(), 1 + size % 512, 0);
        if (!(load_file(packed) == fromFile) || !(load_memory(packed) == fromFile))
            __builtin_trap();
    }
    return 0;
}
