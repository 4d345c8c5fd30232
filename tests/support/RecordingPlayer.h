#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Scene.h"
#include "player/Player.h"
#include "player/SceneDocument.h"

// A host that records every host service the player calls, in order.
class RecordingPlayer : public CPlayer {
public:
    struct Call {
        std::string service;
        std::string text;
    };

    // A new document of class D made the player's, with an empty scene of the player's for it to
    // build into, as the real player sets one up; the player owns both.
    template <class D>
    D* MakeSceneDocument()
    {
        auto document = std::make_unique<D>();
        D* doc = document.get();
        doc->SetPlayer(this);
        SetSceneDocument(std::move(document));
        ReplaceScene(std::make_unique<CScene>());
        doc->SetScene(*GetScene());
        return doc;
    }

    // Records the call; with a factory set, also makes that document the player's.
    void CreateSceneDocument() override
    {
        calls.push_back({"CreateSceneDocument", ""});
        if (documentFactory) {
            std::unique_ptr<CSceneDocument> document = documentFactory();
            document->SetPlayer(this);
            SetSceneDocument(std::move(document));
        }
    }
    void ClearInterval(std::int32_t id) override { calls.push_back({"ClearInterval", std::to_string(id)}); }
    void ClearTimeout(std::int32_t id) override { calls.push_back({"ClearTimeout", std::to_string(id)}); }
    void ShowStatus(const std::string& text) override { calls.push_back({"ShowStatus", text}); }
    std::int32_t ExecScript(const std::string& text) override
    {
        calls.push_back({"ExecScript", text});
        if (text.empty())
            return 0;
        if (onScript)
            onScript(text);
        m_scriptFailed = failScripts;
        if (failScripts) {
            if (!m_pendingScript.empty())
                m_pendingScript += ";\n";
            m_pendingScript += text;
        }
        return 0;
    }
    void RequestDownload(const std::string& url, CSceneElement* element) override
    {
        calls.push_back({"RequestDownload", url});
        downloads.emplace_back(url, element);
    }
    void OpenLink(const std::string& url) override { calls.push_back({"OpenLink", url}); }
    std::int32_t SetTimeout(const std::string& code, float ms) override
    {
        calls.push_back({"SetTimeout", code + "@" + std::to_string(ClampDelay(ms))});
        return ++nextTimerId;
    }
    std::int32_t SetInterval(const std::string& code, float ms) override
    {
        calls.push_back({"SetInterval", code + "@" + std::to_string(ClampDelay(ms))});
        return ++nextTimerId;
    }

    // The delay as the plug-in hands it to the page: whole milliseconds, none for a delay that is
    // not positive (or NaN), at most the largest 32-bit delay.
    static std::int32_t ClampDelay(float ms)
    {
        if (!(ms > 0.0f))
            return 0;
        if (ms >= 2147483647.0f)
            return 2147483647;
        return std::int32_t(ms);
    }

    std::vector<std::string> Texts(const std::string& service) const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.service == service)
                out.push_back(c.text);
        return out;
    }

    void ReplaceScene(std::unique_ptr<CScene> scene) { m_scene = std::move(scene); }

    // The source flags as the plug-in sets them when a new source stream arrives.
    void SelectModelSource(const std::string& path)
    {
        m_sourceIsXMLFile = false;
        m_sourceIsXMLId = false;
        m_sourceIsModel = true;
        m_modelFilePath = path;
        m_sceneShown = false;
    }
    void SelectXmlSource(const std::string& path)
    {
        SetXMLFilePath(path);
        m_sceneShown = false;
    }

    std::vector<Call> calls;
    std::vector<std::pair<std::string, CSceneElement*>> downloads;
    std::function<std::unique_ptr<CSceneDocument>()> documentFactory;
    // Page code that runs with every script (for instance a handler that edits the scene).
    std::function<void(const std::string&)> onScript;
    bool failScripts = false;
    std::int32_t nextTimerId = 0;
};
