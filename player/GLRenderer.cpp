/*
 * Draws a scene through the fixed-function OpenGL pipeline in a window context. The particle
 * renderer and one resource cache shared by every drawable are made with a context and released
 * with it, and most entry points do nothing unless MakeCurrent succeeds. AttachNode gives each
 * solid a node and a drawable from the Create*Drawable factories. UpdateProjection builds the
 * perspective from camera, zoom, view area and scene size. DrawFrame clears, steps and draws the
 * scene, and Pick draws the pickable solids again in selection mode and maps the hit name back to
 * a solid.
 */
#include "player/GLRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/settings/Fog.h"
#include "core/geoms/Geom.h"
#include "core/geoms/GeomURL.h"
#include "core/RenderNode.h"
#include "core/Scene.h"
#include "core/settings/SceneSetting.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "platform/win32/Win32.h"
#include "player/GLBlock.h"
#include "player/GLCamera.h"
#include "player/GLCone.h"
#include "player/GLCube.h"
#include "player/GLCylinder.h"
#include "player/GLFog.h"
#include "player/GLLight.h"
#include "player/GLModel.h"
#include "player/GLPlan.h"
#include "player/GLProjection.h"
#include "player/GLResourceCache.h"
#include "player/GLSolid.h"
#include "player/GLSphere.h"
#include "player/GLText.h"
#include "player/ParticleRenderer.h"

namespace {

// Selection-buffer entries of one hit record: name count, depth range, one name.
constexpr int kHitEntries = 4;
// Tries with a doubled buffer before a pick is given up.
constexpr int kPickAttempts = 6;

// Gives null when there is no cache or no geometry, so a renderer without context objects makes no
// drawables.
template <class T>
CDrawable* make_drawable(const std::shared_ptr<CGLResourceCache>& cache, CGeom* geometry)
{
    if (!cache || !geometry)
        return nullptr;
    auto* drawable = new T(cache);
    drawable->SetElement(geometry);
    return drawable;
}

} // namespace

CGLRenderer::CGLRenderer()
{
    m_rendererType = 2;
    m_particleRenderer = std::make_unique<CParticleRenderer>();
}

CGLRenderer::~CGLRenderer()
{
    // The context is the subclass's and is gone by now: nothing may reach for it any more.
    if (CParticleRenderer* particles = GetGLParticleRenderer())
        particles->SetContext(nullptr);
    if (m_resourceCache)
        m_resourceCache->Abandon();
}

CParticleRenderer* CGLRenderer::GetGLParticleRenderer() const
{
    return dynamic_cast<CParticleRenderer*>(m_particleRenderer.get());
}

void CGLRenderer::CreateContextObjects()
{
    // The particle renderer and the cache both get this callback, so they can make the context
    // current before touching OpenGL.
    auto makeCurrent = [this] { return MakeCurrent(); };
    m_particleRenderer = std::make_unique<CParticleRenderer>(makeCurrent);
    // The old cache is abandoned before it is replaced, since nodes may still refer to it.
    if (m_resourceCache)
        m_resourceCache->Abandon();
    m_resourceCache = std::make_shared<CGLResourceCache>();
    m_resourceCache->SetContext(makeCurrent);
}

void CGLRenderer::ReleaseContextObjects()
{
    const bool current = MakeCurrent();
    if (CParticleRenderer* particles = GetGLParticleRenderer()) {
        // Without a current context, the particle renderer is cut off before Clear so that Clear
        // cannot reach OpenGL.
        if (!current)
            particles->SetContext(nullptr);
        particles->Clear();
        particles->SetContext(nullptr);
    }
    if (m_resourceCache) {
        // GL objects are deleted only in a current context; abandoning always follows.
        if (current)
            m_resourceCache->ReleaseAll();
        m_resourceCache->Abandon();
        m_resourceCache.reset();
    }
}

int CGLRenderer::InitGLState()
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glDisable(GL_CULL_FACE);
    // Normals are renormalised because drawables scale their geometry, for example with glScalef
    // in model arrays.
    glEnable(GL_NORMALIZE);
    const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat specular[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 5.0f);
    glDisable(GL_FOG);
    return 1;
}

