#include "hosts/activex/MSXMLSceneDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/ElementKind.h"
#include "core/events/EventRef.h"
#include "core/geoms/Geom.h"
#include "core/geoms/GeomRef.h"
#include "core/Scene.h"
#include "core/settings/SceneSetting.h"
#include "core/ScriptText.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "core/events/TimerEvent.h"
#include "core/volumes/Vol.h"
#include "core/volumes/VolRef.h"
#include "platform/html/HtmlPageObjects.h"
#include "platform/html/HtmlXml.h"
#include "platform/html/PageDocument.h"
#include "platform/html/PageElement.h"
#include "platform/html/PageWindow.h"
#include "platform/html/XmlIsland.h"
#include "player/Player.h"

namespace {

// The island the document inserts for a source path, as a page would write it.
const char* const INTERNAL_ISLAND_HTML = "<XML id=\"internalXMLTag\" VALIDATEONPARSE=\"TRUE\" ASYNC=\"FALSE\"></XML>";

} // namespace

CMSXMLSceneDocument::CMSXMLSceneDocument()
{
    m_dom = &m_msdom;
}

CMSXMLSceneDocument::~CMSXMLSceneDocument()
{
    LeaveIsland();
    ClearIdIndex();
    m_msdom.Bind(nullptr);
}

CPageDocument* CMSXMLSceneDocument::Page() const
{
    return html_page_document(m_page.Get());
}

CPageWindow* CMSXMLSceneDocument::PageWindow() const
{
    CPageDocument* page = Page();
    return page ? &page->GetParentWindow() : nullptr;
}

// --- loading

bool CMSXMLSceneDocument::Load()
{
    if (!ResetScene())
        return false; // nothing to build into
    // Whatever fails below leaves the scene empty: the player owns the scene object and shows
    // nothing of it.
    CPageDocument* page = Page();
    if (!page)
        return false;
    CPageElement& root = page->GetDocumentElement();
    if (!m_sourceId.empty() || m_sourceFile.empty()) {
        CXmlIsland* island = FindIslandElement(root, m_sourceId);
        if (!island) {
            // A named island that is not on the page would otherwise leave the control blank
            // without a word; the control's own island is made by a source path load.
            if (!m_sourceId.empty() && m_sourceId != kInternalIslandId) {
                const std::string text = "no XML data island \"" + m_sourceId + "\" on the page";
                MessageBox(m_window, text.c_str(), "VantriCtl", MB_OK);
            }
            return false;
        }
        CXmlDomDocument& xml = island->GetXmlDocument();
        BindIsland(xml);
        const XmlParseError& error = xml.GetParseError();
        // The page said so of its island as it loaded it.
        if (error.errorCode == XML_ERROR_MEMORY)
            return false;
        if (error.errorCode != 0) {
            // The first island of the id decides: one message per load, however many share it.
            ShowParseError(error, m_sourceId);
            return false;
        }
        if (!HoldsScene()) {
            // Well-formed text that is no scene (nothing at all, a paragraph, a page named by
            // src) would otherwise leave the control blank without a word.
            const std::string text = "the XML data island \"" + m_sourceId + "\" holds no Scene";
            MessageBox(m_window, text.c_str(), "VantriCtl", MB_OK);
            return false;
        }
        return FinishScene();
    }
    // A source path: the control's own island, made the first time; whatever an earlier file
    // left in it (a parse error included) is replaced by this load.
    m_sourceId = kInternalIslandId;
    CXmlIsland* island = FindIslandElement(root, m_sourceId);
    if (!island) {
        if (!root.InsertAdjacentHtml("afterBegin", INTERNAL_ISLAND_HTML))
            return false;
        island = FindIslandElement(root, m_sourceId);
        if (!island)
            return false;
    }
    CXmlDomDocument& xml = island->GetXmlDocument();
    const bool loaded = xml.Load(m_sourceFile);
    BindIsland(xml);
    if (!loaded) {
        // A file that does not parse is said by the page; one the page's budget cannot afford
        // fails the run, naming the source, as a scene past its limits does.
        if (xml.GetParseError().errorCode == XML_ERROR_MEMORY && m_player)
            m_player->ReportSceneLimit(xml.GetParseError().reason);
        return false;
    }
    return FinishScene();
}

