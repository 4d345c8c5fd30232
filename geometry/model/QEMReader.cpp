/*
 * Reads a model file image from disk or memory, gzip-compressed or plain, into one byte buffer
 * under a process-wide cap on the decompressed size. It then checks the header and the trailing
 * checksum and hands the chunk bytes to qem_parse_file, which fills the shapes, groups, box, view,
 * animation and background. ReadFile sums the checksum piece by piece while it reads, sparing
 * ReadHeader a second pass; LoadMemory inflates through gunzip and leaves the summing to
 * ReadHeader. Each load failure goes through Refuse or Fail, which clear the model and keep the
 * reason. Render meshes are built on first access through Built.
 */
#include "geometry/model/QEMReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <zlib.h>

#include "geometry/mesh/MeshLibrary.h"
#include "geometry/model/QemChecksum.h"
#include "geometry/model/QemLimits.h"
#include "geometry/model/QemMessage.h"
#include "geometry/model/QemWorkBudget.h"

namespace {

constexpr char READ_ERROR[] = "CQEMReader error while reading file";
constexpr char CHECKSUM_ERROR[] = "Invalid Checksum in QEM file";
constexpr char CHECKSUM_CAPTION[] = "QEM reader error";
// Bytes inflated per read: within the second-level cache of current processors.
constexpr std::size_t READ_PIECE = std::size_t(256) << 10;

std::int64_t& max_file_size()
{
    // A function-local static, so the cap is initialised on first use whatever the order of static
    // initialisation.
    static std::int64_t bytes = QEM_DEFAULT_MAX_FILE_SIZE;
    return bytes;
}

// Makes room for `chunk` more bytes after the first `used`, which were written past the
// buffer's size and are kept as its size, growing geometrically.
unsigned char* room(CByteBuffer& buf, std::size_t used, std::size_t chunk)
{
    buf.Resize(used);
    if (buf.Capacity() < used + chunk)
        buf.Reserve(std::max(buf.Capacity() * 2, used + chunk));
    return buf.Data() + used;
}

// The size a single-member gzip file announces in its trailer (modulo 2^32), as a first guess of
// the buffer size; 0 when there is no usable guess. Only a guess: a file of several members
// announces its last member's size there, and one with padding after the stream whatever the
// padding holds.
std::size_t gzip_size_hint(const unsigned char* tail4, std::int64_t cap)
{
    // The last four bytes of a gzip member hold the uncompressed size, least significant byte
    // first.
    const std::uint32_t n = std::uint32_t(tail4[0]) | (std::uint32_t(tail4[1]) << 8) | (std::uint32_t(tail4[2]) << 16) |
                            (std::uint32_t(tail4[3]) << 24);
    // Zero (padding, or an empty last member) says nothing about the size.
    return n > 0 && std::int64_t(n) <= cap ? std::size_t(n) + 1 : 0;
}

std::size_t file_size_hint(const char* path, std::int64_t cap)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::size_t hint = 0;
    unsigned char head[2] = {0, 0}, tail[4];
    if (std::fread(head, 1, 2, f) == 2 && std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        // 1f 8b is the gzip magic; 18 bytes is the smallest gzip member, a 10-byte header plus an
        // 8-byte trailer.
        if (head[0] == 0x1f && head[1] == 0x8b) {
            if (size >= 18 && std::fseek(f, -4, SEEK_END) == 0 && std::fread(tail, 1, 4, f) == 4)
                hint = gzip_size_hint(tail, cap);
        } else if (size > 0 && size <= cap) {
            hint = std::size_t(size) + 1;
        }
    }
    std::fclose(f);
    return hint;
}

enum class InflateResult { Ok, Truncated, Corrupt, TooLarge };

