#pragma once

#include <memory>

#include "player/GLSolid.h"

class CGLResourceCache;
class CSolidLight;

// The node of a light solid: it holds one OpenGL light while the light is on, moves it with the
// solid and draws the solid's geometry glowing in the light's colour.
class CGLLight : public CGLSolid {
public:
    // The cache stands for the rendering context: the light is given back only while the context
    // still exists.
    explicit CGLLight(std::weak_ptr<CGLResourceCache> context);
    // Gives its OpenGL light back.
    ~CGLLight() override;

    // Applies the light again, so that a changed state takes effect.
    void UpdateTransform() override;
    void DrawAttached() override;
    // Binds the light and applies it.
    void SetElement(CSceneObject* element) override;
    // Moves the OpenGL light with a solid that is not fixed.
    void Update() override;
    void SetAttached(std::shared_ptr<CDrawable> drawable) override;

    // GL_LIGHT0 + i while it holds one, else -1.
    int GetLight() const { return m_light; }

    // OpenGL takes spot cut-offs in [0, 90] (or 180) and exponents in [0, 128].
    static float SpotCutOff(float cutOffAngle);
    static float SpotExponent(float dropOffRate);

private:
    CSolidLight* Light() const;
    // Takes a free OpenGL light for a light that is on, gives it back when the light is off.
    void Apply();
    void SetPosition();

    int m_light = -1;
    std::weak_ptr<CGLResourceCache> m_context;
};
