#pragma once

#include <memory>
#include <string>

#include "core/SceneElement.h"
#include "math/Color.h"
#include "math/Point.h"
#include "geometry/images/CachedImage.h"

class CParticleEmitter;
class CSolid;

// The ParticleSystem element: the settings of a stream of particles attached to a solid. The
// particles themselves live in its CParticleEmitter, made on first use.
class CParticleSystem : public CSceneElement {
public:
    explicit CParticleSystem(const char* name = nullptr);
    // Takes the system out of its owner's list. An emitter still held here is deleted with the
    // system; one the renderer has taken is left finishing and never reads this system again.
    ~CParticleSystem() override;

    std::string GetAttribute(const std::string& name) override;

    // The owner solid (not owned); the owner keeps the system in its list.
    void SetOwner(CSolid* owner) { m_owner = owner; }
    CSolid* GetOwner() const { return m_owner; }
    // The decoded particleTexture (the image cache's): the system holds one reference to it, given
    // back when the image is replaced or the system goes.
    void SetTextureImage(CImageRef image) { m_textureImage = std::move(image); }
    CCachedImage* GetTextureImage() const { return m_textureImage.get(); }

    // The emitter, created and configured on first use. The system holds it until TakeEmitter.
    // Null when the owner's scene could not afford its pool (CSceneLimits): the system then makes
    // none and asks no more.
    CParticleEmitter* GetEmitter();
    // Hands the emitter (created on first use) to the caller, the particle renderer, which
    // deletes it once it reports finished. Null when it has already been handed over.
    std::unique_ptr<CParticleEmitter> TakeEmitter();
    // True while the current emitter belongs to the renderer.
    bool IsEmitterTaken() const { return m_emitter && !m_heldEmitter; }
    // The current emitter without creating one; may be null.
    CParticleEmitter* PeekEmitter() const { return m_emitter; }
    // Copies the settings into the emitter; null (and nothing) without one. The maximum number,
    // position, rotation, shape, rendering, blending and texture reach an emitter only when it is
    // made.
    CParticleEmitter* ConfigureEmitter();

    // Keyword codes of the texts.
    int GetShapeCode() const;
    int GetRenderingCode() const;
    bool IsTransparent() const;
    static int ShapeCode(const std::string& keyword);
    static int RenderingCode(const std::string& keyword);
    static bool IsTransparentBlending(const std::string& keyword);

    // Setters, one per attribute.
    void SetEmission(int v) { m_emission = v; }
    void SetEmissionVariation(int v) { m_emissionVariation = v; }
    void SetEmitterShape(const char* text) { m_emitterShape = text ? text : ""; }
    void SetEndColor(const Color& c) { m_endColor = c; }
    void SetEndColorVariation(const Color& c) { m_endColorVariation = c; }
    void SetEndOpacity(float v) { m_endOpacity = v; }
    void SetEndOpacityVariation(float v) { m_endOpacityVariation = v; }
    void SetEndSize(float v) { m_endSize = v; }
    void SetEndSizeVariation(float v) { m_endSizeVariation = v; }
    void SetInitialColor(const Color& c) { m_initialColor = c; }
    void SetInitialColorVariation(const Color& c) { m_initialColorVariation = c; }
    void SetInitialOpacity(float v) { m_initialOpacity = v; }
    void SetInitialOpacityVariation(float v) { m_initialOpacityVariation = v; }
    void SetInitialSize(float v) { m_initialSize = v; }
    void SetInitialSizeVariation(float v) { m_initialSizeVariation = v; }
    void SetLifeSpan(int ms) { m_lifeSpan = ms; }
    void SetLifeSpanVariation(int ms) { m_lifeSpanVariation = ms; }
    void SetMaximumNumber(int v) { m_maximumNumber = v; }
    void SetParticleRendering(const char* text) { m_particleRendering = text ? text : ""; }
    void SetParticleBlending(const char* text) { m_particleBlending = text ? text : ""; }
    void SetPitchVariation(float degrees) { m_pitchVariation = degrees; }
    void SetPosition(const Point& p) { m_position = p; }
    void SetRotation(const Point& degrees) { m_rotation = degrees; }
    void SetScale(const Point& s) { m_scale = s; }
    void SetSpeed(float v) { m_speed = v; }
    void SetSpeedVariation(float v) { m_speedVariation = v; }
    // 0 runs the system, anything else stops it (the reader passes the negated "state" flag).
    void SetState(int stopped) { m_stopped = stopped; }
    // A null or empty text means no texture.
    void SetParticleTexture(const char* url) { m_particleTexture = url ? url : ""; }
    void SetWeight(float v) { m_weight = v; }
    void SetWeightVariation(float v) { m_weightVariation = v; }
    void SetYawVariation(float degrees) { m_yawVariation = degrees; }

