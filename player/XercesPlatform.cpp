#include "player/XercesPlatform.h"

#include <xercesc/util/PlatformUtils.hpp>

#include "player/XercesSupport.h"

CXercesPlatform::CXercesPlatform()
{
    m_ready = xerces_guarded(false, [] {
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
        return true;
    });
}

CXercesPlatform::~CXercesPlatform()
{
    if (m_ready)
        xerces_guarded(false, [] {
            XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate();
            return true;
        });
}
