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
    // The scene model may fail to allocate; nothing reaches the script interface.
    html_xml_guarded(false, [&] {
        XmlNode element = m_msdom.CreateElement(nodeType);
        // Listed only when complete: a refused name or id leaves nothing behind.
        if (element && m_msdom.SetAttribute(element, "id", nodeId))
            FileCreated(element);
        return true;
    });
}

void CMSXMLSceneDocument::AppendChild(const std::string& parentId, const std::string& nodeId)
{
    DropStaleNodes();
    XmlNode child = FindCreatedById(nodeId);
    if (!child)
        return;
    if (XmlNode parent = FindNodeById(parentId))
        m_msdom.AppendChild(parent, child); // refused under its own subtree or a second root
}

void CMSXMLSceneDocument::SetAttribute(const std::string& nodeId, const std::string& attributeName,
                                       const std::string& attributeValue)
{
    XmlNode element = FindNodeById(nodeId);
    if (element && m_msdom.SetAttribute(element, attributeName, attributeValue) && attributeName == "id")
        RefileElement(element);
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
}

void CMSXMLSceneDocument::RemoveXMLNode(const std::string& nodeId)
{
    XmlNode element = FindNodeById(nodeId);
    if (!element)
        return;
    DetachedElement detached;
    if (!DetachElement(element, detached))
        return;
    html_xml_guarded(false, [&] {
        RemoveSceneObject(detached.kind, nodeId, detached.parentId, detached.grandParentId);
        if (!m_walking)
            ResolveReferences();
        return true;
    });
}

std::string CMSXMLSceneDocument::GetExtraParam(const std::string& nodeId, const std::string& param)
{
    XmlNode element = FindNodeById(nodeId);
    if (!element)
        return std::string();
    for (XmlNode child = m_msdom.GetFirstChild(element); child; child = m_msdom.GetNextSibling(child)) {
        if (m_msdom.IsElement(child) && m_msdom.GetName(child) == EXTRA_PARAM && GetAttributeText(child, "name") == param)
            return m_msdom.GetText(child);
    }
    return std::string();
}

void CMSXMLSceneDocument::SetExtraParam(const std::string& parent, const std::string& paramName,
                                        const std::string& paramText)
{
    XmlNode element = FindNodeById(parent);
    if (!element)
        return;
    html_xml_guarded(false, [&] {
        XmlNode extra = m_msdom.CreateElement(EXTRA_PARAM);
        if (!extra || !m_msdom.SetAttribute(extra, "name", paramName) || !m_msdom.AppendText(extra, paramText))
            return false; // never placed: the island is unchanged
        for (XmlNode child = m_msdom.GetFirstChild(element); child; child = m_msdom.GetNextSibling(child)) {
            if (m_msdom.IsElement(child) && m_msdom.GetName(child) == EXTRA_PARAM &&
                GetAttributeText(child, "name") == paramName) {
                if (m_msdom.ReplaceChild(element, extra, child)) {
                    ForgetTree(child);
                    FileTree(extra);
                }
                return true;
            }
        }
        if (m_msdom.AppendChild(element, extra))
            FileTree(extra);
        return true;
    });
}
