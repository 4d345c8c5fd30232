#pragma once

#include "math/Point.h"
#include "player/GLSolid.h"

class CSolidCamera;

// The node of the scene's camera: it sets up the model-view matrix and the head light, and turns
// an examiner camera about its target by the renderer's spin angles.
class CGLCamera : public CGLSolid {
public:
    CGLCamera() = default;
    ~CGLCamera() override;

    // Binds the camera, looks from its position at its target and switches the head light on.
    void SetElement(CSceneObject* element) override;
    // Follows a moving or aiming camera; turns a fixed examiner camera by the spin of the step.
    void Update() override;
    // The examiner rotation of the current step, in degrees.
    void SetSpin(float angleX, float angleY) override;

    const float* GetView() const { return m_view; }
    Point GetEye() const { return m_eye; }
    Point GetTarget() const { return m_target; }
    Point GetUp() const { return m_up; }

private:
    CSolidCamera* Camera() const;
    // Loads a look-at matrix into the model-view matrix and reads it into m_view.
    void LookAt(const Point& eye, const Point& target, const Point& up);
    // GL_LIGHT0 from the camera side, of the camera's head-light intensity.
    void SetHeadLight();

    Point m_up{0.0f, 1.0f, 0.0f};
    Point m_target;
    Point m_eye;
    float m_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_spinX = 0.0f;
    float m_spinY = 0.0f;
};
