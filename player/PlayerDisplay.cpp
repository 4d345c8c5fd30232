#include "player/Player.h"

#include "player/Renderer.h"
#include "player/View.h"

bool CPlayer::DisplayScene()
{
    // A source that is ready before the window is displayed by the next call, once the host has
    // installed the view and its renderer.
    if (!m_view || !m_view->GetRenderer()) {
        m_sceneShown = false;
        return false;
    }
    return false;
}
