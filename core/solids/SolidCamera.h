#pragma once

#include "core/solids/Solid.h"
#include "core/solids/SolidRef.h"

// The scene's camera: a solid with the parameters of the view.
class CSolidCamera : public CSolid {
public:
    CSolidCamera(const char* name, CScene* scene);
    ~CSolidCamera() override;

    std::string GetAttribute(const std::string& name) override;

    // The up vector, stored at unit length.
    void SetOrientation(const Point& v);
    Point GetOrientation() const { return m_orientation; }
    // Stored at unit length; a zero vector is ignored.
    void SetDirection(const Point& v);
    Point GetDirection() const { return m_direction; }
    bool HasDirection() const { return m_hasDirection != 0; }
    void SetTargetPoint(const Point& p) { m_targetPoint = p; }
    Point GetTargetPointValue() const { return m_targetPoint; }
    void SetTarget(CSolid* target) { m_target = target; }
    CSolid* GetTarget() const { return m_target; }
    // The target solid's position, else position + direction, else the stored point.
    Point GetTargetPoint();
    // Taken only in [0, 1].
    void SetHeadLight(float v);
    float GetHeadLight() const { return m_headLight; }
    // Taken only in [0, 180]; -1 means not set.
    void SetFieldOfView(float v);
    float GetFieldOfView() const { return m_fieldOfView; }

private:
    unsigned char m_hasDirection = 0;
    Point m_direction;
    float m_headLight = 0.7f;
    Point m_orientation{0.0f, 1.0f, 0.0f};
    Point m_targetPoint;
    CSolidRef<CSolid> m_target; // not owned; null once the target goes
    float m_fieldOfView = -1.0f;
};
