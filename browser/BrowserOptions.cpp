/*
 * Turns the environment and the command line into BrowserOptions. Settings with a row in kSettings
 * are parsed and refused by read_setting in the same way, whether they come from a variable or an
 * option; options without a row are handled one by one in browser_parse_options. Variables are
 * read first and options then overwrite them. A refused variable is held back and reported only
 * when neither --help nor --version was given and the command line itself had no error. Beside
 * parsing, the file gives the usage text, the line that points to it and the version line.
 */
#include "browser/BrowserOptions.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// One setting that the command line or the environment gives: its option (null: none), its
// environment variable (null: none), what its values are and where it goes. The environment is
// read first, so that an option wins over its variable; both are read and refused by the same
// code. A new setting is one row of kSettings.
struct Setting {
    // Number rows fill a long member within lo..hi and Switch rows a bool member from 0 or 1;
    // Folder rows only check that the value is an existing directory and store nothing.
    enum class Kind { Number, Switch, Folder };
    const char* option = nullptr;
    const char* variable = nullptr;
    Kind kind = Kind::Number;
    const char* unit = nullptr; // of a number
    // Inclusive bounds of a Number row, checked by parse_whole and shown by expected.
    long lo = 0;
    long hi = 0;
    // Member pointers into BrowserOptions: number is set by Number rows, flag by Switch rows;
    // read_setting dereferences the one its kind uses, so every row of that kind must set it.
    long BrowserOptions::*number = nullptr;
    bool BrowserOptions::*flag = nullptr;
};

// Rows without an option are read only from the environment, and rows without a variable (--time)
// only from the command line. The option --headless has no row because it takes no value; only
// VANTRI_HEADLESS goes through the table.
constexpr Setting kSettings[] = {
    {.option = "--time", .unit = "milliseconds", .lo = 0, .hi = 86400000L, .number = &BrowserOptions::timeMs},
    {.option = "--script-limit", .variable = "VANTRI_SCRIPT_LIMIT", .unit = "milliseconds", .lo = 1, .hi = 86400000L,
     .number = &BrowserOptions::scriptLimitMs},
    {.option = "--script-memory", .variable = "VANTRI_SCRIPT_MEMORY", .unit = "megabytes", .lo = 1, .hi = 65536L,
     .number = &BrowserOptions::scriptMemoryMb},
    {.option = "--page-memory", .variable = "VANTRI_PAGE_MEMORY", .unit = "megabytes", .lo = 1, .hi = 65536L,
     .number = &BrowserOptions::pageMemoryMb},
    // 0: no limit.
    {.option = "--heap-limit", .variable = "VANTRI_HEAP_LIMIT", .unit = "megabytes", .lo = 0, .hi = 1048576L,
     .number = &BrowserOptions::heapLimitMb},
    // Up to a petabyte: anything beyond is a typing error, not a budget.
    {.variable = "VANTRI_IMAGE_BUDGET_MB", .unit = "MiB", .lo = 1, .hi = 1L << 30,
     .number = &BrowserOptions::imageBudgetMb},
    {.variable = "VANTRI_HEADLESS", .kind = Setting::Kind::Switch, .flag = &BrowserOptions::headless},
    // The control's trace of the images it loads (docs/design.md); the control reads the variable
    // itself, and a folder it cannot use would trace nothing without a word.
    {.variable = "VANTRI_JPEG_TRACE", .kind = Setting::Kind::Folder},
};

