#pragma once

#include "core/RenderSetting.h"

// The renderer's object of a Fog setting: linear fog from the eye to the visibility distance,
// in the fog's colour, which is also the colour the frame is cleared with.
class CGLFog : public CRenderSetting {
public:
    CGLFog() = default;
    ~CGLFog() override;

    void Apply() override;

    // Linear fog needs an end beyond its start (0); a visibility of 0 or less fogs everything.
    static float FogEnd(float visibility);
};
