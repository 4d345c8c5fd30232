#pragma once

#include <string>

#include <xercesc/sax/ErrorHandler.hpp>

class CPlayer;

// Receives the parser's warnings, errors and fatal errors and shows each as one page alert through
// the player. It neither counts nor throws.
class CXMLErrorHandler : public XERCES_CPP_NAMESPACE::ErrorHandler {
public:
    CXMLErrorHandler() = default;
    ~CXMLErrorHandler() override;

    void warning(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void error(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void resetErrors() override;

    void SetPlayer(CPlayer* player) { m_player = player; }
    // The next report shows this message instead of the parser's (for errors the document itself
    // raises inside the parser).
    void SetNextMessage(const std::string& message) { m_nextMessage = message; }
    // The next report is said elsewhere (a source the page's budget cannot afford is a failure of
    // the run that names it): no alert for it.
    void HoldNext() { m_holdNext = true; }

    // The alert text (plain, with real line breaks; the player escapes it for the page).
    static std::string FormatReport(const std::string& kind, unsigned long long line, unsigned long long column,
                                    const std::string& systemId, const std::string& message);

private:
    void Report(const char* kind, const XERCES_CPP_NAMESPACE::SAXParseException& exception);

    CPlayer* m_player = nullptr; // not owned
    std::string m_nextMessage;
    bool m_holdNext = false;
};
