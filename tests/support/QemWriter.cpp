#include "support/QemWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <zlib.h>

#include "geometry/model/QemChecksum.h"

namespace {

void put32(std::vector<unsigned char>& out, std::uint32_t w)
{
    out.push_back(static_cast<unsigned char>(w >> 24));
    out.push_back(static_cast<unsigned char>(w >> 16));
    out.push_back(static_cast<unsigned char>(w >> 8));
    out.push_back(static_cast<unsigned char>(w));
}

} // namespace

CQemWriter& CQemWriter::Tag(const char* tag)
{
    m_lastTag.assign(tag, 4);
    m_body.insert(m_body.end(), tag, tag + 4);
    return *this;
}

CQemWriter& CQemWriter::Int(int v)
{
    put32(m_body, std::uint32_t(v));
    return *this;
}

CQemWriter& CQemWriter::Mark(Site kind, int v)
{
    m_bodyFields.push_back({m_body.size(), kind, v});
    return Int(v);
}

CQemWriter& CQemWriter::Float(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    put32(m_body, w);
    return *this;
}

CQemWriter& CQemWriter::Floats(const std::vector<float>& fs)
{
    for (float f : fs)
        Float(f);
    return *this;
}

CQemWriter& CQemWriter::Byte(unsigned char b)
{
    m_body.push_back(b);
    return *this;
}

CQemWriter& CQemWriter::Bytes(const std::vector<unsigned char>& bytes)
{
    m_body.insert(m_body.end(), bytes.begin(), bytes.end());
    return *this;
}

CQemWriter& CQemWriter::View(Vec eye, Vec target, Vec up)
{
    return Tag("VIEW").Point(eye).Point(target).Point(up);
}

CQemWriter& CQemWriter::Bgim(int word, int width, int height, int components, const std::vector<unsigned char>& jpeg)
{
    Tag("BGIM").Int(word).Count(width).Count(height).Count(components).Length(int(jpeg.size()));
    return Bytes(jpeg);
}

CQemWriter& CQemWriter::AnimBegin(int frames, int rate)
{
    return Tag("ANIM").Count(frames).Count(rate);
}

CQemWriter& CQemWriter::Wait(int start, int end)
{
    return Tag("WAIT").Int(start).Int(end);
}

CQemWriter& CQemWriter::Spin(int start, int end, int axis, int degrees)
{
    return Tag("SPIN").Int(start).Int(end).Int(axis).Int(degrees);
}

CQemWriter& CQemWriter::Move(int start, int end, int mode, const std::vector<Vec>& points)
{
    Tag("MOVE").Int(start).Int(end).Int(mode).Count(int(points.size()));
    for (const Vec& p : points)
        Point(p);
    return *this;
}

CQemWriter& CQemWriter::Scal(int start, int end, std::array<float, 3> from, std::array<float, 3> to)
{
    Tag("SCAL").Int(start).Int(end);
    for (float f : from)
        Float(f);
    for (float f : to)
        Float(f);
    return *this;
}

CQemWriter& CQemWriter::Foga(int start, int end, float a, float b)
{
    return Tag("FOGA").Int(start).Int(end).Float(a).Float(b);
}

CQemWriter& CQemWriter::Grou(int id)
{
    return Tag("GROU").Int(id);
}

CQemWriter& CQemWriter::GrouNamed(const std::string& name)
{
    Tag("GROU").Int(-1).Length(int(name.size()));
    return Bytes(std::vector<unsigned char>(name.begin(), name.end()));
}

CQemWriter& CQemWriter::Unknown(const char* tag, const std::vector<unsigned char>& bytes)
{
    Tag(tag).Length(int(bytes.size()));
    return Bytes(bytes);
}

CQemWriter& CQemWriter::Geom(const std::vector<Vec>& points, int faceCount, const std::vector<int>& faceList, int level)
{
    Tag("GEOM").Len().Count(int(points.size())).Count(faceCount).Count(int(faceList.size())).Count(level);
    for (const Vec& p : points)
        Point(p);
    // The face list: corner counts and vertex indices are marked as such.
    std::size_t nextCount = 0;
    int facesLeft = faceCount;
    for (std::size_t i = 0; i < faceList.size(); ++i) {
        if (i == nextCount && facesLeft > 0) {
            Count(faceList[i]);
            nextCount = i + 1 + std::size_t(std::max(0, faceList[i]));
            --facesLeft;
        } else {
            Index(faceList[i]);
        }
    }
    return *this;
}

CQemWriter& CQemWriter::Itrs(const std::vector<Vec>& points, const std::vector<std::array<int, 3>>& triangles)
{
    Tag("ITRS").Count(int(points.size())).Count(int(triangles.size()));
    for (const Vec& p : points)
        Point(p);
    for (const auto& t : triangles)
        Index(t[0]).Index(t[1]).Index(t[2]);
    return *this;
}

