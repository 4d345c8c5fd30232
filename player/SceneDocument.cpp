#include "player/SceneDocument.h"

#include "core/Scene.h"

CSceneDocument::~CSceneDocument() = default;

void CSceneDocument::AppendChild(const std::string&, const std::string&) {}

void CSceneDocument::CreateNode(const std::string&, const std::string&) {}

std::string CSceneDocument::GetAttribute(const std::string& nodeId, const std::string& attrName)
{
    if (!m_scene)
        return std::string();
    CSceneElement* element = m_scene->FindElement(nodeId.c_str());
    return element ? element->GetAttribute(attrName) : std::string();
}

void CSceneDocument::SetAttribute(const std::string&, const std::string&, const std::string&) {}

void CSceneDocument::SetPlayer(CPlayer* player)
{
    m_player = player;
}

void CSceneDocument::SetSourceFile(const std::string& path)
{
    m_sourceId.clear();
    m_sourceFile = path;
    for (char& c : m_sourceFile) {
        if (c == '|')
            c = ':';
    }
}

void CSceneDocument::SetSourceId(const std::string& id)
{
    m_sourceFile.clear();
    m_sourceId = id;
}

bool CSceneDocument::AcceptAttribute(const std::string& attrName, std::string& value)
{
    if (m_updateState == UPDATE_RUNNING) {
        if (m_currentNodeId == m_updateNodeId && attrName == m_updateAttrName) {
            value = m_updateAttrValue;
            m_updateState = UPDATE_APPLIED;
            return true;
        }
        return false;
    }
    if (m_updateState == UPDATE_APPLIED)
        return false;
    return true;
}

void CSceneDocument::BeginAttributeUpdate(const std::string& nodeId, const std::string& attrName,
                                          const std::string& attrValue)
{
    m_updateNodeId = nodeId;
    m_updateAttrName = attrName;
    m_updateAttrValue = attrValue;
    m_updateState = UPDATE_RUNNING;
}

void CSceneDocument::EndAttributeUpdate()
{
    m_updateState = UPDATE_LOADED;
}
