#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/XMLErrorHandler.h"
#include "player/XercesDom.h"
#include "player/XercesPlatform.h"
#include "player/XercesSceneParser.h"
#include "player/XmlSceneDocument.h"

// The plug-in's scene document on Xerces-C: parses the local XML file (see CXercesSceneParser for
// what the parser refuses to read), builds the scene, keeps the DOM for the page scripts' node
// operations, and shows parse problems as page alerts.
class CXercesSceneDocument : public CXmlSceneDocument {
public:
    CXercesSceneDocument();
    ~CXercesSceneDocument() override;

    void SetPlayer(CPlayer* player) override;

    // Parses the source file and builds its scene into the same scene object as before. A file
    // without a document element (unreadable, empty, refused by the parser) leaves the scene and
    // the document that the page scripts edit as they were and answers false.
    bool Load() override;
    // Cancels the scene's page timers, then clears and re-initialises it; false without a scene.
    bool ResetScene() override;

    // Node operations of the page scripts. An operation that finds nothing, or that the XML
    // library refuses, changes neither the document nor the scene.
    void AppendChild(const std::string& parentId, const std::string& nodeId) override;
    void CreateNode(const std::string& nodeType, const std::string& nodeId) override;
    void RemoveXMLNode(const std::string& nodeId) override;
    void SetAttribute(const std::string& nodeId, const std::string& attributeName,
                      const std::string& attributeValue) override;
    void UpdateXMLNode(const std::string& nodeId) override;
    std::string GetExtraParam(const std::string& nodeId, const std::string& param) override;
    void SetExtraParam(const std::string& parent, const std::string& paramName,
                       const std::string& paramText) override;

    // The first element made by CreateNode whose id equals id and that still counts as created
    // (see FindCreatedById); null when none.
    XmlNode FindElementById(const std::string& id) { return FindCreatedById(id); }
    bool HasDocument() const { return m_xdom.GetDocument() != nullptr; }

    // The bytes are those every document still held (the current one, and earlier ones a created
    // element keeps) has beyond what its load took.
    EditHold GetEditHold() override;
    // How many parsed documents are held: the current one and those a created element keeps.
    std::size_t GetDocumentCount() const { return m_documents.size(); }
    // How many documents the releases of unused ones have looked at, over the document's life
    // (diagnostics: each looks only at documents that may have become unused).
    std::size_t GetReleaseWork() const { return m_releaseWork; }

protected:
    // Reading an attribute the element lacks adds it with an empty value.
    std::string GetAttributeText(XmlNode element, std::string_view name) override;

    bool ReadSolid(XmlNode node, CSolid* solid) override;
    bool ReadSolidCamera(XmlNode node) override;
    bool ReadTimerEvent(XmlNode node, const std::string& parentId) override;

private:
    // A document is released before the heap it lives on.
    struct DocumentRelease {
        std::shared_ptr<CXmlHeapMeter> heap;
        void operator()(XERCES_CPP_NAMESPACE::DOMDocument* document) const;
    };
    using DocumentPtr = std::unique_ptr<XERCES_CPP_NAMESPACE::DOMDocument, DocumentRelease>;
    struct LoadedDocument {
        DocumentPtr document;
        std::size_t loadedBytes = 0; // its heap when its load had built the scene
    };

    // The element of that id: in the document first, else among the created elements.
    XmlNode FindAnyElement(const std::string& id);
    // Counts the created elements of each document, and notes a document none of them uses any
    // more as one that may go.
    void OnCreatedFiled(XmlNode element) override;
    void OnCreatedUnfiled(XmlNode element) override;
    // Releases the documents noted as unused that neither hold the current DOM nor a created
    // element: a release looks at those only, each found by its address.
    void ReleaseUnusedDocuments();
    // Gives back the memory of removed elements, once no walk can be holding them.
    void ReleaseRemovedElements();

    // Declared first: Xerces stays initialised until every other member is gone.
    CXercesPlatform m_platform;
    CXercesDom m_xdom;
    CXMLErrorHandler m_errorHandler;
    // Parsed documents taken over from their parsers, each on a heap of its own, by address; the
    // DOM's document is current. An earlier one stays while an element that CreateNode made in it
    // still counts as created.
    std::unordered_map<const XERCES_CPP_NAMESPACE::DOMDocument*, LoadedDocument> m_documents;
    // How many created elements each document holds (none: not listed), and the documents that
    // may have become unused since the last release.
    std::unordered_map<const XERCES_CPP_NAMESPACE::DOMDocument*, std::size_t> m_createdIn;
    std::vector<const XERCES_CPP_NAMESPACE::DOMDocument*> m_mayGo;
    std::size_t m_releaseWork = 0;
    // Elements removed while a walk was running (a script run from inside a reader); released
    // after it.
    std::vector<XmlNode> m_removedElements;
};
