/*
 * Plays a page file for the command line: the options become a BrowserConfig, the page is opened
 * and run while its sources stream in and then for the time left, and a snapshot is written if
 * asked. It returns 1 when opening or the snapshot fails, or when the browser reports a load
 * error, and 0 otherwise.
 */
#include "browser/PagePlay.h"

#include <cstdio>

#include "browser/BrowserOptions.h"
#include "browser/PageContainer.h"
#include "platform/win32/Win32Control.h"

int browser_play_page(const BrowserOptions& options)
{
    BrowserConfig config;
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
    if (!options.params.empty() || !options.pageScript.empty())
        std::fprintf(stderr, "vantri-browser: --param and --page are ignored for a page file: its tags carry the "
                             "parameters and its scripts\n");

    CPageContainer page(config);
    std::string error;
    if (!page.Open(options.source, error)) {
        std::fprintf(stderr, "vantri-browser: %s\n", error.c_str());
        return 1;
    }
    bool headless = win32_backend() == Win32Backend::Headless;
    // -1 means no limit, and a headless run without a time asked defaults to 5000 ms.
    long time = options.timeMs >= 0 ? options.timeMs : (headless ? 5000 : -1);
    if (headless && !options.headless)
        std::fprintf(stderr, "vantri-browser: no display could be opened; playing headless for %ld ms\n", time);
    // Sources arrive first, in turns of the page's loop.
    while (page.GetBrowser().GetPendingStreamCount() > 0 && time != 0 && page.Run(10))
        time = time < 0 ? time : time > 10 ? time - 10 : 0;
    // What is left runs in one call, where -1 means no limit.
    if (time != 0)
        page.Run(time < 0 ? -1 : int(time));
    if (!options.snapshot.empty()) {
        if (!page.WriteSnapshot(options.snapshot, error)) {
            std::fprintf(stderr, "vantri-browser: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "vantri-browser: wrote %s\n", options.snapshot.c_str());
    }
    return page.GetBrowser().GetLoadError().empty() ? 0 : 1;
}
