#include "player/Renderer.h"

#include <cstring>

#include "core/Drawable.h"
#include "core/geoms/Geom.h"
#include "core/geoms/GeomRef.h"
#include "core/geoms/GeomURL.h"
#include "core/settings/Limit.h"
#include "core/particles/ParticleEmitter.h"
#include "core/particles/ParticleSystem.h"
#include "core/RenderNode.h"
#include "core/RenderSetting.h"
#include "core/Scene.h"
#include "core/settings/SceneSetting.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "player/ParticleRendererBase.h"
#include "player/Player.h"
#include "geometry/model/QEMReader.h"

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
    if (m_camera && m_camera->GetDrawable())
        m_camera->GetDrawable()->SetSpin(angleX, angleY);
}

int CRenderer::ToggleAnimation()
{
    m_animation = m_animation ? 0 : 1;
    return m_animation;
}

void CRenderer::SetAnimation(bool on)
{
    m_animation = on ? 1 : 0;
    if (m_scene)
        m_scene->SetRunning(on);
}

CScene* CRenderer::GetScene()
{
    return m_scene;
}

CSolid* CRenderer::Pick(int, int)
{
    return nullptr;
}

void CRenderer::SetParameter(int value)
{
    m_parameter = value;
}

int CRenderer::AttachScene(CScene* scene)
{
    m_camera.Reset();
    m_zoom = 1.0f;
    m_pickedId = -1;
    m_scene = scene;
    m_hasLimit = false;
    if (!scene)
        return 0;
    m_ambient = scene->GetAmbientLight();
    for (int i = 0; i < scene->GetSolidCount(); ++i) {
        CSolid* solid = scene->GetSolid(i);
        AttachNode(solid);
        solid->SetChanged(false);
    }
    for (int i = 0; i < scene->GetSettingCount(); ++i) {
        CSceneSetting* setting = scene->GetSetting(i);
        if (setting->GetSettingFlag() != 0)
            continue;
        if (setting->GetRenderObject())
            setting->GetRenderObject()->Apply();
        else
            AttachFog(setting);
    }
    for (int i = 0; i < scene->GetSettingCount(); ++i) {
        CSceneSetting* setting = scene->GetSetting(i);
        if (setting->IsKind(KIND_LIMIT)) {
            auto* limit = static_cast<CLimit*>(setting);
            m_limitMin = limit->GetMin();
            m_limitMax = limit->GetMax();
            m_hasLimit = true;
        }
    }
    if (m_particleRenderer) {
        m_particleRenderer->Clear();
        // Clearing deleted the emitters handed over before; the systems make new ones.
        for (int i = 0; i < scene->GetSolidCount(); ++i) {
            CSolid* solid = scene->GetSolid(i);
            if (solid->GetParticleSystemCount() > 0 && solid->IsLoaded())
                RegisterEmitters(solid);
        }
    }
    UpdateProjection();
    return 0;
}

bool CRenderer::ApplyLimit(const CLimit& limit, CSolid* solid)
{
    int effect = limit.GetEffect();
    Point pos = solid->GetPosition();
    bool inside = limit.Contains(pos);
    if (solid->IsInsideLimit() && !inside) {
        if (solid->IsKind(KIND_SOLID_CAMERA)) {
            solid->SetInsideLimit(false);
        } else if (effect == CLimit::EFFECT_ABSORB) {
            MarkParticleEmitters(solid);
            m_scene->RemoveSolid(solid);
            return false;
        } else {
            // The wrap only moves the solid: its body keeps its speed and spin, and the clock
            // runs on, so the other solids lose no simulated time.
            Point lo = limit.GetMin(), hi = limit.GetMax();
            if (pos.z >= hi.z || pos.z <= lo.z)
                pos.z = -pos.z;
            if (pos.y >= hi.y || pos.y <= lo.y)
                pos.y = -pos.y;
            if (pos.x >= hi.x || pos.x <= lo.x)
                pos.x = -pos.x;
            solid->SetPosition(pos);
            solid->SetInsideLimit(false);
        }
    } else if (!solid->IsInsideLimit() && inside) {
        solid->SetInsideLimit(true);
    }
    return true;
}

