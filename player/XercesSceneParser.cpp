#include "player/XercesSceneParser.h"

#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "player/XMLErrorHandler.h"
#include "player/XercesSupport.h"

using namespace XERCES_CPP_NAMESPACE;

CXercesSceneParser::CXercesSceneParser(CXMLErrorHandler& errorHandler) : m_errorHandler(errorHandler)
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
    setErrorHandler(&m_errorHandler);
}

CXercesSceneParser::~CXercesSceneParser() = default;

void CXercesSceneParser::entityDecl(const DTDEntityDecl& entityDecl, const bool isPEDecl, const bool isIgnored)
{
    if (!isIgnored && !entityDecl.isExternal() && entityDecl.getValueLen() > ENTITY_VALUE_LIMIT) {
        // The scanner turns an exception from here into a fatal error and stops; the handler
        // shows our reason instead of the exception's generic text.
        m_errorHandler.SetNextMessage("The entity '" + xerces_to_utf8(entityDecl.getName()) + "' has more than " +
                                      std::to_string(ENTITY_VALUE_LIMIT) + " characters of replacement text");
        ThrowXML1(RuntimeException, XMLExcepts::Gen_UnexpectedEOF, entityDecl.getName());
    }
    XercesDOMParser::entityDecl(entityDecl, isPEDecl, isIgnored);
}

InputSource* CXercesSceneParser::RefusingResolver::resolveEntity(XMLResourceIdentifier*)
{
    // A scene names no file but itself: nothing of the local disk reaches attributes or text
    // that page scripts can read back.
    static const XMLByte nothing[1] = {0};
    return new MemBufInputSource(nothing, 0, "refused-external-entity", false);
}
