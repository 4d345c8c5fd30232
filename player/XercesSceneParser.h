#pragma once

#include <memory>
#include <string>

#include "platform/xml/SafeXmlParser.h"

class CXMLErrorHandler;

// The DOM parser of scene files: the safe parser, with a refused entity told to the page through
// the scene's error handler.
class CXercesSceneParser : public CSafeXmlParser {
public:
    // Construct only while Xerces is initialised; the handler must outlive the parser. The
    // parser and its documents live on heap (a new meter when none is given).
    explicit CXercesSceneParser(CXMLErrorHandler& errorHandler, std::shared_ptr<CXmlHeapMeter> heap = nullptr);
    ~CXercesSceneParser() override;

protected:
    void RefuseLongEntity(const std::string& name) override;
    void RefuseDocument(const std::string& reason) override;

private:
    CXMLErrorHandler& m_errorHandler;
};
