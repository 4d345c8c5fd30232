/*
 * Walks the top-level chunks of a model file until EOF and fills a QemParseContext. VIEW sets the
 * camera, BGIM decodes a background, runs of ANIM and GROU are read in turn, a bare SHAP becomes
 * group "0", and any other chunk is skipped by its length. Shapes, groups, materials and animation
 * commands are charged to the work budget as they are read. After the loop the model box comes
 * from the groups' bounds and, without a VIEW, a camera is placed from it. The caller's outputs
 * are written only at the end, or cleared on an undecodable background, so a thrown error leaves
 * them as they were.
 */
#include "geometry/model/QemParser.h"

#include <algorithm>
#include <cstring>

#include "geometry/model/FogCommand.h"
#include "geometry/images/JpegImage.h"
#include "geometry/model/MoveCommand.h"
#include "geometry/model/QemSurface.h"
#include "geometry/model/ScaleCommand.h"
#include "geometry/model/SpinCommand.h"

namespace {

// Tags of commands inside an ANIM list; any other tag ends the list.
constexpr std::uint32_t TAG_WAIT = qem_tag("WAIT");
constexpr std::uint32_t TAG_SPIN = qem_tag("SPIN");
constexpr std::uint32_t TAG_MOVE = qem_tag("MOVE");
constexpr std::uint32_t TAG_SCAL = qem_tag("SCAL");
constexpr std::uint32_t TAG_FOGA = qem_tag("FOGA");

void read_view(QemParseContext& ctx)
{
    float v[9];
    ctx.stream.ReadFloats(v, 9, "VIEW");
    ctx.eye.Set(v[0], v[1], v[2]);
    ctx.target.Set(v[3], v[4], v[5]);
    ctx.up.Set(v[6], v[7], v[8]);
    ctx.viewGiven = true;
}

// Returns false when the image could not be decoded. One whose declared size is out of the caps or
// which the image budget cannot afford is only left out: the model loads without a background.
bool read_background(QemParseContext& ctx)
{
    CQemStream& s = ctx.stream;
    const int word = s.ReadInt(), width = s.ReadInt(), height = s.ReadInt(), components = s.ReadInt();
    const int n = s.ReadInt();
    if (n < 0)
        throw QemFormatError("negative image length in BGIM");
    ImagePixels pixels;
    // A refusal (below 0) has already consumed the image bytes, so returning true lets parsing go
    // on with no background; any other failure returns false.
    const int result = qem_read_embedded_jpeg(ctx, n, width, height, components, pixels);
    if (result < 0)
        return true;
    if (result != JPEG_DECODED)
        return false;
    ctx.background = std::make_unique<CBackgroundImage>(word, width, height, components, std::move(pixels));
    return true;
}

// Reads one animation's commands up to EANI (or up to a command tag it does not know).
void read_animation(QemParseContext& ctx)
{
    CQemStream& s = ctx.stream;
    auto anim = std::make_unique<CModelAnimation>();
    const int frames = s.ReadInt(), rate = s.ReadInt();
    anim->SetTiming(frames, rate);
    int count = 0;
    for (;;) {
        const std::uint32_t tag = s.ReadTag();
        if (tag == QEM_TAG_EANI)
            break;
        ++count;
        // Each command is a record of its own, and every frame of every drawn instance walks them
        // all: charged as a point is.
        ctx.work.ChargeOwn(QEM_COMMAND_WORK);
        // Both frame numbers are read before the tag is known to be a command, so an unknown tag
        // has consumed them when the loop stops.
        const int start = s.ReadInt(), end = s.ReadInt();
        CAnimationCommand* prev = anim->GetLastCommand();
        std::unique_ptr<CAnimationCommand> cmd;
        if (tag == TAG_WAIT) {
            cmd = std::make_unique<CAnimationCommand>(CAnimationCommand::WAIT, start, end, prev);
        } else if (tag == TAG_SPIN) {
            auto spin = std::make_unique<CSpinCommand>(start, end, prev);
            spin->m_axis = CSpinCommand::AxisCodeFromFile(s.ReadInt());
            spin->m_angle = s.ReadInt();
            cmd = std::move(spin);
        } else if (tag == TAG_MOVE) {
            auto move = std::make_unique<CMoveCommand>(start, end, prev);
            move->m_mode = s.ReadInt();
            const int c = s.ReadInt();
            // Checks that the stream holds c points of 12 bytes (three floats) before the vector
            // is sized from c.
            s.RequireCount(c, 12, "MOVE points");
            ctx.work.ChargeOwn(c);
            move->m_count = c;
            move->m_points.resize(std::size_t(c));
            s.ReadFloats(reinterpret_cast<float*>(move->m_points.data()), std::int64_t(c) * 3, "MOVE points");
            cmd = std::move(move);
        } else if (tag == TAG_SCAL) {
            auto scale = std::make_unique<CScaleCommand>(start, end, prev);
            s.ReadFloats(scale->m_from, 3, "SCAL");
            s.ReadFloats(scale->m_to, 3, "SCAL");
            cmd = std::move(scale);
        } else if (tag == TAG_FOGA) {
            auto fog = std::make_unique<CFogCommand>(start, end, prev);
            s.ReadFloats(fog->m_values, 2, "FOGA");
            cmd = std::move(fog);
        } else {
            break; // an unknown command ends the list; its frames were read
        }
        anim->AddCommand(std::move(cmd));
    }
    anim->SetCommandCount(count);
    // A later ANIM replaces this one: only the last animation of a file is kept.
    ctx.animation = std::move(anim);
}

std::string read_group_name(QemParseContext& ctx)
{
    CQemStream& s = ctx.stream;
    const int id = s.ReadInt();
    // Any id but -1 names the group by its decimal value, so 7 becomes "7"; -1 is followed by a
    // length and the name's bytes.
    if (id != -1)
        return std::to_string(id);
    const int n = s.ReadInt();
    s.Require(n, "group name");
    const char* p = reinterpret_cast<const char*>(s.Cursor());
    // The name ends at its first zero byte, like the C string it was written from.
    const std::size_t len = std::find(p, p + n, '\0') - p;
    std::string name(p, len);
    // All n bytes are skipped even when the name ends earlier: the 8 bytes "arm" and five zeros
    // give "arm" and move the cursor by 8.
    s.Skip(n, "group name");
    return name;
}

// The model box from the groups' boxes; empty groups are left out.
void compute_box(QemParseContext& ctx, float box[6])
{
    bool any = false;
    // Groups are visited in name order; the first non-empty one sets the box and later ones widen
    // it, and with none the box keeps the values it came in with.
    for (auto& [name, group] : ctx.groups) {
        if (group.IsEmpty())
            continue;
        // Each non-empty group's centre is also stored here as the midpoint of its bounds: min 0
        // and max 4 give 2.
        for (int k = 0; k < 3; ++k)
            group.centre[k] = (group.min[k] + group.max[k]) * 0.5f;
        for (int k = 0; k < 3; ++k) {
            box[k] = any ? std::min(box[k], group.min[k]) : group.min[k];
            box[3 + k] = any ? std::max(box[3 + k], group.max[k]) : group.max[k];
        }
        any = true;
    }
}

void derive_view(QemParseContext& ctx, const float box[6])
{
    const float* m = box;
    const float* M = box + 3;
    // The eye sits above the box centre in x and y, at 1.5 times the larger x or y extent past the
    // top: a box of 0..4, 0..2, 0..1 gives eye (2, 1, 7) and target (2, 1, 0.5).
    ctx.eye.Set((m[0] + M[0]) / 2, (m[1] + M[1]) / 2, 1.5f * std::max(M[0] - m[0], M[1] - m[1]) + M[2]);
    ctx.target.Set((m[0] + M[0]) / 2, (m[1] + M[1]) / 2, (m[2] + M[2]) / 2);
    ctx.up.Set(0, 1, 0);
}

} // namespace

