// Writes the corpora and dictionaries of the scene and page fuzz targets into the folder given:
// scenes/ holds the example scenes, the scenes the tests load (their string literals that hold an
// element the readers know, wrapped in a Scene element when they are a scene's body), one scene
// of every element and scenes that join references to their targets, build texts and emit
// particles; pages/ the example pages, the tests' pages and pages holding those scenes as islands. scene.dict names every element the readers know and the attributes they read; page.dict
// adds the page's own tags and attributes.
//
// The element names come from the readers' table, each checked with the readers' own look-up; the
// attribute names from the readers themselves: the plug-in's document adds every attribute a
// reader asks for to the element, so once the seeds are loaded the known elements hold them all
// (beside those the seeds give).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "fuzz/MemoryFile.h"
#include "player/XercesSceneDocument.h"
#include "player/XercesSupport.h"
#include "support/RecordingPlayer.h"

namespace fs = std::filesystem;
using XERCES_CPP_NAMESPACE::DOMNode;

namespace {

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_text(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

std::vector<fs::path> files_of(const fs::path& dir, const std::string& extension)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The text of a plain string literal's body, its escapes undone (those the tests use).
std::string unescape(const std::string& body)
{
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        switch (const char c = body[++i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += c;
        }
    }
    return out;
}

// The string literals of a C++ source, plain and raw, adjacent ones joined as the compiler joins
// them; comments and character literals are passed over.
std::vector<std::string> string_literals(const std::string& source)
{
    std::vector<std::string> out;
    bool joining = false; // the last token was a string literal
    std::size_t i = 0;
    const std::size_t n = source.size();
    while (i < n) {
        const char c = source[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (source.compare(i, 2, "//") == 0) {
            const std::size_t end = source.find('\n', i);
            i = end == std::string::npos ? n : end;
            continue;
        }
        if (source.compare(i, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            continue;
        }
        const bool raw = c == 'R' && i + 1 < n && source[i + 1] == '"' &&
                         (i == 0 || !(std::isalnum(static_cast<unsigned char>(source[i - 1])) || source[i - 1] == '_'));
        if (c != '"' && !raw) {
            if (c == '\'') {
                // A character literal: its quote must not open a string.
                for (++i; i < n && source[i] != '\'' && source[i] != '\n'; ++i)
                    if (source[i] == '\\')
                        ++i;
            }
            ++i;
            joining = false;
            continue;
        }
        std::string text;
        if (raw) {
            const std::size_t open = source.find('(', i + 2);
            if (open == std::string::npos)
                break;
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = source.find(close, open + 1);
            if (end == std::string::npos)
                break;
            text = source.substr(open + 1, end - open - 1);
            i = end + close.size();
        } else {
            std::size_t end = i + 1;
            for (; end < n && source[end] != '"' && source[end] != '\n'; ++end)
                if (source[end] == '\\')
                    ++end;
            text = unescape(source.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        if (joining)
            out.back() += text;
        else
            out.push_back(std::move(text));
        joining = true;
    }
    return out;
}

// Whether the text holds a start tag of an element the readers know.
bool holds_scene_element(const std::string& text)
{
    static const std::regex tag("<([A-Za-z]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it)
        if (CXmlSceneDocument::ElementFromName((*it)[1].str()) != CXmlSceneDocument::Element::Unknown)
            return true;
    return false;
}

// The element names of the readers' table, in its order.
std::vector<std::string> element_names(const fs::path& source)
{
    const std::string text = read_text(source);
    static const std::regex entry("\\{\"([A-Za-z]+)\", Element::");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
        if (CXmlSceneDocument::ElementFromName((*it)[1].str()) != CXmlSceneDocument::Element::Unknown)
            names.push_back((*it)[1].str());
    return names;
}

// One scene of every element: each at the top and, but the scene and the solids, in a solid.
std::string every_element_scene(const std::vector<std::string>& names)
{
    std::string top, inner;
    for (const std::string& name : names) {
        if (name == "Scene")
            continue;
        top += "<" + name + " id=\"top" + name + "\"/>\n";
        if (!CXmlSceneDocument::IsSolidElement(CXmlSceneDocument::ElementFromName(name)))
            inner += "  <" + name + " id=\"in" + name + "\"/>\n";
    }
    return "<Scene id=\"world\">\n" + top + "<Solid id=\"holder\">\n" + inner + "</Solid>\n</Scene>\n";
}

// The names of the known elements and of their attributes once the scene is loaded.
void read_names(const std::string& scene, std::set<std::string>& elements, std::set<std::string>& attributes)
{
    static CMemoryFile file("vt-xml-fuzz-seed.xml");
    file.Write(scene.data(), scene.size());
    RecordingPlayer player;
    CXercesSceneDocument* doc = player.MakeSceneDocument<CXercesSceneDocument>();
    doc->SetSourceFile(file.Path());
    if (!doc->Load() || !doc->GetDom()->GetDocumentElement())
        return;
    std::vector<const DOMNode*> pending{CXercesDom::ToNode(doc->GetDom()->GetDocumentElement())};
    while (!pending.empty()) {
        const DOMNode* node = pending.back();
        pending.pop_back();
        for (const DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
            if (c->getNodeType() == DOMNode::ELEMENT_NODE)
                pending.push_back(c);
        const std::string name = xerces_to_utf8(node->getNodeName());
        if (CXmlSceneDocument::ElementFromName(name) == CXmlSceneDocument::Element::Unknown)
            continue;
        elements.insert(name);
        if (const auto* attrs = node->getAttributes())
            for (XMLSize_t i = 0; i < attrs->getLength(); ++i)
                attributes.insert(xerces_to_utf8(attrs->item(i)->getNodeName()));
    }
}

std::string dict_entry(const std::string& token)
{
    std::string out = "\"";
    for (const char c : token) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"\n";
}

// Tokens of the XML syntax itself.
const char* const XML_TOKENS[] = {"<?xml version=\"1.0\"?>", "<!DOCTYPE", "<!ENTITY", "<![CDATA[", "]]>", "<!--",
                                  "-->", "/>", "</", "=\"", "&amp;", "&lt;", "&#x", "&#", "encoding=\"UTF-16\"",
                                  "xmlns", "\xc3\xa9", "\xe2\x80\xa8"};
// What the page parser and the browser look at.
const char* const PAGE_TOKENS[] = {"<html>", "</html>", "<body", "<embed", "<object", "<param", "<xml", "</xml>",
                                   "<script", "</script>", "<div", " id=\"", " src=\"", " classid=\"clsid:",
                                   " name=\"", " value=\"", " type=\"", " language=\"", " bgcolor=\"", "SRC",
                                   "#"};

// Islands that join references to their targets and build texts' glyphs through the control,
// and a scene whose particle systems emit: what mutations of the other seeds rarely reach.
const char* const REFERENCE_ISLANDS[] = {
    "<Scene id=\"world\"><Solid id=\"a\"><GeomSphere id=\"g\" radius=\"1\"/></Solid>"
    "<Solid id=\"b\" position=\"2 0 0\"><GeomRef id=\"r\" ref=\"g\"/></Solid>"
    "<Solid id=\"t\"><GeomText id=\"words\" text=\"Vantri 3-D\" size=\"0.5\" thickness=\"0.2\"/></Solid></Scene>",
    "<Scene id=\"world\"><Solid id=\"a\"><VolSphere id=\"v\" radius=\"1\"/><GeomCube id=\"c\"/>"
    "<CollideEvent id=\"hit\" handler=\"onHit\" target=\"b\"/></Solid>"
    "<Solid id=\"b\" position=\"0 3 0\"><VolRef id=\"vr\" ref=\"v\"/><GeomRef id=\"cr\" ref=\"c\"/>"
    "<EventRef id=\"er\" ref=\"hit\"/></Solid></Scene>",
    "<Scene id=\"world\"><Solid id=\"t\" fixed=\"1\"><GeomText id=\"bold\" text=\"Bold &amp; italic\" bold=\"1\" "
    "italic=\"1\" font=\"DejaVu Sans\" size=\"2\"/><GeomText id=\"none\" text=\"?\" font=\"No Such Face\"/>"
    "<GeomText id=\"empty\" text=\"\"/></Solid><Solid id=\"u\"><GeomRef id=\"rt\" ref=\"bold\"/></Solid></Scene>",
    "<Scene id=\"world\"><Solid id=\"outer\"><GeomBlock id=\"blk\" lengthX=\"1\" lengthY=\"2\" lengthZ=\"3\"/><Solid id=\"inner\">"
    "<GeomRef id=\"r1\" ref=\"blk\"/><GeomRef id=\"r2\" ref=\"r1\"/><GeomRef id=\"r3\" ref=\"nothing\"/>"
    "</Solid></Solid><TimerEvent id=\"tick\" every=\"10\" handler=\"onTick\"/></Scene>",
    "<Scene id=\"world\"><Solid id=\"fire\" fixed=\"1\"><ParticleSystem id=\"sparks\" emission=\"100\" "
    "maximumNumber=\"50\" lifeSpan=\"100\" state=\"1\"/><GeomText id=\"label\" text=\"sparks\"/></Solid>"
    "<Solid id=\"copy\"><GeomRef id=\"lr\" ref=\"label\"/></Solid></Scene>",
};

// A page that shows an island through a control, as the page target builds it.
std::string island_page(const std::string& scene)
{
    return "<html><body>\n<object id=\"vt\" classid=\"clsid:3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01\">"
           "<param name=\"XMLID\" value=\"scene\"/></object>\n<xml id=\"scene\">" +
           scene + "</xml>\n</body></html>\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const fs::path source = VT_SOURCE_DIR, out = argv[1];
    const fs::path scenes = out / "scenes", pages = out / "pages";
    std::error_code ec;
    fs::create_directories(scenes, ec);
    fs::create_directories(pages, ec);
    CXercesPlatform xerces;

    const std::vector<std::string> names = element_names(source / "player/XmlSceneDocument.cpp");
    if (names.empty()) {
        std::fprintf(stderr, "%s: no element names found in player/XmlSceneDocument.cpp\n", argv[0]);
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> sceneSeeds, pageSeeds; // name, text
    const std::string every = every_element_scene(names);
    sceneSeeds.emplace_back("every-element.xml", every);
    pageSeeds.emplace_back("every-element.html", "<html><body>\n<xml id=\"scene\">" + every +
                                                     "</xml>\n<object id=\"c\" classid=\"clsid:00000000-0000-0000-"
                                                     "0000-000000000000\"><param name=\"SRC\" value=\"#scene\"/>"
                                                     "</object>\n</body></html>\n");
    for (std::size_t i = 0; i < std::size(REFERENCE_ISLANDS); ++i) {
        const std::string name = "references-" + std::to_string(i + 1);
        sceneSeeds.emplace_back(name + ".xml", REFERENCE_ISLANDS[i]);
        pageSeeds.emplace_back(name + ".html", island_page(REFERENCE_ISLANDS[i]));
    }
    for (const fs::path& file : files_of(source / "examples", ".xml"))
        sceneSeeds.emplace_back(file.filename().string(), read_text(file));
    for (const fs::path& file : files_of(source / "examples", ".html"))
        pageSeeds.emplace_back(file.filename().string(), read_text(file));
    for (const char* dir : {"tests/player", "tests/core", "tests/hosts/activex", "tests/browser"}) {
        for (const fs::path& file : files_of(source / dir, ".cpp")) {
            int n = 0;
            for (const std::string& text : string_literals(read_text(file))) {
                const std::string name = file.stem().string() + "-" + std::to_string(++n);
                if (text.find("<html") != std::string::npos)
                    pageSeeds.emplace_back(name + ".html", text);
                else if (holds_scene_element(text))
                    sceneSeeds.emplace_back(name + ".xml", text.find("<Scene") != std::string::npos
                                                               ? text
                                                               : "<Scene id=\"world\">" + text + "</Scene>");
            }
        }
    }

    std::set<std::string> elements, attributes;
    for (const auto& [name, text] : sceneSeeds) {
        read_names(text, elements, attributes);
        if (!write_text(scenes / name, text))
            return 1;
    }
    for (const auto& [name, text] : pageSeeds)
        if (!write_text(pages / name, text))
            return 1;
    if (elements.size() != names.size()) {
        std::fprintf(stderr, "%s: the every-element scene loads %zu of the %zu elements\n", argv[0], elements.size(),
                     names.size());
        return 1;
    }

    std::string sceneDict;
    for (const char* token : XML_TOKENS)
        sceneDict += dict_entry(token);
    for (const std::string& name : names)
        sceneDict += dict_entry("<" + name) + dict_entry("</" + name + ">");
    for (const std::string& name : attributes)
        sceneDict += dict_entry(" " + name + "=\"");
    std::string pageDict = sceneDict;
    for (const char* token : PAGE_TOKENS)
        pageDict += dict_entry(token);
    if (!write_text(out / "scene.dict", sceneDict) || !write_text(out / "page.dict", pageDict))
        return 1;
    std::printf("%zu scenes and %zu pages written; %zu elements, %zu attributes in the dictionaries\n",
                sceneSeeds.size(), pageSeeds.size(), names.size(), attributes.size());
    return 0;
}