// Inflates one or more concatenated gzip members; bytes after the last member are ignored.
InflateResult gunzip(const unsigned char* data, std::size_t size, std::int64_t cap, CByteBuffer& out)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Adding 16 to the window bits makes zlib expect and check the gzip wrapper.
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return InflateResult::Corrupt;
    std::size_t used = 0;
    std::size_t consumed = 0;
    InflateResult result = InflateResult::Ok;
    std::size_t chunk = size >= 18 ? gzip_size_hint(data + size - 4, cap) : 0;
    if (chunk == 0)
        chunk = std::clamp<std::size_t>(size * 4, 4096, std::size_t(1) << 20);
    for (;;) {
        unsigned char* dst = room(out, used, chunk);
        const std::size_t space = out.Capacity() - used;
        zs.next_in = const_cast<unsigned char*>(data + consumed);
        // zlib's counts are uInt, so each call is given at most 1 GiB of input and output space;
        // the loop carries on with the rest.
        const std::size_t avail = std::min<std::size_t>(size - consumed, 1u << 30);
        const std::size_t give = std::min<std::size_t>(space, 1u << 30);
        zs.avail_in = uInt(avail);
        zs.next_out = dst;
        zs.avail_out = uInt(give);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        consumed += avail - zs.avail_in;
        used += give - zs.avail_out;
        // The cap is checked after each call, so up to one call's output beyond the cap is
        // inflated before the image is refused.
        if (std::int64_t(used) > cap) {
            result = InflateResult::TooLarge;
            break;
        }
        // The next growth step equals what is already held, at least 4 KiB and at most 16 MiB.
        // With 100 KiB inflated, 100 KiB more room is made.
        chunk = std::min<std::size_t>(std::max<std::size_t>(used, 4096), std::size_t(16) << 20);
        if (rc == Z_STREAM_END) {
            // Another member may follow.
            if (size - consumed >= 2 && data[consumed] == 0x1f && data[consumed + 1] == 0x8b) {
                // The reset keeps the gzip mode set by inflateInit2, so the next member is read
                // with the same state.
                inflateReset(&zs);
                continue;
            }
            break;
        }
        // A buffer error with every input byte consumed means the stream needs more than there is.
        // Any other buffer error falls through to another round with more room.
        if (rc == Z_BUF_ERROR && consumed == size) {
            result = InflateResult::Truncated;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            result = InflateResult::Corrupt;
            break;
        }
    }
    inflateEnd(&zs);
    // The buffer is trimmed to what was inflated, on failure as well.
    out.Resize(used);
    return result;
}

} // namespace

void CQEMReader::SetMaxFileSize(std::int64_t bytes)
{
    // The clamp keeps any accepted length within int range, which m_fileLength and m_bytesLeft
    // need.
    max_file_size() = std::clamp<std::int64_t>(bytes, 16, std::int64_t(0x7fffffff) - 0x10000);
}

std::int64_t CQEMReader::GetMaxFileSize()
{
    return max_file_size();
}

CQEMReader::CQEMReader(const char* path, int resolution, std::shared_ptr<CWorkBudget> account)
    : m_resolution(resolution), m_account(std::move(account))
{
    // Load's result is not kept here; a failure shows as GetError and an empty model.
    Load(path);
}

CQEMReader::CQEMReader(int resolution) : m_resolution(resolution) {}

CQEMReader::~CQEMReader()
{
    Clear();
}

void CQEMReader::Clear()
{
    // Each shape is passed to mesh_free before the vector is emptied.
    for (Mesh& shape : m_shapes)
        mesh_free(&shape);
    m_shapes.clear();
    m_numShapes = 0;
    m_path.clear();
    m_animation.reset();
    // Through ReleaseFileBuffer, so the cursor and the checksum state reset together with the
    // bytes.
    ReleaseFileBuffer();
    m_fileLength = 0;
    m_bytesLeft = 0;
    m_background.reset();
    m_groupOrder.clear();
    m_groups.clear();
    std::fill(m_box, m_box + 6, 0.0f);
    m_eye = m_target = m_up = Point();
    m_error.clear();
    m_buildFailure.clear();
    // Gives the account back what this model was charged, so a reload or the reader's end leaves
    // the scene's budget uncharged.
    m_accountCharge.Release();
    m_work = 0;
    m_refusedForAccount = false;
}

void CQEMReader::ReleaseFileBuffer()
{
    m_fileBuffer.Release();
    m_hasBuffer = false;
    m_sumKnown = false;
    m_cursor = 0;
}

void CQEMReader::Refuse(std::string why)
{
    // Clear runs first because it empties m_error; a half-parsed model does not survive.
    Clear();
    m_error = std::move(why);
}

void CQEMReader::Fail(const std::string& why)
{
    Refuse(why);
    // The box shows only the fixed READ_ERROR text; the specific reason stays in m_error.
    qem_message_box(READ_ERROR, "");
}

int CQEMReader::Load(const char* path)
{
    Clear();
    // Clear has already run, so an empty path also drops any model loaded before.
    if (!path || !*path)
        return 0;
    int rc = 1;
    try {
        // A ReadFile failure returns 1 without parsing; otherwise Parse decides.
        rc = ReadFile(path) != 0 ? 1 : Parse();
    } catch (const std::bad_alloc&) {
        // The file's buffer could not be had: a model too large for the memory left.
        Fail("the memory ran out while the model was read");
    }
    // Set last, because Refuse and Fail clear the path; it is kept even after a failure.
    m_path = path;
    return rc;
}

