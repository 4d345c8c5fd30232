#include "browser/SourceCheck.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "platform/xml/SafeXmlParser.h"
#include "platform/xml/XmlPlatform.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

bool ends_with(const std::string& text, const char* tail)
{
    std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string utf8(const XMLCh* text)
{
    if (!text)
        return std::string();
    TranscodeToStr out(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(out.str()), out.length());
}

// As the plug-in's parser limits them: entity expansions, and the replacement text of one entity
// (so that a small file cannot expand into gigabytes).
constexpr unsigned kEntityExpansionLimit = CSafeXmlParser::ENTITY_EXPANSION_LIMIT;
constexpr XMLSize_t kEntityValueLimit = CSafeXmlParser::ENTITY_VALUE_LIMIT;

// Thrown from a handler to stop the parse; the handler has noted why.
struct StopParse {};

// Notes the root element's name and the first fatal error; external entities read as nothing.
class CheckHandler : public DefaultHandler {
public:
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override
    {
        if (value && XMLString::stringLen(value) > kEntityValueLimit) {
            m_error = "the entity '" + utf8(name) + "' has more than " + std::to_string(kEntityValueLimit) +
                      " characters of replacement text";
            throw StopParse();
        }
    }

    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname, const Attributes&) override
    {
        if (!m_sawRoot) {
            m_sawRoot = true;
            m_root = utf8(qname);
        }
    }
    void fatalError(const SAXParseException& e) override
    {
        if (m_error.empty())
            m_error = "line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) +
                      ": " + utf8(e.getMessage());
        throw e;
    }
    void error(const SAXParseException&) override {}
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        static const XMLByte nothing[1] = {0};
        return new MemBufInputSource(nothing, 0, "refused-external-entity", false);
    }

    const std::string& Root() const { return m_root; }
    const std::string& Error() const { return m_error; }

private:
    bool m_sawRoot = false;
    std::string m_root;
    std::string m_error;
};

std::string check_scene(const std::string& path, const std::string& name)
{
    // Xerces for the length of one check; the holders are counted, so the plug-in's own use in
    // the same process is not disturbed.
    CXmlPlatform xerces;
    if (!xerces.IsReady())
        return "cannot check " + name + ": the XML parser did not start";
    CheckHandler handler;
    std::string failure;
    try {
        SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        reader->setEntityResolver(&handler);
        reader->setDeclarationHandler(&handler);
        XMLCh* xmlPath = XMLString::transcode(path.c_str());
        try {
            LocalFileInputSource source(xmlPath);
            reader->parse(source);
        } catch (...) {
            XMLString::release(&xmlPath);
            throw;
        }
        XMLString::release(&xmlPath);
    } catch (const SAXParseException&) {
    } catch (const StopParse&) {
    } catch (const XMLException& e) {
        failure = utf8(e.getMessage());
    } catch (const OutOfMemoryException&) {
        failure = "out of memory";
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    } catch (...) {
        failure = "the parser stopped";
    }
    if (!handler.Error().empty())
        return name + ": " + handler.Error();
    if (!failure.empty())
        return name + ": " + failure;
    if (handler.Root() != "Scene")
        return "not a scene or a model file: " + name;
    return std::string();
}

std::string check_model(const std::string& path, const std::string& name)
{
    // Through zlib, as the reader opens it: compressed and plain files alike.
    gzFile file = ::gzopen(path.c_str(), "rb");
    if (!file)
        return "cannot read " + name;
    char tag[4] = {};
    int n = ::gzread(file, tag, sizeof tag);
    ::gzclose(file);
    if (n != int(sizeof tag) || std::memcmp(tag, "KQEM", sizeof tag) != 0)
        return "not a scene or a model file: " + name;
    return std::string();
}

} // namespace

std::string browser_check_source(const std::string& path, const std::string& name)
{
    if (ends_with(path, ".xml"))
        return check_scene(path, name);
    if (ends_with(path, ".vtz"))
        return check_model(path, name);
    return "not a scene or a model file: " + name;
}
