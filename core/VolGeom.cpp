#include "core/VolGeom.h"

#include "core/math/NumberText.h"
#include "platform/physics/PhysicsKit.h"

CVolGeom::CVolGeom(const char* name)
{
    m_kind = KIND_VOL_GEOM;
    SetName(name);
}

CVolGeom::~CVolGeom() = default;

std::string CVolGeom::GetAttribute(const std::string& name)
{
    if (name == "url")
        return m_url;
    if (name == "name")
        return m_shapeName;
    if (name == "scale")
        return m_scale.ToString();
    return CVol::GetAttribute(name);
}

void CVolGeom::BuildKitShape(CSolid*)
{
    // The model's triangles are taken once the model reader is part of the build.
    m_kitSurface.reset();
}
