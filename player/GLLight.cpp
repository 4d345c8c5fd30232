#include "player/GLLight.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

#include "core/solids/SolidDirLight.h"
#include "core/solids/SolidLight.h"
#include "core/solids/SolidSpotLight.h"
#include "player/GLResourceCache.h"

CGLLight::CGLLight(std::weak_ptr<CGLResourceCache> context) : m_context(std::move(context)) {}

CGLLight::~CGLLight()
{
    if (m_light < 0)
        return;
    if (std::shared_ptr<CGLResourceCache> cache = m_context.lock())
        if (cache->MakeContextCurrent())
            glDisable(GLenum(m_light));
}

CSolidLight* CGLLight::Light() const
{
    return dynamic_cast<CSolidLight*>(m_solid);
}

float CGLLight::SpotCutOff(float cutOffAngle)
{
    const float c = cutOffAngle * 0.5f;
    if (c == 180.0f)
        return c;
    if (!(c > 0.0f))
        return 0.0f;
    return std::min(c, 90.0f);
}

float CGLLight::SpotExponent(float dropOffRate)
{
    const float e = dropOffRate * 128.0f;
    if (!(e > 0.0f))
        return 0.0f;
    return std::min(e, 128.0f);
}

void CGLLight::SetElement(CSceneObject* element)
{
    CGLSolid::SetElement(element);
    Apply();
}

void CGLLight::UpdateTransform()
{
    CGLSolid::UpdateTransform();
    Apply();
}

void CGLLight::SetAttached(std::shared_ptr<CDrawable> drawable)
{
    CGLSolid::SetAttached(std::move(drawable));
}

void CGLLight::Apply()
{
    CSolidLight* light = Light();
    if (!light)
        return;
    if (m_light >= 0) {
        if (light->GetState() == 1) {
            glDisable(GLenum(m_light));
            m_light = -1;
        }
        return;
    }
    if (light->GetState() != 0)
        return;
    GLint maxLights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    for (GLint i = 0; i < maxLights; ++i) {
        if (!glIsEnabled(GLenum(GL_LIGHT0 + i))) {
            m_light = GL_LIGHT0 + i;
            break;
        }
    }
    if (m_light < 0)
        return;
    const GLenum id = GLenum(m_light);
    glEnable(id);
    const int kind = light->GetKind();
    if (kind == KIND_SOLID_DIR_LIGHT) {
        Point d;
        static_cast<CSolidDirLight*>(light)->GetDirection(d);
        const GLfloat position[4] = {d.x, d.y, d.z, 0.0f};
        glLightfv(id, GL_POSITION, position);
    } else {
        const Point p = light->GetPosition();
        const GLfloat position[4] = {p.x, p.y, p.z, 1.0f};
        glLightfv(id, GL_POSITION, position);
    }
    // A light given back by a spot keeps its cone unless every other kind resets it.
    auto* spot = kind == KIND_SOLID_SPOT_LIGHT ? dynamic_cast<CSolidSpotLight*>(light) : nullptr;
    Point d(0.0f, 0.0f, -1.0f);
    if (spot)
        spot->GetDirection(d);
    const GLfloat direction[3] = {d.x, d.y, d.z};
    glLightfv(id, GL_SPOT_DIRECTION, direction);
    glLightf(id, GL_SPOT_CUTOFF, spot ? SpotCutOff(spot->GetCutOffAngle()) : 180.0f);
    glLightf(id, GL_SPOT_EXPONENT, spot ? SpotExponent(spot->GetDropOffRate()) : 0.0f);
    const Color c = light->GetColor();
    const GLfloat diffuse[4] = {c.red, c.green, c.blue, 1.0f};
    const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(id, GL_DIFFUSE, diffuse);
    glLightfv(id, GL_SPECULAR, specular);
}

void CGLLight::Update()
{
    CGLSolid::Update();
    CSolidLight* light = Light();
    if (!light || light->IsFixed() || m_light < 0)
        return;
    const Point p = light->GetPosition();
    const GLfloat position[4] = {p.x, p.y, p.z, light->IsKind(KIND_SOLID_DIR_LIGHT) ? 0.0f : 1.0f};
    glLightfv(GLenum(m_light), GL_POSITION, position);
}

void CGLLight::DrawAttached()
{
    CSolidLight* light = Light();
    const bool glow = light && light->GetState() == 0 && m_attached;
    if (glow) {
        const Color c = light->GetColor();
        const GLfloat emission[4] = {c.red, c.green, c.blue, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    }
    CGLSolid::DrawAttached();
    if (glow) {
        const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    }
}
