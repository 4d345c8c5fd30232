#include "player/GLBlock.h"

#include "core/geoms/GeomBlock.h"

void CGLBlock::GetExtents(Point& min, Point& max) const
{
    const auto* block = dynamic_cast<const CGeomBlock*>(m_element);
    if (!block) {
        min.Set(0, 0, 0);
        max.Set(0, 0, 0);
        return;
    }
    max.Set(block->GetLengthX() * 0.5f, block->GetLengthY() * 0.5f, block->GetLengthZ() * 0.5f);
    min.Set(-max.x, -max.y, -max.z);
}
