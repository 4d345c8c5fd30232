#pragma once

#include <cstdint>
#include <memory>

#include "core/solids/SolidCamera.h"
#include "core/solids/SolidRef.h"
#include "math/Point.h"

class CDrawable;
class CGeom;
class CLimit;
class CParticleRendererBase;
class CPlayer;
class CQEMReader;
class CScene;
class CSceneSetting;
class CSolid;
class CSolidCamera;

// The abstract renderer of a scene: attaches a node to every solid and a drawable to its geometry,
// and advances the scene once per frame. Graphics live in the OpenGL renderer.
class CRenderer {
public:
    CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Stores 1/fps as the frame interval; 0 leaves it unchanged.
    virtual void SetFrameRate(float fps);
    virtual void AttachFog(CSceneSetting* setting) = 0;
    virtual ~CRenderer();
    virtual int ToggleSolid();
    virtual void SetSolid(bool solid);
    // Stores the zoom and rebuilds the projection.
    virtual void SetZoom(float factor);
    virtual float GetZoom();
    virtual void SetBackColor(std::int32_t color);
    virtual std::int32_t GetBackColor();
    // The examiner rotation of the current step, passed on to the camera node.
    virtual void SetSpin(float angleX, float angleY);
    virtual int ToggleAnimation();
    // Starts or stops the attached scene's clock.
    virtual void SetAnimation(bool on);
    virtual CScene* GetScene();
    // The solid under a window point; none in the base.
    virtual CSolid* Pick(int x, int y);
    virtual void SetParameter(int value);
    virtual int AttachScene(CScene* scene);
    // The per-frame step: onLoad, simulation, event scripts, Limit effects, nodes, settings, particles.
    virtual void RebuildScene(std::uint32_t tick);
    virtual void ReleaseDrawables();
    virtual int DrawFrame() = 0;
    virtual void ClearFrame() = 0;
    virtual int SetViewportOrigin(int x, int y) = 0;
    virtual int SetViewportSize(int width, int height) = 0;
    virtual void UpdateProjection() = 0;
    virtual void AttachNode(CSolid* solid);
    // The geometry drawable factory, by the geometry's element kind.
    virtual void CreateDrawable(CSolid* solid);
    virtual CDrawable* CreateCubeDrawable(CGeom* geometry) = 0;
    virtual CDrawable* CreateBlockDrawable(CGeom* geometry) = 0;
    virtual CDrawable* CreateTextDrawable(CGeom* geometry) = 0;
    virtual CDrawable* CreatePlanDrawable(CGeom* geometry) = 0;
    virtual CDrawable* CreateModelDrawable(CGeom* geometry) = 0;
    virtual CDrawable* CreateSphereDrawable(CGeom* geometry) = 0;
    virtual CDrawable* CreateCylinderDrawable(CGeom* geometry) = 0;
    virtual CDrawable* CreateConeDrawable(CGeom* geometry) = 0;
    virtual std::shared_ptr<CDrawable> FindDrawableByName(const char* name);
    virtual CQEMReader* GetSolidModel(CSolid* solid) = 0;
    // 1 when the solid still has no node or its node no drawable.
    virtual int EnsureNode(CSolid* solid);

    void SetPlayer(CPlayer* player) { m_player = player; }
    CPlayer* GetPlayer() const { return m_player; }
    // Triangles of the solids' drawables and of the particles.
    int GetTriangleCount();
    // Stops the emitters of the solid's particle systems: they emit no more and die out.
    void MarkParticleEmitters(CSolid* solid);
    // Hands the emitters of a loaded solid's particle systems to the particle renderer.
    void RegisterEmitters(CSolid* solid);
    void ReportModelBuildFailure(CSolid* solid);
    // The scene is being emptied: the camera goes with it. (A camera removed on its own is let
    // go of as it goes: the renderer is among its observers.)
    void ForgetAllSolids() { m_camera.Reset(); }

    float GetFrameInterval() const { return m_frameInterval; }
    bool GetSolid() const { return m_solid != 0; }
    bool GetAnimation() const { return m_animation != 0; }
    float GetSpinX() const { return m_spinX; }
    float GetSpinY() const { return m_spinY; }
    std::int32_t GetPickedId() const { return m_pickedId; }
    CSolidCamera* GetCamera() const { return m_camera; }
    Point GetLimitMin() const { return m_limitMin; }
    Point GetLimitMax() const { return m_limitMax; }
    bool HasLimit() const { return m_hasLimit; }
    float GetAmbient() const { return m_ambient; }
    CParticleRendererBase* GetParticleRenderer() const { return m_particleRenderer.get(); }

protected:
    // The geometry a reference element stands for, followed through nested references; null
    // when the chain has no end.
    virtual CGeom* ReferenceTarget(CGeom* reference);
    // The Limit's absorb and cycle effects on one solid; false when the solid was removed.
    bool ApplyLimit(const CLimit& limit, CSolid* solid);

    CSolidRef<CSolidCamera> m_camera; // the camera whose node was made last
    Point m_limitMin;
    Point m_limitMax;
    bool m_hasLimit = false;
    std::int32_t m_pickedId = -1;
    float m_frameInterval = 0.0f;
    float m_ambient = 0.2f;
    std::int32_t m_rendererType = 0;
    CScene* m_scene = nullptr;
    std::int32_t m_solid = 1;
    float m_zoom = 1.0f;
    std::int32_t m_backColor = 0xffffff;
    std::int32_t m_viewportX = 0;
    std::int32_t m_viewportY = 0;
    std::int32_t m_viewportRight = 0;
    std::int32_t m_viewportBottom = 0;
    std::int32_t m_viewLeft = 0;
    std::int32_t m_viewTop = 0;
    std::int32_t m_viewWidth = 0;
    std::int32_t m_viewHeight = 0;
    std::int32_t m_sizeLocked = 0;
    std::int32_t m_originLocked = 0;
    float m_spinY = 0.0f;
    float m_spinX = 0.0f;
    std::int32_t m_animation = 1;
    std::int32_t m_parameter = 0;
    std::unique_ptr<CParticleRendererBase> m_particleRenderer;
    CPlayer* m_player = nullptr;
};
