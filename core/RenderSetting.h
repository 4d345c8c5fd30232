#pragma once

#include "core/SceneElement.h"

class CSceneSetting;

// The renderer's object attached to a scene setting (the fog).
class CRenderSetting : public CSceneElement {
public:
    CRenderSetting() = default;
    ~CRenderSetting() override;

    // Pushes the setting's values into the graphics state.
    virtual void Apply() = 0;

    // Stores the setting and applies it at once.
    void Attach(CSceneSetting* setting);
    CSceneSetting* GetSetting() const { return m_setting; }

protected:
    CSceneSetting* m_setting = nullptr; // not owned
};
