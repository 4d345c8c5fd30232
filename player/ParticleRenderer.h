#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "player/ParticleRendererBase.h"

// The OpenGL particle renderer: owns the emitters handed to it, advances them every frame, deletes
// each one (with its texture) once it has stopped and its last particle died, and draws the live
// particles after the solids as points, line streaks or squares facing the viewer.
class CParticleRenderer : public CParticleRendererBase {
public:
    // makeCurrent makes the renderer's context current (textures are given back only then);
    // without it no texture is made or deleted.
    explicit CParticleRenderer(std::function<bool()> makeCurrent = {});
    ~CParticleRenderer() override;

    // Releases the emitters from the last to the first.
    void Clear() override;
    void Draw() override;
    // Makes the emitter's texture when it has an image, then keeps the emitter.
    void Add(std::unique_ptr<CParticleEmitter> emitter) override;
    bool Contains(const CParticleEmitter* emitter) const override;
    // Advances every emitter; the finished ones are released, the others keep their order.
    void Update(std::uint32_t tick) override;
    // Two triangles for every live particle drawn as a square.
    int GetTriangleCount() const override;

    int GetEmitterCount() const { return int(m_emitters.size()); }
    CParticleEmitter* GetEmitter(int i) const;
    void SetContext(std::function<bool()> makeCurrent) { m_makeCurrent = std::move(makeCurrent); }

protected:
    // Deletes the emitter's texture, then the emitter.
    virtual void ReleaseItem(std::unique_ptr<CParticleEmitter> emitter);
    // A texture of the image: RGB with 3 components, RGBA with 4, without image otherwise or when
    // the image budget cannot afford it (the image and its mipmaps are charged until the texture is
    // deleted); 0 when the context cannot be made current.
    virtual unsigned CreateTexture(const CCachedImage* image);

private:
    bool ContextCurrent() const { return m_makeCurrent && m_makeCurrent(); }

    std::vector<std::unique_ptr<CParticleEmitter>> m_emitters;
    std::function<bool()> m_makeCurrent;
    std::unordered_map<unsigned, std::int64_t> m_textureBytes; // charged to the image budget, by name
};