void CMSXMLSceneDocument::BindIsland(CXmlDomDocument& xml)
{
    LeaveIsland();
    m_msdom.Bind(&xml);
    ClearIdIndex();
    RebuildIdIndex();
    m_islandIndexed = true;
    // An island's content loaded anew has lost what the edits added to it.
    std::erase_if(m_islands, [](const IslandEdits& r) { return r.island->GetGeneration() != r.generation; });
    auto bound = std::find_if(m_islands.begin(), m_islands.end(), [&](const IslandEdits& r) { return r.island == &xml; });
    if (bound == m_islands.end())
        bound = m_islands.insert(m_islands.end(), IslandEdits{&xml, xml.GetGeneration(), GetIndexedCount()});
    // What the index holds beyond the content's first elements is what the page added.
    SetSourceElementCount(bound->sourceElements);
    m_otherIslands = EditHold();
    for (const IslandEdits& r : m_islands) {
        if (r.island == &xml)
            continue;
        m_otherIslands.elements += r.addedElements;
        m_otherIslands.bytes += r.island->GetEditGrowth();
    }
}

void CMSXMLSceneDocument::LeaveIsland()
{
    // Once: the index holds the island's content until then. The islands live as long as the page.
    CXmlDomDocument* island = m_msdom.GetDocument();
    const bool indexed = std::exchange(m_islandIndexed, false);
    if (!indexed || !island || !Page() || !m_msdom.IsCurrent())
        return;
    XmlNode top = m_msdom.GetDocumentElement();
    for (XmlNode element : GetCreatedElements()) {
        if (!IsBelow(element, top) && DropCreated(element))
            m_removedElements.push_back(element);
    }
    ReleaseRemovedElements();
    for (IslandEdits& r : m_islands) {
        if (r.island == island && r.generation == island->GetGeneration())
            r.addedElements = CXmlSceneDocument::GetEditHold().elements;
    }
}

CMSXMLSceneDocument::EditHold CMSXMLSceneDocument::GetEditHold()
{
    EditHold held = CXmlSceneDocument::GetEditHold();
    if (m_msdom.IsCurrent())
        held.bytes += m_msdom.GetDocument()->GetEditGrowth();
    held.elements += m_otherIslands.elements;
    held.bytes += m_otherIslands.bytes;
    return held;
}

CXmlIsland* CMSXMLSceneDocument::FindIslandElement(CPageElement& start, const std::string& id)
{
    // Iterative, so that a deeply nested page cannot exhaust the stack; children in order.
    std::vector<CPageElement*> pending{&start};
    while (!pending.empty()) {
        CPageElement* element = pending.back();
        pending.pop_back();
        std::string elementId;
        CXmlIsland* island = element->AsIsland();
        if (island && element->GetTagName() == "XML" && element->GetAttribute("id", elementId) && elementId == id)
            return island;
        for (std::size_t i = element->GetChildCount(); i > 0; --i) {
            if (CPageElement* child = element->GetChild(i - 1))
                pending.push_back(child);
        }
    }
    return nullptr;
}

namespace {

// The failing line as the message box shows it under the reason: as it is when it is text, cut
// when it is long, and said for what it is when it holds bytes that are not text (a binary file,
// control characters); nothing for an empty line.
std::string shown_line(std::string line, long number)
{
    constexpr std::size_t kShownCharacters = 160;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::size_t characters = 0;
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        bool text = n > 0 && i + n <= line.size() && !(n == 1 && ((lead < 0x20 && lead != '\t') || lead == 0x7f));
        for (std::size_t k = 1; text && k < n; ++k)
            text = (static_cast<unsigned char>(line[i + k]) & 0xc0) == 0x80;
        if (!text)
            return "(line " + std::to_string(number) + " holds bytes that are not text)";
        if (++characters == kShownCharacters)
            cut = i + n;
        i += n;
    }
    return cut < line.size() ? line.substr(0, cut) + " ..." : line;
}

} // namespace

