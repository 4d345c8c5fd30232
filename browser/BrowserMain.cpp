#include "browser/BrowserMain.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <optional>

#include "browser/Browser.h"
#include "browser/BrowserOptions.h"
#include "browser/PageContainer.h"
#include "browser/RunWatchdog.h"
#include "browser/StopSignals.h"
#include "geometry/images/ImageBudget.h"
#include "platform/text/Ascii.h"
#include "platform/wgl/WglControl.h"
#include "platform/win32/Win32Control.h"

namespace {

// A write to a pipe or a socket whose reader has gone (the log piped into "head -2", a display's
// server that went) fails with EPIPE for the run to handle, instead of ending it without a word
// and without its snapshot; the disposition before comes back at the end.
class IgnoredPipeSignal {
public:
    IgnoredPipeSignal()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &m_old);
    }
    ~IgnoredPipeSignal() { ::sigaction(SIGPIPE, &m_old, nullptr); }
    IgnoredPipeSignal(const IgnoredPipeSignal&) = delete;
    IgnoredPipeSignal& operator=(const IgnoredPipeSignal&) = delete;

private:
    struct sigaction m_old {};
};

bool is_url(const std::string& source)
{
    return source.compare(0, 5, "file:") == 0 || source.find("://") != std::string::npos;
}

// The source as a URL under the page folder: a path given on the command line is taken from the
// current folder, so it is made relative to the page folder when it lies inside it.
std::string source_url(const std::string& source)
{
    if (is_url(source))
        return source;
    if (!source.empty() && source[0] == '/')
        return source;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return source;
    return std::string(cwd) + "/" + source;
}

// The page script beside a scene file: the same name with ".js", when that is a file.
std::string page_beside(const std::string& source)
{
    if (is_url(source))
        return std::string();
    std::size_t slash = source.find_last_of('/');
    std::size_t dot = source.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string page = source.substr(0, dot) + ".js";
    struct stat st {};
    return ::stat(page.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? page : std::string();
}

// Whether the snapshot can be written there, tried before anything is played; an existing file
// stays as it is until the new frame replaces it. Never blocks, even on a pipe without a reader.
bool snapshot_writable(const std::string& path, std::string& why)
{
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    if (!existed)
        ::unlink(path.c_str());
    return true;
}

// Whether two descriptors write to the same file, pipe or terminal.
bool same_place(int a, int b)
{
    struct stat sa {}, sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The text with every mention of the path the browser was given replaced by the user's name.
std::string as_named(std::string text, const std::string& path, const std::string& name)
{
    if (path.empty() || path == name)
        return text;
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size()))
        text.replace(at, path.size(), name);
    return text;
}

// A message as the program writes it: the message begins with the program's name, and each of
// its further lines (an alert's, a message box's) does too, indented under its first.
std::string as_program_lines(const std::string& text)
{
    std::string said;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (start > 0)
            said += "\nvantri-browser:   ";
        said.append(text, start, end - start);
        start = end + 1;
    }
    return said;
}

