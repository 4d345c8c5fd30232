#include "core/volumes/VolBounding.h"

#include "core/geoms/Geom.h"
#include "core/solids/Solid.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolSphere.h"
#include "math/AsciiText.h"

CVolBounding::CVolBounding(const char* name)
{
    m_kind = KIND_VOL_BOUNDING;
    SetName(name);
}

CVolBounding::~CVolBounding() = default;

std::string CVolBounding::GetAttribute(const std::string& name)
{
    if (name == "boundingType")
        return m_boundingType == BSPHERE ? "bsphere" : "bbox";
    return CVol::GetAttribute(name);
}

void CVolBounding::SetBoundingType(const char* text)
{
    if (!text)
        return;
    if (ascii_equal_nocase(text, "bbox"))
        m_boundingType = BBOX;
    else if (ascii_equal_nocase(text, "bsphere"))
        m_boundingType = BSPHERE;
}

void CVolBounding::BuildKitShape(CSolid* owner)
{
    if (!owner || !owner->GetGeometry())
        return;
    CGeom* geom = owner->GetGeometry();
    if (m_boundingType == BBOX) {
        BoundingBox box = geom->GetBoundingBox();
        auto inner = std::make_unique<CVolBox>(GetName());
        inner->SetSize(box.SizeX(), box.SizeY(), box.SizeZ());
        inner->SetOwner(owner);
        inner->BuildKitShape(owner);
        m_kitSurface = inner->GetKitSurface();
        m_inner = std::move(inner);
    } else {
        auto inner = std::make_unique<CVolSphere>(GetName());
        inner->SetRadius(geom->GetBoundingSphere().GetRadius());
        inner->SetOwner(owner);
        m_kitSurface.reset();
        m_inner = std::move(inner);
    }
}
