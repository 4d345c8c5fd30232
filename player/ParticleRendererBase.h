#pragma once

#include <cstdint>
#include <memory>

class CCachedImage;
class CParticleEmitter;

// Keeps the particle emitters of the attached scene (owning them once handed over), advances them
// every frame and draws their live particles after the solids.
class CParticleRendererBase {
public:
    CParticleRendererBase() = default;
    CParticleRendererBase(const CParticleRendererBase&) = delete;
    CParticleRendererBase& operator=(const CParticleRendererBase&) = delete;
    virtual ~CParticleRendererBase();

    // Releases every emitter.
    virtual void Clear() = 0;
    virtual void Draw() = 0;
    // Takes the emitter over.
    virtual void Add(std::unique_ptr<CParticleEmitter> emitter) = 0;
    virtual bool Contains(const CParticleEmitter* emitter) const = 0;
    // Advances every emitter to the tick and releases the finished ones.
    virtual void Update(std::uint32_t tick) = 0;
    virtual int GetTriangleCount() const = 0;
};
