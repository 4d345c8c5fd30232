#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include "platform/xml/XmlHeapMeter.h"
#include "platform/xml/XmlNameSet.h"

// Holds the heap meter of a safe parser, so that it exists before the parser is built on it.
class CSafeXmlParserHeap {
protected:
    explicit CSafeXmlParserHeap(std::shared_ptr<CXmlHeapMeter> heap);
    std::shared_ptr<CXmlHeapMeter> m_heap;
};

// The DOM parser for every XML text that comes from outside (scene files, pages, data islands,
// scripts), set up so that a text reads nothing but itself and cannot make the parser exhaust
// memory or time: no validation, no namespaces, no schema, no external DTD, every external entity
// read as empty text, at most ENTITY_EXPANSION_LIMIT entity expansions, no internal entity whose
// replacement text is longer than ENTITY_VALUE_LIMIT characters (so that expansion adds at most
// their product to the document), at most NAME_LIMIT different names and no default attribute
// values (see NAME_LIMIT), and a document type that takes at most DOCTYPE_MEMORY_LIMIT bytes.
// Problems go to the error handler; a refused text ends with one fatal error at the place it went
// too far.
class CSafeXmlParser : private CSafeXmlParserHeap, public XERCES_CPP_NAMESPACE::XercesDOMParser {
public:
    static constexpr std::size_t ENTITY_EXPANSION_LIMIT = 1000;
    static constexpr std::size_t ENTITY_VALUE_LIMIT = 16384;
    // Different element, attribute, entity and notation names of one text. Xerces keeps every
    // name of a document in one table of a fixed number of lists, so each name it looks up costs
    // in proportion to the different names already there: past a few thousand a text took time
    // that grew with the square of its names. Default attribute values are refused outright:
    // Xerces builds every default of an element again for each declaration of its attributes and
    // copies them into every such element, so a short document type multiplied without bound.
    static constexpr std::size_t NAME_LIMIT = 4096;
    // Bytes that reading a document type's internal subset may take (its declarations, what its
    // content models name, its text kept for the document). Xerces builds the whole of one
    // declaration before it reports it: a content model of a million names took a gigabyte
    // before anything could count them. The bound stops the parse at the allocation that would
    // pass it. Scene files and pages need a few kilobytes; a declaration with attributes for each
    // of 4,000 names fits.
    static constexpr std::size_t DOCTYPE_MEMORY_LIMIT = std::size_t(16) << 20;

    // Construct only while Xerces is initialised; the handler must outlive the parser. The parser
    // and the documents it makes live on heap (a new meter when none is given).
    explicit CSafeXmlParser(XERCES_CPP_NAMESPACE::ErrorHandler& errorHandler,
                            std::shared_ptr<CXmlHeapMeter> heap = nullptr);
    ~CSafeXmlParser() override;

    // Parses a text held in memory (systemId names it). A start tag that passes NAME_LIMIT is
    // then placed at the name that passed it (RefusedPlace): the scanner reports the tag's end,
    // where it stands once the whole tag is read.
    void ParseText(std::string_view text, const char* systemId);
    // Where the last parse was refused, when the parser knows it better than the scanner:
    // overwrites line and column (from 1) and answers true; else leaves them and answers false.
    bool RefusedPlace(XMLFileLoc& line, XMLFileLoc& column) const;
    // The meter the parser and its documents live on: whoever adopts a document keeps it as long.
    const std::shared_ptr<CXmlHeapMeter>& GetHeap() const { return m_heap; }

    void startDocument() override;
    void startElement(const XERCES_CPP_NAMESPACE::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const XERCES_CPP_NAMESPACE::RefVectorOf<XERCES_CPP_NAMESPACE::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
    void elementDecl(const XERCES_CPP_NAMESPACE::DTDElementDecl& decl, const bool isIgnored) override;
    void startAttList(const XERCES_CPP_NAMESPACE::DTDElementDecl& elemDecl) override;
    void attDef(const XERCES_CPP_NAMESPACE::DTDElementDecl& elemDecl, const XERCES_CPP_NAMESPACE::DTDAttDef& attDef,
                const bool ignoring) override;
    void entityDecl(const XERCES_CPP_NAMESPACE::DTDEntityDecl& entityDecl, const bool isPEDecl,
                    const bool isIgnored) override;
    void notationDecl(const XERCES_CPP_NAMESPACE::XMLNotationDecl& notDecl, const bool isIgnored) override;
    void startIntSubset() override;
    void endIntSubset() override;
    // A fatal error ends the parse wherever it stands: the document type's bound ends with it.
    void error(const unsigned int errCode, const XMLCh* const msgDomain,
               const XERCES_CPP_NAMESPACE::XMLErrorReporter::ErrTypes errType, const XMLCh* const errorText,
               const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc lineNum,
               const XMLFileLoc colNum) override;

protected:
    // The parse is about to stop on the internal entity `name`, whose value is too long. The
    // scanner turns the stop into a fatal error with a generic text; this is where the owner
    // notes its own reason for the handler to show instead.
    virtual void RefuseLongEntity(const std::string& name) = 0;
    // The same for the other refusals: reason says why ("the text uses more than 4096 different
    // element and attribute names").
    virtual void RefuseDocument(const std::string& reason) = 0;
    // Counts the names of a start tag; stops the parse past NAME_LIMIT. startElement does it
    // before the element is built; a subclass that builds no document calls it itself.
    void CountNames(const XERCES_CPP_NAMESPACE::XMLElementDecl& elemDecl,
                    const XERCES_CPP_NAMESPACE::RefVectorOf<XERCES_CPP_NAMESPACE::XMLAttr>& attrList, XMLSize_t attrCount);

private:
    class RefusingResolver : public XERCES_CPP_NAMESPACE::XMLEntityResolver {
    public:
        XERCES_CPP_NAMESPACE::InputSource* resolveEntity(XERCES_CPP_NAMESPACE::XMLResourceIdentifier* id) override;
    };

    void CountName(const XMLCh* name);
    // Notes where the name at index `name` of the start tag just read (0 its element's name) is
    // in the text, when the text is known and the tag is in it.
    void PlaceTagName(const XERCES_CPP_NAMESPACE::XMLElementDecl& elemDecl, std::size_t name);
    // Stops the parse with the reason given to RefuseDocument.
    [[noreturn]] void Refuse(const std::string& reason);

    XERCES_CPP_NAMESPACE::SecurityManager m_securityManager;
    RefusingResolver m_resolver;
    CXmlNameSet m_names{NAME_LIMIT};
    std::string_view m_text; // of ParseText, while it parses
    XMLFileLoc m_refusedLine = 0;
    XMLFileLoc m_refusedColumn = 0;
};
