// The node operations of the page scripts on the Xerces binding's DOM. Some change only the DOM,
// some carry an element into the scene. The adapter keeps every Xerces exception inside; the
// guards here catch what the scene model may throw (allocation) so that nothing reaches the
// script interface.

#include "core/Scene.h"
#include "player/XercesSceneDocument.h"
#include "player/XercesSupport.h"

namespace {

const char* const EXTRA_PARAM = "ExtraParam";

} // namespace

XmlNode CXercesSceneDocument::FindAnyElement(const std::string& id)
{
    if (XmlNode node = FindNodeById(id, m_xdom.GetDocumentElement()))
        return node;
    return FindElementById(id);
}

void CXercesSceneDocument::CreateNode(const std::string& nodeType, const std::string& nodeId)
{
    if (!HasDocument())
        return;
    const std::string what = "cannot create \"" + nodeId + "\"";
    if (RefuseGrowth(what, 1, nodeType.size() + nodeId.size()) || RefuseName(nodeType, what))
        return;
    xerces_guarded(false, [&] {
        XmlNode element = m_xdom.CreateElement(nodeType);
        // A refused name or id leaves nothing behind: the element is listed only when complete.
        if (!element || !m_xdom.SetAttribute(element, "id", nodeId))
            return false;
        NoteName(nodeType);
        FileCreated(element);
        return true;
    });
}

void CXercesSceneDocument::AppendChild(const std::string& parentId, const std::string& nodeId)
{
    if (!HasDocument())
        return;
    XmlNode child = FindElementById(nodeId);
    if (!child) {
        RefuseNotCreated(parentId, nodeId);
        return;
    }
    XmlNode parent = FindAnyElement(parentId);
    if (!parent || RefuseAppend(parent, child, parentId, nodeId))
        return;
    // Refused by the DOM when the parent belongs to another document.
    if (m_xdom.AppendChild(parent, child))
        ParamsMayHaveChanged(parent);
}

void CXercesSceneDocument::SetAttribute(const std::string& nodeId, const std::string& attributeName,
                                        const std::string& attributeValue)
{
    if (!HasDocument())
        return;
    XmlNode element = FindAnyElement(nodeId);
    if (!element)
        return;
    const std::string what = "cannot set \"" + attributeName + "\" of \"" + nodeId + "\"";
    if (RefuseName(attributeName, what) || RefuseGrowth(what, 0, attributeName.size() + attributeValue.size()) ||
        !m_xdom.SetAttribute(element, attributeName, attributeValue))
        return;
    NoteName(attributeName);
    if (attributeName == "id")
        RefileElement(element);
    else if (attributeName == "name")
        ParamsMayHaveChanged(m_xdom.GetParent(element));
}

void CXercesSceneDocument::UpdateXMLNode(const std::string& nodeId)
{
    if (!HasDocument())
        return;
    XmlNode element = FindElementById(nodeId);
    if (!element)
        element = FindNodeById(nodeId, m_xdom.GetDocumentElement());
    if (!element)
        return;
    xerces_guarded(false, [&] {
        BuildElement(element); // a created element that was never appended has no parent: nothing
        return true;
    });
    // Appended and built: from now on it is an element of the document like any other, and its
    // creation is no longer remembered.
    if (!m_walking && IsBelow(element, m_xdom.GetDocumentElement()))
        EndCreated(element);
    ReleaseRemovedElements();
}

void CXercesSceneDocument::RemoveXMLNode(const std::string& nodeId)
{
    if (!HasDocument())
        return;
    XmlNode element = FindNodeById(nodeId, m_xdom.GetDocumentElement());
    if (!element) {
        // Not in the document: a created element the page no longer wants is forgotten.
        element = FindElementById(nodeId);
        if (!element || !DropCreated(element))
            return;
        if (xerces_guarded(false, [&] { return CXercesDom::ToNode(element)->getOwnerDocument() == m_xdom.GetDocument(); })) {
            m_removedElements.push_back(element);
            ReleaseRemovedElements();
        } else if (!m_walking) {
            ReleaseUnusedDocuments(); // it may have been the last one of an earlier document
        }
        return;
    }
    DetachedElement detached;
    if (!DetachElement(element, detached))
        return;
    m_removedElements.push_back(element);
    ForgetSceneTexts(nodeId);
    xerces_guarded(false, [&] {
        return RemoveSceneObject(detached.kind, nodeId, detached.parentId, detached.grandParentId);
    });
    ReleaseRemovedElements();
}

void CXercesSceneDocument::ReleaseRemovedElements()
{
    // A walk holds the elements it is reading: nothing is released under it.
    if (m_walking)
        return;
    for (XmlNode element : m_removedElements)
        m_xdom.ReleaseRemoved(element);
    m_removedElements.clear();
}

std::string CXercesSceneDocument::GetExtraParam(const std::string& nodeId, const std::string& param)
{
    if (!m_scene || !HasDocument())
        return std::string();
    XmlNode element = FindAnyElement(nodeId);
    if (!element)
        return std::string();
    return xerces_guarded(std::string(), [&] {
        std::string text;
        if (XmlNode extra = FindExtraParam(element, param))
            m_xdom.GetFirstText(extra, text); // character data sections are not read
        return text;
    });
}

void CXercesSceneDocument::SetExtraParam(const std::string& parent, const std::string& paramName,
                                         const std::string& paramText)
{
    if (!m_scene || !HasDocument())
        return;
    XmlNode element = FindAnyElement(parent);
    if (!element)
        return;
    xerces_guarded(false, [&] {
        XmlNode same = FindExtraParam(element, paramName);
        if (same) {
            if (RefuseGrowth("cannot set the parameter \"" + paramName + "\" of \"" + parent + "\"", 0, paramText.size()))
                return false;
            // A parameter without a text child gets one: a second element of the same name would
            // never be read, since the first match answers.
            if (m_xdom.SetFirstText(same, paramText) || m_xdom.AppendText(same, paramText))
                return true;
        }
        const std::string what = "cannot add the parameter \"" + paramName + "\" to \"" + parent + "\"";
        if (RefuseChildOf(element, what) || RefuseGrowth(what, 1, paramName.size() + paramText.size()))
            return false;
        XmlNode extra = m_xdom.CreateElement(EXTRA_PARAM);
        if (!extra || !m_xdom.SetAttribute(extra, "name", paramName) || !m_xdom.AppendText(extra, paramText))
            return false; // never attached: the document is unchanged
        if (!m_xdom.AppendChild(element, extra))
            return false;
        FileTree(extra);
        if (!same)
            NoteExtraParam(element, paramName, extra); // the first of its name
        return true;
    });
}