void CMSXMLSceneDocument::ShowParseError(const XmlParseError& error, const std::string& islandId)
{
    const std::string island = "the XML data island \"" + islandId + "\"";
    // A text that could not be read has no line to point at: the reason names the file.
    if (error.line <= 0) {
        MessageBox(m_window, error.reason.c_str(), ("XML Error of " + island).c_str(), MB_OK);
        return;
    }
    // Where: the line, the column and the file of the island's src (as the page wrote it), or the
    // island of inline text.
    std::string caption = "XML Error line " + std::to_string(error.line);
    if (error.linepos > 0)
        caption += ", column " + std::to_string(error.linepos);
    caption += " of " + (!error.url.empty() ? error.url : island);
    const std::string line = shown_line(error.srcText, error.line);
    const std::string text = line.empty() ? error.reason : error.reason + "\n" + line;
    MessageBox(m_window, text.c_str(), caption.c_str(), MB_OK);
}

bool CMSXMLSceneDocument::FinishScene()
{
    if (!m_scene || !m_msdom.IsCurrent())
        return false;
    // The scene model may fail to allocate; nothing may reach the control.
    return html_xml_guarded(false, [&] {
        BuildElement(m_msdom.GetDocumentElement());
        ResolveReferences();
        m_updateState = UPDATE_LOADED;
        if (!m_scene->HasLimit())
            m_scene->AddAutomaticLimit();
        if (m_scene->GetCameraCount() == 0)
            m_scene->AddDefaultCamera();
        return true;
    });
}

void CMSXMLSceneDocument::CancelPageTimers(CTimerEvent& timer)
{
    CPageWindow* window = PageWindow();
    if (!window)
        return;
    if (timer.GetAtTimerId() != 0)
        window->ClearTimeout(timer.GetAtTimerId());
    // -1 marks an interval the view has not started.
    if (timer.GetIntervalTimerId() != 0 && timer.GetIntervalTimerId() != -1)
        window->ClearInterval(timer.GetIntervalTimerId());
}

bool CMSXMLSceneDocument::ResetScene()
{
    m_updateState = UPDATE_NOTHING_LOADED;
    LeaveIsland();
    ClearIdIndex();
    m_currentSolid = nullptr;
    if (!m_scene)
        return false; // the player gives the scene before every load
    // No timer script of the old scene may fire into the new one.
    for (int i = 0; i < m_scene->GetTimerEventCount(); ++i) {
        if (CTimerEvent* timer = m_scene->GetTimerEvent(i))
            CancelPageTimers(*timer);
    }
    m_unfiledSetting.reset();
    ForgetAllSceneTexts();
    m_scene->Clear();
    m_scene->Initialize();
    return true;
}

// --- look-ups

void CMSXMLSceneDocument::DropStaleNodes()
{
    // The island loaded new content behind the document's back: every indexed node is gone.
    if (!m_msdom.IsCurrent()) {
        ClearIdIndex();
        m_islandIndexed = false;
    }
}

XmlNode CMSXMLSceneDocument::FindNodeById(const std::string& id)
{
    return FindNodeById(id, m_msdom.GetDocumentElement());
}

XmlNode CMSXMLSceneDocument::FindNodeById(const std::string& id, XmlNode start)
{
    DropStaleNodes();
    if (XmlNode created = FindCreatedById(id))
        return created;
    return start ? CXmlSceneDocument::FindNodeById(id, start) : nullptr;
}

// --- attribute policy

std::string CMSXMLSceneDocument::GetAttributeText(XmlNode element, std::string_view name)
{
    std::string value;
    m_msdom.GetAttribute(element, name, value); // a missing attribute stays missing
    return value;
}

bool CMSXMLSceneDocument::ReadAttributeText(XmlNode element, std::string_view name, std::string& text)
{
    text = GetAttributeText(element, name);
    if (name == "id")
        return true;
    if (m_updateState == UPDATE_RUNNING) {
        // The update's target is this element's own id, whichever element is being applied.
        if (name == m_updateAttrName && PeekId(element) == m_updateNodeId) {
            text = m_updateAttrValue;
            m_updateState = UPDATE_APPLIED;
            return true;
        }
        text.clear();
        return false;
    }
    if (m_updateState == UPDATE_APPLIED) {
        text.clear();
        return false;
    }
    return true;
}

