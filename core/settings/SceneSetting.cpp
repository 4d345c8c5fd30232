/*
 * Scene setting base: tags its kind and owns the renderer object it is handed, destroying any
 * earlier one.
 */
#include "core/settings/SceneSetting.h"

#include "core/RenderSetting.h"

CSceneSetting::CSceneSetting()
{
    m_kind = KIND_SCENE_SETTING;
}

CSceneSetting::~CSceneSetting() = default;

void CSceneSetting::SetRenderObject(std::unique_ptr<CRenderSetting> object)
{
    m_renderObject = std::move(object);
}
