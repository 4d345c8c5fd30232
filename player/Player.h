#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Scene.h"

class CDownloadManager;
class CQEMReader;
class CSceneDocument;
class CSceneElement;
class CTimerEvent;
class CView;

// The host-independent player, one per embedded instance. A host derives from it and implements
// the host services, through which the player reaches the page.
class CPlayer : public CSceneObserver {
public:
    CPlayer();
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;
    ~CPlayer() override;

    // Host services.
    // Creates the host's scene-document binding, stores it and gives it this player.
    virtual void CreateSceneDocument() = 0;
    // Builds and shows the current source; true when the view accepted the scene.
    virtual bool DisplayScene();
    virtual void ClearInterval(std::int32_t id) = 0;
    virtual void ClearTimeout(std::int32_t id) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    // Runs the text in the page (an empty text is not run). A host that learns whether the page
    // ran it sets m_scriptFailed and keeps a failed text in the pending script.
    virtual std::int32_t ExecScript(const std::string& text) = 0;
    virtual void RequestDownload(const std::string& url, CSceneElement* element) = 0;
    virtual void OpenLink(const std::string& url) = 0;
    virtual std::int32_t SetTimeout(const std::string& code, float milliseconds) = 0;
    virtual std::int32_t SetInterval(const std::string& code, float milliseconds) = 0;
    // A timer delay as the page takes it: whole milliseconds toward zero, 0 for a delay that is
    // not positive (or NaN), at most 2^31-1.
    static std::int32_t ClampDelay(float milliseconds);

    // Key input from the host's window procedure; character is -1 when the key makes none.
    virtual bool OnKeyDown(int virtualKey, int character);
    virtual bool OnKeyUp(int virtualKey, int character);

    // Settings. Text setters compare with "on" and "off" without regard to case.
    virtual void SetAnimationText(const std::string& text);
    virtual void SetAnimation(bool on);
    virtual bool GetAnimation();
    virtual void SetBackColorText(const std::string& text);
    virtual void SetBackColor(std::int32_t color);
    virtual std::int32_t GetBackColor();
    virtual std::string GetBackColorText();
    virtual void SetContextMenuText(const std::string& text);
    virtual void SetContextMenu(bool on);
    virtual bool GetContextMenu();
    virtual void SetExaminerText(const std::string& text);
    virtual void SetExaminer(bool on);
    virtual bool GetExaminer();
    virtual void SetMeasuredFramesPerSecond(float fps);
    virtual void SetFramesPerSecond(float fps);
    virtual float GetMeasuredFramesPerSecond();
    virtual float GetFramesPerSecond();
    virtual void SetHref(const std::string& href);
    virtual std::string GetHref();
    virtual void SetShowStatsText(const std::string& text);
    virtual void SetShowStats(bool on);
    virtual bool GetShowStats();
    virtual void SetTrianglesPerSecond(float value);
    virtual float GetTrianglesPerSecond();

    // Source of the scene.
    virtual void SetModelFilePath(const std::string& path);
    virtual std::string GetModelFilePath();
    virtual void SetSourceIsXMLFile(bool isFile);
    virtual bool GetSourceIsXMLFile();
    // Takes the document (the player owns it).
    virtual void SetSceneDocument(std::unique_ptr<CSceneDocument> document);
    virtual CSceneDocument* GetSceneDocument();
    virtual void SetXMLFilePath(const std::string& path);
    virtual std::string GetXMLFilePath();
    // What the page called the XML source (its URL), for messages: the file itself may be a
    // private copy whose name means nothing to the user. Empty: messages name the file.
    void SetXMLSourceName(const std::string& name) { m_xmlSourceName = name; }
    // The model source as the page named it, for messages; empty: its local file.
    void SetModelSourceName(const std::string& name) { m_modelSourceName = name; }
    const std::string& GetXMLSourceName() const { return m_xmlSourceName; }
    virtual CView* GetView();
    virtual void SetXMLId(const std::string& id);
    virtual std::string GetXMLId();
    // The context menu's "About and Help" command; nothing by default.
    virtual void ShowAbout();

