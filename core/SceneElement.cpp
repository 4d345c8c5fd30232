/*
 * Default behaviour for every scene element: a null name is ignored, and every attribute reads as
 * empty text.
 */
#include "core/SceneElement.h"

CSceneElement::~CSceneElement() = default;

void CSceneElement::SetName(const char* name)
{
    if (name)
        m_name = name;
}

const char* CSceneElement::GetName() const
{
    return m_name.c_str();
}

std::string CSceneElement::GetAttribute(const std::string&)
{
    return std::string();
}
