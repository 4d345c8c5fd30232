#include "player/GLDrawable.h"

#include <GL/gl.h>

#include "core/geoms/Geom.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "player/GLResourceCache.h"
#include "player/MemoryProbe.h"

CGLDrawable::CGLDrawable(std::shared_ptr<CGLResourceCache> cache) : m_cache(cache.get()), m_cacheRef(cache)
{
    if (m_cache)
        m_generation = m_cache->GetGeneration();
}

CGLDrawable::~CGLDrawable()
{
    // Records of an older generation were freed, and their numbers may be in use again.
    if (std::shared_ptr<CGLResourceCache> cache = m_cacheRef.lock())
        if (cache->GetGeneration() == m_generation && m_recordCount > 0)
            cache->DeleteRecords(m_firstRecord, m_recordCount);
}

CSolid* CGLDrawable::OwnerSolid() const
{
    return m_element ? dynamic_cast<CSolid*>(m_element->GetOwner()) : nullptr;
}

bool CGLDrawable::HasDeformers() const
{
    CSolid* owner = OwnerSolid();
    return owner && owner->GetDeformerCount() > 0;
}

bool CGLDrawable::ChargeInstance(std::int64_t records, std::int64_t units, const std::string& what)
{
    m_charge.Release();
    m_buildFailure.clear();
    const std::int64_t work = kRecordWork * records + units;
    const CSolid* owner = OwnerSolid();
    if (CScene* scene = owner ? owner->GetScene() : nullptr) {
        m_charge = scene->GetLimits().ChargeWork(work, what);
        if (m_charge.Work() != work)
            return false;
    }
    if (!memory_probe(kRecordBytes * records + kBytesPerUnit * units)) {
        m_charge.Release();
        m_buildFailure = "the memory ran out while the display lists of " + what + " were compiled";
        return false;
    }
    return true;
}

void CGLDrawable::AllocateRecords(int n)
{
    if (!m_cache)
        return;
    // A drawable built again (a reference's shared drawable is built by each node that takes
    // it) gives back the records of its last build first.
    if (m_recordCount > 0 && !m_cacheRef.expired() && m_cache->GetGeneration() == m_generation)
        m_cache->DeleteRecords(m_firstRecord, m_recordCount);
    m_recordCount = 0;
    m_firstRecord = m_cache->AllocateRecords(n);
    m_recordCount = n;
    m_generation = m_cache->GetGeneration();
}

void CGLDrawable::BuildMaterial(int record, const CAppearance& appearance)
{
    if (m_cache)
        m_cache->BuildMaterialList(record, appearance, m_element ? m_element->GetEnvMap() : nullptr);
}

void CGLDrawable::Draw()
{
    if (!m_cache || m_cacheRef.expired())
        return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT);
    DrawRecords();
    glPopAttrib();
}

bool CGLDrawable::DrawRecords()
{
    if (!m_cache || m_cacheRef.expired())
        return false;
    if (HasDeformers())
        ApplyDeformers();
    for (int i = 0; i < m_recordCount; ++i)
        m_cache->DrawRecord(m_firstRecord + i);
    return true;
}
