#include "platform/xml/SafeXmlParser.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLNotationDecl.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>
#include <xercesc/validators/common/ContentSpecNode.hpp>

#include <vector>

#include "platform/text/Utf8.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

std::string text_of(const XMLCh* text)
{
    return text ? utf8_from_utf16(text) : std::string();
}

} // namespace

CSafeXmlParserHeap::CSafeXmlParserHeap(std::shared_ptr<CXmlHeapMeter> heap)
    : m_heap(heap ? std::move(heap) : std::make_shared<CXmlHeapMeter>())
{
}

CSafeXmlParser::CSafeXmlParser(ErrorHandler& errorHandler, std::shared_ptr<CXmlHeapMeter> heap)
    : CSafeXmlParserHeap(std::move(heap)), XercesDOMParser(nullptr, m_heap.get())
{
    m_securityManager.setEntityExpansionLimit(ENTITY_EXPANSION_LIMIT);
    setValidationScheme(Val_Never);
    setDoNamespaces(false);
    setDoSchema(false);
    setLoadSchema(false);
    setLoadExternalDTD(false);
    setCreateEntityReferenceNodes(false);
    setDisableDefaultEntityResolution(true);
    setXMLEntityResolver(&m_resolver);
    setSecurityManager(&m_securityManager);
    setErrorHandler(&errorHandler);
}

CSafeXmlParser::~CSafeXmlParser()
{
    m_heap->Unbound();
}

void CSafeXmlParser::Refuse(const std::string& reason)
{
    RefuseDocument(reason);
    // The scanner reports it as a fatal error where it stands, and ends the parse.
    ThrowXML(RuntimeException, XMLExcepts::Gen_UnexpectedEOF);
}

void CSafeXmlParser::CountName(const XMLCh* name)
{
    if (name && !m_names.Admit(name))
        Refuse("the text uses more than " + std::to_string(NAME_LIMIT) + " different element and attribute names");
}

void CSafeXmlParser::CountNames(const XMLElementDecl& elemDecl, const RefVectorOf<XMLAttr>& attrList, XMLSize_t attrCount)
{
    CountName(elemDecl.getFullName());
    for (XMLSize_t i = 0; i < attrCount; ++i)
        CountName(attrList.elementAt(i)->getQName());
}

void CSafeXmlParser::startDocument()
{
    m_names.Clear();
    m_heap->Unbound();
    XercesDOMParser::startDocument();
}

void CSafeXmlParser::startElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                                  const RefVectorOf<XMLAttr>& attrList, const XMLSize_t attrCount, const bool isEmpty,
                                  const bool isRoot)
{
    // Before the element is built: building a wide one is what costs.
    CountNames(elemDecl, attrList, attrCount);
    XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
}

void CSafeXmlParser::elementDecl(const DTDElementDecl& decl, const bool isIgnored)
{
    CountName(decl.getFullName());
    // The names its content model mentions are names of the document too. A model nests as
    // deep as its text: walked without recursion.
    std::vector<const ContentSpecNode*> pending{decl.getContentSpec()};
    while (!pending.empty()) {
        const ContentSpecNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        if (node->getType() == ContentSpecNode::Leaf && node->getElement())
            CountName(node->getElement()->getRawName());
        pending.push_back(node->getSecond());
        pending.push_back(node->getFirst());
    }
    XercesDOMParser::elementDecl(decl, isIgnored);
}

void CSafeXmlParser::startAttList(const DTDElementDecl& elemDecl)
{
    CountName(elemDecl.getFullName());
    XercesDOMParser::startAttList(elemDecl);
}

void CSafeXmlParser::attDef(const DTDElementDecl& elemDecl, const DTDAttDef& attDef, const bool ignoring)
{
    CountName(attDef.getFullName());
    const XMLAttDef::DefAttTypes type = attDef.getDefaultType();
    if (type == XMLAttDef::Default || type == XMLAttDef::Fixed || type == XMLAttDef::Required_And_Fixed)
        Refuse("default attribute values are not accepted (the attribute \"" + text_of(attDef.getFullName()) +
               "\" of \"" + text_of(elemDecl.getFullName()) + "\")");
    XercesDOMParser::attDef(elemDecl, attDef, ignoring);
}

void CSafeXmlParser::entityDecl(const DTDEntityDecl& entityDecl, const bool isPEDecl, const bool isIgnored)
{
    if (!isIgnored && !entityDecl.isExternal() && entityDecl.getValueLen() > ENTITY_VALUE_LIMIT) {
        const XMLCh* name = entityDecl.getName();
        RefuseLongEntity(text_of(name));
        ThrowXML1(RuntimeException, XMLExcepts::Gen_UnexpectedEOF, name);
    }
    CountName(entityDecl.getName());
    XercesDOMParser::entityDecl(entityDecl, isPEDecl, isIgnored);
}

void CSafeXmlParser::notationDecl(const XMLNotationDecl& notDecl, const bool isIgnored)
{
    CountName(notDecl.getName());
    XercesDOMParser::notationDecl(notDecl, isIgnored);
}

void CSafeXmlParser::startIntSubset()
{
    XercesDOMParser::startIntSubset();
    m_heap->Bound(DOCTYPE_MEMORY_LIMIT, [this] {
        Refuse("the document type takes more than " + std::to_string(DOCTYPE_MEMORY_LIMIT >> 20) + " MB of memory");
    });
}

void CSafeXmlParser::endIntSubset()
{
    // The subset's text goes into the document under the bound too.
    XercesDOMParser::endIntSubset();
    m_heap->Unbound();
}

void CSafeXmlParser::error(const unsigned int errCode, const XMLCh* const msgDomain, const XMLErrorReporter::ErrTypes errType,
                           const XMLCh* const errorText, const XMLCh* const systemId, const XMLCh* const publicId,
                           const XMLFileLoc lineNum, const XMLFileLoc colNum)
{
    if (errType == XMLErrorReporter::ErrType_Fatal)
        m_heap->Unbound();
    XercesDOMParser::error(errCode, msgDomain, errType, errorText, systemId, publicId, lineNum, colNum);
}

InputSource* CSafeXmlParser::RefusingResolver::resolveEntity(XMLResourceIdentifier*)
{
    // Nothing of the local disk reaches attributes or text that page scripts can read back.
    static const XMLByte nothing[1] = {0};
    return new MemBufInputSource(nothing, 0, "refused-external-entity", false);
}