void CRenderer::RebuildScene(std::uint32_t tick)
{
    if (!m_scene)
        return;
    CScene* scene = m_scene;
    if (m_player && scene->IsOnLoadPending()) {
        // Retried here on every frame until the page runs it, never through the pending script.
        scene->SetOnLoadPending(false);
        if (!m_player->ExecScriptRetriedByCaller(scene->GetOnLoad()))
            scene->SetOnLoadPending(true);
    }
    if (scene->IsLoaded())
        scene->Simulate(std::int32_t(tick));
    if (scene->GetCheckedEventCount() != 0 && m_player) {
        m_player->ExecScript(scene->GetCollisionEventScript());
        m_player->ExecScript(scene->GetProximityEventScript());
    }
    // Only absorb and cycle act on solids; the Limit is looked up once for the whole loop.
    const CLimit* limit = scene->FindLimit();
    if (limit && limit->GetEffect() != CLimit::EFFECT_ABSORB && limit->GetEffect() != CLimit::EFFECT_CYCLE)
        limit = nullptr;
    for (int i = 0; i < scene->GetSolidCount();) {
        CSolid* solid = scene->GetSolid(i);
        if (limit && !ApplyLimit(*limit, solid))
            continue; // the next solid took this index
        if (CRenderNode* node = solid->GetDrawable()) {
            if (solid->IsChanged()) {
                solid->SetChanged(false);
                node->UpdateTransform();
                if (!node->GetAttached())
                    CreateDrawable(solid);
            }
            // CreateDrawable may have dropped the node of a reference whose target is not built yet.
            if (CRenderNode* current = solid->GetDrawable())
                current->Update();
        } else {
            AttachNode(solid);
            if (CRenderNode* made = solid->GetDrawable())
                made->Update();
        }
        RegisterEmitters(solid);
        ReportModelBuildFailure(solid);
        ++i;
    }
    for (int i = 0; i < scene->GetSettingCount(); ++i) {
        CSceneSetting* setting = scene->GetSetting(i);
        if (setting->GetSettingFlag() == 0)
            continue;
        if (setting->GetRenderObject())
            setting->GetRenderObject()->Apply();
        else
            AttachFog(setting);
    }
    if (scene->IsRunning() && m_particleRenderer)
        m_particleRenderer->Update(tick);
    // The alert comes last: it runs page code, which may change the scene.
    if (m_player) {
        const std::string stop = scene->TakeSimulationStop();
        if (!stop.empty())
            m_player->ReportSimulationStop(stop);
        const std::string refused = scene->TakeLimitRefusal();
        if (!refused.empty())
            m_player->ReportSceneLimit(refused);
    }
}

void CRenderer::ReleaseDrawables()
{
    if (!m_scene)
        return;
    for (int i = 0; i < m_scene->GetSolidCount(); ++i)
        m_scene->GetSolid(i)->DeleteDrawable();
}

void CRenderer::AttachNode(CSolid*) {}

void CRenderer::CreateDrawable(CSolid* solid)
{
    if (!solid || !solid->GetDrawable() || !solid->GetGeometry())
        return;
    CRenderNode* node = solid->GetDrawable();
    CGeom* geom = solid->GetGeometry();
    std::shared_ptr<CDrawable> drawable;
    switch (geom->GetKind()) {
    case KIND_GEOM_URL: drawable.reset(CreateModelDrawable(geom)); break;
    case KIND_GEOM_CUBE: drawable.reset(CreateCubeDrawable(geom)); break;
    case KIND_GEOM_SPHERE: drawable.reset(CreateSphereDrawable(geom)); break;
    case KIND_GEOM_CYLINDER: drawable.reset(CreateCylinderDrawable(geom)); break;
    case KIND_GEOM_CONE: drawable.reset(CreateConeDrawable(geom)); break;
    case KIND_GEOM_BLOCK: drawable.reset(CreateBlockDrawable(geom)); break;
    case KIND_GEOM_PLAN: drawable.reset(CreatePlanDrawable(geom)); break;
    case KIND_GEOM_TEXT: drawable.reset(CreateTextDrawable(geom)); break;
    case KIND_REFERENCE: {
        CGeom* target = ReferenceTarget(geom);
        drawable = target ? FindDrawableByName(target->GetName()) : nullptr;
        if (!drawable) {
            solid->DeleteDrawable();
            return;
        }
        break; // shared with the target's node
    }
    default:
        break;
    }
    for (int i = 0; i < geom->GetChildCount(); ++i) {
        CGeom* child = geom->GetChild(i);
        if (child && child->GetOwner())
            if (auto* owner = dynamic_cast<CSolid*>(child->GetOwner()))
                CreateDrawable(owner);
    }
    if (!drawable)
        return;
    drawable->Build();
    node->SetAttached(std::move(drawable));
}

