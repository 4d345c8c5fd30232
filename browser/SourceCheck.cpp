#include "browser/SourceCheck.h"

#include <cstdint>
#include <cstring>

#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "geometry/images/ImageBudget.h"
#include "geometry/images/JpegImage.h"
#include "geometry/model/ModelCache.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/QemLimits.h"
#include "geometry/model/QemMessage.h"
#include "platform/html/HtmlXml.h"
#include "platform/text/RegularFile.h"
#include "platform/xml/SafeXmlParser.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

// What the plug-in plays, for a source that is something else.
constexpr const char* kExpected = " (an XML file whose root element is Scene, or a .vtz model)";

bool ends_with(const std::string& text, const char* tail)
{
    std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The first problem of the parse, worded for the user: where and why, or the parser's own reason
// for a refused entity.
class FirstError : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { Keep(e); }
    void fatalError(const SAXParseException& e) override { Keep(e); }
    void resetErrors() override {}

    bool Failed() const { return !m_text.empty(); }
    const std::string& Text() const { return m_text; }
    // The parser knows better where it refused the text.
    void Replace(XMLFileLoc line, XMLFileLoc column)
    {
        m_line = line;
        m_column = column;
        if (m_refused.empty())
            m_text = Placed();
    }
    std::string m_refused; // set by the parser before the fatal error it causes
    std::string m_reason;  // the same, said where the parse stopped

private:
    void Keep(const SAXParseException& e)
    {
        if (!m_text.empty())
            return;
        m_line = e.getLineNumber();
        m_column = e.getColumnNumber();
        m_message = m_reason.empty() ? html_xml_to_utf8(e.getMessage()) : m_reason;
        m_text = !m_refused.empty() ? m_refused : Placed();
    }
    std::string Placed() const
    {
        return "line " + std::to_string(m_line) + ", column " + std::to_string(m_column) + ": " + m_message;
    }
    std::string m_text;
    XMLFileLoc m_line = 0;
    XMLFileLoc m_column = 0;
    std::string m_message;
};

// The one hardened parser every outside text goes through, with this check's own reason for an
// entity whose value is too long. The check wants the first problem and the root element's name,
// not the document: the scanner reads the whole text all the same, but no node is made. (Made and
// dropped again, the document of a scene of 32,000 solids, about 100 MB, went back to the system
// and the plug-in's own load had to take it anew, page by page.)
class CheckParser : public CSafeXmlParser {
public:
    explicit CheckParser(FirstError& handler) : CSafeXmlParser(handler), m_handler(handler) {}

    const std::string& Root() const { return m_root; }

    void startElement(const XMLElementDecl& element, const unsigned int, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool, const bool isRoot) override
    {
        // Held to the names the plug-in's own parse takes.
        CountNames(element, attributes, count);
        if (isRoot)
            m_root = html_xml_to_utf8(element.getFullName());
    }
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {}
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void startEntityReference(const XMLEntityDecl&) override {}
    void endEntityReference(const XMLEntityDecl&) override {}

protected:
    void RefuseLongEntity(const std::string& name) override
    {
        m_handler.m_refused = "the entity '" + name + "' has more than " + std::to_string(ENTITY_VALUE_LIMIT) +
                              " characters of replacement text";
    }
    void RefuseDocument(const std::string& reason) override { m_handler.m_reason = reason; }

private:
    FirstError& m_handler;
    std::string m_root;
};

