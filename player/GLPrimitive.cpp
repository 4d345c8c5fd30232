#include "player/GLPrimitive.h"

#include <GL/gl.h>

#include "core/geoms/Geom.h"
#include "player/GLResourceCache.h"

void CGLPrimitive::Draw()
{
    if (!m_element || !m_element->IsVisible())
        return;
    if (m_element->GetAppearance().m_opacity != 1.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    // Its material list sets every material value and the blend is set just above, so nothing of
    // the colour and lighting state needs saving around it: saving and restoring that state for
    // every solid cost a fifth of a frame of small primitives. A record still waiting for its
    // material list draws with the state it finds, and gives it back.
    if (m_hasMaterial)
        DrawRecords();
    else
        CGLDrawable::Draw();
}

int CGLPrimitive::BuildPrimitive(int triangleCount)
{
    m_triangleCount = triangleCount;
    if (!m_cache || !m_element)
        return m_triangleCount;
    AllocateRecords(1);
    BuildMaterial(m_firstRecord, m_element->GetAppearance());
    unsigned materialList = 0, geometryList = 0;
    m_hasMaterial = m_cache->GetRecordLists(m_firstRecord, materialList, geometryList) && materialList != 0;
    CGLResourceCache::GeometryKey key;
    if (GetGeometryKey(key)) {
        m_cache->UseSharedGeometry(m_firstRecord, key, [this] { CompileGeometry(); });
    } else {
        m_cache->BeginGeometryList(m_firstRecord);
        CompileGeometry();
        m_cache->EndGeometryList();
    }
    return m_triangleCount;
}
