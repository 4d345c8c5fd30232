/*
 * Material setter: each value outside [0, 1], NaN included, is ignored and the previous value
 * stays.
 */
#include "core/geoms/Appearance.h"

CAppearance::~CAppearance() = default;

void CAppearance::SetMaterial(float specular, float shininess, float opacity)
{
    if (specular >= 0.0f && specular <= 1.0f)
        m_specular = specular;
    if (shininess >= 0.0f && shininess <= 1.0f)
        m_shininess = shininess;
    if (opacity >= 0.0f && opacity <= 1.0f)
        m_opacity = opacity;
}
