#include "player/GLModel.h"

#include "core/GeomURL.h"

int CGLModel::Build()
{
    const auto* geometry = dynamic_cast<const CGeomURL*>(m_element);
    m_model = geometry ? geometry->GetModel() : nullptr;
    return m_triangleCount;
}
