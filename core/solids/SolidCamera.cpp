/*
 * Holds the camera's view settings and gives each as text by attribute name, passing other names
 * on to the solid. The vector setters store unit length and ignore zero vectors, and the number
 * setters ignore values out of range. The target point is worked out afresh on each request.
 */
#include "core/solids/SolidCamera.h"

#include "math/NumberText.h"

CSolidCamera::CSolidCamera(const char* name, CScene* scene) : CSolid(name, scene)
{
    m_kind = KIND_SOLID_CAMERA;
}

CSolidCamera::~CSolidCamera() = default;

std::string CSolidCamera::GetAttribute(const std::string& name)
{
    if (name == "targetPoint")
        return GetTargetPoint().ToString();
    if (name == "orientation")
        return m_orientation.ToString();
    if (name == "direction")
        return m_direction.ToString();
    if (name == "target")
        return m_target ? m_target->GetName() : "";
    if (name == "headLight")
        return text_format_f(m_headLight);
    if (name == "fieldOfView")
        return text_format_f(m_fieldOfView);
    return CSolid::GetAttribute(name);
}

void CSolidCamera::SetOrientation(const Point& v)
{
    // A zero vector would become NaN; the up vector keeps its value instead.
    float len = v.Length();
    if (len == 0.0f)
        return;
    m_orientation = v;
    m_orientation *= 1.0f / len;
}

void CSolidCamera::SetDirection(const Point& v)
{
    float len = v.Length();
    if (len == 0.0f)
        return;
    m_direction = v;
    m_direction *= 1.0f / len;
    m_hasDirection = 1;
}

Point CSolidCamera::GetTargetPoint()
{
    if (m_target)
        return m_target->GetPosition();
    if (m_hasDirection) {
        // With position (1, 2, 3) and direction (0, 0, 1) the target is (1, 2, 4): one unit ahead,
        // because the direction is stored at unit length.
        Point p = GetPosition();
        p += m_direction;
        return p;
    }
    return m_targetPoint;
}

void CSolidCamera::SetHeadLight(float v)
{
    if (v >= 0.0f && v <= 1.0f)
        m_headLight = v;
}

void CSolidCamera::SetFieldOfView(float v)
{
    if (v >= 0.0f && v <= 180.0f)
        m_fieldOfView = v;
}
