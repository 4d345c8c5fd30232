// Reads arbitrary text as a page file through the browser's page parser, as vantri-browser takes a
// page: its elements become the page document's, its XML data islands load from their inline
// content (a src is refused: the page has no folder to read from). Then the scene of every island
// with an id is built through the control's scene document, as a control whose source names the
// island builds it, and its clock runs for a few frames, its particle emitters emitting. Embeds,
// objects and scripts are not played.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "browser/PageParser.h"
#include "fuzz/SceneRun.h"
#include "hosts/activex/MSXMLSceneDocument.h"
#include "platform/html/HtmlPageObjects.h"
#include "platform/html/PageDocument.h"
#include "platform/html/PageElement.h"
#include "platform/html/PageWindow.h"
#include "platform/win32/HeadlessControl.h"

namespace {

// Loads the islands; remembers the ids of those that loaded.
class IslandParts : public CPageParts {
public:
    void TakeEmbed(CPageElement&) override {}
    void TakeObject(CPageElement&) override {}
    void TakeIsland(CPageElement& element, const std::string& inlineText, bool hasInline) override
    {
        std::string id;
        if (page_load_island(element, inlineText, hasInline) && element.GetAttribute("id", id))
            ids.insert(id);
    }
    void TakeScript(CPageElement&, const std::string&, long) override {}

    std::set<std::string> ids;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CXmlPlatform xerces;
    // Every input starts from a fresh headless window system (the control's message boxes are
    // recorded there).
    headless_reset();

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    HtmlXmlDocumentPtr page = page_parse(text, "page.html", error);
    if (!page)
        return 0;
    CPageWindow window; // without a resolver: every URL is refused
    IslandParts parts;
    page_take_elements(*page, window.GetDocument(), parts);
    for (const std::string& id : parts.ids) {
        CScene scene;
        CMSXMLSceneDocument doc; // goes before the scene, as the player lets it
        doc.SetPage(html_document_object(window).Get());
        doc.SetScene(scene);
        doc.SetSourceId(id);
        if (doc.Load())
            fuzz_run_scene(scene);
    }
    return 0;
}
