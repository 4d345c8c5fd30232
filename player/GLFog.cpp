#include "player/GLFog.h"

#include <GL/gl.h>

#include "core/settings/Fog.h"

CGLFog::~CGLFog() = default;

float CGLFog::FogEnd(float visibility)
{
    constexpr float kNearest = 1e-6f;
    return visibility > kNearest ? visibility : kNearest;
}

void CGLFog::Apply()
{
    if (!m_setting || !m_setting->IsKind(KIND_FOG))
        return;
    const auto* fog = dynamic_cast<const CFog*>(m_setting);
    if (!fog)
        return;
    const Color c = fog->GetColor();
    const GLfloat colour[4] = {c.red, c.green, c.blue, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_END, FogEnd(fog->GetVisibility()));
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glClearColor(c.red, c.green, c.blue, 1.0f);
}