std::string check_scene(const std::string& path, const std::string& name)
{
    std::string text;
    int cause = 0;
    switch (read_regular_file(path, HTML_XML_TEXT_LIMIT, text, cause)) {
    case RegularFileStatus::Ok: break;
    case RegularFileStatus::NotRegular: return name + ": not a regular file";
    case RegularFileStatus::TooLarge:
        return name + ": larger than " + std::to_string(HTML_XML_TEXT_LIMIT) + " bytes";
    default: return "cannot read " + name + ": " + std::strerror(cause);
    }
    // Xerces for the length of one check; the holders are counted, so the plug-in's own use in
    // the same process is not disturbed.
    CXmlPlatform xerces;
    if (!xerces.IsReady())
        return "cannot check " + name + ": the XML parser did not start";
    FirstError handler;
    std::string root;
    const bool parsed = html_xml_guarded(false, [&] {
        CheckParser parser(handler);
        parser.ParseText(text, path.c_str());
        XMLFileLoc line = 0, column = 0;
        if (handler.Failed() && parser.RefusedPlace(line, column))
            handler.Replace(line, column);
        if (handler.Failed())
            return false;
        root = parser.Root();
        return true;
    });
    if (handler.Failed())
        return name + ": " + handler.Text();
    if (!parsed)
        return name + ": the parser stopped";
    if (root != "Scene")
        return "not a scene or a model file: " + name + " (its root element is " + root + ": a scene's is Scene)";
    return std::string();
}

} // namespace

std::string browser_check_model(const std::string& path, const std::string& name)
{
    QemMessageHandler shown = qem_set_message_handler([](const std::string&, const std::string&) {});
    std::string why;
    {
        CQEMReader reader(CModelCache::TEXTURE_RESOLUTION);
        if (reader.Load(path.c_str()) != 0)
            why = name + ": " + (reader.GetError().empty() ? "the model cannot be read" : reader.GetError());
    }
    qem_set_message_handler(std::move(shown));
    return why;
}

std::string browser_check_source(const std::string& path, const std::string& name)
{
    if (ends_with(path, ".xml"))
        return check_scene(path, name);
    // The reader says best what is wrong with a file named as a model, whatever it holds.
    if (ends_with(path, ".vtz"))
        return browser_check_model(path, name);
    // The plug-in takes a source by its name's ending: a scene or a model under another name is
    // refused for the name.
    if (qem_file_has_model_tag(path))
        return name + " holds a model, which the player takes only from a file whose name ends in \".vtz\"";
    if (check_scene(path, name).empty())
        return name + " holds a scene, which the player takes only from a file whose name ends in \".xml\"";
    return "not a scene or a model file: " + name + kExpected;
}

bool browser_is_model_file(const std::string& path)
{
    return ends_with(path, ".vtz") || qem_file_has_model_tag(path);
}

std::string browser_check_download(const std::string& path, const std::string& name)
{
    return browser_is_model_file(path) ? browser_check_model(path, name) : std::string();
}

std::string browser_check_image(const std::string& path, const std::string& name)
{
    CRegularFile file;
    switch (file.Open(path, std::uint64_t(QEM_MAX_IMAGE_BYTES))) {
    case RegularFileStatus::Ok: break;
    case RegularFileStatus::NotRegular: return name + ": not a regular file";
    case RegularFileStatus::TooLarge:
        return name + ": larger than " + std::to_string(QEM_MAX_IMAGE_BYTES) + " bytes, more than an image file may hold";
    case RegularFileStatus::Missing: return "cannot load " + name + ": no such file";
    default: return "cannot read " + name + ": " + std::strerror(file.GetError());
    }
    unsigned char start[2] = {};
    std::size_t got = 0;
    if (file.Read(reinterpret_cast<char*>(start), sizeof start, got) != RegularFileStatus::Ok)
        return "cannot read " + name + ": " + std::strerror(file.GetError());
    if (got == 0)
        return name + ": the file is empty";
    // Every JPEG file starts with the marker of the image's start.
    if (got < sizeof start || start[0] != 0xFF || start[1] != 0xD8)
        return name + ": not a JPEG image";
    int width = 0, height = 0, components = 0;
    ImagePixels pixels;
    switch (jpeg_load_file(path, width, height, components, pixels)) {
    case JPEG_DECODED: return std::string();
    case JPEG_OVER_BUDGET: {
        const std::int64_t limit = CImageBudget::Get().GetLimit();
        const std::int64_t mib = limit >> 20;
        return name + ": the image budget of " +
               (mib << 20 == limit ? std::to_string(mib) + " MiB" : std::to_string(limit) + " bytes") +
               " cannot afford it";
    }
    default: return name + ": the JPEG image is damaged, cut short or too large";
    }
}
