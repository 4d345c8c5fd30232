#include "core/EnvMap.h"

#include "core/math/NumberText.h"
#include "geometry/CachedImage.h"

CEnvMap::CEnvMap()
{
    m_kind = KIND_ENV_MAP;
}

CEnvMap::~CEnvMap()
{
    SetImage(nullptr);
}

void CEnvMap::SetImage(CCachedImage* image)
{
    // The reference acquired for the new image is this element's now, even when the image is the
    // same: the old one goes back.
    if (m_image)
        m_image->Release();
    m_image = image;
}

std::string CEnvMap::GetAttribute(const std::string& name)
{
    if (name == "url")
        return m_url;
    if (name == "typeMap")
        return m_typeMap;
    if (name == "transparency")
        return text_format_f(m_transparency);
    return CSceneElement::GetAttribute(name);
}

void CEnvMap::SetTransparency(float v)
{
    if (v >= 0.0f && v <= 1.0f)
        m_transparency = v;
}