void CGLRenderer::AttachFog(CSceneSetting* setting)
{
    // A fog setting that already has a render object is left alone.
    if (!setting || !setting->IsKind(KIND_FOG) || setting->GetRenderObject() || !MakeCurrent())
        return;
    auto fog = std::make_unique<CGLFog>();
    CGLFog* raw = fog.get();
    // Ownership moves to the setting first; raw stays valid because the setting now holds the fog.
    setting->SetRenderObject(std::move(fog));
    raw->Attach(setting);
}

int CGLRenderer::AttachScene(CScene* scene)
{
    // Returns 1 when no context can be made current.
    if (!MakeCurrent())
        return 1;
    InitGLState();
    // Cached resources of the previous scene are freed before the base attach makes the new
    // drawables.
    if (m_resourceCache)
        m_resourceCache->ReleaseAll();
    const int result = CRenderer::AttachScene(scene);
    // Set after the base attach, with m_ambient as it stands then.
    const GLfloat ambient[4] = {m_ambient, m_ambient, m_ambient, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    return result;
}

void CGLRenderer::ReleaseDrawables()
{
    CRenderer::ReleaseDrawables();
    if (!m_resourceCache)
        return;
    if (MakeCurrent())
        m_resourceCache->ReleaseAll();
    m_resourceCache->Abandon();
    m_resourceCache.reset();
}

CSolidCamera* CGLRenderer::LiveCamera()
{
    // A camera that went was let go of as it went.
    if (!m_scene)
        m_camera.Reset();
    return m_camera;
}

float CGLRenderer::SceneSize()
{
    // A Limit box counts only when projection_box_size finds it usable.
    if (m_hasLimit) {
        const float size = projection_box_size(m_limitMin, m_limitMax);
        if (size > 0.0f)
            return size;
    }
    // Without a usable Limit: a box around every solid's geometry and the camera's target.
    bool any = false;
    Point lo, hi;
    auto grow = [&](const Point& p, float r) {
        // Points or radii that are not finite are skipped, so one broken solid cannot blow up the
        // planes.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(r))
            return;
        if (!any) {
            lo.Set(p.x - r, p.y - r, p.z - r);
            hi.Set(p.x + r, p.y + r, p.z + r);
            any = true;
            return;
        }
        lo.Set(std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r));
        hi.Set(std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r));
    };
    if (m_scene) {
        for (int i = 0; i < m_scene->GetSolidCount(); ++i) {
            CSolid* solid = m_scene->GetSolid(i);
            CGeom* geometry = solid->GetGeometry();
            // Each solid counts as a cube of its bounding-sphere radius around its position.
            grow(solid->GetPosition(), geometry ? std::fabs(geometry->GetBoundingSphere().GetRadius()) : 0.0f);
        }
    }
    if (m_camera)
        grow(m_camera->GetTargetPoint(), 0.0f);
    const float size = any ? projection_box_size(lo, hi) : 0.0f;
    // A scene with no usable extent gets size 1, so the planes sit at 0.002 and 2.
    return size > 0.0f ? size : 1.0f;
}