CQemWriter& CQemWriter::Uvfa(const std::vector<std::array<int, 3>>& corners,
                             const std::vector<std::array<float, 2>>& coords)
{
    Tag("UVFA").Len().Count(int(corners.size() * 4));
    for (const auto& c : corners)
        Count(3).Index(c[0]).Index(c[1]).Index(c[2]);
    Count(int(coords.size()));
    for (const auto& uv : coords)
        Float(uv[0]).Float(uv[1]);
    return *this;
}

CQemWriter& CQemWriter::Mafa(const std::vector<int>& materials)
{
    Tag("MAFA");
    for (int m : materials)
        Index(m);
    return *this;
}

CQemWriter& CQemWriter::Matl(const std::vector<MaterialEntry>& materials)
{
    Tag("MATL").Count(int(materials.size()));
    for (const MaterialEntry& m : materials) {
        for (unsigned char b : m.bytes)
            Byte(b);
        Count(m.width);
        if (m.width == 0)
            continue;
        Count(m.height).Count(m.components);
        if (m.shareShape >= 0) {
            Length(-1).Index(m.shareShape).Index(m.shareMaterial);
        } else {
            Length(int(m.jpeg.size()));
            Bytes(m.jpeg);
        }
    }
    return *this;
}

CQemWriter& CQemWriter::Colr(unsigned char r, unsigned char g, unsigned char b)
{
    return Tag("COLR").Byte(r).Byte(g).Byte(b).Byte(0);
}

CQemWriter& CQemWriter::Tx2d(const Tx2dChunk& chunk)
{
    Tag("TX2D").Int(chunk.mapping);
    for (float f : chunk.rows)
        Float(f);
    Int(chunk.kind);
    for (float f : chunk.params)
        Float(f);
    for (float f : chunk.coords)
        Float(f);
    Count(int(chunk.keys.size()));
    for (const RampKey& k : chunk.keys)
        Float(k.color[0]).Float(k.color[1]).Float(k.color[2]).Float(k.position).Float(k.second).Int(k.mode);
    return *this;
}

CQemWriter& CQemWriter::Txex(int value, int modeCode)
{
    return Tag("TXEX").Len().Int(value).Int(modeCode);
}

CQemWriter& CQemWriter::Txbu(const TxbuChunk& chunk)
{
    Tag("TXBU").Count(chunk.width).Count(chunk.height).Count(chunk.components).Int(chunk.flags);
    for (unsigned char c : chunk.color)
        Byte(c);
    for (float f : chunk.matrix)
        Float(f);
    if (chunk.jpeg.empty())
        return Length(0).Index(chunk.shareShape);
    Length(int(chunk.jpeg.size()));
    return Bytes(chunk.jpeg);
}

CQemWriter& CQemWriter::Mapp(const MappChunk& chunk)
{
    Tag("MAPP").Count(chunk.width).Count(chunk.height).Count(chunk.components).Int(chunk.mapping);
    for (float f : chunk.rows)
        Float(f);
    if (m_version >= 3)
        for (float f : chunk.extra)
            Float(f);
    Int(chunk.value).Int(chunk.modeCode).Int(chunk.uRepeat).Int(chunk.vRepeat);
    if (chunk.jpeg.empty())
        return Length(0).Index(chunk.shareShape);
    Length(int(chunk.jpeg.size()));
    return Bytes(chunk.jpeg);
}

CQemWriter& CQemWriter::Nurb(const NurbChunk& chunk)
{
    Tag("NURB").Len().Count(chunk.nu).Count(chunk.nv).Count(int(chunk.knotsU.size())).Count(int(chunk.knotsV.size()));
    Int(chunk.rational).Count(chunk.uSamples).Count(chunk.vSamples);
    Floats(chunk.knotsU).Floats(chunk.knotsV).Floats(chunk.net);
    return *this;
}

CQemWriter& CQemWriter::Cran(float degrees)
{
    return Tag("CRAN").Len().Float(degrees);
}

CQemWriter& CQemWriter::Smty(int type)
{
    return Tag("SMTY").Len().Int(type);
}

CQemWriter& CQemWriter::Cull(int flag)
{
    return Tag("CULL").Len().Int(flag);
}

void CQemWriter::SurfaceMaterials(const Chunks& materials)
{
    m_lastTag.clear();
    if (materials)
        materials(*this);
    if (m_lastTag != "CRAN")
        Tag("NOMA");
}

