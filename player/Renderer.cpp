#include "player/Renderer.h"

CRenderer::CRenderer() = default;

CRenderer::~CRenderer() = default;

void CRenderer::SetFrameRate(float fps)
{
    if (fps != 0.0f)
        m_frameInterval = 1.0f / fps;
}

int CRenderer::ToggleSolid()
{
    m_solid = m_solid ? 0 : 1;
    return m_solid;
}

void CRenderer::SetSolid(bool solid)
{
    m_solid = solid ? 1 : 0;
}

void CRenderer::SetZoom(float factor)
{
    m_zoom = factor;
    UpdateProjection();
}

float CRenderer::GetZoom()
{
    return m_zoom;
}

void CRenderer::SetBackColor(std::int32_t color)
{
    m_backColor = color;
}

std::int32_t CRenderer::GetBackColor()
{
    return m_backColor;
}

void CRenderer::SetSpin(float angleX, float angleY)
{
    m_spinX = angleX;
    m_spinY = angleY;
}

int CRenderer::ToggleAnimation()
{
    m_animation = m_animation ? 0 : 1;
    return m_animation;
}

void CRenderer::SetAnimation(bool on)
{
    m_animation = on ? 1 : 0;
}

CScene* CRenderer::GetScene()
{
    return m_scene;
}

void CRenderer::SetParameter(int value)
{
    m_parameter = value;
}
