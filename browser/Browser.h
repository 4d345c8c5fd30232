#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser/ErrorList.h"
#include "browser/HeapCeiling.h"
#include "browser/JavaRuntime.h"
#include "browser/PageLayout.h"
#include "browser/PageScript.h"
#include "browser/PluginModule.h"
#include "browser/SeenTexts.h"
#include "browser/UrlResolver.h"
#include "platform/npapi/NpapiFunctions.h"
#include "platform/services/PageBudget.h"
#include "platform/wgl/WglImage.h"
#include "platform/win32/Win32Types.h"

class CJavaPeer;

// Paints the window once more and reads back the frame it draws; false when it draws none.
bool read_window_frame(HWND window, WglImage& image);
// Writes a frame as a PNG file; false with the system's reason in error.
bool write_snapshot_image(const WglImage& image, const std::string& path, std::string& error);

// How a browser is set up: the page, its window and the plug-in it hosts.
struct BrowserConfig {
    std::string pageScript;  // the page's JavaScript file; empty for none
    std::string baseFolder;  // URLs resolve against it
    int width = 640;
    int height = 480;
    bool headless = false;   // never open a window
    std::string pluginPath;  // empty: the plug-in of this build
    int minorVersion = NP_VERSION_MINOR; // the interface version the browser offers
    // How long the page's JavaScript may run in real time (CPageScript::SetLimit), on this clock
    // (empty: the steady clock; tests give one that counts).
    std::chrono::milliseconds scriptLimit{10000};
    std::function<std::chrono::steady_clock::time_point()> scriptClock;
    // How many bytes the page's script heap may hold.
    std::size_t scriptMemory = CPageScript::DEFAULT_MEMORY_LIMIT;
    // How many timer callbacks the page may run in one second of its clock (0: no bound).
    std::size_t timerCallbacks = CPageScript::CALLBACK_LIMIT;
    // The page's memory budget (CPageBudget), the process's from when the browser opens.
    std::size_t pageMemory = CPageBudget::kDefaultLimit;
    // How much memory the process may hold before the page ends (0: no limit), and what reads it
    // (empty: the process itself, CHeapCeiling::ProcessMemory).
    std::size_t heapLimit = 0;
    CHeapCeiling::Sampler heapSampler;
    // Non-zero once a stop signal came: a running script stops at once (null: no such flag).
    const std::atomic<int>* stopFlag = nullptr;
    // Where the running script's deadline is published for the run's watchdog (null: nowhere).
    std::atomic<std::int64_t>* scriptDeadline = nullptr;
    bool withJava = true;                // offer a Java environment
    bool withVantriPlayerClass = true;   // the page delivers the VantriPlayer class
    // Each line of the page's log ("status: TEXT", "script: TEXT", "alert: TEXT", "geturl: URL
    // TARGET", "console: TEXT") as it happens.
    std::function<void(const std::string&)> logSink;
    // Whether the log is also kept for GetLog (a long run in a window would grow it for ever).
    bool keepLog = true;
    // Whether alerts also go to stderr (not when the log already shows them in the same place).
    bool alertsOnStderr = true;
    // Each message for the user (one line, without its line break); empty: written to stderr.
    std::function<void(const std::string&)> messageSink;
};

// A small browser that hosts the plug-in through its entry points only: the page window, the
// embedded instances with their tag parameters and Java peers, streams of local files delivered
// asynchronously, the status line, and the page's JavaScript with its timers on the window
// layer's clock. One browser runs at a time in a process.
class CBrowser : public CPageHost {
public:
    explicit CBrowser(BrowserConfig config);
    CBrowser(const CBrowser&) = delete;
    CBrowser& operator=(const CBrowser&) = delete;
    ~CBrowser() override;

    // Starts the window layer, opens the page window, loads and initialises the plug-in and runs
    // the page script. False with the reason in error.
    bool Open(std::string& error);
    // Embeds an instance that plays the source (a URL under the base folder) with the tag's
    // parameters; its player object in the page is named jsName. The tag's width and height
    // (whole numbers of pixels) size its window, which the page lays out after the instances
    // before it. The index of the embed, -1 with the reason in error when the source is refused
    // or the plug-in refuses the instance.
    int Embed(const std::string& source, const std::vector<std::pair<std::string, std::string>>& params,
              const std::string& jsName, std::string& error);
    // Destroys the instance (NPP_Destroy) while the page stays.
    void DestroyEmbed(int index);