void CGLRenderer::UpdateProjection()
{
    if (!MakeCurrent())
        return;
    CSolidCamera* camera = LiveCamera();
    if (!camera)
        return;
    const GLProjection p = projection_compute(camera->GetFieldOfView(), m_zoom, m_viewLeft, m_viewTop, m_viewWidth,
                                              m_viewHeight, SceneSize());
    // The viewport follows the view area; a context keeps the size it was first made current with.
    if (m_viewWidth > 0 && m_viewHeight > 0)
        glViewport(m_viewLeft, m_viewTop, m_viewWidth, m_viewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(p.fov, p.aspect, p.zNear, p.zFar);
    // Kept for Pick, which multiplies it after its pick matrix to get the same projection narrowed
    // to one pixel.
    glGetFloatv(GL_PROJECTION_MATRIX, m_projection);
    glMatrixMode(GL_MODELVIEW);
}

int CGLRenderer::SetViewportOrigin(int x, int y)
{
    if (m_originLocked)
        return 0;
    // Moving the origin moves the far edges by the same amount, so the size is kept: x going from
    // 10 to 30 takes right from 110 to 130.
    m_viewportRight += x - m_viewportX;
    m_viewportBottom += y - m_viewportY;
    m_viewportX = x;
    m_viewportY = y;
    return 0;
}

int CGLRenderer::SetViewportSize(int width, int height)
{
    if (m_originLocked || m_sizeLocked)
        return 0;
    // Negative sizes count as 0. Drawing then keeps the old viewport, since UpdateProjection only
    // sets one for a positive size.
    width = std::max(width, 0);
    height = std::max(height, 0);
    m_viewportRight = m_viewportX + width;
    m_viewportBottom = m_viewportY + height;
    m_viewLeft = 0;
    m_viewTop = 0;
    m_viewWidth = width;
    m_viewHeight = height;
    UpdateProjection();
    return 0;
}

void CGLRenderer::ClearFrame()
{
    // Fog on keeps the clear colour already in the context. The back colour is 0xRRGGBB: 0x336699
    // clears to (0.2, 0.4, 0.6).
    if (!glIsEnabled(GL_FOG)) {
        const float r = float((m_backColor >> 16) & 0xff) / 255.0f;
        const float g = float((m_backColor >> 8) & 0xff) / 255.0f;
        const float b = float(m_backColor & 0xff) / 255.0f;
        glClearColor(r, g, b, 1.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without m_solid everything is drawn as wireframe.
    glPolygonMode(GL_FRONT_AND_BACK, m_solid ? GL_FILL : GL_LINE);
}

int CGLRenderer::DrawFrame()
{
    // The plug-in draws a frame for every script when animation is off; a script run by this
    // frame must not start another one inside it.
    if (m_drawing)
        return 0;
    if (!MakeCurrent())
        return 1;
    m_drawing = true;
    FollowWindowSize();
    if (m_resourceCache)
        m_resourceCache->FlushDeleted();
    ClearFrame();
    if (m_scene) {
        // The context is made current again below because the step's scripts may have made another
        // one current.
        RebuildScene(timeGetTime());
        // Scripts of the step may have moved the context away (another view drew meanwhile).
        if (MakeCurrent()) {
            for (int i = 0; i < m_scene->GetSolidCount(); ++i)
                if (CRenderNode* node = m_scene->GetSolid(i)->GetDrawable())
                    node->DrawAttached();
            if (m_particleRenderer)
                m_particleRenderer->Draw();
        }
    }
    if (MakeCurrent())
        SwapBuffers();
    // Cleared on every path past the guard, so the next frame can draw.
    m_drawing = false;
    return 0;
}

CSolid* CGLRenderer::Pick(int x, int y)
{
    m_pickedId = 0;
    if (!m_scene || m_drawing || !MakeCurrent())
        return nullptr;
    // Room for a record of every solid that may be hit, and more when the driver reports an
    // overflow, so that many overlapping pickable solids still give a pick.
    int records = 2;
    for (int i = 0; i < m_scene->GetSolidCount(); ++i)
        if (m_scene->GetSolid(i)->GetDrawable())
            ++records;
    std::vector<GLuint> buffer;
    GLint hits = -1;
    for (int attempt = 0; attempt < kPickAttempts && hits < 0; ++attempt) {
        // With three such solids records is 5, giving 20 entries, then 40, 80 and so on up to 640
        // on the sixth try. In selection mode glRenderMode returns a negative count on overflow,
        // which starts the next try.
        buffer.assign(std::size_t(records) * kHitEntries << attempt, 0);
        glSelectBuffer(GLsizei(buffer.size()), buffer.data());
        glRenderMode(GL_SELECT);
        glInitNames();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // Window y runs down from the top, OpenGL's up from the bottom, hence the viewport height
        // minus y.
        gluPickMatrix(x, viewport[3] - y, 1.0, 1.0, viewport);
        glMultMatrixf(m_projection);
        glMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < m_scene->GetSolidCount(); ++i) {
            CSolid* solid = m_scene->GetSolid(i);
            CRenderNode* node = solid->GetDrawable();
            if (!node)
                continue;
            // Only solids with user events push a name. A camera's node is drawn with no name, so
            // its records carry none and are passed over below.
            if (solid->HasUserEvents()) {
                glPushName(GLuint(solid->GetObjectId()));
                node->DrawAttached();
                glPopName();
            } else if (solid->IsKind(KIND_SOLID_CAMERA)) {
                node->DrawAttached();
            }
        }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glFlush();
        hits = glRenderMode(GL_RENDER);
    }
    // The first record that carries a name, in the order the records were written.
    std::int32_t id = 0;
    std::size_t p = 0;
    // Each record is a name count, two depth values and the names. Reading stops at a record that
    // would run past the buffer.
    for (GLint h = 0; h < hits && p + 3 <= buffer.size(); ++h) {
        const std::size_t names = buffer[p];
        if (p + 3 + names > buffer.size())
            break;
        if (names >= 1) {
            // The name was pushed as the object id; 0 means nothing was picked.
            id = std::int32_t(buffer[p + 3]);
            break;
        }
        p += 3 + names;
    }
    m_pickedId = id;
    return id != 0 ? m_scene->FindSolidById(id) : nullptr;
}

void CGLRenderer::AttachNode(CSolid* solid)
{
    if (!solid || !MakeCurrent())
        return;
    std::unique_ptr<CGLSolid> node;
    switch (solid->GetKind()) {
    case KIND_SOLID_CAMERA:
        node = std::make_unique<CGLCamera>();
        break;
    case KIND_SOLID_DIR_LIGHT:
    case KIND_SOLID_POINT_LIGHT:
    case KIND_SOLID_SPOT_LIGHT:
        // A light node keeps only a weak reference to the cache, so it can tell when the context
        // objects are gone.
        node = std::make_unique<CGLLight>(m_resourceCache);
        break;
    default:
        node = std::make_unique<CGLSolid>();
        break;
    }
    node->SetElement(solid);
    solid->SetDrawable(std::move(node));
    // Attaching a camera that differs from the current one makes it the camera and rebuilds the
    // projection around it.
    if (solid->IsKind(KIND_SOLID_CAMERA)) {
        auto* camera = dynamic_cast<CSolidCamera*>(solid);
        if (camera && camera != m_camera) {
            m_camera = camera;
            UpdateProjection();
        }
    }
    // The geometry drawable is made after the node is in place.
    CreateDrawable(solid);
}

CDrawable* CGLRenderer::CreateCubeDrawable(CGeom* geometry)
{
    return make_drawable<CGLCube>(m_resourceCache, geometry);
}

CDrawable* CGLRenderer::CreateBlockDrawable(CGeom* geometry)
{
    return make_drawable<CGLBlock>(m_resourceCache, geometry);
}

CDrawable* CGLRenderer::CreateTextDrawable(CGeom* geometry)
{
    return make_drawable<CGLText>(m_resourceCache, geometry);
}

CDrawable* CGLRenderer::CreatePlanDrawable(CGeom* geometry)
{
    return make_drawable<CGLPlan>(m_resourceCache, geometry);
}

CDrawable* CGLRenderer::CreateModelDrawable(CGeom* geometry)
{
    return make_drawable<CGLModel>(m_resourceCache, geometry);
}

CDrawable* CGLRenderer::CreateSphereDrawable(CGeom* geometry)
{
    return make_drawable<CGLSphere>(m_resourceCache, geometry);
}

CDrawable* CGLRenderer::CreateCylinderDrawable(CGeom* geometry)
{
    return make_drawable<CGLCylinder>(m_resourceCache, geometry);
}

CDrawable* CGLRenderer::CreateConeDrawable(CGeom* geometry)
{
    return make_drawable<CGLCone>(m_resourceCache, geometry);
}

CQEMReader* CGLRenderer::GetSolidModel(CSolid* solid)
{
    if (!solid || !solid->GetGeometry() || !solid->GetGeometry()->IsKind(KIND_GEOM_URL))
        return nullptr;
    CRenderNode* node = solid->GetDrawable();
    // Null unless the solid's drawable is a CGLModel, so only URL geometries give a model.
    auto* model = node ? dynamic_cast<CGLModel*>(node->GetAttached()) : nullptr;
    return model ? model->GetModel() : nullptr;
}
