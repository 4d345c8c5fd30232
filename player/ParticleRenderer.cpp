#include "player/ParticleRenderer.h"

#include <GL/gl.h>

#include "core/particles/ParticleEmitter.h"
#include "math/Matrix4.h"
#include "geometry/images/CachedImage.h"
#include "geometry/images/ImageBudget.h"
#include "player/GLResourceCache.h"

CParticleRenderer::CParticleRenderer(std::function<bool()> makeCurrent) : m_makeCurrent(std::move(makeCurrent)) {}

CParticleRenderer::~CParticleRenderer()
{
    Clear();
}

CParticleEmitter* CParticleRenderer::GetEmitter(int i) const
{
    if (i < 0 || i >= GetEmitterCount())
        return nullptr;
    return m_emitters[std::size_t(i)].get();
}

void CParticleRenderer::Clear()
{
    while (!m_emitters.empty()) {
        std::unique_ptr<CParticleEmitter> last = std::move(m_emitters.back());
        m_emitters.pop_back();
        ReleaseItem(std::move(last));
    }
}

void CParticleRenderer::ReleaseItem(std::unique_ptr<CParticleEmitter> emitter)
{
    if (!emitter)
        return;
    const GLuint name = emitter->GetTextureName();
    if (name != 0 && ContextCurrent())
        glDeleteTextures(1, &name);
    // A texture left undeleted goes with its context: its bytes come back either way.
    if (auto charged = m_textureBytes.find(name); name != 0 && charged != m_textureBytes.end()) {
        CImageBudget::Get().Release(charged->second);
        m_textureBytes.erase(charged);
    }
}

void CParticleRenderer::Add(std::unique_ptr<CParticleEmitter> emitter)
{
    if (!emitter)
        return;
    if (emitter->GetImage())
        emitter->SetTextureName(CreateTexture(emitter->GetImage()));
    m_emitters.push_back(std::move(emitter));
}

unsigned CParticleRenderer::CreateTexture(const CCachedImage* image)
{
    if (!image || !ContextCurrent())
        return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const int components = image->GetComponents();
    if (image->GetPixels() && image->GetWidth() > 0 && image->GetHeight() > 0 && (components == 3 || components == 4))
        if (const std::int64_t bytes =
                CGLResourceCache::UploadMipmaps(image->GetWidth(), image->GetHeight(), components, image->GetPixels()))
            m_textureBytes[name] = bytes;
    return name;
}

bool CParticleRenderer::Contains(const CParticleEmitter* emitter) const
{
    for (const auto& e : m_emitters)
        if (e.get() == emitter)
            return true;
    return false;
}

void CParticleRenderer::Update(std::uint32_t tick)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_emitters.size(); ++i) {
        if (m_emitters[i]->Update(int(tick))) {
            if (kept != i)
                m_emitters[kept] = std::move(m_emitters[i]);
            ++kept;
        } else {
            ReleaseItem(std::move(m_emitters[i]));
        }
    }
    m_emitters.resize(kept);
}

int CParticleRenderer::GetTriangleCount() const
{
    int count = 0;
    for (const auto& e : m_emitters)
        if (e->GetRenderingCode() == PARTICLE_RENDER_SQUARES)
            count += 2 * e->GetParticleCount();
    return count;
}

void CParticleRenderer::Draw()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    // Depth-tested, but particles do not hide each other.
    glDepthMask(GL_FALSE);
    for (const auto& emitter : m_emitters) {
        const int count = emitter->GetParticleCount();
        glBlendFunc(GL_SRC_ALPHA, emitter->IsTransparent() ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
        switch (emitter->GetRenderingCode()) {
        case PARTICLE_RENDER_POINTS:
            glDisable(GL_TEXTURE_2D);
            glPointSize(2.0f);
            glBegin(GL_POINTS);
            for (int i = 0; i < count; ++i) {
                const Particle* p = emitter->GetParticle(i);
                glColor4f(p->m_color.red, p->m_color.green, p->m_color.blue, p->m_color.alpha);
                glVertex3f(p->m_position.x, p->m_position.y, p->m_position.z);
            }
            glEnd();
            break;
        case PARTICLE_RENDER_LINES:
            glDisable(GL_TEXTURE_2D);
            glBegin(GL_LINES);
            for (int i = 0; i < count; ++i) {
                const Particle* p = emitter->GetParticle(i);
                const Color& a = p->m_previousColor;
                const Color& b = p->m_color;
                glColor4f(a.red, a.green, a.blue, a.alpha);
                glVertex3f(p->m_previousPosition.x, p->m_previousPosition.y, p->m_previousPosition.z);
                glColor4f(b.red, b.green, b.blue, b.alpha);
                glVertex3f(p->m_position.x, p->m_position.y, p->m_position.z);
            }
            glEnd();
            break;
        default: {
            if (emitter->GetImage() && emitter->GetTextureName() != 0) {
                glBindTexture(GL_TEXTURE_2D, emitter->GetTextureName());
                glEnable(GL_TEXTURE_2D);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
            // Squares are laid out in eye space, so that they always face the viewer.
            Matrix4 view;
            glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            for (int i = 0; i < count; ++i) {
                const Particle* p = emitter->GetParticle(i);
                Point e;
                view.TransformPoint(p->m_position, e);
                const float s = p->m_size;
                glColor4f(p->m_color.red, p->m_color.green, p->m_color.blue, p->m_color.alpha);
                glBegin(GL_TRIANGLE_STRIP);
                glTexCoord2f(0.0f, 0.0f);
                glVertex3f(e.x - s, e.y + s, e.z);
                glTexCoord2f(0.0f, 1.0f);
                glVertex3f(e.x - s, e.y - s, e.z);
                glTexCoord2f(1.0f, 0.0f);
                glVertex3f(e.x + s, e.y + s, e.z);
                glTexCoord2f(1.0f, 1.0f);
                glVertex3f(e.x + s, e.y - s, e.z);
                glEnd();
            }
            glPopMatrix();
            break;
        }
        }
    }
    glPopAttrib();
}
