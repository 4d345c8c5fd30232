#pragma once

#include <memory>
#include <vector>

#include "core/particles/Particle.h"
#include "math/Color.h"
#include "math/Matrix4.h"
#include "math/Point.h"
#include "math/WorkBudget.h"
#include "geometry/images/CachedImage.h"

class CParticleSystem;

// Emitter shape codes (the particle system's "emitterShape" keywords).
enum ParticleShape : int {
    PARTICLE_SHAPE_POINT = 0,
    PARTICLE_SHAPE_CYLINDER = 1,
    PARTICLE_SHAPE_LINE = 2,
    PARTICLE_SHAPE_PLANE = 3,
    PARTICLE_SHAPE_SPHERE = 4,
    PARTICLE_SHAPE_CIRCLE = 5,
    PARTICLE_SHAPE_DISC = 6,
    PARTICLE_SHAPE_GEOMETRY = 7,
    PARTICLE_SHAPE_SURFACE = 8,
};

// Rendering codes (the "particleRendering" keywords).
enum ParticleRendering : int {
    PARTICLE_RENDER_POINTS = 0,
    PARTICLE_RENDER_LINES = 1,
    PARTICLE_RENDER_SQUARES = 2,
};

// The particle engine of one particle system: a fixed pool of records, a free list and a live
// list (in birth order). Spawning places new particles on the emitter shape at the system's rate;
// every update moves and ages the living ones and returns the dead ones to the pool.
//
// Ownership: the system creates its emitter and holds it until the particle renderer takes it
// (CParticleSystem::TakeEmitter); from then on the renderer owns it and deletes it once Update
// reports false. The two keep a link to each other that each side clears when it goes: a system
// that is deleted first leaves its emitter finishing and unlinked, so the emitter never reads it
// again; an emitter that is deleted first makes its system create a new one on next use.
class CParticleEmitter {
public:
    // maximumNumber is capped to [0, PoolLimit]; all records are made here.
    CParticleEmitter(CParticleSystem* system, int maximumNumber, const Point& position,
                     const Point& rotation, CImageRef image, int renderingCode,
                     int transparent, int shapeCode, int recycle);
    ~CParticleEmitter();
    CParticleEmitter(const CParticleEmitter&) = delete;
    CParticleEmitter& operator=(const CParticleEmitter&) = delete;

    // The largest pool an emitter makes, whatever the scene asks for.
    static constexpr int PoolLimit = 100000;
    // What the pool was charged to its scene (CSceneLimits), given back when the emitter goes.
    void HoldCharge(CWorkCharge charge) { m_charge = std::move(charge); }

    // Configuration (CParticleSystem::ConfigureEmitter).
    void SetYawVariation(float degrees) { m_yawVariation = degrees; }
    void SetPitchVariation(float degrees) { m_pitchVariation = degrees; }
    void SetSpeed(float speed, float variation);
    void SetSizes(float initial, float initialVariation, float end, float endVariation);
    void SetLifeSpan(int span, int variation);
    void SetWeight(float weight, float variation);
    void SetEmission(int emission, int variation);
    void SetScale(const Point& scale) { m_scale = scale; }
    void SetColors(const Color& initial, const Color& initialVariation, const Color& end,
                   const Color& endVariation);
    void SetStopped(bool stopped) { m_stopped = stopped ? 1 : 0; }
    bool IsStopped() const { return m_stopped != 0; }

    // No more spawning; the living particles die out, then Update returns false.
    void SetFinishing() { m_finishing = 1; }
    bool IsFinishing() const { return m_finishing != 0; }

    // Advances to time t (milliseconds). False once a finishing emitter has no particle left.
    bool Update(int t);
    // The number of records on the live list.
    int GetParticleCount() const { return int(m_live.size()); }
    // Live particles in birth order, i in [0, GetParticleCount()); null otherwise.
    const Particle* GetParticle(int i) const;

    // What the particle renderer reads.
    int GetRenderingCode() const { return m_renderingCode; }
    bool IsTransparent() const { return m_transparent != 0; }
    CCachedImage* GetImage() const { return m_image.get(); }
    unsigned GetTextureName() const { return m_textureName; }
    void SetTextureName(unsigned name) { m_textureName = name; }

