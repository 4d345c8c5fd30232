#pragma once

#include <cstdint>

#include "core/math/Point.h"

class CPlayer;
class CScene;

// The abstract renderer of a scene; the OpenGL renderer implements the graphics.
class CRenderer {
public:
    CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Stores 1/fps as the frame interval; 0 leaves it unchanged.
    virtual void SetFrameRate(float fps);
    virtual ~CRenderer();
    virtual int ToggleSolid();
    virtual void SetSolid(bool solid);
    virtual void SetZoom(float factor);
    virtual float GetZoom();
    virtual void SetBackColor(std::int32_t color);
    virtual std::int32_t GetBackColor();
    virtual void SetSpin(float angleX, float angleY);
    virtual int ToggleAnimation();
    virtual void SetAnimation(bool on);
    virtual CScene* GetScene();
    virtual void SetParameter(int value);
    virtual void UpdateProjection() = 0;

    void SetPlayer(CPlayer* player) { m_player = player; }
    float GetFrameInterval() const { return m_frameInterval; }
    bool GetSolid() const { return m_solid != 0; }
    bool GetAnimation() const { return m_animation != 0; }
    float GetSpinX() const { return m_spinX; }
    float GetSpinY() const { return m_spinY; }

protected:
    std::int32_t m_pickedId = -1;
    float m_frameInterval = 0.0f;
    float m_ambient = 0.2f;
    std::int32_t m_rendererType = 0;
    CScene* m_scene = nullptr;
    std::int32_t m_solid = 1;
    float m_zoom = 1.0f;
    std::int32_t m_backColor = 0xffffff;
    float m_spinY = 0.0f;
    float m_spinX = 0.0f;
    std::int32_t m_animation = 1;
    std::int32_t m_parameter = 0;
    CPlayer* m_player = nullptr;
};
