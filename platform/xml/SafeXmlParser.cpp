#include "platform/xml/SafeXmlParser.h"

#include <algorithm>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLNotationDecl.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>
#include <xercesc/validators/common/ContentSpecNode.hpp>

#include <vector>

#include "platform/services/PageBudget.h"
#include "platform/text/Utf8.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

std::string text_of(const XMLCh* text)
{
    return text ? utf8_from_utf16(text) : std::string();
}

// Walks a UTF-8 text counting lines and columns as the scanner does (a line ends at LF, CR LF or
// CR; a column is one UTF-16 unit of the decoded text, from 1), until `stop` says where to end.
template <class Stop>
std::size_t walk_lines(std::string_view text, Stop stop)
{
    XMLFileLoc line = 1, column = 1;
    std::size_t i = 0;
    for (; i < text.size() && !stop(i, line, column); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && (c & 0xC0) != 0x80) {
            column += c >= 0xF0 ? 2 : 1;
        }
    }
    stop(i, line, column);
    return i;
}

// The byte offset of a line and column of the text (its end when it has no such place).
std::size_t offset_of(std::string_view text, XMLFileLoc line, XMLFileLoc column)
{
    return walk_lines(text, [&](std::size_t, XMLFileLoc l, XMLFileLoc c) { return l > line || (l == line && c >= column); });
}

// The line and column of a byte offset of the text.
void place_of(std::string_view text, std::size_t offset, XMLFileLoc& line, XMLFileLoc& column)
{
    walk_lines(text.substr(0, offset), [&](std::size_t, XMLFileLoc l, XMLFileLoc c) {
        line = l;
        column = c;
        return false;
    });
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
    m_heap->AcceptOverBudget();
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
    for (XMLSize_t i = 0; i <= attrCount; ++i) {
        const XMLCh* name = i == 0 ? elemDecl.getFullName() : attrList.elementAt(i - 1)->getQName();
        if (name && !m_names.Admit(name)) {
            PlaceTagName(elemDecl, i);
            Refuse("the text uses more than " + std::to_string(NAME_LIMIT) + " different element and attribute names");
        }
    }
}

void CSafeXmlParser::ParseText(std::string_view text, const char* systemId)
{
    m_text = text;
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), systemId, false);
    try {
        parse(source);
    } catch (...) {
        m_text = {};
        throw;
    }
    m_text = {};
}

bool CSafeXmlParser::RefusedPlace(XMLFileLoc& line, XMLFileLoc& column) const
{
    if (m_refusedLine == 0)
        return false;
    line = m_refusedLine;
    column = m_refusedColumn;
    return true;
}

void CSafeXmlParser::PlaceTagName(const XMLElementDecl& elemDecl, std::size_t name)
{
    // Only a tag of the text itself, not one an entity's replacement text made.
    const XMLScanner* scanner = getScanner();
    if (m_text.empty() || !scanner || scanner->getReaderMgr()->getCurrentEntity() != nullptr)
        return;
    // The scanner stands past the tag. (Its offset in bytes is not known for every encoding; its
    // line and column are.)
    const Locator* locator = scanner->getLocator();
    const std::size_t end = offset_of(m_text, locator->getLineNumber(), locator->getColumnNumber());
    // No attribute value holds a '<': the last one before the scanner is the tag's start.
    const std::size_t start = end > 0 ? m_text.rfind('<', end - 1) : std::string_view::npos;
    const std::string element = text_of(elemDecl.getFullName());
    if (start == std::string_view::npos || m_text.compare(start + 1, element.size(), element) != 0)
        return;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t at = start + 1;
    for (std::size_t n = 0; n < name; ++n) {
        // Past this name, its value and the blanks after them, to the next name.
        while (at < end && !blank(m_text[at]) && m_text[at] != '=' && m_text[at] != '/' && m_text[at] != '>')
            ++at;
        while (at < end && (blank(m_text[at]) || m_text[at] == '='))
            ++at;
        if (n > 0 && at < end && (m_text[at] == '"' || m_text[at] == '\'')) {
            const std::size_t close = m_text.find(m_text[at], at + 1);
            at = close == std::string_view::npos ? end : close + 1;
            while (at < end && blank(m_text[at]))
                ++at;
        }
        if (at >= end || m_text[at] == '/' || m_text[at] == '>')
            return;
    }
    place_of(m_text, at, m_refusedLine, m_refusedColumn);
}

void CSafeXmlParser::startDocument()
{
    m_names.Clear();
    m_refusedLine = 0;
    m_refusedColumn = 0;
    m_heap->Unbound();
    // A page's document stops where the page's budget cannot afford it.
    if (const CPageBudget* budget = m_heap->GetBudget())
        m_heap->RefuseOverBudget([this, budget] { Refuse(budget->RefusalText()); });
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
    if (errType == XMLErrorReporter::ErrType_Fatal) {
        m_heap->Unbound();
        m_heap->AcceptOverBudget();
    }
    XercesDOMParser::error(errCode, msgDomain, errType, errorText, systemId, publicId, lineNum, colNum);
}

InputSource* CSafeXmlParser::RefusingResolver::resolveEntity(XMLResourceIdentifier*)
{
    // Nothing of the local disk reaches attributes or text that page scripts can read back.
    static const XMLByte nothing[1] = {0};
    return new MemBufInputSource(nothing, 0, "refused-external-entity", false);
}
