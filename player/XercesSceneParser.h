#pragma once

#include <cstddef>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

class CXMLErrorHandler;

// The DOM parser of scene files, set up so that a scene reads nothing but itself and cannot
// make the parser exhaust memory: no validation, no namespaces, no schema, no external DTD, every
// external entity read as empty text, at most ENTITY_EXPANSION_LIMIT entity expansions, and no
// internal entity whose replacement text is longer than ENTITY_VALUE_LIMIT characters (so that
// expansion adds at most their product to the document). Problems go to the error handler.
class CXercesSceneParser : public XERCES_CPP_NAMESPACE::XercesDOMParser {
public:
    static constexpr std::size_t ENTITY_EXPANSION_LIMIT = 1000;
    static constexpr std::size_t ENTITY_VALUE_LIMIT = 16384;

    // Construct only while Xerces is initialised; the handler must outlive the parser.
    explicit CXercesSceneParser(CXMLErrorHandler& errorHandler);
    ~CXercesSceneParser() override;

    void entityDecl(const XERCES_CPP_NAMESPACE::DTDEntityDecl& entityDecl, const bool isPEDecl,
                    const bool isIgnored) override;

private:
    class RefusingResolver : public XERCES_CPP_NAMESPACE::XMLEntityResolver {
    public:
        XERCES_CPP_NAMESPACE::InputSource* resolveEntity(XERCES_CPP_NAMESPACE::XMLResourceIdentifier* id) override;
    };

    CXMLErrorHandler& m_errorHandler;
    XERCES_CPP_NAMESPACE::SecurityManager m_securityManager;
    RefusingResolver m_resolver;
};
