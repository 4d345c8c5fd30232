#pragma once

#include <memory>

#include "core/Drawable.h"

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

protected:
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
};