    // Runs the page for ms milliseconds (virtual time headless), or until the window closes when
    // ms is negative. Answers false once the window has been closed or the time set with EndAfter
    // is up.
    bool Run(int ms);
    // Ends the page after ms milliseconds of the window layer's clock, by a timer of the page
    // window: the time is up even while a modal loop (a context menu) holds the page.
    void EndAfter(long ms);
    // Writes what the page shows as a PNG file: the last frame of each of its instances, where
    // the page lays it out (CPageLayout). A page window that the user closed, or an instance's
    // window destroyed from outside, keeps the picture the page showed last.
    bool WriteSnapshot(const std::string& path, std::string& error);
    // Another instance of the page (a control), after those before it in document order; its
    // tag's width and height in pixels, 0 when not given. The page is laid out again with it;
    // answers its index in the layout, whose rectangle it then reads.
    int AddPageInstance(int width, int height);
    RECT GetPageInstanceRect(int index) const { return m_layout.RectOf(index); }
    // The instance's window, and what places it when the page is laid out again.
    void PlacePageInstance(int index, HWND window, CPageLayout::Place place);
    // The instance is gone (it could not be shown, or the page closes): it takes no room from the
    // next layout on.
    void RemovePageInstance(int index) { m_layout.Remove(index); }
    // Lays out every instance of the page (CPageLayout), as a browser does when the page's content
    // or size changes: each plug-in gets its window (NPP_SetWindow), each control its rectangle.
    void Layout();
    // Where a window's frame goes in the page's picture; none for a window that is no instance's.
    std::optional<CPageLayout::FramePlace> SnapshotPlaceOf(HWND window) const;
    // The colour of the page where no instance is (0xRRGGBB, white by default), asked as the
    // picture is made.
    void SetPageColor(std::function<std::uint32_t()> color) { m_pageColor = std::move(color); }
    // A window of the page's content besides the plug-in windows (a control's) whose destruction
    // by anyone but its owner ends the run as closing the page does, keeping the page's last
    // picture; plug-in windows are watched from their embedding on. Unwatched before the owner
    // destroys it.
    void WatchChildWindow(HWND window);
    void UnwatchChildWindow(HWND window);
    // Whether a snapshot has an instance's window or a kept picture to show.
    bool HasSnapshot() const { return HasInstanceWindow() || m_lastFrame.has_value(); }

    // The page ends because memory ran short: the process passed its heap limit, or an allocation
    // on the page's path failed (`why` says which). Every loop of the page ends at its next turn,
    // a running script stops, and Run answers false from then on; the program ends the run as it
    // documents (the snapshot, the message, a failed status). Only the first reason is kept.
    void EndForMemory(const std::string& why);
    // Why the page ended for memory; empty while it did not.
    const std::string& GetMemoryEnd() const { return m_memoryEnd; }
    // Ends the page when the process holds more than its heap limit now; true when it has ended.
    bool CheckHeap();

    // A page script run now (as a handler would run), for tests and the command line.
    bool RunScript(const std::string& code, std::string* error = nullptr);
    // One of the page's own scripts, from the file (as the user named it) whose line firstLine
    // it starts on; a failure is reported as a page script error.
    bool RunPageScript(const std::string& code, const std::string& file, long firstLine);

