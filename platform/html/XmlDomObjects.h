#pragma once

#include <memory>

#include "platform/html/XmlDomInterfaces.h"

class CXmlDomDocument;

// The COM object of an island's DOM document. life expires with the document's owner; calls
// after that answer E_PAGE_GONE, as do calls on nodes of content that a later load replaced.
ComPtr<IXMLDOMDocument> xml_document_object(CXmlDomDocument& document, std::weak_ptr<const void> life);