// A whole number written with digits only: no sign, blanks, fraction, exponent or unit.
bool parse_whole(std::string_view text, long lo, long hi, long& out)
{
    // More than 18 digits is refused before the loop, so v stays below 10^18 and the multiply-add
    // cannot overflow a 64-bit long.
    if (text.empty() || text.size() > 18)
        return false;
    long v = 0;
    for (char c : text) {
        // Any non-digit refuses the whole text, so "+5", " 5" and "5ms" all fail.
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    // Bounds are inclusive: with lo 1 and hi 8192, "8192" passes and "0" fails.
    if (v < lo || v > hi)
        return false;
    // out is written only on success, so a refused value leaves the target as it was.
    out = v;
    return true;
}

// What the values of a setting are, for its message.
std::string expected(const Setting& s)
{
    switch (s.kind) {
    case Setting::Kind::Number:
        return std::string(s.unit) + " from " + std::to_string(s.lo) + " to " + std::to_string(s.hi);
    case Setting::Kind::Switch: return "0 or 1";
    case Setting::Kind::Folder: return "the absolute path of a folder";
    }
    // Reached only when kind holds a value that is none of the enumerators.
    return std::string();
}

// Reads one value of the setting, named as the user gave it (its option or its variable); false
// with the message in error when the value is none of the setting's.
bool read_setting(const Setting& s, const char* name, const char* text, BrowserOptions& options, std::string& error)
{
    bool ok = false;
    switch (s.kind) {
    // A refused number keeps the earlier value: the default, or what the variable set before the
    // option was read.
    case Setting::Kind::Number: ok = parse_whole(text, s.lo, s.hi, options.*s.number); break;
    case Setting::Kind::Switch:
        // Exactly "0" or "1"; "true" or "01" is refused.
        ok = std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0;
        if (ok)
            options.*s.flag = text[0] == '1';
        break;
    case Setting::Kind::Folder: {
        struct stat st {};
        // Relative paths are refused before stat is asked; stat follows links, so a link to a
        // folder passes. An empty text fails on its terminator.
        ok = text[0] == '/' && ::stat(text, &st) == 0 && S_ISDIR(st.st_mode);
        break;
    }
    }
    if (!ok)
        error = std::string(name) + " needs " + expected(s) + ", not " + (*text ? text : "an empty value");
    return ok;
}

// Exact match on the option name after any joined "=value" was split off; rows that only have a
// variable never match.
const Setting* setting_of_option(const std::string& option)
{
    for (const Setting& s : kSettings)
        if (s.option && option == s.option)
            return &s;
    return nullptr;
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
           "  --plugin FILE        the plug-in library (default: the one of this build, or VANTRI_PLUGIN)\n"
           "  --version, -v        print the version\n"
           "  --help, -h           print this text\n"
           "Options take their value as the next argument or joined (--time=3000); -- ends the\n"
           "options. Numbers are whole numbers written with digits. Settings of the environment (an\n"
           "option given wins over its variable; an empty variable is not set):\n"
           "  VANTRI_SCRIPT_LIMIT, VANTRI_SCRIPT_MEMORY   as --script-limit and --script-memory\n"
           "  VANTRI_IMAGE_BUDGET_MB  the memory budget of decoded images and textures, in MiB\n"
           "                       (default 256)\n"
           "  VANTRI_HEADLESS      1: never open a window, as --headless; 0: a window when a display\n"
           "                       is available\n"
           "  VANTRI_JPEG_TRACE    a folder (absolute path) where a page's control traces the images\n"
           "                       it loads, in myDebug.txt\n"
           "  VANTRI_PLUGIN        the plug-in library, as --plugin\n"
           "  VANTRI_REGISTRY      the registry file where a page's controls are found\n"
           "The run exits non-zero, with a message on stderr that begins \"vantri-browser:\",\n"
           "after a failed load, a file of the scene that cannot be used (missing, no image, a model\n"
           "the reader refuses), a simulation that stops at the physics limits (bodies heaped inside\n"
           "each other), an element of a page file that fails, a page script that failed or a stop\n"
           "signal (status 1, or 128 + the signal), and for a bad option or setting (status 2).\n"
           "Moving around: examine mode is off when a scene starts, so clicks go to the scene. The\n"
           "right-click menu (Wireframe, Solid, Animate, Examine, About and Help) turns it on with\n"
           "Examine, as --param examiner=on does from the start (EXAMINER for a page's control).\n"
           "Then a drag rotates the view, Shift-drag zooms, and in a control's page the mouse wheel\n"
           "zooms. After the button goes up, the view keeps turning by the drag's last step (between\n"
           "the last two mouse positions, if more than a pixel), also when the mouse was held still\n"
           "before, or after a Shift-drag zoom: a click stops it (press and release without moving).\n";
}

const char* browser_usage_pointer()
{
    return "vantri-browser --help gives the usage";
}

const char* browser_version()
{
    return "vantri-browser " VT_VERSION "\n";
}

bool browser_parse_options(int argc, const char* const argv[], BrowserOptions& options, std::string& error)
{
    // A bad variable is said once the command line is read: --help and --version need none.
    std::string settingError;
    // Table order decides which bad variable is reported: once settingError holds a message, the
    // rows after it are not read at all, so their values stay at the defaults.
    for (const Setting& s : kSettings) {
        const char* text = s.variable ? std::getenv(s.variable) : nullptr;
        // An unset or empty variable is skipped, as the usage promises.
        if (text && *text && settingError.empty())
            read_setting(s, s.variable, text, options, settingError);
    }
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        // A null argv entry is taken as an empty argument, which then counts as SOURCE.
        std::string arg = argv[i] ? argv[i] : "";
        // A lone "-" or any argument not starting with '-' is SOURCE, and after "--" every
        // argument is, even "--time".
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
        // Only long options split at '=': "--time=3000" gives name "--time" and value "3000",
        // while "-h=1" stays whole and is an unknown option. "--page=" yields an empty joined
        // value.
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            joined = arg.substr(eq + 1);
            hasJoined = true;
        }
        auto value = [&]() -> const char* {
            if (hasJoined)
                return joined.c_str();
            // Without a joined value the next argument is consumed whatever it looks like, so
            // "--snapshot --log" takes "--log" as the snapshot's file name.
            if (i + 1 >= argc || !argv[i + 1]) {
                error = "option " + name + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        // Switch options refuse a joined value: "--log=1" is an error, not a flag.
        auto flag = [&](bool& target) {
            if (hasJoined) {
                error = "option " + name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        if (const Setting* setting = setting_of_option(name)) {
            // Table options stop at the first refused value; error then holds read_setting's
            // message naming the option.
            const char* v = value();
            if (!v || !read_setting(*setting, name.c_str(), v, options, error))
                return false;
        } else if (name == "--help" || name == "-h") {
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
            // An empty value is accepted here and still sets pageGiven.
            options.pageScript = v;
            options.pageGiven = true;
        } else if (name == "--param") {
            const char* v = value();
            if (!v)
                return false;
            // Split at the first '=': "a=b=c" is name "a" with value "b=c", and "a=" gives an
            // empty value, but "=b" (empty name) and "ab" are refused.
            const char* sep = std::strchr(v, '=');
            if (!sep || sep == v) {
                error = std::string("--param needs NAME=VALUE, not ") + v;
                return false;
            }
            // Parameters stay in command-line order, duplicates included.
            options.params.emplace_back(std::string(v, std::size_t(sep - v)), std::string(sep + 1));
        } else if (name == "--size") {
            const char* v = value();
            if (!v)
                return false;
            const std::string_view size(v);
            // The first 'x' splits width from height: "800x600" gives 800 and 600, while "x600",
            // "800x" and "800X600" fail, and each side must be 1 to 8192.
            const std::size_t x = size.find('x');
            long w = 0, h = 0;
            if (x == std::string_view::npos || !parse_whole(size.substr(0, x), 1, 8192, w) ||
                !parse_whole(size.substr(x + 1), 1, 8192, h)) {
                error = std::string("--size needs WxH with sizes from 1 to 8192, not ") + v;
                return false;
            }
            options.width = int(w);
            options.height = int(h);
        } else if (name == "--snapshot") {
            const char* v = value();
            if (!v)
                return false;
            // An empty --snapshot value is refused, unlike an empty --page or --plugin value.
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
    // --help and --version succeed without SOURCE and hide any refused variable.
    if (options.help || options.version)
        return true;
    // A command-line error has already returned above, so it wins over a refused variable.
    if (!settingError.empty()) {
        error = settingError;
        return false;
    }
    if (options.source.empty()) {
        error = "no SOURCE given";
        return false;
    }
    return true;
}
