#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/Mesh.h"
#include "math/Point.h"
#include "geometry/model/BackgroundImage.h"
#include "geometry/model/ByteBuffer.h"
#include "geometry/model/ModelAnimation.h"
#include "geometry/model/QemParser.h"
#include "geometry/model/ShapeGroup.h"
#include "math/WorkBudget.h"

// One binary model file (gzip-compressed or plain): its shapes (built lazily into render meshes),
// named shape groups, bounding box, view, animation and background image. A file that cannot be
// read or breaks the format leaves an empty model; the reader's messages go through
// qem_message_box.
class CQEMReader {
public:
    // Loads path at once; resolution is the side of procedural texture images in pixels. With an
    // account (the work budget of the scene the model is read for) the load charges it besides
    // the file's own limits (SetWorkAccount).
    CQEMReader(const char* path, int resolution, std::shared_ptr<CWorkBudget> account = nullptr);
    // An empty model, to be filled by LoadMemory.
    explicit CQEMReader(int resolution);
    CQEMReader(const CQEMReader&) = delete;
    CQEMReader& operator=(const CQEMReader&) = delete;
    ~CQEMReader();

    // The work budget of the scene the model is read for: every later load charges it with what
    // the file's data and generators make, and the model holds that charge until it is cleared or
    // goes. A file the budget cannot afford is refused (WasRefusedForAccount). Null: no scene's.
    void SetWorkAccount(std::shared_ptr<CWorkBudget> account) { m_account = std::move(account); }
    // The units of work the last load charged, to the file's limits and to the account alike.
    std::int64_t GetWork() const { return m_work; }
    // Whether the last load was refused because the account could not afford it (GetError says
    // so); the file itself may be sound.
    bool WasRefusedForAccount() const { return m_refusedForAccount; }

    // 0 on success (a null or empty path loads nothing and succeeds), 1 on failure. The path is
    // used as given.
    int Load(const char* path);
    // The same from a file image in memory, gzip-compressed or plain.
    int LoadMemory(const unsigned char* data, std::size_t size);
    void Clear();
    // Releases the file image; the parsed model stays usable.
    void ReleaseFileBuffer();

    // The file image behind the cursor: a 4-byte big-endian value (0 and nothing consumed when
    // fewer than 4 bytes remain) and n bytes as a string (empty when none remain).
    int ReadInt();
    std::string ReadString(int n);
    // 1 when the header is acceptable; tag kind 1 for "KQEM", 0 for "KORV", -1 otherwise.
    int ReadHeader(int& tagKind, int& version);

    // Shape accessors: 0 or null for an index outside 0 .. m_numShapes - 1. Those that return
    // render data build the shape's render mesh on first use.
    int GetVertexCount(int i);
    const float* GetVertices(int i);
    const float* GetNormals(int i);
    const float* GetTexCoords(int i); // null without texture coordinates
    int GetTriangleCount(int i);
    const int* GetTriangles(int i);
    const int* GetTriangleMaterials(int i); // null without per-triangle materials
    int GetMaterialCount(int i) const;
    Material* GetMaterial(int i, int j); // null for a material index out of range as well
    Mesh* GetShape(int i);

    // Minimum x, y, z then maximum x, y, z.
    const float* GetBoundingBox() const { return m_box; }
    Point& GetViewPosition(Point& out) const { return out = m_eye; }
    Point& GetViewTarget(Point& out) const { return out = m_target; }
    Point& GetViewUp(Point& out) const { return out = m_up; }
    CModelAnimation* GetAnimation() const { return m_animation.get(); }
    CBackgroundImage* GetBackgroundImage() const { return m_background.get(); }

    int GetGroupCount() const { return int(m_groupOrder.size()); }
    // Groups in byte-wise order of their keys.
    const ShapeGroup* GetGroupAt(int n) const;
    const std::string* GetGroupNameAt(int n) const;
    const ShapeGroup* FindGroupById(int id) const;
    const ShapeGroup* FindGroupByName(const char* name) const;

    const std::string& GetPath() const { return m_path; }
    int GetResolution() const { return m_resolution; }
    int GetFileLength() const { return m_fileLength; }
    bool HasFileBuffer() const { return m_hasBuffer; }
    // Why the last load failed, for logs and tests; empty after a success.
    const std::string& GetError() const { return m_error; }
    // Why a shape built on first use (a render mesh) came out empty: the memory ran out. Empty
    // while every build went well; whoever draws the model says it.
    const std::string& GetBuildFailure() const { return m_buildFailure; }

    // Cap on the decompressed size of a file, for the whole process (default 256 MiB).
    static void SetMaxFileSize(std::int64_t bytes);
    static std::int64_t GetMaxFileSize();

    int m_numShapes = 0;

private:
    int ReadFile(const char* path);
    int LoadMemoryImage(const unsigned char* data, std::size_t size);
    int Parse();
    Mesh* Built(int i);
    // Leaves an empty model that keeps the reason; Fail also shows the reader's message.
    void Refuse(std::string why);
    void Fail(const std::string& why);

    ShapeGroupMap m_groups;
    std::vector<const ShapeGroupMap::value_type*> m_groupOrder;
    float m_box[6] = {0, 0, 0, 0, 0, 0};
    std::vector<Mesh> m_shapes;
    std::string m_path;
    Point m_eye, m_target, m_up;
    std::unique_ptr<CModelAnimation> m_animation;
    int m_resolution;
    int m_fileLength = 0;
    int m_bytesLeft = 0;
    CByteBuffer m_fileBuffer;
    bool m_hasBuffer = false;
    // The checksum of all but the last four bytes, when it was summed while the file was read.
    bool m_sumKnown = false;
    std::uint32_t m_sum = 0;
    std::size_t m_cursor = 0;
    std::unique_ptr<CBackgroundImage> m_background;
    std::string m_error;
    std::string m_buildFailure;
    std::shared_ptr<CWorkBudget> m_account;
    // What the loaded model was charged to the account, given back when it is cleared.
    CWorkCharge m_accountCharge;
    std::int64_t m_work = 0;
    bool m_refusedForAccount = false;
};

// Whether a file's data, gzip-compressed or not, start with the model tag "KQEM": what tells a
// model file from any other before it is read.
bool qem_file_has_model_tag(const std::string& path);