int CQEMReader::ReadFile(const char* path)
{
    const std::int64_t cap = max_file_size();
    const std::size_t hint = file_size_hint(path, cap);
    errno = 0;
    gzFile f = gzopen(path, "rb");
    if (!f) {
        // A missing file is no model, silently.
        m_error = std::string("the file cannot be opened: ") + (errno ? std::strerror(errno) : "out of memory");
        return 1;
    }
    gzbuffer(f, 1 << 17);
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> closing(f, gzclose);
    CByteBuffer buf;
    // Without a hint, file_size_hint returns 0 and 4096 bytes are reserved.
    buf.Reserve(std::max<std::size_t>(hint, 4096));
    std::size_t used = 0;
    std::size_t summed = 0;
    std::uint32_t sum = 0;
    bool tooLarge = false;
    for (;;) {
        // The buffer grows only when it is full, by the same rule as gunzip's step.
        if (used == buf.Capacity())
            room(buf, used, std::min<std::size_t>(std::max<std::size_t>(used, 4096), std::size_t(16) << 20));
        // A piece at a time, small enough to stay in the cache while its checksum is taken: summed
        // after one read of the whole file, the bytes came back from memory and the sum cost a
        // fifth of the inflating.
        const std::size_t space = std::min<std::size_t>(buf.Capacity() - used, READ_PIECE);
        // space is at most READ_PIECE, so the cast to unsigned cannot truncate.
        const int got = gzread(f, buf.Data() + used, unsigned(space));
        if (got <= 0)
            break;
        used += std::size_t(got);
        if (std::int64_t(used) > cap) {
            tooLarge = true;
            break;
        }
        // Sum what cannot be the trailing checksum while it is still in the cache.
        if (used >= 4 && used - 4 > summed) {
            sum = qem_checksum_update(sum, std::int64_t(summed), std::int64_t(used - 4 - summed), buf.Data() + summed);
            summed = used - 4;
        }
    }
    // Saved at once, since gzerror and the later calls may change errno.
    const int readErrno = errno;
    int err = Z_OK;
    gzerror(f, &err);
    if (tooLarge) {
        Fail("the file is larger than the decompressed size cap");
        return 1;
    }
    // Z_ERRNO is a system read error, reported like a file that cannot be opened.
    if (err == Z_ERRNO) {
        m_error = std::string("the file could not be read: ") + std::strerror(readErrno);
        return 1;
    }
    if (err != Z_OK) {
        Fail(err == Z_BUF_ERROR ? "the gzip stream is truncated" : "the gzip stream is corrupt");
        return 1;
    }
    buf.Resize(used);
    m_fileBuffer = std::move(buf);
    m_hasBuffer = true;
    // An image shorter than 4 bytes has no sum; ReadHeader rejects anything under 8 bytes anyway.
    m_sumKnown = used >= 4;
    m_sum = sum;
    m_fileLength = int(used);
    m_bytesLeft = int(used);
    m_cursor = 0;
    return 0;
}

int CQEMReader::LoadMemory(const unsigned char* data, std::size_t size)
{
    try {
        return LoadMemoryImage(data, size);
    } catch (const std::bad_alloc&) {
        Fail("the memory ran out while the model was read");
        return 1;
    }
}

int CQEMReader::LoadMemoryImage(const unsigned char* data, std::size_t size)
{
    Clear();
    CByteBuffer buf;
    // Recognised by the gzip magic alone; any other image is taken as plain data and counted
    // against the same cap.
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
        switch (gunzip(data, size, max_file_size(), buf)) {
        case InflateResult::Ok: break;
        case InflateResult::Truncated: Fail("the gzip stream is truncated"); return 1;
        case InflateResult::Corrupt: Fail("the gzip stream is corrupt"); return 1;
        case InflateResult::TooLarge: Fail("the file is larger than the decompressed size cap"); return 1;
        }
    } else {
        if (std::int64_t(size) > max_file_size()) {
            Fail("the file is larger than the decompressed size cap");
            return 1;
        }
        buf.Assign(data, size);
    }
    m_fileLength = int(buf.Size());
    m_bytesLeft = m_fileLength;
    m_fileBuffer = std::move(buf);
    m_hasBuffer = true;
    m_cursor = 0;
    // Clear left m_sumKnown false, so ReadHeader sums the whole buffer.
    return Parse();
}