CQemWriter& CQemWriter::Coon(const std::vector<CurveChunk>& curves, const Chunks& materials)
{
    Tag("COON").Len();
    SurfaceMaterials(materials);
    Count(int(curves.size())).Int(0).Int(0);
    for (const CurveChunk& c : curves)
        Curve(c);
    return *this;
}

CQemWriter& CQemWriter::Swee(int flags, float endScale, const std::vector<CurveChunk>& curves, const Chunks& materials)
{
    Tag("SWEE").Len();
    SurfaceMaterials(materials);
    Int(flags).Int(curves.size() > 2 ? 1 : 0).Float(endScale);
    for (const CurveChunk& c : curves)
        Curve(c);
    return *this;
}

CQemWriter& CQemWriter::Extr(int mode, const std::vector<CurveChunk>& curves, const Chunks& materials)
{
    Tag("EXTR").Len();
    SurfaceMaterials(materials);
    Int(mode);
    if (mode == 1)
        Float(0).Float(0).Float(0);
    for (const CurveChunk& c : curves)
        Curve(c);
    return *this;
}

CQemWriter& CQemWriter::Smoo(int kind, int samples, const std::vector<Vec>& points)
{
    Tag("SMOO").Len().Int(kind).Count(samples);
    Tag("CURV").Len().Count(int(points.size()));
    for (const Vec& p : points)
        Point(p);
    return Int(0);
}

CQemWriter& CQemWriter::Curve(const CurveChunk& c)
{
    switch (c.kind) {
    case CurveKind::Curv:
        Tag("CURV").Len().Count(int(c.points.size()));
        for (const Vec& p : c.points)
            Point(p);
        break;
    case CurveKind::Ncur: {
        const bool rational = !c.weights.empty();
        Tag("NCUR").Len().Count(int(c.points.size())).Count(int(c.knots.size())).Int(rational ? 1 : 0).Count(c.samples);
        Floats(c.knots);
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            Point(c.points[i]);
            if (rational)
                Float(c.weights[i]);
        }
        break;
    }
    case CurveKind::Smoo:
        Smoo(c.smoothKind, c.samples, c.points);
        break;
    case CurveKind::Other:
        Tag(c.otherTag);
        break;
    }
    return *this;
}

std::vector<unsigned char> CQemWriter::Finish(const char* tag, bool iden)
{
    const int version = m_version;
    std::vector<unsigned char> file(tag, tag + 4);
    put32(file, std::uint32_t(version));
    if (iden && version >= 2) {
        file.insert(file.end(), {'I', 'D', 'E', 'N'});
        put32(file, 1);
        put32(file, 5);
        file.insert(file.end(), {'h', 'e', 'l', 'l', 'o'});
        put32(file, 0);
    }
    const std::size_t header = file.size();
    file.insert(file.end(), m_body.begin(), m_body.end());
    m_fields = m_bodyFields;
    for (Field& f : m_fields)
        f.offset += header;
    if (version >= 2) {
        const std::uint32_t sum = qem_checksum(std::int64_t(file.size()), file.data());
        for (int k = 0; k < 4; ++k)
            file.push_back(static_cast<unsigned char>(sum >> (8 * k)));
    }
    return file;
}

void CQemWriter::SetInt(std::vector<unsigned char>& file, std::size_t offset, int value)
{
    const std::uint32_t w = std::uint32_t(value);
    for (int k = 0; k < 4; ++k)
        file.at(offset + std::size_t(k)) = static_cast<unsigned char>(w >> (24 - 8 * k));
}

void CQemWriter::Restamp(std::vector<unsigned char>& file)
{
    if (file.size() < 12)
        return;
    const std::uint32_t sum = qem_checksum(std::int64_t(file.size() - 4), file.data());
    for (int k = 0; k < 4; ++k)
        file[file.size() - 4 + std::size_t(k)] = static_cast<unsigned char>(sum >> (8 * k));
}

std::vector<unsigned char> CQemWriter::Gzip(const std::vector<unsigned char>& plain)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::vector<unsigned char> out(deflateBound(&zs, uLong(plain.size())) + 32);
    zs.next_in = const_cast<unsigned char*>(plain.data());
    zs.avail_in = uInt(plain.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

std::vector<unsigned char> CQemWriter::GzipMembers(const std::vector<unsigned char>& plain,
                                                   const std::vector<std::size_t>& cuts)
{
    std::vector<unsigned char> out;
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::size_t to = k < cuts.size() ? std::min(cuts[k], plain.size()) : plain.size();
        if (to < from)
            throw std::invalid_argument("cuts out of order");
        const std::vector<unsigned char> member =
            Gzip(std::vector<unsigned char>(plain.begin() + std::ptrdiff_t(from), plain.begin() + std::ptrdiff_t(to)));
        out.insert(out.end(), member.begin(), member.end());
        from = to;
    }
    return out;
}
