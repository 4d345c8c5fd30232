#include "platform/xml/XmlPlatform.h"

#include <xercesc/util/PlatformUtils.hpp>

CXmlPlatform::CXmlPlatform()
{
    try {
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
        m_ready = true;
    } catch (...) {
        // Xerces throws its own exceptions and out-of-memory; not ready is the answer.
    }
}

CXmlPlatform::~CXmlPlatform()
{
    if (!m_ready)
        return;
    try {
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate();
    } catch (...) {
        // Nothing is left to tell at shutdown.
    }
}
