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
    return "usage: vantri-browser [options] [--] SOURCE\n"
           "  SOURCE               an .xml scene or .vtz model, a path or a URL under the page folder;\n"
           "                       or a page file (.html, .xhtml, .htm): well-formed XHTML whose\n"
           "                       <embed src=\"M.vtz\" type=\"application/x-vtz\"/> hosts the plug-in (its\n"
           "                       attributes are the parameters), <object id=\"vt\" classid=\"clsid:...\">\n"
           "                       with <param name=\"URL\" value=\"M.vtz\"/> hosts a registered control\n"
           "                       (registry file: VANTRI_REGISTRY), <xml id=\"s\"> holds a data island\n"
           "                       (inline or src=), <script> runs in document order; see docs/browser.md\n"
           "  --page FILE          page script (JavaScript) run before the plug-in starts; its folder is\n"
           "                       the page's base (default: the file beside SOURCE with the same name\n"
           "                       and \".js\", when there is one; --page= plays without a page)\n"
           "  --param NAME=VALUE   an embedding-tag parameter; repeatable, in order\n"
           "  --size WxH           window size, default 640x480\n"
           "  --headless           never open a window\n"
           "  --time MS            how long to run; headless runs on virtual time (default 5000 ms\n"
           "                       headless, until the window closes otherwise)\n"
           "  --script-limit MS    stop a page script (the page's, a handler, a timer) that runs\n"
           "                       longer than this in real time, as a script error (default 10000 ms,\n"
           "                       or VANTRI_SCRIPT_LIMIT)\n"
           "  --script-memory MB   stop a page script that makes the page's scripts hold more memory\n"
           "                       than this, as a script error (default 256 MB, or VANTRI_SCRIPT_MEMORY)\n"
           "  --page-memory MB     the page's memory budget: its documents and data islands, the texts\n"
           "                       its scripts set, its timers, its objects and embeds; what would\n"
           "                       pass it is refused as an error of the page (default 256 MB, or\n"
           "                       VANTRI_PAGE_MEMORY)\n"
           "  --heap-limit MB      end the run, with the last frame and exit status 1, once the\n"
           "                       process holds more memory than this (default 4096 MB, or\n"
           "                       VANTRI_HEAP_LIMIT; 0: no limit)\n"
           "  --snapshot FILE      write the last frame as PNG\n"
           "  --log                print the page's log to stdout, one event a line\n"
           "  --plugin FILE        the plug-in library (default: the one of this build)\n"
           "  --version, -v        print the version\n"
           "  --help, -h           print this text\n"
           "Options take their value as the next argument or joined (--time=3000); -- ends the\n"
           "options. The run exits non-zero, with a message on stderr that begins \"vantri-browser:\",\n"
           "after a failed load, a file of the scene that cannot be used (missing, no image, a model\n"
           "the reader refuses), a simulation that stops at the physics limits (bodies heaped inside\n"
           "each other), an element of a page file that fails, a page script that failed, a stop\n"
           "signal or a bad option.\n"
           "Moving around: examine mode is off when a scene starts, so clicks go to the scene. The\n"
           "right-click menu (Wireframe, Solid, Animate, Examine, About and Help) turns it on with\n"
           "Examine, as --param examiner=on does from the start (EXAMINER for a page's control).\n"
           "Then a drag rotates the view, Shift-drag zooms, and in a control's page the mouse wheel\n"
           "zooms. After the button goes up, the view keeps turning by the drag's last step (between\n"
           "the last two mouse positions, if more than a pixel), also when the mouse was held still\n"
           "before, or after a Shift-drag zoom: a click stops it (press and release without moving).\n";
}

const char* browser_version()
{
    return "vantri-browser " VT_VERSION "\n";
}