    // Shows the text to the user as a page alert. The text is plain (real line breaks); it is
    // escaped for the script literal here.
    void ReportError(const std::string& text);
    // The scene's physics stopped (CScene::TakeSimulationStop): said once in a page alert, naming
    // the source, and reported as a failure of the run to the program hosting the player.
    void ReportSimulationStop(const std::string& reason);
    // The scene refused what one of its elements asked for (CScene::TakeLimitRefusal): said in a
    // page alert naming the source, and reported as a failure of the run, like a stop.
    void ReportSceneLimit(const std::string& refusal);
    // The memory ran out while something the source asked for was made (`why` says so: "the
    // memory ran out while ..."): said once a player, naming the source, and reported as a
    // failure of the run. What could not be made is left undone; what is shown stays.
    void ReportOutOfMemory(const std::string& why);
    // The source as messages name it: the file as the page named it, the data island, the model.
    std::string GetSourceForMessages() const;
    // Runs a text whose caller retries it itself (the scene's onLoad): a failed text is taken
    // back out of the pending script, so the page runs it once when it is ready, not twice.
    // True when the page ran it.
    bool ExecScriptRetriedByCaller(const std::string& text);
    std::string& GetPendingScript() { return m_pendingScript; }
    void ClearPendingScript() { m_pendingScript.clear(); }

    // The view is installed by the host once the page window exists.
    void SetView(std::unique_ptr<CView> view);
    CScene* GetScene() const { return m_scene.get(); }
    CDownloadManager* GetDownloadManager() const { return m_downloadManager.get(); }
    bool GetScriptFailed() const { return m_scriptFailed; }
    bool GetSceneShown() const { return m_sceneShown; }
    void SetSceneShown(bool shown) { m_sceneShown = shown; }
    bool GetSourceIsXMLId() const { return m_sourceIsXMLId; }
    bool GetSourceIsModel() const { return m_sourceIsModel; }
    void SetSourceIsModel(bool isModel) { m_sourceIsModel = isModel; }

    // The scene tells the player before it deletes a solid or everything.
    void OnSolidRemoved(CSolid* solid) override;
    void OnSceneCleared(CScene* scene) override;

    // Cancels the page time-outs and intervals of the scene's timer events, before the scene is
    // emptied for a new source, so that none of them fires into what comes next.
    void CancelPageTimers(const CScene& scene);
    // The same for one timer event that is going (its element or its solid removed).
    void CancelPageTimers(const CTimerEvent& timer);

protected:
    // The default scene around a binary model: one fixed solid, a camera from the model's view and
    // a Limit box around it.
    void BuildModelScene();
    // Reports a failure of the run to the program hosting the player, then says it in an alert.
    void ReportRunFailure(const std::string& text);

    bool m_animation = true;
    std::int32_t m_backColor = 0;
    std::string m_backColorText = "0x00000000";
    bool m_contextMenu = true;
    bool m_examiner = false;
    float m_measuredFramesPerSecond = 0.0f;
    float m_framesPerSecond = 0.0f;
    std::string m_href;
    bool m_showStats = false;
    float m_trianglesPerSecond = 0.0f;
    bool m_scriptFailed = false;
    std::string m_modelFilePath;
    bool m_sourceIsXMLFile = false;
    bool m_sourceIsModel = false;
    std::unique_ptr<CDownloadManager> m_downloadManager;
    std::unique_ptr<CSceneDocument> m_sceneDocument;
    std::unique_ptr<CScene> m_scene;
    // DisplayScene's work, which may run out of memory.
    bool DisplaySceneNow();
    bool m_sceneShown = true;
    bool m_memoryRanOut = false;
    std::string m_xmlFilePath;
    std::string m_xmlSourceName;
    std::string m_modelSourceName;
    std::string m_xmlId;
    bool m_sourceIsXMLId = false;
    std::unique_ptr<CView> m_view;
    std::string m_pendingScript;
    // The model of the default scene; it belongs to no cache.
    std::shared_ptr<CQEMReader> m_defaultModel;
};
