#include "core/RenderSetting.h"

CRenderSetting::~CRenderSetting() = default;

void CRenderSetting::Attach(CSceneSetting* setting)
{
    m_setting = setting;
    Apply();
}