bool browser_parse_options(int argc, const char* const argv[], BrowserOptions& options, std::string& error)
{
    bool optionsEnded = false;
    if (const char* env = std::getenv("VANTRI_SCRIPT_LIMIT"); env && *env &&
        !parse_long(env, 1, 86400000L, options.scriptLimitMs)) {
        error = std::string("VANTRI_SCRIPT_LIMIT needs milliseconds from 1 to 86400000, not ") + env;
        return false;
    }
    if (const char* env = std::getenv("VANTRI_SCRIPT_MEMORY"); env && *env &&
        !parse_long(env, 1, 65536L, options.scriptMemoryMb)) {
        error = std::string("VANTRI_SCRIPT_MEMORY needs megabytes from 1 to 65536, not ") + env;
        return false;
    }
    if (const char* env = std::getenv("VANTRI_PAGE_MEMORY"); env && *env &&
        !parse_long(env, 1, 65536L, options.pageMemoryMb)) {
        error = std::string("VANTRI_PAGE_MEMORY needs megabytes from 1 to 65536, not ") + env;
        return false;
    }
    if (const char* env = std::getenv("VANTRI_HEAP_LIMIT"); env && *env &&
        !parse_long(env, 0, 1048576L, options.heapLimitMb)) {
        error = std::string("VANTRI_HEAP_LIMIT needs megabytes from 0 to 1048576, not ") + env;
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (!options.source.empty()) {
                error = "only one SOURCE may be given (" + options.source + ", " + arg + ")";
                return false;
            }
            options.source = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" is "--name value".
        std::string name = arg;
        std::string joined;
        bool hasJoined = false;
        std::size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            joined = arg.substr(eq + 1);
            hasJoined = true;
        }
        auto value = [&]() -> const char* {
            if (hasJoined)
                return joined.c_str();
            if (i + 1 >= argc || !argv[i + 1]) {
                error = "option " + name + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        auto flag = [&](bool& target) {
            if (hasJoined) {
                error = "option " + name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        if (name == "--help" || name == "-h") {
            if (!flag(options.help))
                return false;
        } else if (name == "--version" || name == "-v") {
            if (!flag(options.version))
                return false;
        } else if (name == "--headless") {
            if (!flag(options.headless))
                return false;
        } else if (name == "--log") {
            if (!flag(options.log))
                return false;
        } else if (name == "--page") {
            const char* v = value();
            if (!v)
                return false;
            options.pageScript = v;
            options.pageGiven = true;
        } else if (name == "--param") {
            const char* v = value();
            if (!v)
                return false;
            const char* sep = std::strchr(v, '=');
            if (!sep || sep == v) {
                error = std::string("--param needs NAME=VALUE, not ") + v;
                return false;
            }
            options.params.emplace_back(std::string(v, std::size_t(sep - v)), std::string(sep + 1));
        } else if (name == "--size") {
            const char* v = value();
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
        } else if (name == "--time") {
            const char* v = value();
            if (!v)
                return false;
            if (!parse_long(v, 0, 86400000L, options.timeMs)) {
                error = std::string("--time needs milliseconds from 0 to 86400000, not ") + v;
                return false;
            }
        } else if (name == "--script-limit") {
            const char* v = value();
            if (!v)
                return false;
            if (!parse_long(v, 1, 86400000L, options.scriptLimitMs)) {
                error = std::string("--script-limit needs milliseconds from 1 to 86400000, not ") + v;
                return false;
            }
        } else if (name == "--script-memory") {
            const char* v = value();
            if (!v)
                return false;
            if (!parse_long(v, 1, 65536L, options.scriptMemoryMb)) {
                error = std::string("--script-memory needs megabytes from 1 to 65536, not ") + v;
                return false;
            }
        } else if (name == "--page-memory") {
            const char* v = value();
            if (!v)
                return false;
            if (!parse_long(v, 1, 65536L, options.pageMemoryMb)) {
                error = std::string("--page-memory needs megabytes from 1 to 65536, not ") + v;
                return false;
            }
        } else if (name == "--heap-limit") {
            const char* v = value();
            if (!v)
                return false;
            if (!parse_long(v, 0, 1048576L, options.heapLimitMb)) {
                error = std::string("--heap-limit needs megabytes from 0 to 1048576, not ") + v;
                return false;
            }
        } else if (name == "--snapshot") {
            const char* v = value();
            if (!v)
                return false;
            if (!*v) {
                error = "--snapshot needs a file name";
                return false;
            }
            options.snapshot = v;
        } else if (name == "--plugin") {
            const char* v = value();
            if (!v)
                return false;
            options.plugin = v;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    if (options.help || options.version)
        return true;
    if (options.source.empty()) {
        error = "no SOURCE given";
        return false;
    }
    return true;
}
