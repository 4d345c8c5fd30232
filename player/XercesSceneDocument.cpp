#include "player/XercesSceneDocument.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>

#include "core/ElementKind.h"
#include "core/geoms/Geom.h"
#include "core/Scene.h"
#include "core/settings/SceneSetting.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "core/events/TimerEvent.h"
#include "platform/services/PageBudget.h"
#include "player/Player.h"
#include "player/XercesSupport.h"

using namespace XERCES_CPP_NAMESPACE;

void CXercesSceneDocument::DocumentRelease::operator()(DOMDocument* document) const
{
    if (document)
        xerces_guarded(false, [&] {
            document->release();
            return true;
        });
}

CXercesSceneDocument::CXercesSceneDocument()
{
    m_dom = &m_xdom;
}

CXercesSceneDocument::~CXercesSceneDocument()
{
    // The handles go before their documents, and all of it before the platform member ends
    // Xerces.
    m_removedElements.clear(); // released with their documents
    m_xdom.SetDocument(nullptr);
    m_createdIn.clear();
    m_documents.clear();
}

void CXercesSceneDocument::SetPlayer(CPlayer* player)
{
    CSceneDocument::SetPlayer(player);
    m_errorHandler.SetPlayer(player);
}

// --- loading

bool CXercesSceneDocument::Load()
{
    if (!m_platform.IsReady() || m_sourceFile.empty())
        return true;
    if (!m_scene)
        return false; // nothing to build into

    // A parser for each load, on the new document's own heap: what the document holds beyond its
    // load is then what the page's edits added.
    auto heap = std::make_shared<CXmlHeapMeter>();
    // The page's document: what it holds is the page's to afford.
    heap->ChargeTo(&CPageBudget::Get());
    DocumentPtr parsed(nullptr, DocumentRelease{heap});
    const bool parsedWithoutException = xerces_guarded(false, [&] {
        CXercesSceneParser parser(m_errorHandler, heap);
        // A local file only: the path is never taken for a URL that the parser would fetch.
        XercesString path = xerces_from_utf8(m_sourceFile);
        LocalFileInputSource source(path.c_str());
        parser.parse(source);
        parsed.reset(parser.adoptDocument());
        return true;
    });
    // A parse the budget stopped leaves part of a document: it is no source.
    if (!parsedWithoutException || !parsed || heap->BudgetRefused() ||
        !xerces_guarded(false, [&] { return parsed->getDocumentElement() != nullptr; })) {
        // The scene and the document that scripts edit stay as they were. A source the page
        // cannot afford fails the run, as a scene past its limits does.
        if (heap->BudgetRefused() && m_player)
            m_player->ReportSceneLimit(CPageBudget::Get().RefusalText());
        return false;
    }

    // The document shown until now may go once no created element uses it.
    if (const DOMDocument* shown = m_xdom.GetDocument())
        m_mayGo.push_back(shown);
    DOMDocument* document = parsed.get();
    m_documents.emplace(document, LoadedDocument{std::move(parsed)});
    m_xdom.SetDocument(document);
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(m_sourceFile, sizeError);
    RebuildIdIndexWhileBuilding(sizeError ? 0 : std::size_t(size));
    ReleaseUnusedDocuments();

    const bool built = xerces_guarded(false, [&] {
        ResetScene();
        BuildElement(m_xdom.GetDocumentElement());
        m_updateState = UPDATE_LOADED;
        return true;
    });
    // The build's reads add the attributes they ask for: the load's too.
    m_documents.at(document).loadedBytes = heap->InUse();
    return built;
}

CXercesSceneDocument::EditHold CXercesSceneDocument::GetEditHold()
{
    EditHold held = CXmlSceneDocument::GetEditHold();
    for (const auto& [document, d] : m_documents)
        held.bytes += std::int64_t(d.document.get_deleter().heap->InUse()) - std::int64_t(d.loadedBytes);
    return held;
}

void CXercesSceneDocument::OnCreatedFiled(XmlNode element)
{
    if (const DOMNode* node = CXercesDom::ToNode(element))
        ++m_createdIn[node->getOwnerDocument()];
}

void CXercesSceneDocument::OnCreatedUnfiled(XmlNode element)
{
    const DOMNode* node = CXercesDom::ToNode(element);
    const auto count = node ? m_createdIn.find(node->getOwnerDocument()) : m_createdIn.end();
    if (count == m_createdIn.end())
        return;
    if (--count->second == 0) {
        // The current document stays whatever it holds; an earlier one may go now.
        if (count->first != m_xdom.GetDocument())
            m_mayGo.push_back(count->first);
        m_createdIn.erase(count);
    }
}

void CXercesSceneDocument::ReleaseUnusedDocuments()
{
    const DOMDocument* current = m_xdom.GetDocument();
    for (const DOMDocument* document : std::exchange(m_mayGo, {})) {
        ++m_releaseWork;
        if (document != current && !m_createdIn.count(document))
            m_documents.erase(document);
    }
}

bool CXercesSceneDocument::ResetScene()
{
    if (!m_scene)
        return false;
    // No timer script of the old scene may fire into the new one.
    if (m_player)
        m_player->CancelPageTimers(*m_scene);
    m_unfiledSetting.reset();
    ForgetAllSceneTexts();
    m_scene->Clear();
    m_scene->Initialize();
    m_currentSolid = nullptr;
    return true;
}

// --- attribute policy

std::string CXercesSceneDocument::GetAttributeText(XmlNode element, std::string_view name)
{
    return m_xdom.GetOrAddAttribute(element, name); // the reader's names appear in the document
}

// --- readers particular to this binding

bool CXercesSceneDocument::ReadSolid(XmlNode node, CSolid* solid)
{
    if (!node)
        return false;
    solid = SolidToRead(node, solid);
    if (!solid)
        return false;
    ReadSolidAttributes(node, solid);
    return true;
}

bool CXercesSceneDocument::ReadSolidCamera(XmlNode node)
{
    CSolidCamera* camera = ReadCameraAttributes(node);
    return camera && FinishCamera(node, camera);
}

bool CXercesSceneDocument::ReadTimerEvent(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    CEvent* event = ReadEventAttributes(node, parentId);
    if (!event || event->GetEventType() != EVENT_TIMER || !*event->GetHandler())
        return false;
    auto* timer = static_cast<CTimerEvent*>(event);
    // handler("owner","event"); the names are escaped, the handler is page code.
    const CEventTarget* owner = timer->GetOwner();
    std::string call = CEventTarget::FormatScriptCall({timer->GetHandler(), owner ? owner->GetName() : "", timer->GetName()});

    float at = 0.0f;
    if (ReadFloatAttribute(node, "at", at)) {
        timer->SetAt(at);
        if (m_player) {
            if (timer->GetAtTimerId() != 0)
                m_player->ClearTimeout(timer->GetAtTimerId());
            timer->SetAtTimerId(m_player->SetTimeout(call, at));
        }
    }
    float every = 0.0f;
    if (ReadFloatAttribute(node, "every", every)) {
        timer->SetEvery(every);
        // The view starts the interval; a running one is stopped so that it restarts with the
        // new period.
        if (m_player && timer->GetIntervalTimerId() != -1) {
            m_player->ClearInterval(timer->GetIntervalTimerId());
            timer->SetIntervalTimerId(-1);
        }
    }
    return true;
}