// --- readers particular to the control

bool CMSXMLSceneDocument::ReadElement(Element e, XmlNode node, const std::string* parentId)
{
    if (e == Element::ArchimedeanForce)
        return false; // the control has no Archimedean force
    return CXmlSceneDocument::ReadElement(e, node, parentId);
}

bool CMSXMLSceneDocument::ReadSolid(XmlNode node, CSolid* solid)
{
    if (!node || !m_scene)
        return false;
    solid = SolidToRead(node, solid);
    if (!solid)
        return false;
    // The clock stands still while the solid takes its attributes, then goes on as it was.
    const bool running = m_scene->IsRunning();
    m_scene->SetRunning(false);
    ReadSolidAttributes(node, solid);
    m_scene->SetRunning(running);
    return true;
}

bool CMSXMLSceneDocument::ReadSolidCamera(XmlNode node)
{
    CSolidCamera* camera = ReadCameraAttributes(node);
    if (!camera)
        return false;
    std::string target;
    if (ReadStringAttribute(node, "target", target)) {
        CSolid* aimed = GetOrCreateSolid(FindNodeById(target, m_msdom.GetDocumentElement()), target);
        if (aimed && aimed != camera)
            camera->SetTarget(aimed);
    }
    float fieldOfView = 0.0f;
    if (ReadFloatAttribute(node, "fieldOfView", fieldOfView) && fieldOfView >= 0.0f && fieldOfView <= 180.0f)
        camera->SetFieldOfView(fieldOfView);
    return FinishCamera(node, camera);
}

bool CMSXMLSceneDocument::ReadTimerEvent(XmlNode node, const std::string& parentId)
{
    CEvent* event = ReadEventAttributes(node, parentId);
    if (!event || event->GetEventType() != EVENT_TIMER)
        return false;
    auto* timer = static_cast<CTimerEvent*>(event);
    const CEventTarget* owner = timer->GetOwner();
    // handler("owner", "event"): the handler is page code, the names are escaped.
    const std::string call = std::string(timer->GetHandler()) + "(\"" +
                             script_escape_js(owner ? owner->GetName() : "") + "\", \"" +
                             script_escape_js(timer->GetName()) + "\")";
    CPageWindow* window = *timer->GetHandler() ? PageWindow() : nullptr;

    float at = 0.0f;
    if (ReadFloatAttribute(node, "at", at)) {
        timer->SetAt(at);
        if (at >= 0.0f && window) {
            if (timer->GetAtTimerId() == 0) {
                const std::int32_t delay = CPlayer::ClampDelay(at);
                timer->SetAtTimerId(window->SetTimeout(call, delay, "javascript"));
            } else {
                // A rebuild while the timeout is pending cancels it and starts none.
                window->ClearTimeout(timer->GetAtTimerId());
                timer->SetAtTimerId(0);
            }
        }
    }
    float every = 0.0f;
    if (ReadFloatAttribute(node, "every", every)) {
        timer->SetEvery(every);
        // -1 asks the view to start the interval, with the new period.
        if (every > 0.0f) {
            if (window && timer->GetIntervalTimerId() > 0)
                window->ClearInterval(timer->GetIntervalTimerId());
            timer->SetIntervalTimerId(-1);
        }
    }
    return true;
}

// --- reference elements

