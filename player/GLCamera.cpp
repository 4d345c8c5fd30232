#include "player/GLCamera.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/solids/SolidCamera.h"

namespace {

bool finite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

CGLCamera::~CGLCamera() = default;

CSolidCamera* CGLCamera::Camera() const
{
    return dynamic_cast<CSolidCamera*>(m_solid);
}

void CGLCamera::SetSpin(float angleX, float angleY)
{
    m_spinX = angleX;
    m_spinY = angleY;
}

void CGLCamera::LookAt(const Point& eye, const Point& target, const Point& up)
{
    // A look-at needs a direction and an up vector across it; a camera standing on its target or
    // looking along its up vector would otherwise give a matrix of NaNs and draw nothing.
    Point to = target;
    Point forward;
    forward.SetDifference(eye, to);
    if (!finite(forward) || forward.Length() == 0.0f) {
        to = Point(eye.x, eye.y, eye.z - 1.0f);
        forward.Set(0.0f, 0.0f, -1.0f);
    }
    Point u = finite(up) ? up : Point(0.0f, 1.0f, 0.0f);
    Point side = forward.Cross(u);
    if (side.Length() <= 1e-6f * forward.Length() * u.Length()) {
        u = std::fabs(forward.y) < std::fabs(forward.z) ? Point(0.0f, 1.0f, 0.0f) : Point(0.0f, 0.0f, 1.0f);
        if (forward.Cross(u).Length() == 0.0f)
            u.Set(1.0f, 0.0f, 0.0f);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, to.x, to.y, to.z, u.x, u.y, u.z);
    glGetFloatv(GL_MODELVIEW_MATRIX, m_view);
}

void CGLCamera::SetHeadLight()
{
    CSolidCamera* camera = Camera();
    const float h = camera ? camera->GetHeadLight() : 0.7f;
    const GLfloat position[4] = {m_eye.x - m_target.x, m_eye.y - m_target.y, m_eye.z - m_target.z, 0.0f};
    const GLfloat colour[4] = {h, h, h, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
}

void CGLCamera::SetElement(CSceneObject* element)
{
    CGLSolid::SetElement(element);
    CSolidCamera* camera = Camera();
    if (!camera)
        return;
    m_eye = camera->GetPosition();
    m_target = camera->GetTargetPoint();
    m_up = camera->GetOrientation();
    LookAt(m_eye, m_target, m_up);
    glEnable(GL_LIGHT0);
    SetHeadLight();
}

void CGLCamera::Update()
{
    CGLSolid::Update();
    CSolidCamera* camera = Camera();
    if (!camera)
        return;
    m_target = camera->GetTargetPoint();
    const bool examiner = camera->IsFixed() && !camera->GetTarget() && !camera->HasDirection();
    if (!examiner) {
        m_eye = camera->GetPosition();
        LookAt(m_eye, m_target, m_up);
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    if (m_spinX == 0.0f && m_spinY == 0.0f) {
        // The view of the last step, whatever was drawn since.
        glLoadMatrixf(m_view);
        return;
    }
    // Turn about the target: move the pivot to the target's depth, rotate in eye space, move back.
    const float d = m_eye.Distance(m_target);
    m_view[14] += d;
    glLoadIdentity();
    if (m_spinX != 0.0f)
        glRotatef(-m_spinX, 1.0f, 0.0f, 0.0f);
    if (m_spinY != 0.0f)
        glRotatef(-m_spinY, 0.0f, 1.0f, 0.0f);
    glMultMatrixf(m_view);
    glGetFloatv(GL_MODELVIEW_MATRIX, m_view);
    m_view[14] -= d;
    const float* m = m_view;
    const Point eye(-(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]), -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]),
                    -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]));
    const Point up(m[1], m[5], m[9]);
    m_eye = eye;
    LookAt(m_eye, m_target, up);
    SetHeadLight();
    camera->SetPosition(m_eye);
}