    // Getters.
    int GetEmission() const { return m_emission; }
    int GetEmissionVariation() const { return m_emissionVariation; }
    const std::string& GetEmitterShape() const { return m_emitterShape; }
    const Color& GetEndColor() const { return m_endColor; }
    const Color& GetEndColorVariation() const { return m_endColorVariation; }
    float GetEndOpacity() const { return m_endOpacity; }
    float GetEndOpacityVariation() const { return m_endOpacityVariation; }
    float GetEndSize() const { return m_endSize; }
    float GetEndSizeVariation() const { return m_endSizeVariation; }
    const Color& GetInitialColor() const { return m_initialColor; }
    const Color& GetInitialColorVariation() const { return m_initialColorVariation; }
    float GetInitialOpacity() const { return m_initialOpacity; }
    float GetInitialOpacityVariation() const { return m_initialOpacityVariation; }
    float GetInitialSize() const { return m_initialSize; }
    float GetInitialSizeVariation() const { return m_initialSizeVariation; }
    int GetLifeSpan() const { return m_lifeSpan; }
    int GetLifeSpanVariation() const { return m_lifeSpanVariation; }
    int GetMaximumNumber() const { return m_maximumNumber; }
    const std::string& GetParticleRendering() const { return m_particleRendering; }
    const std::string& GetParticleBlending() const { return m_particleBlending; }
    float GetPitchVariation() const { return m_pitchVariation; }
    const Point& GetPosition() const { return m_position; }
    const Point& GetRotation() const { return m_rotation; }
    const Point& GetScale() const { return m_scale; }
    float GetSpeed() const { return m_speed; }
    float GetSpeedVariation() const { return m_speedVariation; }
    int GetState() const { return m_stopped; }
    bool IsStopped() const { return m_stopped != 0; }
    const std::string& GetParticleTexture() const { return m_particleTexture; }
    float GetWeight() const { return m_weight; }
    float GetWeightVariation() const { return m_weightVariation; }
    float GetYawVariation() const { return m_yawVariation; }

protected:
    void SetDefaults();
    // A new emitter from the creation-time settings; the system holds it.
    void CreateEmitter();

private:
    friend class CParticleEmitter;
    // Called by the emitter's destructor.
    void ForgetEmitter(CParticleEmitter* emitter);

    // The current emitter (null until first use). m_heldEmitter owns it until the renderer
    // takes it; after that the renderer owns it and only the link stays.
    CParticleEmitter* m_emitter = nullptr;
    std::unique_ptr<CParticleEmitter> m_heldEmitter;
    CImageRef m_textureImage;
    CSolid* m_owner = nullptr;              // not owned
    bool m_poolRefused = false;
    int m_emission;
    int m_emissionVariation;
    std::string m_emitterShape;
    Color m_endColor;
    Color m_endColorVariation;
    float m_endOpacity;
    float m_endOpacityVariation;
    float m_endSize;
    float m_endSizeVariation;
    Color m_initialColor;
    Color m_initialColorVariation;
    float m_initialOpacity;
    float m_initialOpacityVariation;
    float m_initialSize;
    float m_initialSizeVariation;
    int m_lifeSpan;
    int m_lifeSpanVariation;
    int m_maximumNumber;
    std::string m_particleRendering;
    std::string m_particleBlending;
    float m_pitchVariation;
    Point m_position;
    Point m_rotation;
    Point m_scale;
    float m_speed;
    float m_speedVariation;
    int m_stopped;
    std::string m_particleTexture;
    float m_weight;
    float m_weightVariation;
    float m_yawVariation;
};
