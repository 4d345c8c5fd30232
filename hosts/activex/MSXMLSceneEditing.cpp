// The node operations of the page scripts on the island's DOM. Every DOM result is checked: an
// element that cannot be made, named or placed leaves the island and the scene as they were.

#include "core/Scene.h"
#include "hosts/activex/MSXMLSceneDocument.h"
#include "platform/html/HtmlXml.h"

namespace {

const char* const EXTRA_PARAM = "ExtraParam";

} // namespace

void CMSXMLSceneDocument::CreateNode(const std::string& nodeType, const std::string& nodeId)
{
    DropStaleNodes();
    const std::string what = "cannot create \"" + nodeId + "\"";
    if (RefuseGrowth(what, 1, nodeType.size() + nodeId.size()) || RefuseName(nodeType, what))
        return;
    // The scene model may fail to allocate; nothing reaches the script interface.
    html_xml_guarded(false, [&] {
        XmlNode element = m_msdom.CreateElement(nodeType);
        // Listed only when complete: a refused name or id leaves nothing behind.
        if (element && m_msdom.SetAttribute(element, "id", nodeId)) {
            NoteName(nodeType);
            FileCreated(element);
        }
        return true;
    });
}

void CMSXMLSceneDocument::AppendChild(const std::string& parentId, const std::string& nodeId)
{
    DropStaleNodes();
    XmlNode child = FindCreatedById(nodeId);
    if (!child) {
        RefuseNotCreated(parentId, nodeId);
        return;
    }
    XmlNode parent = FindNodeById(parentId);
    if (!parent || RefuseAppend(parent, child, parentId, nodeId))
        return;
    // Refused as a second root or into another document.
    if (m_msdom.AppendChild(parent, child))
        ParamsMayHaveChanged(parent);
}

void CMSXMLSceneDocument::SetAttribute(const std::string& nodeId, const std::string& attributeName,
                                       const std::string& attributeValue)
{
    XmlNode element = FindNodeById(nodeId);
    if (!element)
        return;
    const std::string what = "cannot set \"" + attributeName + "\" of \"" + nodeId + "\"";
    if (RefuseName(attributeName, what) || RefuseGrowth(what, 0, attributeName.size() + attributeValue.size()) ||
        !m_msdom.SetAttribute(element, attributeName, attributeValue))
        return;
    NoteName(attributeName);
    if (attributeName == "id")
        RefileElement(element);
    else if (attributeName == "name")
        ParamsMayHaveChanged(m_msdom.GetParent(element));
}

void CMSXMLSceneDocument::UpdateXMLNode(const std::string& nodeId)
{
    XmlNode element = FindNodeById(nodeId);
    if (!element || !m_scene)
        return;
    html_xml_guarded(false, [&] {
        BuildElement(element); // an element never appended has no parent: nothing
        if (!m_walking)
            ResolveReferences();
        return true;
    });
    // Appended and built: from now on it is an element of the island like any other.
    if (!m_walking && IsBelow(element, m_msdom.GetDocumentElement()))
        EndCreated(element);
    ReleaseRemovedElements();
}

void CMSXMLSceneDocument::RemoveXMLNode(const std::string& nodeId)
{
    XmlNode element = FindNodeById(nodeId);
    if (!element)
        return;
    if (!IsBelow(element, m_msdom.GetDocumentElement())) {
        // A created element the page no longer wants is forgotten.
        if (DropCreated(element)) {
            m_removedElements.push_back(element);
            ReleaseRemovedElements();
        }
        return;
    }
    DetachedElement detached;
    if (!DetachElement(element, detached))
        return;
    m_removedElements.push_back(element);
    ForgetSceneTexts(nodeId);
    html_xml_guarded(false, [&] {
        RemoveSceneObject(detached.kind, nodeId, detached.parentId, detached.grandParentId);
        if (!m_walking)
            ResolveReferences();
        return true;
    });
    ReleaseRemovedElements();
}

void CMSXMLSceneDocument::ReleaseRemovedElements()
{
    // A walk holds the elements it is reading: nothing is released under it.
    if (m_walking || !m_msdom.IsCurrent()) {
        if (!m_msdom.IsCurrent())
            m_removedElements.clear(); // their content went with the load
        return;
    }
    for (XmlNode element : m_removedElements)
        m_msdom.ReleaseRemoved(element);
    m_removedElements.clear();
}

std::string CMSXMLSceneDocument::GetExtraParam(const std::string& nodeId, const std::string& param)
{
    XmlNode element = FindNodeById(nodeId);
    if (!element)
        return std::string();
    XmlNode extra = FindExtraParam(element, param);
    return extra ? m_msdom.GetText(extra) : std::string();
}

void CMSXMLSceneDocument::SetExtraParam(const std::string& parent, const std::string& paramName,
                                        const std::string& paramText)
{
    XmlNode element = FindNodeById(parent);
    if (!element)
        return;
    html_xml_guarded(false, [&] {
        XmlNode same = FindExtraParam(element, paramName);
        // Replacing a parameter makes a new element too, and gives the old one back.
        const std::string what = "cannot add the parameter \"" + paramName + "\" to \"" + parent + "\"";
        if (RefuseChildOf(element, what) ||
            RefuseGrowth(same ? "cannot set the parameter \"" + paramName + "\" of \"" + parent + "\"" : what, same ? 0 : 1,
                         paramName.size() + paramText.size()))
            return false;
        XmlNode extra = m_msdom.CreateElement(EXTRA_PARAM);
        if (!extra)
            return false;
        // Given back like a removed element when it is not placed, or once it replaced another.
        XmlNode unplaced = extra;
        if (m_msdom.SetAttribute(extra, "name", paramName) && m_msdom.AppendText(extra, paramText)) {
            if (same ? m_msdom.ReplaceChild(element, extra, same) : m_msdom.AppendChild(element, extra)) {
                if (same)
                    ForgetTree(same);
                FileTree(extra);
                unplaced = same;
                NoteExtraParam(element, paramName, extra);
            }
        }
        if (unplaced)
            m_removedElements.push_back(unplaced);
        return true;
    });
    ReleaseRemovedElements();
}
