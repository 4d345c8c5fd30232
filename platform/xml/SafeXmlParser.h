#pragma once

#include <cstddef>
#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

// The DOM parser for every XML text that comes from outside (scene files, pages, data islands,
// scripts), set up so that a text reads nothing but itself and cannot make the parser exhaust
// memory: no validation, no namespaces, no schema, no external DTD, every external entity read as
// empty text, at most ENTITY_EXPANSION_LIMIT entity expansions, and no internal entity whose
// replacement text is longer than ENTITY_VALUE_LIMIT characters (so that expansion adds at most
// their product to the document). Problems go to the error handler.
class CSafeXmlParser : public XERCES_CPP_NAMESPACE::XercesDOMParser {
public:
    static constexpr std::size_t ENTITY_EXPANSION_LIMIT = 1000;
    static constexpr std::size_t ENTITY_VALUE_LIMIT = 16384;

    // Construct only while Xerces is initialised; the handler must outlive the parser.
    explicit CSafeXmlParser(XERCES_CPP_NAMESPACE::ErrorHandler& errorHandler);
    ~CSafeXmlParser() override;

    void entityDecl(const XERCES_CPP_NAMESPACE::DTDEntityDecl& entityDecl, const bool isPEDecl,
                    const bool isIgnored) override;

protected:
    // The parse is about to stop on the internal entity `name`, whose value is too long. The
    // scanner turns the stop into a fatal error with a generic text; this is where the owner
    // notes its own reason for the handler to show instead.
    virtual void RefuseLongEntity(const std::string& name) = 0;

private:
    class RefusingResolver : public XERCES_CPP_NAMESPACE::XMLEntityResolver {
    public:
        XERCES_CPP_NAMESPACE::InputSource* resolveEntity(XERCES_CPP_NAMESPACE::XMLResourceIdentifier* id) override;
    };

    XERCES_CPP_NAMESPACE::SecurityManager m_securityManager;
    RefusingResolver m_resolver;
};
