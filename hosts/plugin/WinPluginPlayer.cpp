#include "hosts/plugin/WinPluginPlayer.h"

#include "hosts/plugin/PluginView.h"
#include "player/View.h"

CWinPluginPlayer::CWinPluginPlayer(void* moduleInstance) : m_moduleInstance(moduleInstance) {}

CWinPluginPlayer::~CWinPluginPlayer() = default;

WindowRecord CWinPluginPlayer::MakeWindowRecord(const NPWindow& window)
{
    WindowRecord record;
    record.window = window.window;
    record.x = window.x;
    record.y = window.y;
    record.width = window.width;
    record.height = window.height;
    record.clipTop = window.clipRect.top;
    record.clipLeft = window.clipRect.left;
    record.clipBottom = window.clipRect.bottom;
    record.clipRight = window.clipRect.right;
    return record;
}

void CWinPluginPlayer::ApplyViewSettings()
{
    if (!m_view)
        return;
    m_view->SetAnimation(m_animation);
    m_view->SetPlayer(this);
    m_view->SetExaminer(m_examiner);
}

NPError CWinPluginPlayer::SetWindow(NPWindow* window)
{
    if (!m_view) {
        std::unique_ptr<CView> view = plugin_create_view(m_moduleInstance);
        if (!view)
            return NPERR_OUT_OF_MEMORY_ERROR;
        SetView(std::move(view));
    }
    if (!window)
        return NPERR_NO_ERROR;
    // A copy: the browser's record may not outlive this call.
    m_npWindow = *window;
    m_hasNPWindow = true;
    WindowRecord record = MakeWindowRecord(m_npWindow);
    ApplyViewSettings();
    m_view->SetWindow(&record);
    DisplayScene();
    return NPERR_NO_ERROR;
}