    const std::vector<std::string>& GetLog() const { return m_log; }
    const std::string& GetStatus() const { return m_status; }
    // The first failure of a source stream (the initial load or a later setSource), empty if none.
    const std::string& GetLoadError() const { return m_loadError; }
    // Who says that an embed's first source cannot be shown, as it fails: whoever embedded it (a
    // page file counts it among its errors). Unset, the embedder reads GetLoadError. The sources
    // the page set later are said by the browser.
    void SetLoadFailureReporter(std::function<void(const std::string&)> report) { m_loadFailureReporter = std::move(report); }
    // How many sources the page set later could not be shown (each said as it failed).
    std::size_t GetSourceErrorCount() const { return m_sourceErrors.Count(); }
    // Files that scene elements asked for and that could not be downloaded or, being models, could
    // not be read, each naming the file and the reason, in order (the first CErrorList::KEPT).
    const std::vector<std::string>& GetFileErrors() const { return m_fileErrors.Kept(); }
    std::size_t GetFileErrorCount() const { return m_fileErrors.Count(); }
    // Failures the components met while they played (a scene whose simulation stopped at the
    // physics kit's limits), each naming the source and the reason, in order (the first
    // CErrorList::KEPT). Each is said as it happens and fails the run; the player's alert about it
    // goes to the log only.
    const std::vector<std::string>& GetPlayErrors() const { return m_playErrors.Kept(); }
    std::size_t GetPlayErrorCount() const { return m_playErrors.Count(); }
    // A file a scene element asked for (by url) whose failure its host has reported itself (a
    // control's download the page refused): the player's download alert about it says no more.
    void NoteFailedFile(const std::string& url) { m_failedFiles.Insert(url); }
    // Errors of page scripts (the page's own and those the plug-in ran), in order, each once: the
    // first CErrorList::KEPT, each cut to CErrorList::TEXT_LIMIT bytes. The count has every one.
    const std::vector<std::string>& GetScriptErrors() const { return m_scriptErrors.Kept(); }
    std::size_t GetScriptErrorCount() const { return m_scriptErrors.Count(); }
    // How many of the errors of page scripts were not said (past the first CErrorList::KEPT).
    std::size_t GetScriptErrorsLeftOut() const { return m_scriptErrors.LeftOut(); }
    // Reports the failures of scripts the plug-in ran that are still waiting for a retry to
    // succeed (the run ends). Run reports those that waited longer than kRetryGraceMs.
    void SettleScriptErrors() { SettleHeldFailures(true); }
    // How long a failure of a script the plug-in ran waits for a retry of the script to succeed
    // (the page may not be ready yet: the plug-in retries a scene's onLoad until it runs).
    static constexpr std::uint64_t kRetryGraceMs = 2000;
    // Exceptions the Java runtime raised while the plug-in registered its classes.
    const std::vector<std::string>& GetJavaErrors() const { return m_javaErrors; }
    // Each stream callback the browser made, in order: "new URL", "file URL", "end URL",
    // "notify URL REASON". Kept, like the log, only when the browser keeps its log.
    const std::vector<std::string>& GetStreamTrace() const { return m_streamTrace; }
    CPageScript& GetPage() { return *m_page; }
    CJavaRuntime& GetRuntime() { return m_runtime; }
    HWND GetPageWindow() const { return m_pageWindow; }
    HWND GetPluginWindow(int index) const;
    NPP GetInstance(int index);
    const NPPluginFuncs& GetPluginFuncs() const { return m_pluginFuncs; }
    int GetPendingStreamCount() const { return int(m_jobs.size()); }

    // CPageHost
    void OnAlert(const std::string& text) override;
    void OnConsole(const std::string& text) override;
    void OnScriptError(const std::string& text) override;
    // A page script or timer failed: reported at once, unless it was reported before or follows
    // from a page script that did not compile.
    void OnScriptFailure(const PageScriptFailure& failure) override;
    void OnStatus(const std::string& text) override;
    void StartPageTimer(std::int32_t id, std::int32_t delayMs, bool repeat) override;
    void StopPageTimer(std::int32_t id) override;
    // Ends the page (EndForMemory).
    void OnOutOfMemory(const std::string& where) override;
    std::optional<std::uint64_t> PageClock() override;

private:
    struct PageEmbed;
    struct StreamJob;
    // While a refused source is handed to the plug-in, its alerts and scripts go unlogged.
    class QuietScope {
    public:
        QuietScope(CBrowser& browser, bool quiet) : m_browser(browser), m_quiet(quiet) { m_browser.m_quiet += m_quiet; }
        ~QuietScope() { m_browser.m_quiet -= m_quiet; }
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;

    private:
        CBrowser& m_browser;
        int m_quiet;
    };

