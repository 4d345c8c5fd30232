#include "core/GeomURL.h"

CGeomURL::CGeomURL(const char* name)
{
    m_kind = KIND_GEOM_URL;
    SetName(name);
    m_appearance.m_color.Set(0.0f, 0.0f, 0.0f, 1.0f);
}

CGeomURL::~CGeomURL() = default;

std::string CGeomURL::GetAttribute(const std::string& name)
{
    if (name == "url")
        return m_url;
    if (name == "name")
        return m_shapeName;
    if (name == "scale")
        return m_scale.ToString();
    return CGeom::GetAttribute(name);
}

void CGeomURL::SetModel(CQEMReader* model)
{
    m_model = model;
}

void CGeomURL::GetRandomSurfacePoint(Point& point, Point& normal)
{
    CGeom::GetRandomSurfacePoint(point, normal);
}