int CQEMReader::ReadInt()
{
    if (m_bytesLeft < 4)
        return 0;
    const unsigned char* p = m_fileBuffer.Data() + m_cursor;
    m_cursor += 4;
    m_bytesLeft -= 4;
    // Big-endian: bytes 00 00 01 02 give 258.
    return int((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]);
}

std::string CQEMReader::ReadString(int n)
{
    if (m_bytesLeft <= 0 || n < 0 || n > m_bytesLeft)
        return std::string();
    const char* p = reinterpret_cast<const char*>(m_fileBuffer.Data() + m_cursor);
    m_cursor += std::size_t(n);
    m_bytesLeft -= n;
    // The string stops at the first NUL, but the cursor moves by all n bytes. n 8 over "ab\0....."
    // gives "ab" and advances 8.
    return std::string(p, std::find(p, p + n, '\0'));
}

int CQEMReader::ReadHeader(int& tagKind, int& version)
{
    tagKind = -1;
    version = 0;
    // Eight bytes: the tag and the version.
    if (!m_hasBuffer || m_fileLength < 8) {
        m_error = "the file is shorter than a model's header (8 bytes)";
        return 0;
    }
    const std::string tag(reinterpret_cast<const char*>(m_fileBuffer.Data() + m_cursor), 4);
    m_cursor += 4;
    m_bytesLeft -= 4;
    if (tag == "KQEM")
        tagKind = 1;
    else if (tag == "KORV")
        tagKind = 0;
    else {
        m_error = "the file is no model: it does not start with the tag KQEM";
        return 0;
    }
    version = ReadInt();
    if (version >= 2) {
        // Version 2 and later end in a 4-byte checksum stored least significant byte first, unlike
        // the big-endian values ReadInt reads.
        const unsigned char* end = m_fileBuffer.Data() + m_fileLength - 4;
        const std::uint32_t stored = std::uint32_t(end[0]) | (std::uint32_t(end[1]) << 8) |
                                     (std::uint32_t(end[2]) << 16) | (std::uint32_t(end[3]) << 24);
        // The sum covers every byte before the trailer, the header included.
        const std::uint32_t sum = m_sumKnown ? m_sum : qem_checksum(m_fileLength - 4, m_fileBuffer.Data());
        if (sum != stored) {
            m_error = "the checksum does not match";
            qem_message_box(CHECKSUM_ERROR, CHECKSUM_CAPTION);
            return 0;
        }
        // The optional IDEN chunk; its content is not used.
        if (m_bytesLeft >= 4 && std::memcmp(m_fileBuffer.Data() + m_cursor, "IDEN", 4) == 0) {
            m_cursor += 4;
            m_bytesLeft -= 4;
            if (ReadInt() != 0) {
                const int n = ReadInt();
                if (n < 0 || n > m_bytesLeft - 4) {
                    m_error = "the IDEN chunk runs past the end of the data";
                    return 0;
                }
                m_cursor += std::size_t(n);
                m_bytesLeft -= n;
                ReadInt();
            }
        }
    }
    return 1;
}

