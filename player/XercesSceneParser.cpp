/*
 * Reports the safe parser's refusals to the page through the scene's error handler, as the message
 * it shows next, and builds the text for an entity whose replacement is too long.
 */
#include "player/XercesSceneParser.h"

#include "player/XMLErrorHandler.h"

CXercesSceneParser::CXercesSceneParser(CXMLErrorHandler& errorHandler, std::shared_ptr<CXmlHeapMeter> heap)
    : CSafeXmlParser(errorHandler, std::move(heap)), m_errorHandler(errorHandler)
{
}

CXercesSceneParser::~CXercesSceneParser() = default;

void CXercesSceneParser::RefuseLongEntity(const std::string& name)
{
    m_errorHandler.SetNextMessage("The entity '" + name + "' has more than " + std::to_string(ENTITY_VALUE_LIMIT) +
                                  " characters of replacement text");
}

void CXercesSceneParser::RefuseDocument(const std::string& reason)
{
    // The page's budget: the document says so once, as a failure of the run.
    if (GetHeap()->BudgetRefused()) {
        // After a budget refusal no reason text is set; the handler holds its next message
        // instead.
        m_errorHandler.HoldNext();
        return;
    }
    m_errorHandler.SetNextMessage(reason);
}
