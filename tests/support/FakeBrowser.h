#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browser/JavaPeer.h"
#include "browser/JavaRuntime.h"
#include "browser/PageScript.h"
#include "platform/npapi/NpapiFunctions.h"

// A browser table for the plug-in's unit tests: records status texts and URL requests, offers
// the Java runtime of the browser stand-in with one peer per instance whose page is a real page
// script; its destructor shuts the plug-in down. One FakeBrowser at a time (the table's functions find it through a static pointer).
class FakeBrowser : public CPageHost {
public:
    struct UrlRequest {
        NPP instance;
        std::string url;
        std::string target; // "(null)" for none
        bool notify;
        void* notifyData;
    };

    explicit FakeBrowser(int minorVersion = 11, bool withJava = true);
    ~FakeBrowser() override;

    NPNetscapeFuncs funcs{};
    CJavaRuntime runtime;
    CPageScript page{*this};
    std::vector<std::string> statuses;
    std::vector<UrlRequest> requests;
    std::vector<std::string> scripts;
    std::vector<std::string> alerts;
    bool withJava;
    NPError urlAnswer = 0;

    // A peer for the instance (its number is the low half of the instance's address).
    jref AddPeer(NPP instance);
    jref PeerOf(NPP instance) const;
    // A peer whose getPeer answers an arbitrary number.
    jref AddPeerWithNumber(std::int32_t number);

    void OnAlert(const std::string& text) override { alerts.push_back(text); }
    void OnConsole(const std::string&) override {}
    void OnScriptError(const std::string&) override {}
    void OnStatus(const std::string&) override {}
    void StartPageTimer(std::int32_t, std::int32_t, bool) override {}
    void StopPageTimer(std::int32_t) override {}

private:
    std::vector<std::pair<NPP, jref>> m_peers;
};
