#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/plugin/StreamFiles.h"
#include "platform/npapi/NpapiFunctions.h"
#include "player/Player.h"

// The player of one embedding tag in the browser plug-in: the host services run through the
// browser (page scripts through the instance's Java peer, the status line and links through the
// browser's calls, further files as URL requests with notification), and the instance callbacks
// that the entry points forward land here.
class CPluginPlayer : public CPlayer {
public:
    CPluginPlayer();
    ~CPluginPlayer() override;

    // Host services.
    void CreateSceneDocument() override;
    void ClearInterval(std::int32_t id) override;
    void ClearTimeout(std::int32_t id) override;
    void ShowStatus(const std::string& text) override;
    // Runs the text through the Java peer's execScript; a text the page failed to run is kept as
    // pending script. Answers the timer id the peer reported for the last timer script.
    std::int32_t ExecScript(const std::string& text) override;
    void RequestDownload(const std::string& url, CSceneElement* element) override;
    void OpenLink(const std::string& url) override;
    std::int32_t SetTimeout(const std::string& code, float milliseconds) override;
    std::int32_t SetInterval(const std::string& code, float milliseconds) override;

    // Instance callbacks.
    virtual NPError DestroyStream(NPStream* stream, NPReason reason);
    virtual void ReadParameters(int argc, char* argn[], char* argv[]);
    virtual NPError NewStream(NPMIMEType type, NPStream* stream, uint16* stype);
    virtual void Print(NPPrint* platformPrint);
    virtual NPError SetWindow(NPWindow* window) = 0;
    virtual void StreamAsFile(NPStream* stream, const char* fname);
    virtual void URLNotify(const char* url, NPReason reason, void* notifyData);
    virtual int32 Write(int32 offset, int32 len, void* buffer);
    virtual int32 WriteReady();

    // A name the page gave a source it asked for (the tag's src, a URL given to setSource). The
    // browser streams it under its resolved URL; messages about it name it as the page did.
    void NoteSourceName(const std::string& name);
    // What the page called the source that a stream of this URL carries: the longest name the page
    // gave that the URL is or ends with (after a "/"), else the URL itself.
    std::string PageNameOf(const std::string& url) const;

    void SetDisplayPending(bool pending) { m_displayPending = pending; }
    bool GetDisplayPending() const { return m_displayPending; }
    // Stores the instance and makes it the Java natives' current instance.
    void SetInstance(NPP instance);
    NPP GetInstance() const { return m_instance; }

    // "setTimeout ('%s', %ld);" and its kin: the code escaped for the single-quoted literal,
    // the delay clamped to 0 .. 2^31-1 whole milliseconds (NaN counts as 0).
    static std::string FormatTimerScript(const char* function, const std::string& code, float milliseconds);

    // Streams and URL requests under way (for tests and diagnostics).
    int GetOpenStreamCount() const { return int(m_streams.size()); }
    int GetOpenRequestCount() const { return int(m_requests.size()); }
    // Stream files the player still keeps: at most the current source and the downloads whose
    // waiters have not been served yet.
    int GetKeptFileCount() const { return m_files.GetCount(); }

protected:
    bool m_displayPending = true;
    NPP m_instance = nullptr;

private:
    // A URL request started for a download; its address is the notify data the browser returns
    // with the request's stream and its end notification.
    struct Request {
        std::string url;
        std::string localFile; // the copy of the stream's file, once it arrived
    };
    enum class StreamKind { Xml, Model, Other, Download, Foreign };
    // One browser stream; its address is the stream's private data.
    struct Stream {
        StreamKind kind;
        Request* request; // the download it carries
    };

    // The new source's kept file replaces the previous one, which nothing reads any more.
    void KeepSource(std::string& current, const std::string& kept, const char* fname);
    Request* FindRequest(const void* notifyData) const;
    Stream* FindStream(const void* pdata) const;
    void DropStream(const Stream* stream);

    std::vector<std::unique_ptr<Request>> m_requests;
    std::vector<std::unique_ptr<Stream>> m_streams;
    CStreamFiles m_files;
    std::string m_keptSource; // the kept file of the current source
    std::vector<std::string> m_sourceNames; // the latest names of sources the page gave, each once
    bool m_renderingForScript = false;
};
