#pragma once

#include <memory>

#include "core/SceneElement.h"

class CRenderSetting;

// Base of the scene settings (Limit, Fog). The element part is a virtual base so that whoever
// holds a setting reaches its name and kind the same way.
class CSceneSetting : public virtual CSceneElement {
public:
    CSceneSetting();
    ~CSceneSetting() override;

    // 0: the renderer applies the setting once when it attaches the scene; 1: every frame.
    unsigned char GetSettingFlag() const { return m_settingFlag; }
    void SetSettingFlag(unsigned char flag) { m_settingFlag = flag; }
    CRenderSetting* GetRenderObject() const { return m_renderObject.get(); }
    // The renderer attaches its object once; the setting keeps it for its life.
    void SetRenderObject(std::unique_ptr<CRenderSetting> object);

protected:
    unsigned char m_settingFlag = 0;
    std::unique_ptr<CRenderSetting> m_renderObject;
};
