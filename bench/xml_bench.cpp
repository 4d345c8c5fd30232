// The safe parser every outside XML text goes through (CSafeXmlParser), on texts a page or a
// scene may hold:
//
// - a scene of 20,000 solids, parsed by the safe parser and by the same parser with the names of
//   its start tags not counted, interleaved: "x_plain" is what counting the names costs the safe
//   parser (goal: at most 1.05);
// - an element with n attributes and one attribute on each of n elements (n from 1,000 to
//   256,000), and a document type that gives n attributes a default value (1,000 and 64,000):
//   each took time that grew with the square of n (the default values with its cube) in Xerces'
//   document building. "refused" says whether the safe parser turned the text down (past 4,096
//   different names, or at the first default value); "us_per_name" is the time per name of the
//   text (goal: the same at every size);
// - a document type whose content model names one element a million times, or 300,000 different
//   elements: "safe_peak_mb" is the most the safe parser's heap held before it refused the text,
//   "xerces_peak_mb" what Xerces with the same settings but without the bound held to read it
//   (goal: the safe parser within its 16 MB bound).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

#include "platform/xml/SafeXmlParser.h"
#include "platform/xml/XmlPlatform.h"

namespace {

using namespace XERCES_CPP_NAMESPACE;
using Clock = std::chrono::steady_clock;

// Errors are counted by the parser; nothing more is needed of them here.
class QuietErrors : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException&) override {}
    void resetErrors() override {}
};

// " x12=''" and the like, appended to text.
void append_numbered(std::string& text, const char* before, int n, const char* after)
{
    text += before;
    text += std::to_string(n);
    text += after;
}

class SafeParser : public CSafeXmlParser {
public:
    explicit SafeParser(ErrorHandler& handler) : CSafeXmlParser(handler) {}

protected:
    void RefuseLongEntity(const std::string&) override {}
    void RefuseDocument(const std::string&) override {}
};

// The plain parser: the safe one with the names of its start tags not counted.
class PlainParser : public SafeParser {
public:
    explicit PlainParser(ErrorHandler& handler) : SafeParser(handler) {}
    void startElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                      const RefVectorOf<XMLAttr>& attrList, const XMLSize_t attrCount, const bool isEmpty,
                      const bool isRoot) override
    {
        XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    }
};

// Parses the text; the seconds it took, and whether it failed.
template <class Parser>
double parse_seconds(const std::string& text, bool& failed)
{
    QuietErrors quiet;
    Parser parser(quiet);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "bench", false);
    const auto start = Clock::now();
    parser.parse(source);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    failed = parser.getErrorCount() > 0 || !parser.getDocument() || !parser.getDocument()->getDocumentElement();
    return seconds;
}

std::string scene(int solids)
{
    std::string text = "<Scene id=\"world\">\n";
    for (int i = 0; i < solids; ++i) {
        append_numbered(text, "  <Solid id=\"s", i, "\" fixed=\"1\" position=\"");
        append_numbered(text, "", i % 100, " 0 0\">");
        append_numbered(text, "<GeomCube id=\"s", i, "g\" length=\"1\" color=\"1 0 0\"/>");
        append_numbered(text, "<VolBox id=\"s", i, "v\"/></Solid>\n");
    }
    return text + "</Scene>\n";
}

void BM_SafeOverPlainParse(benchmark::State& state)
{
    CXmlPlatform platform;
    const std::string text = scene(int(state.range(0)));
    double safe = 0, plain = 0;
    for (auto _ : state) {
        bool failed = false;
        plain += parse_seconds<PlainParser>(text, failed);
        safe += parse_seconds<SafeParser>(text, failed);
        if (failed)
            state.SkipWithError("the scene did not parse");
    }
    const double n = double(state.iterations());
    state.counters["safe_ms"] = safe * 1000.0 / n;
    state.counters["plain_ms"] = plain * 1000.0 / n;
    state.counters["x_plain"] = plain > 0 ? safe / plain : 0.0;
}

enum Shape { WideElement, NameOnEachElement, DefaultValues };

std::string text_of_names(Shape shape, int n)
{
    std::string text;
    switch (shape) {
    case WideElement:
        text = "<a";
        for (int i = 0; i < n; ++i)
            append_numbered(text, " x", i, "=''");
        return text + "/>";
    case NameOnEachElement:
        text = "<a>";
        for (int i = 0; i < n; ++i)
            append_numbered(text, "<e x", i, "=''/>");
        return text + "</a>";
    case DefaultValues:
        text = "<!DOCTYPE a [";
        for (int i = 0; i < n; ++i)
            append_numbered(text, "<!ATTLIST a x", i, " CDATA 'v'>");
        return text + "]><a/>";
    }
    return text;
}

void BM_ManyNames(benchmark::State& state)
{
    CXmlPlatform platform;
    const int n = int(state.range(1));
    const std::string text = text_of_names(Shape(state.range(0)), n);
    bool failed = false;
    double seconds = 0;
    for (auto _ : state)
        seconds += parse_seconds<SafeParser>(text, failed);
    state.counters["refused"] = failed ? 1 : 0;
    state.counters["us_per_name"] = seconds * 1e6 / double(state.iterations()) / double(n);
}

// <!ELEMENT a (a|b|b|...)*> or (a|x0|x1|...) with n names after the first.
std::string content_model(bool different, int n)
{
    std::string text = "<!DOCTYPE a [<!ELEMENT a (a";
    for (int i = 0; i < n; ++i) {
        if (different)
            append_numbered(text, "|x", i, "");
        else
            text += "|b";
    }
    return text + ")*>]><a/>";
}

// Xerces with the safe parser's settings but without its bounds, on a meter of its own.
double xerces_peak(const std::string& text)
{
    auto heap = std::make_shared<CXmlHeapMeter>();
    {
        QuietErrors quiet;
        XercesDOMParser parser(nullptr, heap.get());
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setLoadExternalDTD(false);
        parser.setErrorHandler(&quiet);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "bench", false);
        parser.parse(source);
    }
    return double(heap->Peak());
}

void BM_DocumentTypeMemory(benchmark::State& state)
{
    CXmlPlatform platform;
    const std::string text = content_model(state.range(0) != 0, int(state.range(1)));
    double safePeak = 0;
    bool refused = false;
    for (auto _ : state) {
        QuietErrors quiet;
        SafeParser parser(quiet);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "bench", false);
        parser.parse(source);
        refused = parser.getErrorCount() > 0;
        safePeak = double(parser.GetHeap()->Peak());
    }
    state.counters["text_mb"] = double(text.size()) / (1 << 20);
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["safe_peak_mb"] = safePeak / (1 << 20);
    state.counters["xerces_peak_mb"] = xerces_peak(text) / (1 << 20);
}

} // namespace

BENCHMARK(BM_SafeOverPlainParse)->Arg(20000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyNames)
    ->ArgsProduct({{WideElement, NameOnEachElement}, {1000, 16000, 64000, 256000}})
    ->Args({DefaultValues, 1000})
    ->Args({DefaultValues, 64000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DocumentTypeMemory)->Args({0, 1000000})->Args({1, 300000})->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
