#pragma once

#include <memory>

#include "player/Renderer.h"

class CGLResourceCache;
class CParticleRenderer;

// The renderer on OpenGL 1.1 and GLU: the fixed graphics state, the frame, the perspective
// projection from the camera, the zoom and the size of the scene, picking through the selection
// buffer, the nodes and geometry drawables, the resource cache and the particle renderer. The
// rendering context belongs to the subclass; every operation first makes it current and does
// nothing when that fails.
class CGLRenderer : public CRenderer {
public:
    CGLRenderer();
    ~CGLRenderer() override;

    // Attaches a CGLFog to a Fog setting that has no renderer object yet.
    void AttachFog(CSceneSetting* setting) override;
    // The solid with mouse or key events under the window point (y downward); null for none.
    CSolid* Pick(int x, int y) override;
    // 1 when the context cannot be made current.
    int AttachScene(CScene* scene) override;
    // Deletes the nodes, then the resource cache.
    void ReleaseDrawables() override;
    // 1 when the context cannot be made current. A frame asked for while one is being drawn (a
    // script run by the frame) is not drawn.
    int DrawFrame() override;
    void ClearFrame() override;
    int SetViewportOrigin(int x, int y) override;
    int SetViewportSize(int width, int height) override;
    void UpdateProjection() override;
    // The node of the solid's kind, with its geometry drawable.
    void AttachNode(CSolid* solid) override;
    CDrawable* CreateCubeDrawable(CGeom* geometry) override;
    CDrawable* CreateBlockDrawable(CGeom* geometry) override;
    CDrawable* CreateTextDrawable(CGeom* geometry) override;
    CDrawable* CreatePlanDrawable(CGeom* geometry) override;
    CDrawable* CreateModelDrawable(CGeom* geometry) override;
    CDrawable* CreateSphereDrawable(CGeom* geometry) override;
    CDrawable* CreateCylinderDrawable(CGeom* geometry) override;
    CDrawable* CreateConeDrawable(CGeom* geometry) override;
    // The model of the drawable of a solid whose geometry is a GeomURL.
    CQEMReader* GetSolidModel(CSolid* solid) override;

    virtual void ReleaseContext() = 0;
    // True when the context is current now.
    virtual bool MakeCurrent() = 0;
    virtual void SwapBuffers() = 0;

    // The fixed state: depth test, lighting, smooth two-sided local-viewer shading, normalising,
    // the default material, no culling and no fog.
    int InitGLState();

    const float* GetProjection() const { return m_projection; }
    CGLResourceCache* GetResourceCache() const { return m_resourceCache.get(); }
    CParticleRenderer* GetGLParticleRenderer() const;
    bool IsDrawing() const { return m_drawing; }

protected:
    // The frame's first step with the context current: the subclass follows its window's size.
    virtual void FollowWindowSize() {}
    // Makes the cache and the particle renderer of a new context (current now).
    void CreateContextObjects();
    // Gives back every object of the context while it can still be made current; the subclass
    // calls it before it deletes its context.
    void ReleaseContextObjects();
    // The camera, when it is still a solid of the scene.
    CSolidCamera* LiveCamera();
    // The size of the scene for the near and far planes: the Limit box, else a box around the
    // solids and the camera.
    float SceneSize();

    std::shared_ptr<CGLResourceCache> m_resourceCache;
    float m_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool m_drawing = false;
};
