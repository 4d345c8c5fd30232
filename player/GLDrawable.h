#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Drawable.h"
#include "math/WorkBudget.h"

class CAppearance;
class CGLResourceCache;
class CSolid;

// A geometry drawable of the OpenGL renderer: a consecutive range of records of the context's
// resource cache, drawn at the node's transform. The cache belongs to the renderer; a drawable
// that outlives it (its solid deleted after the renderer) gives nothing back.
class CGLDrawable : public CDrawable {
public:
    explicit CGLDrawable(std::shared_ptr<CGLResourceCache> cache);
    // Returns the record range to the cache.
    ~CGLDrawable() override;

    // Draws every record of the range, after the owner's deformers had their turn.
    void Draw() override;

    // n new record numbers from the cache.
    void AllocateRecords(int n);
    // The primitive material list of a record from an appearance and the geometry's map.
    void BuildMaterial(int record, const CAppearance& appearance);

    int GetFirstRecord() const { return m_firstRecord; }
    int GetRecordCount() const { return m_recordCount; }

    // What this instance holds (its display lists, vertex copies), as charged to its scene.
    std::int64_t GetChargedWork() const { return m_charge.Work(); }

    // What an instance's display lists hold, in units of work (CSceneLimits): a record (a
    // material's state and its part's draw: about 2.5 us and 550 bytes to make, and some 2.7 us
    // at every frame to set its state and draw, what 34 triangles take), and a triangle whose
    // corners are given one by one (a triangle from vertex arrays is a unit, and so is each of
    // its vertices). The memory of the lists, asked for before they are compiled
    // (docs/rendering.md): about kRecordBytes a record and kBytesPerUnit a unit of the rest.
    static constexpr std::int64_t kRecordWork = 64;
    static constexpr std::int64_t kCornerWork = 2;
    static constexpr std::int64_t kRecordBytes = 1024;
    static constexpr std::int64_t kBytesPerUnit = 64;

protected:
    // Before a build: charges what the instance will hold to the owner's scene (CSceneLimits, in
    // units of work: `records` records and `units` more), then makes sure the memory for it is
    // there before the graphics library is asked for it (which ends the process when it runs
    // out). False when either is refused: the drawable then builds nothing; a scene's refusal is
    // the scene's to say, the memory's is kept in GetBuildFailure. `what` names the geometry for
    // the messages. Replaces the last charge.
    bool ChargeInstance(std::int64_t records, std::int64_t units, const std::string& what);
    // The records, after the owner's deformers had their turn, without saving the colour and
    // lighting state around them; false when the context is gone.
    bool DrawRecords();
    // The solid that carries the geometry, when it is a solid.
    CSolid* OwnerSolid() const;
    bool HasDeformers() const;

    int m_firstRecord = 0;
    int m_recordCount = 0;
    float m_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CGLResourceCache* m_cache; // not owned; valid while m_cacheRef is
    std::weak_ptr<CGLResourceCache> m_cacheRef;
    unsigned m_generation = 0;
    CWorkCharge m_charge;
};
