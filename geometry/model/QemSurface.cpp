/*
 * Parses surface and curve chunks from a group into shapes and surface records. qem_read_surface
 * dispatches on the group tag: it reads and drops a SMOO body, ignores EGEO, and skips unknown
 * chunks by their length word. For COON, SWEE or EXTR it creates a new shape, reads the optional
 * material chunks, then the header for that kind and its curves, builds the mesh and appends the
 * record to the group. Curves go through qem_read_curve, which counts every curve in ctx.curves
 * against QEM_MAX_CURVES. All reads share ctx.stream, so the order of reads must match the byte
 * layout.
 */
#include "geometry/model/QemSurface.h"

#include <algorithm>

#include "geometry/model/QemLimits.h"
#include "geometry/model/QemSurfaceMesh.h"
#include "geometry/kernel/Sweep.h"

namespace {

constexpr std::uint32_t TAG_COON = qem_tag("COON");
constexpr std::uint32_t TAG_SWEE = qem_tag("SWEE");
constexpr std::uint32_t TAG_EXTR = qem_tag("EXTR");
constexpr std::uint32_t TAG_SMOO = qem_tag("SMOO");
constexpr std::uint32_t TAG_EGEO = qem_tag("EGEO");
constexpr std::uint32_t TAG_CURV = qem_tag("CURV");
constexpr std::uint32_t TAG_NCUR = qem_tag("NCUR");
constexpr std::uint32_t TAG_MATL = qem_tag("MATL");
constexpr std::uint32_t TAG_MAPP = qem_tag("MAPP");
constexpr std::uint32_t TAG_TX2D = qem_tag("TX2D");
constexpr std::uint32_t TAG_TXEX = qem_tag("TXEX");
constexpr std::uint32_t TAG_CRAN = qem_tag("CRAN");

// Samples per span, so that a curve of about `points` spans stays within its cap.
int clamp_samples(int samples, std::int64_t points)
{
    // A points value of 0 is treated as 1 to avoid dividing by zero. Negative samples clamp to 0.
    const std::int64_t most = QEM_MAX_CURVE_POINTS / std::max<std::int64_t>(points, 1);
    return int(std::clamp<std::int64_t>(samples, 0, std::min<std::int64_t>(QEM_MAX_CURVE_SAMPLES, most)));
}

// The body of a CURV chunk after its tag.
void read_points(QemParseContext& ctx, QemCurveRecord& curve)
{
    CQemStream& s = ctx.stream;
    // The length word is ignored; the body's size follows from the counts read after it.
    s.ReadInt(); // len
    const int n = s.ReadInt();
    // Each point is three floats (12 bytes), and n is checked before resize so a negative or
    // oversized n throws before any allocation.
    s.RequireCount(n, 12, "CURV points");
    curve.points.resize(std::size_t(n));
    s.ReadFloats(reinterpret_cast<float*>(curve.points.data()), std::int64_t(n) * 3, "CURV points");
}

void read_nurbs_curve(QemParseContext& ctx, QemCurveRecord& curve)
{
    CQemStream& s = ctx.stream;
    s.ReadInt(); // len
    const int a = s.ReadInt(), b = s.ReadInt(), rational = s.ReadInt(), samples = s.ReadInt();
    s.RequireCount(b, 4, "NCUR knots");
    curve.knots.resize(std::size_t(b));
    s.ReadFloats(curve.knots.data(), b, "NCUR knots");
    // Only rational == 1 adds a weight as a fourth float per control point. For example, a = 4
    // with rational = 1 reads 16 floats (64 bytes), and the fourth float of each group goes to
    // weights.
    const int stride = rational == 1 ? 4 : 3;
    s.RequireCount(a, 4 * stride, "NCUR control points");
    std::vector<float> raw(std::size_t(a) * std::size_t(stride));
    s.ReadFloats(raw.data(), std::int64_t(a) * stride, "NCUR control points");
    curve.points.resize(std::size_t(a));
    if (rational == 1)
        curve.weights.resize(std::size_t(a));
    for (int i = 0; i < a; ++i) {
        const float* p = raw.data() + std::size_t(i) * std::size_t(stride);
        curve.points[std::size_t(i)].Set(p[0], p[1], p[2]);
        if (rational == 1)
            curve.weights[std::size_t(i)] = p[3];
    }
    curve.controlCount = a;
    curve.knotCount = b;
    curve.rational = rational;
    // The sample count is capped against the larger of a and b.
    curve.samples = clamp_samples(samples, std::max(a, b));
}

// The body of a SMOO chunk after its tag: kind, samples, a whole CURV chunk and a trailing word.
void read_smooth_curve(QemParseContext& ctx, QemCurveRecord& curve)
{
    CQemStream& s = ctx.stream;
    s.ReadInt(); // len
    curve.smoothKind = s.ReadInt();
    const int samples = s.ReadInt();
    // A SMOO body must embed a CURV chunk right after its kind and samples; anything else throws.
    if (s.ReadTag() != TAG_CURV)
        throw QemFormatError("SMOO without its CURV points");
    read_points(ctx, curve);
    curve.trailingWord = s.ReadInt();
    // Clamping waits until the points are read, because the cap depends on their count.
    curve.samples = clamp_samples(samples, std::int64_t(curve.points.size()));
}

void read_curves(QemParseContext& ctx, QemSurfaceRecord& record, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        record.curves.emplace_back();
        qem_read_curve(ctx, record.curves.back());
    }
}

} // namespace

