#include "platform/xml/SafeXmlParser.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "platform/text/Utf8.h"

using namespace XERCES_CPP_NAMESPACE;

CSafeXmlParser::CSafeXmlParser(ErrorHandler& errorHandler)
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

CSafeXmlParser::~CSafeXmlParser() = default;

void CSafeXmlParser::entityDecl(const DTDEntityDecl& entityDecl, const bool isPEDecl, const bool isIgnored)
{
    if (!isIgnored && !entityDecl.isExternal() && entityDecl.getValueLen() > ENTITY_VALUE_LIMIT) {
        const XMLCh* name = entityDecl.getName();
        RefuseLongEntity(name ? utf8_from_utf16(name) : std::string());
        ThrowXML1(RuntimeException, XMLExcepts::Gen_UnexpectedEOF, name);
    }
    XercesDOMParser::entityDecl(entityDecl, isPEDecl, isIgnored);
}

InputSource* CSafeXmlParser::RefusingResolver::resolveEntity(XMLResourceIdentifier*)
{
    // Nothing of the local disk reaches attributes or text that page scripts can read back.
    static const XMLByte nothing[1] = {0};
    return new MemBufInputSource(nothing, 0, "refused-external-entity", false);
}
