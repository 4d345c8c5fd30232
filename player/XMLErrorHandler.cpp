#include "player/XMLErrorHandler.h"

#include <utility>

#include <xercesc/sax/SAXParseException.hpp>

#include "player/Player.h"
#include "player/XercesSupport.h"

CXMLErrorHandler::~CXMLErrorHandler() = default;

void CXMLErrorHandler::warning(const XERCES_CPP_NAMESPACE::SAXParseException& exception)
{
    Report("Warning", exception);
}

void CXMLErrorHandler::error(const XERCES_CPP_NAMESPACE::SAXParseException& exception)
{
    Report("Error", exception);
}

void CXMLErrorHandler::fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exception)
{
    Report("Fatal Error", exception);
}

void CXMLErrorHandler::resetErrors() {}

std::string CXMLErrorHandler::FormatReport(const std::string& kind, unsigned long long line,
                                           unsigned long long column, const std::string& systemId,
                                           const std::string& message)
{
    // Line and column are 64-bit in Xerces 3; the texts may be of any length.
    std::string text = "\n" + kind + " (line ";
    text += std::to_string(line);
    text += ", column ";
    text += std::to_string(column);
    text += ") in file " + systemId + " \n\nMessage: " + message;
    return text;
}

void CXMLErrorHandler::Report(const char* kind, const XERCES_CPP_NAMESPACE::SAXParseException& exception)
{
    std::string message = m_nextMessage.empty() ? xerces_to_utf8(exception.getMessage()) : m_nextMessage;
    m_nextMessage.clear();
    if (std::exchange(m_holdNext, false))
        return;
    if (!m_player)
        return;
    // The source file is named as the page named it.
    std::string systemId = xerces_to_utf8(exception.getSystemId());
    if (!m_player->GetXMLSourceName().empty() && systemId == m_player->GetXMLFilePath())
        systemId = m_player->GetXMLSourceName();
    std::string text = FormatReport(kind, exception.getLineNumber(), exception.getColumnNumber(), systemId, message);
    m_player->ReportError(text);
}