int CQEMReader::Parse()
{
    int tagKind = -1, version = 0;
    if (!ReadHeader(tagKind, version)) {
        // Its message, if any, was shown; the reason stays.
        Refuse(m_error);
        return 1;
    }
    if (tagKind != 1) {
        Refuse("a KORV file cannot be loaded");
        return 1;
    }
    // The chunk data end before the checksum.
    std::int64_t chunkBytes = m_bytesLeft;
    if (version >= 2)
        chunkBytes = std::max<std::int64_t>(0, chunkBytes - 4);
    CQemWorkBudget work;
    // The parse's budget enforces the file's own limits and, with an account, also charges the
    // scene's budget.
    work.SetAccount(m_account);
    try {
        m_numShapes = qem_parse_file(version, m_fileBuffer.Data() + m_cursor, chunkBytes, m_resolution, work,
                                     m_shapes, m_box, m_eye, m_target, m_up, m_animation, m_background, m_groups);
    } catch (const QemAccountRefusal& e) {
        // The file may be sound: the scene it was read for has no room for it. Whoever reads for
        // the scene says so, as the scene's refusal.
        Refuse(e.what());
        // Set after Refuse, whose Clear resets the flag.
        m_refusedForAccount = true;
        return 1;
    } catch (const QemFormatError& e) {
        Fail(e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        Fail("the memory ran out while the model was read");
        return 1;
    } catch (const std::exception& e) {
        Fail(e.what());
        return 1;
    }
    // Pointers into m_groups in its iteration order. They stay valid because m_groups is not
    // changed again until Clear, which empties this list first.
    m_groupOrder.clear();
    for (const auto& entry : m_groups)
        m_groupOrder.push_back(&entry);
    m_error.clear();
    // The charge moves to the model and is given back at Clear.
    m_accountCharge = work.TakeAccountCharge();
    m_work = work.Charged();
    return 0;
}

Mesh* CQEMReader::GetShape(int i)
{
    if (i < 0 || i >= m_numShapes)
        return nullptr;
    return &m_shapes[std::size_t(i)];
}

Mesh* CQEMReader::Built(int i)
{
    Mesh* shape = GetShape(i);
    // built is set on failure too, so a failed shape is not retried on every access.
    if (shape && !shape->built) {
        try {
            mesh_update(shape);
        } catch (const std::bad_alloc&) {
            // The shape stays without a render mesh, and is not tried again; the caller hears of
            // it (GetBuildFailure) and says it.
            shape->triangleCount = 0;
            shape->triangles.clear();
            shape->renderVertexCount = 0;
            shape->built = 1;
            if (m_buildFailure.empty())
                m_buildFailure = "the memory ran out while shape " + std::to_string(i) + " was built";
        }
    }
    return shape;
}

int CQEMReader::GetVertexCount(int i)
{
    Mesh* s = Built(i);
    return s ? s->renderVertexCount : 0;
}

const float* CQEMReader::GetVertices(int i)
{
    Mesh* s = Built(i);
    return s && s->renderVertexCount > 0 ? s->RenderVertices() : nullptr;
}

const float* CQEMReader::GetNormals(int i)
{
    Mesh* s = Built(i);
    return s && !s->normals.empty() ? s->normals.data() : nullptr;
}

const float* CQEMReader::GetTexCoords(int i)
{
    Mesh* s = Built(i);
    return s && !s->texCoords.empty() ? s->texCoords.data() : nullptr;
}

int CQEMReader::GetTriangleCount(int i)
{
    Mesh* s = Built(i);
    return s ? s->triangleCount : 0;
}

const int* CQEMReader::GetTriangles(int i)
{
    Mesh* s = Built(i);
    return s && s->triangleCount > 0 ? s->triangles.data() : nullptr;
}

const int* CQEMReader::GetTriangleMaterials(int i)
{
    Mesh* s = Built(i);
    return s && !s->triangleMaterials.empty() ? s->triangleMaterials.data() : nullptr;
}

int CQEMReader::GetMaterialCount(int i) const
{
    if (i < 0 || i >= m_numShapes)
        return 0;
    // Read from the parsed shape without building its render mesh.
    return m_shapes[std::size_t(i)].materialCount;
}

Material* CQEMReader::GetMaterial(int i, int j)
{
    Mesh* s = GetShape(i);
    // Bounded by the materials vector itself, not by materialCount.
    if (!s || j < 0 || j >= int(s->materials.size()))
        return nullptr;
    return &s->materials[std::size_t(j)];
}

const ShapeGroup* CQEMReader::GetGroupAt(int n) const
{
    if (n < 0 || n >= int(m_groupOrder.size()))
        return nullptr;
    return &m_groupOrder[std::size_t(n)]->second;
}

const std::string* CQEMReader::GetGroupNameAt(int n) const
{
    if (n < 0 || n >= int(m_groupOrder.size()))
        return nullptr;
    return &m_groupOrder[std::size_t(n)]->first;
}

const ShapeGroup* CQEMReader::FindGroupById(int id) const
{
    char text[16];
    // Group ids are looked up as their decimal text, so 42 finds the group keyed "42"; 16
    // characters hold any int with its sign.
    std::snprintf(text, sizeof text, "%d", id);
    return FindGroupByName(text);
}

const ShapeGroup* CQEMReader::FindGroupByName(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_groups.find(name);
    return it == m_groups.end() ? nullptr : &it->second;
}

bool qem_file_has_model_tag(const std::string& path)
{
    // Through zlib, as the reader opens it: compressed and plain files alike.
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return false;
    char tag[4] = {};
    const int n = gzread(file, tag, sizeof tag);
    gzclose(file);
    // A file shorter than four bytes reads fewer than 4 and is no model.
    return n == int(sizeof tag) && std::memcmp(tag, "KQEM", sizeof tag) == 0;
}