CGeom* CRenderer::ReferenceTarget(CGeom* reference)
{
    auto* ref = dynamic_cast<CGeomRef*>(reference);
    return ref ? ref->GetFinalTarget() : nullptr;
}

std::shared_ptr<CDrawable> CRenderer::FindDrawableByName(const char* name)
{
    if (!m_scene || !name)
        return nullptr;
    for (int i = 0; i < m_scene->GetSolidCount(); ++i) {
        CRenderNode* node = m_scene->GetSolid(i)->GetDrawable();
        if (!node || !node->GetAttached())
            continue;
        CGeom* geom = node->GetAttached()->GetElement();
        if (geom && std::strcmp(geom->GetName(), name) == 0)
            return node->ShareAttached();
    }
    return nullptr;
}

int CRenderer::EnsureNode(CSolid* solid)
{
    AttachNode(solid);
    return (!solid->GetDrawable() || !solid->GetDrawable()->GetAttached()) ? 1 : 0;
}

int CRenderer::GetTriangleCount()
{
    if (!m_scene)
        return 0;
    int count = 0;
    for (int i = 0; i < m_scene->GetSolidCount(); ++i)
        count += m_scene->GetSolid(i)->GetTriangleCount();
    if (m_particleRenderer)
        count += m_particleRenderer->GetTriangleCount();
    return count;
}

void CRenderer::ReportModelBuildFailure(CSolid* solid)
{
    // A drawable whose lists the memory left could not hold, or a shape the model could not build
    // for want of memory, is drawn empty; the player says it.
    const CRenderNode* node = solid->GetDrawable();
    if (m_player && node && node->GetAttached() && !node->GetAttached()->GetBuildFailure().empty()) {
        m_player->ReportOutOfMemory(node->GetAttached()->GetBuildFailure());
        return;
    }
    CGeom* geom = solid->GetGeometry();
    if (!m_player || !geom || geom->GetKind() != KIND_GEOM_URL)
        return;
    const CQEMReader* model = static_cast<CGeomURL*>(geom)->GetModel();
    const char* url = static_cast<CGeomURL*>(geom)->GetUrl();
    if (!model || model->GetBuildFailure().empty())
        return;
    // The model of a model source is the source the message names already.
    const std::string file =
        url && url != m_player->GetSourceForMessages() ? std::string(url) + ": " : std::string();
    m_player->ReportOutOfMemory(file + model->GetBuildFailure());
}

void CRenderer::MarkParticleEmitters(CSolid* solid)
{
    // The emitters finish: they emit no more, their particles die out, and the particle renderer
    // deletes them; they never read their system again once it is gone.
    if (!solid)
        return;
    for (int i = 0; i < solid->GetParticleSystemCount(); ++i) {
        if (CParticleEmitter* emitter = solid->GetParticleSystem(i)->GetEmitter())
            emitter->SetFinishing();
    }
}

void CRenderer::RegisterEmitters(CSolid* solid)
{
    if (!m_particleRenderer || !solid || !solid->IsLoaded())
        return;
    for (int i = 0; i < solid->GetParticleSystemCount(); ++i) {
        CParticleSystem* system = solid->GetParticleSystem(i);
        if (system->IsEmitterTaken())
            continue;
        system->GetEmitter();
        if (std::unique_ptr<CParticleEmitter> emitter = system->TakeEmitter())
            m_particleRenderer->Add(std::move(emitter));
    }
}