int qem_sweep_option(int flags)
{
    return sweep_option_from_flags(flags);
}

void qem_read_curve(QemParseContext& ctx, QemCurveRecord& curve)
{
    // The counter rises before the tag is read, so curves with unknown tags or bodies that throw
    // still count toward the cap.
    if (++ctx.curves > QEM_MAX_CURVES)
        throw QemFormatError("too many curves");
    curve.tag = ctx.stream.ReadTag();
    if (curve.tag == TAG_CURV) {
        curve.kind = QemCurveKind::Points;
        read_points(ctx, curve);
    } else if (curve.tag == TAG_NCUR) {
        curve.kind = QemCurveKind::Nurbs;
        read_nurbs_curve(ctx, curve);
    } else if (curve.tag == TAG_SMOO) {
        curve.kind = QemCurveKind::Smooth;
        read_smooth_curve(ctx, curve);
    } else {
        // Only the tag word is consumed here; no body is read for an unknown curve tag.
        curve.kind = QemCurveKind::None;
    }
}

void qem_read_material_chunks(QemParseContext& ctx, Mesh& shape)
{
    CQemStream& s = ctx.stream;
    // The optional chunks are accepted only in the order MATL, MAPP, TX2D, TXEX, CRAN. A tag out
    // of that order stops the sequence.
    std::uint32_t tag = s.ReadTag();
    if (tag == TAG_MATL) {
        qem_read_matl(ctx, shape);
        tag = s.ReadTag();
    }
    if (tag == TAG_MAPP) {
        qem_read_mapp(ctx, shape);
        tag = s.ReadTag();
    }
    if (tag == TAG_TX2D) {
        qem_read_tx2d(ctx, shape);
        tag = s.ReadTag();
    }
    if (tag == TAG_TXEX) {
        qem_read_txex(ctx, shape);
        tag = s.ReadTag();
    }
    if (tag == TAG_CRAN)
        qem_read_cran(ctx, shape);
    // Otherwise the four bytes held were consumed and mean nothing.
}

void qem_read_surface(QemParseContext& ctx, std::uint32_t tag, ShapeGroup& group)
{
    CQemStream& s = ctx.stream;
    if (tag == TAG_SMOO) {
        QemCurveRecord dropped;
        // A SMOO chunk at group level counts toward the curve cap and is read only to consume its
        // bytes.
        if (++ctx.curves > QEM_MAX_CURVES)
            throw QemFormatError("too many curves");
        read_smooth_curve(ctx, dropped);
        return;
    }
    // EGEO has nothing after its tag that is read here.
    if (tag == TAG_EGEO)
        return;
    if (tag != TAG_COON && tag != TAG_SWEE && tag != TAG_EXTR) {
        // The next word is the unknown chunk's length; a negative length or one past the end
        // throws from Skip.
        s.Skip(s.ReadInt(), "unknown group chunk");
        return;
    }

    QemSurfaceRecord record;
    // The shape is created before any of its chunks are read, and the record keeps ctx.shapeIndex
    // to refer to it.
    qem_new_shape(ctx, group);
    record.shape = ctx.shapeIndex;
    s.ReadInt(); // len
    qem_read_material_chunks(ctx, ctx.Shape());
    if (tag == TAG_COON) {
        record.kind = QemSurfaceKind::Coons;
        record.curveCount = s.ReadInt();
        record.coonsWords[0] = s.ReadInt();
        record.coonsWords[1] = s.ReadInt();
        // Each curve takes at least its 4-byte tag, so a count above Left()/4 cannot fit; a
        // negative count also throws.
        s.RequireCount(record.curveCount, 4, "COON curves");
        read_curves(ctx, record, record.curveCount);
    } else if (tag == TAG_SWEE) {
        record.kind = QemSurfaceKind::Sweep;
        record.sweepFlags = s.ReadInt();
        record.thirdCurve = s.ReadInt();
        record.endScale = s.ReadFloat();
        record.sweepOption = qem_sweep_option(record.sweepFlags);
        // A nonzero thirdCurve means three curves follow; otherwise two do.
        read_curves(ctx, record, record.thirdCurve ? 3 : 2);
    } else {
        record.kind = QemSurfaceKind::Extrusion;
        record.extrudeMode = s.ReadInt();
        // Only extrudeMode 1 carries three floats before the two curves.
        if (record.extrudeMode == 1)
            s.ReadFloats(record.extrudeFloats, 3, "EXTR");
        read_curves(ctx, record, 2);
    }

    Mesh& shape = ctx.Shape();
    // The group's points grow only when the mesh build reports success.
    if (qem_build_surface_mesh(record, shape, ctx.work))
        group.GrowPoints(shape.RenderVertices(), shape.renderVertexCount);
    // A surface shape is complete once read: it is never rebuilt from polygons.
    shape.built = 1;
    group.surfaces.push_back(std::move(record));
}
