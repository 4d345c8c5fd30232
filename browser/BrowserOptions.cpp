#include "browser/BrowserOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool parse_long(const char* text, long lo, long hi, long& out)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

} // namespace

const char* browser_usage()
{
    return "usage: vantri-browser [options] SOURCE\n"
           "  SOURCE               an .xml scene or .vtz model, a path or a URL under the page folder;\n"
           "                       or a page file (.html, .xhtml, .htm): well-formed XHTML whose\n"
           "                       <embed src=\"M.vtz\" type=\"application/x-vtz\"/> hosts the plug-in (its\n"
           "                       attributes are the parameters), <object id=\"vt\" classid=\"clsid:...\">\n"
           "                       with <param name=\"URL\" value=\"M.vtz\"/> hosts a registered control\n"
           "                       (registry file: VANTRI_REGISTRY), <xml id=\"s\"> holds a data island\n"
           "                       (inline or src=), <script> runs in document order; see docs/browser.md\n"
           "  --page FILE          page script (JavaScript) run before the plug-in starts; its folder is\n"
           "                       the page's base (default: the folder of SOURCE)\n"
           "  --param NAME=VALUE   an embedding-tag parameter; repeatable, in order\n"
           "  --size WxH           window size, default 640x480\n"
           "  --headless           never open a window\n"
           "  --time MS            how long to run; headless runs on virtual time (default 5000 ms\n"
           "                       headless, until the window closes otherwise)\n"
           "  --snapshot FILE      write the last frame as PNG\n"
           "  --log                print the page's log to stdout, one event a line\n"
           "  --plugin FILE        the plug-in library (default: the one of this build)\n";
}

bool browser_parse_options(int argc, const char* const argv[], BrowserOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string("option ") + name + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--page") {
            const char* v = value("--page");
            if (!v)
                return false;
            options.pageScript = v;
        } else if (arg == "--param") {
            const char* v = value("--param");
            if (!v)
                return false;
            const char* eq = std::strchr(v, '=');
            if (!eq || eq == v) {
                error = std::string("--param needs NAME=VALUE, not ") + v;
                return false;
            }
            options.params.emplace_back(std::string(v, std::size_t(eq - v)), std::string(eq + 1));
        } else if (arg == "--size") {
            const char* v = value("--size");
            if (!v)
                return false;
            const char* x = std::strchr(v, 'x');
            long w = 0, h = 0;
            if (!x || !parse_long(std::string(v, std::size_t(x - v)).c_str(), 1, 8192, w) ||
                !parse_long(x + 1, 1, 8192, h)) {
                error = std::string("--size needs WxH with sizes from 1 to 8192, not ") + v;
                return false;
            }
            options.width = int(w);
            options.height = int(h);
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--time") {
            const char* v = value("--time");
            if (!v)
                return false;
            if (!parse_long(v, 0, 86400000L, options.timeMs)) {
                error = std::string("--time needs milliseconds from 0 to 86400000, not ") + v;
                return false;
            }
        } else if (arg == "--snapshot") {
            const char* v = value("--snapshot");
            if (!v)
                return false;
            options.snapshot = v;
        } else if (arg == "--log") {
            options.log = true;
        } else if (arg == "--plugin") {
            const char* v = value("--plugin");
            if (!v)
                return false;
            options.plugin = v;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (options.source.empty()) {
            options.source = arg;
        } else {
            error = "only one SOURCE may be given (" + options.source + ", " + arg + ")";
            return false;
        }
    }
    if (options.help)
        return true;
    if (options.source.empty()) {
        error = "no SOURCE given";
        return false;
    }
    return true;
}