void qem_read_group(QemParseContext& ctx, const std::string& name)
{
    ShapeGroup group;
    CQemStream& s = ctx.stream;
    for (;;) {
        const std::uint32_t tag = s.ReadTag();
        if (tag == QEM_TAG_ENGR)
            break;
        if (tag == QEM_TAG_SHAP)
            qem_read_shape(ctx, group);
        else
            qem_read_surface(ctx, tag, group);
    }
    // The cap is checked after the body is read, so the group's shapes are already charged and
    // stored when it refuses.
    if (ctx.groups.size() >= std::size_t(QEM_MAX_GROUPS))
        throw QemFormatError("too many groups");
    ctx.work.ChargeOwn(QEM_RECORD_WORK);
    // emplace keeps an existing entry: a later group of the same name is dropped, while its shapes
    // stay in the shape array.
    ctx.groups.emplace(name, std::move(group));
}

int qem_parse_file(int version, const unsigned char* data, std::int64_t bytesLeft, int resolution,
                   CQemWorkBudget& work, std::vector<Mesh>& shapes, float box[6], Point& eye, Point& target,
                   Point& up, std::unique_ptr<CModelAnimation>& animation,
                   std::unique_ptr<CBackgroundImage>& background, ShapeGroupMap& groups)
{
    QemParseContext ctx(data, bytesLeft, version, resolution, work);
    CQemStream& s = ctx.stream;
    float newBox[6];
    // The box starts as the caller's, so a file with no non-empty groups leaves it unchanged.
    std::memcpy(newBox, box, sizeof newBox);

    // Every branch reads its own next tag, since the ANIM and GROU branches consume a whole run
    // and stop on the first tag of another kind.
    std::uint32_t tag = s.ReadTag();
    while (tag != QEM_TAG_EOF) {
        if (tag == QEM_TAG_VIEW) {
            read_view(ctx);
            tag = s.ReadTag();
        } else if (tag == QEM_TAG_BGIM) {
            if (!read_background(ctx)) {
                // An undecodable background ends the parse with an empty model; the view falls
                // back to the one derived from the (empty) box.
                shapes.clear();
                groups.clear();
                animation.reset();
                background.reset();
                // The camera is derived from the caller's box, not from this file's data; the box
                // output itself is not written.
                derive_view(ctx, box);
                eye = ctx.eye;
                target = ctx.target;
                up = ctx.up;
                return 0;
            }
            tag = s.ReadTag();
        } else if (tag == QEM_TAG_ANIM) {
            while (tag == QEM_TAG_ANIM) {
                read_animation(ctx);
                tag = s.ReadTag();
            }
        } else if (tag == QEM_TAG_SHAP) {
            ShapeGroup group;
            qem_read_shape(ctx, group);
            tag = s.ReadTag();
            // A bare SHAP is grouped under "0"; emplace drops it from the map if that name is
            // taken, by an earlier bare SHAP or a group with id 0.
            if (ctx.groups.size() >= std::size_t(QEM_MAX_GROUPS))
                throw QemFormatError("too many groups");
            ctx.work.ChargeOwn(QEM_RECORD_WORK);
            ctx.groups.emplace("0", std::move(group));
        } else if (tag == QEM_TAG_GROU) {
            while (tag == QEM_TAG_GROU) {
                const std::string name = read_group_name(ctx);
                qem_read_group(ctx, name);
                tag = s.ReadTag();
            }
        } else {
            // An unknown chunk is skipped by the length that follows its tag.
            s.Skip(s.ReadInt(), "unknown chunk");
            tag = s.ReadTag();
        }
    }

    // Without groups or shapes, newBox keeps the caller's values.
    if (!ctx.groups.empty() && !ctx.shapes.empty())
        compute_box(ctx, newBox);
    if (!ctx.viewGiven)
        derive_view(ctx, newBox);

    std::memcpy(box, newBox, sizeof newBox);
    eye = ctx.eye;
    target = ctx.target;
    up = ctx.up;
    shapes = std::move(ctx.shapes);
    groups = std::move(ctx.groups);
    animation = std::move(ctx.animation);
    background = std::move(ctx.background);
    return int(shapes.size());
}