// One updating line on a terminal: the time played, the frames drawn and how much faster than
// real time the run goes. Every other line the program writes first erases it, so that lines
// never run into it; it is shown again at the next update.
class ProgressLine {
public:
    ProgressLine() = default;
    ~ProgressLine() { Erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Start(long totalMs)
    {
        m_shown = true;
        m_totalMs = totalMs;
        m_start = Clock::now();
    }
    void Show(long playedMs)
    {
        if (!m_shown)
            return;
        const auto now = Clock::now();
        if (m_updated && now - m_last < std::chrono::milliseconds(200))
            return;
        m_last = now;
        m_updated = true;
        const double real = std::chrono::duration<double>(now - m_start).count();
        char line[160];
        std::snprintf(line, sizeof line, "\rplaying: %.1f s of %.1f s, %llu frames, %.1fx real time\033[K",
                      double(playedMs) / 1000.0, double(m_totalMs) / 1000.0,
                      static_cast<unsigned long long>(wgl_swap_count()), real > 0.0 ? playedMs / 1000.0 / real : 0.0);
        std::fputs(line, stderr);
        std::fflush(stderr);
        m_onScreen = true;
    }
    void Erase()
    {
        if (m_onScreen) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        m_onScreen = false;
    }
    void Stop()
    {
        Erase();
        m_shown = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool m_shown = false;
    long m_totalMs = 0;
    Clock::time_point m_start;
    Clock::time_point m_last;
    bool m_updated = false;
    bool m_onScreen = false;
};

constexpr int kRunSliceMs = 100;

// A run that asked for a window and plays headless says which display it could not open.
void say_playing_headless(long ms)
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        std::fprintf(stderr, "vantri-browser: the display %s could not be opened; playing headless for %ld ms\n",
                     display, ms);
    else
        std::fprintf(stderr, "vantri-browser: no display (DISPLAY is not set); playing headless for %ld ms\n", ms);
}

int stopped_status()
{
    std::fprintf(stderr, "vantri-browser: stopped by %s\n", CStopSignals::Signal() == SIGINT ? "SIGINT" : "SIGTERM");
    return 128 + CStopSignals::Signal().load();
}

// The watchdog of a run, set up from the command line.
CRunWatchdog::Settings watchdog_settings(const BrowserOptions& options)
{
    CRunWatchdog::Settings settings;
    settings.snapshot = options.snapshot;
    settings.scriptLimit = std::chrono::milliseconds(options.scriptLimitMs);
    settings.heapLimit = std::size_t(options.heapLimitMb) << 20;
    settings.source = options.source;
    return settings;
}

// While a snapshot is asked for, the watchdog keeps the frames of the page's instances as they are
// drawn, at their places in the page's picture, for a snapshot it may have to write itself: the
// run may never come back from where it is, even from its first slice (a physics frame of
// thousands of bodies). A window's frame is read back at most twice a second: it only stands in
// for the snapshot of such a run, and each read-back stalls the frame that follows. The first
// one each window draws is always kept.
class FrameKeeping {
public:
    using PlaceOf = std::function<std::optional<CPageLayout::FramePlace>(HWND)>;
    FrameKeeping(CRunWatchdog& watchdog, PlaceOf placeOf, bool keep) : m_keep(keep)
    {
        if (!m_keep)
            return;
        wgl_set_frame_observer([&watchdog, placeOf = std::move(placeOf),
                                kept = std::map<HWND, Clock::time_point>{}](HWND window) mutable {
            const Clock::time_point now = Clock::now();
            const std::optional<CPageLayout::FramePlace> place = placeOf(window);
            const auto last = kept.find(window);
            if (!place || (last != kept.end() && now - last->second < std::chrono::milliseconds(500)))
                return;
            watchdog.KeepFrame(*place);
            kept[window] = now;
        });
    }
    ~FrameKeeping()
    {
        if (m_keep)
            wgl_set_frame_observer({});
    }
    FrameKeeping(const FrameKeeping&) = delete;
    FrameKeeping& operator=(const FrameKeeping&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    bool m_keep;
};

// Plays the rest of the time (a negative time: until the window closes) in slices, so that a stop
// signal is seen soon and the progress line moves. A run in a window tells the watchdog when the
// time is up.
template <class Run>
void play_in_slices(Run run, long time, bool headless, ProgressLine& progress, CRunWatchdog& watchdog)
{
    const long total = time;
    if (headless && total > 0 && ::isatty(STDERR_FILENO))
        progress.Start(total);
    if (!headless && total > 0)
        watchdog.SetRunTime(std::chrono::milliseconds(total));
    while (time != 0 && !CStopSignals::Signal()) {
        int slice = time < 0 ? kRunSliceMs : int(std::min<long>(time, kRunSliceMs));
        if (!run(slice))
            break;
        if (time > 0)
            time -= slice;
        progress.Show(total - time);
    }
    progress.Stop();
}

// The end of every run: the snapshot if one was asked for, then the status. A stop signal, a
// failed load, failed page scripts, files of the scene that could not be loaded, failed elements
// of a page file and failures the components met while playing (a simulation stopped at its
// limits) each fail the run; all but the first were reported as they happened.
template <class WriteSnapshot>
int finish_run(const BrowserOptions& options, CBrowser& browser, CRunWatchdog& watchdog, WriteSnapshot write_snapshot,
               std::size_t pageErrors = 0)
{
    // The watchdog may be ending the run already; it ends the process itself.
    if (!watchdog.Finish())
        for (;;)
            ::pause();
    // A page that ended for memory says why first, as a browser says why it closed a tab.
    const std::string memoryEnd = browser.GetMemoryEnd();
    if (!memoryEnd.empty())
        std::fprintf(stderr, "vantri-browser: %s: %s: the run ends\n", options.source.c_str(), memoryEnd.c_str());
    std::string error;
    const bool written = !options.snapshot.empty() && write_snapshot(options.snapshot, error);
    // Only words are left to say, and they may wait for a reader that does not read.
    watchdog.Finished();
    // Failures of scripts the plug-in ran that no retry made good are errors now.
    browser.SettleScriptErrors();
    if (!options.snapshot.empty()) {
        if (written)
            std::fprintf(stderr, "vantri-browser: the last frame is in %s\n", options.snapshot.c_str());
        else
            std::fprintf(stderr, "vantri-browser: %s\n", error.c_str());
    }
    if (CStopSignals::Signal())
        return stopped_status();
    if (!memoryEnd.empty())
        return 1;
    const std::size_t scriptErrors = browser.GetScriptErrorCount();
    const std::size_t leftOut = browser.GetScriptErrorsLeftOut();
    if (scriptErrors > 0)
        std::fprintf(stderr, "vantri-browser: the page's scripts failed %zu time%s%s\n", scriptErrors,
                     scriptErrors == 1 ? "" : "s",
                     leftOut > 0 ? (" (" + std::to_string(leftOut) + " of them not shown)").c_str() : "");
    if (pageErrors > 0)
        std::fprintf(stderr, "vantri-browser: the page had %zu error%s\n", pageErrors, pageErrors == 1 ? "" : "s");
    // A snapshot that could not be written fails the run; what else failed is said all the same.
    return (options.snapshot.empty() || written) && browser.GetLoadError().empty() && scriptErrors == 0 &&
                   pageErrors == 0 && browser.GetFileErrors().empty() && browser.GetPlayErrors().empty()
               ? 0
               : 1;
}

// The window and the page's log and messages as the command line shows them: messages on stderr,
// the log on stdout with --log, each first erasing the progress line.
void set_up_sinks(const BrowserOptions& options, BrowserConfig& config, ProgressLine& progress)
{
    config.width = options.width;
    config.height = options.height;
    config.headless = options.headless;
    config.pluginPath = options.plugin;
    config.keepLog = false;
    config.scriptLimit = std::chrono::milliseconds(options.scriptLimitMs);
    config.scriptMemory = std::size_t(options.scriptMemoryMb) << 20;
    config.pageMemory = std::size_t(options.pageMemoryMb) << 20;
    config.heapLimit = std::size_t(options.heapLimitMb) << 20;
    config.stopFlag = &CStopSignals::Signal();
    config.messageSink = [&progress](const std::string& line) {
        progress.Erase();
        std::fprintf(stderr, "%s\n", as_program_lines(line).c_str());
    };
    if (options.log) {
        // A log whose reader has gone (a pager quit, "| head") stops, said once; the run goes on
        // as it would without the log.
        config.logSink = [&progress, stopped = false](const std::string& line) mutable {
            if (stopped)
                return;
            progress.Erase();
            if (std::fprintf(stdout, "%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0) {
                stopped = true;
                std::fprintf(stderr, "vantri-browser: the log cannot be written any more (%s): it stops here\n",
                             std::strerror(errno));
            }
        };
        // The log already shows each alert where stderr would show it again.
        config.alertsOnStderr = !same_place(STDOUT_FILENO, STDERR_FILENO);
    }
}

// A page file: its tags carry the parameters and its scripts; it plays like a scene otherwise.
int play_page(const BrowserOptions& options)
{
    if (!options.params.empty() || !options.pageScript.empty())
        std::fprintf(stderr, "vantri-browser: --param and --page are ignored for a page file: its tags carry the "
                             "parameters and its scripts\n");
    BrowserConfig config;
    ProgressLine progress;
    set_up_sinks(options, config, progress);
    const CStopSignals signals;
    CRunWatchdog watchdog(CStopSignals::Signal(), CStopSignals::Count(), watchdog_settings(options));
    config.scriptDeadline = watchdog.GetScriptDeadline();
    CPageContainer page(config);
    std::string error;
    if (!page.Open(options.source, error)) {
        std::fprintf(stderr, "vantri-browser: %s\n", error.c_str());
        return 1;
    }
    // Set up after the page opened: opening starts the window layer afresh.
    FrameKeeping keeping(watchdog, [&page](HWND window) { return page.GetBrowser().SnapshotPlaceOf(window); },
                         !options.snapshot.empty());
    try {
        const bool headless = win32_backend() == Win32Backend::Headless;
        long time = options.timeMs >= 0 ? options.timeMs : (headless ? 5000 : -1);
        if (headless && !options.headless)
            say_playing_headless(time);
        // Sources arrive first, in turns of the page's loop.
        while (page.GetBrowser().GetPendingStreamCount() > 0 && time != 0 && !CStopSignals::Signal() && page.Run(10))
            time = time < 0 ? time : std::max(0L, time - 10);
        if (!headless && time > 0)
            page.GetBrowser().EndAfter(time);
        play_in_slices([&page](int ms) { return page.Run(ms); }, time, headless, progress, watchdog);
    } catch (const std::bad_alloc&) {
        page.GetBrowser().EndForMemory("the memory ran out");
    }
    return finish_run(
        options, page.GetBrowser(), watchdog,
        [&page](const std::string& path, std::string& why) { return page.WriteSnapshot(path, why); },
        page.GetErrorCount());
}

// Embeds the source and plays it: 0, or the status of a run that ended before it played.
template <class Named>
int load_and_play(const BrowserOptions& options, CBrowser& browser, const std::string& source, Named named,
                  ProgressLine& progress, CRunWatchdog& watchdog)
{
    const bool headless = win32_backend() == Win32Backend::Headless;
    if (headless && !options.headless)
        say_playing_headless(options.timeMs >= 0 ? options.timeMs : 5000L);
    // The command line stands for a page whose embedding tag has the source, as the user wrote it,
    // for its src: the plug-in names the source so in its messages.
    std::vector<std::pair<std::string, std::string>> params = options.params;
    if (std::none_of(params.begin(), params.end(), [](const auto& p) { return ascii_equal_ignoring_case(p.first, "src"); }))
        params.insert(params.begin(), {"src", options.source});
    std::string error;
    if (browser.Embed(source, params, "player", error) < 0) {
        std::fprintf(stderr, "vantri-browser: %s\n", named(error).c_str());
        return 1;
    }
    long time = options.timeMs >= 0 ? options.timeMs : (headless ? 5000 : -1);
    // The source arrives first: a failed load ends the run at once.
    browser.Run(0);
    while (browser.GetPendingStreamCount() > 0 && browser.GetLoadError().empty() && !CStopSignals::Signal() &&
           browser.Run(10)) {
        // Never below 0: a negative time means "until the window closes".
        if (time >= 0) {
            time = std::max(0L, time - 10);
            if (time == 0)
                break;
        }
    }
    if (!browser.GetLoadError().empty()) {
        std::fprintf(stderr, "vantri-browser: %s\n", named(browser.GetLoadError()).c_str());
        return 1;
    }
    // On real time a window timer ends the run, so that it ends while a menu is open too.
    if (!headless && time > 0)
        browser.EndAfter(time);
    play_in_slices([&browser](int ms) { return browser.Run(ms); }, time, headless, progress, watchdog);
    return 0;
}

// A scene or a model, with the page script beside it or given.
int play_scene(const BrowserOptions& options)
{
    BrowserConfig config;
    config.pageScript = options.pageScript;
    const bool sourceIsUrl = is_url(options.source);
    const std::string sourcePath = source_url(options.source);
    struct stat sourceStat {};
    if (!sourceIsUrl && ::stat(sourcePath.c_str(), &sourceStat) != 0) {
        // Said before the page folder, which may be the missing file's missing folder.
        std::fprintf(stderr, "vantri-browser: cannot load %s: no such file\n", options.source.c_str());
        return 1;
    }
    if (!sourceIsUrl && S_ISDIR(sourceStat.st_mode)) {
        std::fprintf(stderr, "vantri-browser: cannot load %s: a folder; give a scene (.xml), a model (.vtz) or a page "
                             "file (.html)\n", options.source.c_str());
        return 1;
    }
    // Messages name the source as the user wrote it, not as the browser resolved it.
    auto named = [&](const std::string& text) { return as_named(text, sourcePath, options.source); };
    config.baseFolder = !options.pageScript.empty() ? folder_of(options.pageScript)
                        : sourceIsUrl                ? std::string(".")
                                                     : folder_of(sourcePath);
    ProgressLine progress;
    set_up_sinks(options, config, progress);

    const CStopSignals signals;
    CRunWatchdog watchdog(CStopSignals::Signal(), CStopSignals::Count(), watchdog_settings(options));
    config.scriptDeadline = watchdog.GetScriptDeadline();
    CBrowser browser(config);
    std::string error;
    if (!browser.Open(error)) {
        std::fprintf(stderr, "vantri-browser: %s\n", error.c_str());
        return 1;
    }
    // Set up after the browser opened: opening starts the window layer afresh.
    FrameKeeping keeping(watchdog, [&browser](HWND window) { return browser.SnapshotPlaceOf(window); },
                         !options.snapshot.empty());
    try {
        if (const int failed = load_and_play(options, browser, sourceIsUrl ? options.source : sourcePath, named,
                                             progress, watchdog))
            return failed;
    } catch (const std::bad_alloc&) {
        browser.EndForMemory("the memory ran out");
    }
    // A source the page set later and that failed was reported when it failed.
    return finish_run(options, browser, watchdog, [&browser](const std::string& path, std::string& why) {
        return browser.WriteSnapshot(path, why);
    });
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
    const IgnoredPipeSignal pipeSignal;
    BrowserOptions options;
    std::string error;
    if (!browser_parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "vantri-browser: %s (%s)\n", error.c_str(), browser_usage_pointer());
        return 2;
    }
    if (options.help) {
        std::fputs(browser_usage(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(browser_version(), stdout);
        return 0;
    }
    // The one budget of the process's images, which every component shares.
    if (options.imageBudgetMb > 0)
        CImageBudget::Get().SetLimit(std::int64_t(options.imageBudgetMb) << 20);
    if (!options.snapshot.empty() && !snapshot_writable(options.snapshot, error)) {
        std::fprintf(stderr, "vantri-browser: cannot write the snapshot %s: %s\n", options.snapshot.c_str(),
                     error.c_str());
        return 1;
    }
    if (browser_is_page_file(options.source))
        return play_page(options);
    if (!options.pageGiven)
        options.pageScript = page_beside(options.source);
    return play_scene(options);
}