    void Log(const std::string& line);
    // One stream callback, for GetStreamTrace.
    void Trace(std::string line);
    // A message for the user: to the message sink, else to stderr.
    void Say(const std::string& text);
    // Gives the plug-in instance its window at the rectangle.
    void PlaceEmbed(PageEmbed& embed, const RECT& rect);
    // The page's picture now (every instance draws its frame once more), on the page's colour.
    bool ReadPageFrame(WglImage& picture);
    std::uint32_t PageColor() const { return m_pageColor ? m_pageColor() : 0xffffffu; }
    // Whether an instance's window is there still (a lost display takes them all).
    bool HasInstanceWindow() const;
    void Queue(std::unique_ptr<StreamJob> job);
    void StepStreams();
    void FailJob(StreamJob& job, const std::string& why);
    // A source that arrived but cannot be shown: the load error, on stderr unless the embedder
    // reports it.
    void ReportSourceFailure(const StreamJob& job, const std::string& message);
    // A file a scene element asked for (by url) that cannot serve it: said at once, and it fails
    // the run.
    void ReportFileFailure(const std::string& url, const std::string& message);
    // The player said in its download alert that it could not use the file of url: an image is
    // read as the player read it to say why (a model was checked when it arrived, a file that
    // could not be delivered was said then).
    void ReportUnusableFile(const std::string& url);
    bool StepJob(StreamJob& job);
    // Whether a resolved path lies in the page folder.
    PageEmbed* FindEmbed(NPP instance) const;
    NPError RequestUrl(PageEmbed* embed, const char* url, const char* target, bool notify, void* notifyData);
    void DefinePlayerObject(PageEmbed& embed);
    PageValue CallNative(PageEmbed& embed, const std::string& native, char kind, const std::vector<PageValue>& args);
    void ReportMessageBoxes();
    // A child window of the page is being destroyed: a watched one ends the run.
    void OnChildDestroyed(HWND child);
    // A script the plug-in ran, with its failure (null: the page ran it).
    void OnPluginScript(const std::string& script, const PageScriptFailure* failure);
    void SettleHeldFailures(bool all);

    static LRESULT PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static NPError NGetURL(NPP instance, const char* url, const char* target);
    static NPError NGetURLNotify(NPP instance, const char* url, const char* target, void* notifyData);
    static void NStatus(NPP instance, const char* message);
    static const char* NUserAgent(NPP instance);
    static JRIEnv* NGetJavaEnv();
    static jref NGetJavaPeer(NPP instance);

    BrowserConfig m_config;
    CUrlResolver m_resolver;
    CJavaRuntime m_runtime;
    std::unique_ptr<CPageScript> m_page;
    std::unique_ptr<CPluginModule> m_module;
    NPPluginFuncs m_pluginFuncs{};
    NPNetscapeFuncs m_browserFuncs{};
    bool m_initialized = false;
    HWND m_pageWindow = nullptr;
    std::vector<std::unique_ptr<PageEmbed>> m_embeds;
    std::deque<std::unique_ptr<StreamJob>> m_jobs;
    bool m_streamMessagePosted = false;
    std::vector<std::string> m_log;
    CErrorList m_scriptErrors;
    CErrorList m_fileErrors;
    CErrorList m_playErrors;
    CErrorList m_sourceErrors; // of sources the page set later
    std::string m_failureAlert; // the text of the components' failure said last, until its alert
    std::function<void(const std::string&)> m_loadFailureReporter;
    // The process's listener of the components' failures before this browser opened.
    std::function<void(const std::string&)> m_outerListener;
    bool m_listening = false;
    CSeenTexts m_failedFiles; // the urls of the file errors, as the elements asked
    CSeenTexts m_reportedPlaces; // of the failures reported
    struct HeldFailure {
        std::string script;
        PageScriptFailure failure;
        std::uint64_t since; // the window layer's clock
    };
    std::vector<HeldFailure> m_heldFailures; // one a place
    std::vector<std::string> m_javaErrors;
    std::vector<std::string> m_streamTrace;
    std::string m_status;
    std::string m_loadError;
    std::size_t m_reportedBoxes = 0;     // of the window layer's record
    std::size_t m_reportedPastRecord = 0; // of the shown boxes past that record
    CErrorList m_boxes;                   // the boxes shown headless, said here
    bool m_closed = false;
    CHeapCeiling m_heapCeiling;
    std::string m_memoryEnd; // why the page ended for memory
    int m_quiet = 0; // QuietScopes open
    CPageLayout m_layout;
    std::function<std::uint32_t()> m_pageColor;
    std::optional<WglImage> m_lastFrame; // kept when the page window or an instance's window went
    std::vector<HWND> m_watchedWindows;  // whose destruction ends the run
    bool m_tearingDown = false;          // the browser itself destroys its windows
    int m_laidOutWidth = 0;
    int m_laidOutHeight = 0;
};
