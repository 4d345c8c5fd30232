#include "browser/BrowserMain.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "browser/Browser.h"
#include "browser/BrowserOptions.h"
#include "platform/win32/Win32Control.h"

namespace {

std::string folder_of(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The source as a URL under the page folder: a path given on the command line is taken from the
// current folder, so it is made relative to the page folder when it lies inside it.
std::string source_url(const std::string& source)
{
    if (source.find("://") != std::string::npos || source.compare(0, 5, "file:") == 0)
        return source;
    if (!source.empty() && source[0] == '/')
        return source;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return source;
    return std::string(cwd) + "/" + source;
}

} // namespace

void browser_set_up_allocator()
{
    // The software rasteriser allocates and frees large blocks around every frame. With the
    // defaults each of them is mapped and unmapped again, or the top of the heap is given back
    // and taken again, and every frame pays the page faults of touching fresh memory.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

int browser_main(int argc, const char* const argv[])
{
    browser_set_up_allocator();
    BrowserOptions options;
    std::string error;
    if (!browser_parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "vantri-browser: %s\n%s", error.c_str(), browser_usage());
        return 2;
    }
    if (options.help) {
        std::fputs(browser_usage(), stdout);
        return 0;
    }

    BrowserConfig config;
    config.pageScript = options.pageScript;
    std::string sourcePath = source_url(options.source);
    bool sourceIsUrl = options.source.compare(0, 5, "file:") == 0 || options.source.find("://") != std::string::npos;
    config.baseFolder = !options.pageScript.empty() ? folder_of(options.pageScript)
                        : sourceIsUrl                ? std::string(".")
                                                     : folder_of(sourcePath);
    config.width = options.width;
    config.height = options.height;
    config.headless = options.headless;
    config.pluginPath = options.plugin;
    config.keepLog = false;
    if (options.log)
        config.logSink = [](const std::string& line) {
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
        };

    CBrowser browser(config);
    if (!browser.Open(error)) {
        std::fprintf(stderr, "vantri-browser: %s\n", error.c_str());
        return 1;
    }
    bool headless = win32_backend() == Win32Backend::Headless;
    if (headless && !options.headless)
        std::fprintf(stderr, "vantri-browser: no display could be opened; playing headless for %ld ms\n",
                     options.timeMs >= 0 ? options.timeMs : 5000L);
    if (browser.Embed(sourceIsUrl ? options.source : sourcePath, options.params, "player", error) < 0) {
        std::fprintf(stderr, "vantri-browser: %s\n", error.c_str());
        return 1;
    }
    long time = options.timeMs >= 0 ? options.timeMs : (headless ? 5000 : -1);
    // The source arrives first: a failed load ends the run at once.
    browser.Run(0);
    while (browser.GetPendingStreamCount() > 0 && browser.GetLoadError().empty() && browser.Run(10)) {
        if (time >= 0) {
            time -= 10;
            if (time <= 0)
                break;
        }
    }
    if (!browser.GetLoadError().empty()) {
        std::fprintf(stderr, "vantri-browser: %s\n", browser.GetLoadError().c_str());
        return 1;
    }
    if (time != 0)
        browser.Run(time < 0 ? -1 : int(time));
    if (!options.snapshot.empty()) {
        if (!browser.WriteSnapshot(options.snapshot, error)) {
            std::fprintf(stderr, "vantri-browser: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "vantri-browser: wrote %s\n", options.snapshot.c_str());
    }
    // A source the page set later and that failed was reported when it failed.
    return browser.GetLoadError().empty() ? 0 : 1;
}