namespace {

CGeom* find_geometry(CScene& scene, const std::string& name, const CGeom* except)
{
    if (name.empty())
        return nullptr; // a reference that names nothing has no target
    for (int i = 0; i < scene.GetSolidCount(); ++i) {
        CGeom* g = scene.GetSolid(i)->GetGeometry();
        if (g && g != except && name == g->GetName())
            return g;
    }
    return nullptr;
}

CVol* find_volume(CScene& scene, const std::string& name, const CVol* except)
{
    if (name.empty())
        return nullptr; // a reference that names nothing has no target
    for (int i = 0; i < scene.GetSolidCount(); ++i) {
        CVol* v = scene.GetSolid(i)->GetVolume();
        if (v && v != except && name == v->GetName())
            return v;
    }
    return nullptr;
}

CEvent* find_event(CScene& scene, const std::string& name, const CEvent* except)
{
    if (name.empty())
        return nullptr; // a reference that names nothing has no target
    for (int i = 0; i < scene.GetSolidCount(); ++i) {
        CSolid* solid = scene.GetSolid(i);
        for (int j = 0; j < solid->GetEventCount(); ++j) {
            CEvent* e = solid->GetEvent(j);
            if (e && e != except && name == e->GetName())
                return e;
        }
    }
    CEvent* e = scene.FindEvent(name.c_str());
    return e != except ? e : nullptr;
}

} // namespace

bool CMSXMLSceneDocument::ReadGeomRef(XmlNode node, const std::string& parentId)
{
    if (!node || !m_scene)
        return false;
    std::string id = ReadCurrentId(node);
    CGeom* geometry = CreateGeometry(node, id, parentId);
    if (!geometry || !geometry->IsKind(KIND_REFERENCE))
        return false;
    auto* ref = static_cast<CGeomRef*>(geometry);
    std::string name;
    if (ReadStringAttribute(node, "ref", name)) {
        ref->SetReferencedName(name.c_str());
        ref->SetTarget(find_geometry(*m_scene, name, ref));
    }
    RefreshOwnerDrawable(parentId);
    return true;
}

bool CMSXMLSceneDocument::ReadVolRef(XmlNode node, const std::string& parentId)
{
    if (!node || !m_scene)
        return false;
    std::string id = ReadCurrentId(node);
    CVol* volume = CreateVolume(node, id, parentId);
    if (!volume || !volume->IsKind(KIND_VOL_REF))
        return false;
    auto* ref = static_cast<CVolRef*>(volume);
    std::string name;
    if (ReadStringAttribute(node, "ref", name)) {
        ref->SetReferencedName(name.c_str());
        ref->SetTarget(find_volume(*m_scene, name, ref));
    }
    return true;
}

bool CMSXMLSceneDocument::ReadEventRef(XmlNode node, const std::string& parentId)
{
    if (!node || !m_scene)
        return false;
    std::string id = ReadCurrentId(node);
    auto* ref = dynamic_cast<CEventRef*>(CreateEvent(node, id, parentId));
    if (!ref)
        return false;
    std::string name;
    if (ReadStringAttribute(node, "ref", name)) {
        ref->SetReferencedName(name.c_str());
        ref->SetTarget(find_event(*m_scene, name, ref));
    }
    return true;
}

void CMSXMLSceneDocument::ResolveReferences()
{
    if (!m_scene)
        return;
    // Every reference points at the object its name finds now: one whose target was deleted lets
    // go of it (the old pointer is compared, never followed), one whose name came later or was
    // built again takes the new object.
    for (int i = 0; i < m_scene->GetSolidCount(); ++i) {
        CSolid* solid = m_scene->GetSolid(i);
        CGeom* g = solid->GetGeometry();
        if (g && g->IsKind(KIND_REFERENCE)) {
            auto* ref = static_cast<CGeomRef*>(g);
            CGeom* found = find_geometry(*m_scene, ref->GetReferencedName(), ref);
            if (found != ref->GetTarget())
                ref->SetTarget(found);
        }
        CVol* v = solid->GetVolume();
        if (v && v->IsKind(KIND_VOL_REF)) {
            auto* ref = static_cast<CVolRef*>(v);
            ref->SetTarget(find_volume(*m_scene, ref->GetReferencedName(), ref));
        }
        for (int j = 0; j < solid->GetEventCount(); ++j) {
            if (auto* ref = dynamic_cast<CEventRef*>(solid->GetEvent(j)))
                ref->SetTarget(find_event(*m_scene, ref->GetReferencedName(), ref));
        }
    }
}
