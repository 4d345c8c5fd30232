#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "math/Mesh.h"
#include "math/Point.h"
#include "geometry/model/BackgroundImage.h"
#include "geometry/images/ImageBudget.h"
#include "geometry/model/ModelAnimation.h"
#include "geometry/model/QemLimits.h"
#include "geometry/model/QemStream.h"
#include "geometry/model/QemWorkBudget.h"
#include "geometry/model/ShapeGroup.h"

// Chunk tags.
constexpr std::uint32_t QEM_TAG_EOF = qem_tag("EOF ");
constexpr std::uint32_t QEM_TAG_VIEW = qem_tag("VIEW");
constexpr std::uint32_t QEM_TAG_BGIM = qem_tag("BGIM");
constexpr std::uint32_t QEM_TAG_ANIM = qem_tag("ANIM");
constexpr std::uint32_t QEM_TAG_EANI = qem_tag("EANI");
constexpr std::uint32_t QEM_TAG_SHAP = qem_tag("SHAP");
constexpr std::uint32_t QEM_TAG_ESHA = qem_tag("ESHA");
constexpr std::uint32_t QEM_TAG_GROU = qem_tag("GROU");
constexpr std::uint32_t QEM_TAG_ENGR = qem_tag("ENGR");

// Caps on the records a file can make from few bytes each.
constexpr int QEM_MAX_SHAPES = 1 << 16;
constexpr int QEM_MAX_GROUPS = 1 << 16;
constexpr int QEM_MAX_CURVES = 1 << 18;

using ShapeGroupMap = std::map<std::string, ShapeGroup>;

// The state of one parse: the stream, what has been read so far and the shape in hand. One context
// per load, so a failed parse leaves nothing behind.
struct QemParseContext {
    QemParseContext(const unsigned char* data, std::int64_t size, int fileVersion, int textureResolution,
                    CQemWorkBudget& budget)
        : stream(data, size), version(fileVersion), resolution(textureResolution), work(budget)
    {
    }

    CQemStream stream;
    int version;
    int resolution;

    std::vector<Mesh> shapes;
    ShapeGroupMap groups;
    std::unique_ptr<CModelAnimation> animation;
    std::unique_ptr<CBackgroundImage> background;
    bool viewGiven = false;
    Point eye, target, up;
    int curves = 0; // curve records read, against QEM_MAX_CURVES
    CQemWorkBudget& work; // what the file's generators and own data may still make

    // Texture images decoded so far, by a hash of their bytes: a file that embeds one image in
    // many shapes decodes it once, and its textures share the pixels.
    struct DecodedImage {
        const unsigned char* bytes; // in the file image, which outlives the parse
        std::int64_t size;
        int width, height, components; // as declared
        std::shared_ptr<unsigned char[]> pixels;
    };
    std::unordered_multimap<std::size_t, DecodedImage> decodedImages;

    // The shape being read.
    int shapeIndex = -1;
    bool uvPending = false;      // a UVFA waits for the shape's next ITRS
    std::vector<int> uvGroups;   // per triangle: a count, then that many coordinate indices
    int uvCount = 0;
    std::vector<float> uvCoords; // 2 floats a coordinate
    int itrsTriangles = 0;       // triangles of the last ITRS as read (for MAFA)
    std::vector<int> triangleOrigin; // per kept ITRS triangle, its index as read

    Mesh& Shape() { return shapes[std::size_t(shapeIndex)]; }
};

// Reads the chunk data (data, bytesLeft bytes) of a file of the given version into the outputs and
// returns the shape count, charging `work` as it goes. Outputs are written only when the parse
// completes. Throws QemFormatError when the data break the format or ask for more than `work`
// has left (QemAccountRefusal when it is the scene's budget).
int qem_parse_file(int version, const unsigned char* data, std::int64_t bytesLeft, int resolution,
                   CQemWorkBudget& work, std::vector<Mesh>& shapes, float box[6], Point& eye, Point& target,
                   Point& up, std::unique_ptr<CModelAnimation>& animation,
                   std::unique_ptr<CBackgroundImage>& background, ShapeGroupMap& groups);

// Creates a shape in the context's array, appends its index to the group and reads its body up to
// ESHA. Returns false when the body ended early (a failed embedded image).
bool qem_read_shape(QemParseContext& ctx, ShapeGroup& group);

// Reads a group body up to ENGR and inserts the group under name unless the name is taken.
void qem_read_group(QemParseContext& ctx, const std::string& name);

// Creates a fresh shape record (one default material) and appends its index to the group.
Mesh& qem_new_shape(QemParseContext& ctx, ShapeGroup& group);

// Decodes the next n bytes of the stream as a JPEG of the declared size (n bytes are consumed in
// every case): JPEG_DECODED, JPEG_FAILED when the data cannot be decoded, or a refusal below 0
// (JPEG_BAD_SIZE, JPEG_OVER_BUDGET) after which the image alone is missing and reading goes on.
int qem_read_embedded_jpeg(QemParseContext& ctx, std::int64_t n, int width, int height, int components,
                           ImagePixels& pixels);

// The same for the image of a texture (TXBU, MAPP, MATL): an image of the same bytes and declared
// size decoded earlier in the file is not decoded again, its pixels are shared.
int qem_read_texture_jpeg(QemParseContext& ctx, std::int64_t n, int width, int height, int components,
                          std::shared_ptr<unsigned char[]>& pixels);

// Shape sub-chunks shared by shape bodies and surface material sub-chunks.
void qem_read_matl(QemParseContext& ctx, Mesh& shape);
void qem_read_mapp(QemParseContext& ctx, Mesh& shape);
void qem_read_tx2d(QemParseContext& ctx, Mesh& shape);
void qem_read_txex(QemParseContext& ctx, Mesh& shape);
void qem_read_cran(QemParseContext& ctx, Mesh& shape);

// Texture environment mode of a file mode code: 2 -> 1 (modulate), 3 -> 4 (blend), else 2 (decal).
int qem_texture_mode(int code);
