#include "core/Scene.h"

#include "core/Solid.h"

#include <cstring>

CScene::CScene()
{
    m_kind = KIND_SCENE;
}

CScene::~CScene() = default;

void CScene::AddSolid(std::unique_ptr<CSolid> solid)
{
    if (!solid)
        return;
    solid->SetObjectId(m_nextObjectId++);
    m_solids.push_back(std::move(solid));
}

CSolid* CScene::GetSolid(int i) const
{
    if (i < 0 || i >= int(m_solids.size()))
        return nullptr;
    return m_solids[std::size_t(i)].get();
}

CSolid* CScene::FindSolid(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& solid : m_solids) {
        if (std::strcmp(solid->GetName(), name) == 0)
            return solid.get();
    }
    return nullptr;
}

CSceneElement* CScene::FindElement(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(GetName(), name) == 0)
        return this;
    return FindSolid(name);
}