    // The system this emitter serves; null once the system is gone.
    CParticleSystem* GetSystem() const { return m_system; }
    int GetShapeCode() const { return m_shapeCode; }
    int GetMaximumNumber() const { return m_maximumNumber; }
    const Matrix4& GetPlacement() const { return m_placement; }
    const Matrix4& GetPreviousPlacement() const { return m_previousPlacement; }
    const Point& GetRotation() const { return m_rotation; }
    const Point& GetPosition() const { return m_position; }
    const Point& GetScale() const { return m_scale; }
    float GetYawVariation() const { return m_yawVariation; }
    float GetPitchVariation() const { return m_pitchVariation; }
    float GetSpeed() const { return m_speed; }
    float GetSpeedVariation() const { return m_speedVariation; }
    int GetLifeSpan() const { return m_lifeSpan; }
    int GetLifeSpanVariation() const { return m_lifeSpanVariation; }
    int GetEmission() const { return m_emission; }
    int GetEmissionVariation() const { return m_emissionVariation; }
    float GetInitialSize() const { return m_initialSize; }
    float GetInitialSizeVariation() const { return m_initialSizeVariation; }
    float GetEndSize() const { return m_endSize; }
    float GetEndSizeVariation() const { return m_endSizeVariation; }
    float GetWeight() const { return m_weight; }
    float GetWeightVariation() const { return m_weightVariation; }
    const Color& GetInitialColor() const { return m_initialColor; }
    const Color& GetInitialColorVariation() const { return m_initialColorVariation; }
    const Color& GetEndColor() const { return m_endColor; }
    const Color& GetEndColorVariation() const { return m_endColorVariation; }
    float GetCarried() const { return m_carried; }

private:
    friend class CParticleSystem;
    // Called by the system's destructor: forget it and finish.
    void DetachSystem();

    // The owner's transform, moved by the position and turned by the rotation.
    void ComputePlacement(Matrix4& out) const;
    void UpdatePlacement();
    void SpawnParticle(Particle& particle, int t);
    void SampleShape(Point& p, Point& d);
    // Unit direction for pitch and yaw in degrees, turned into the world by the placement.
    Point Direction(float pitch, float yaw) const;
    Point RandomDirection() const;
    // Places a local point between the previous and the current placement.
    Point Place(const Point& local, float w) const;
    // A surface point and normal of the owner's geometry; the origin and (1, 1, 1) without one.
    void SurfacePoint(Point& q, Point& n) const;

    unsigned char m_finishing = 0;
    unsigned char m_stopped = 0;
    Point m_rotation;
    Point m_position;
    Matrix4 m_previousPlacement;
    Matrix4 m_placement;
    Point m_scale{1.0f, 1.0f, 1.0f};
    CParticleSystem* m_system; // not owned
    int m_renderingCode;
    int m_transparent;
    int m_recycle;
    int m_shapeCode;
    float m_carried = 0.0f;
    int m_maximumNumber;
    CWorkCharge m_charge;
    std::unique_ptr<Particle[]> m_pool;
    // The free list is a ring over the pool (taken from the front, returned at the back), the
    // live list keeps birth order; both hold at most the pool size, reserved up front so that
    // no update allocates.
    std::vector<Particle*> m_free;
    std::size_t m_freeHead = 0;
    std::size_t m_freeCount = 0;
    std::vector<Particle*> m_live;
    float m_yawVariation = 0.0f;
    float m_pitchVariation = 0.0f;
    float m_speed = 0.0f;
    float m_speedVariation = 0.0f;
    int m_lifeSpan = 0;
    int m_lifeSpanVariation = 0;
    Color m_initialColor;
    Color m_initialColorVariation{0.0f, 0.0f, 0.0f, 0.0f};
    Color m_endColor;
    Color m_endColorVariation{0.0f, 0.0f, 0.0f, 0.0f};
    float m_initialSize = 0.0f;
    float m_initialSizeVariation = 0.0f;
    float m_endSize = 0.0f;
    float m_endSizeVariation = 0.0f;
    float m_weight = 0.0f;
    float m_weightVariation = 0.0f;
    int m_emission = 0;
    int m_emissionVariation = 0;
    // The emitter may outlive its system (it finishes its particles): it keeps the image itself.
    CImageRef m_image;
    unsigned m_textureName = 0;
    int m_lastTime = -1;
    int m_previousTime = 0;
};
