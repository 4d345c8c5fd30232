#pragma once

// The view of the control: the Windows view plus the input only the control has (the middle
// button, the wheel with zoom, the right button's scene event).

#include "player/WinView.h"

class CControlView : public CWinView {
public:
    // Each needs the renderer and the window; else it does nothing and answers false.
    bool OnMButtonDown(int x, int y);
    bool OnMButtonUp(int x, int y);
    // True when a script was produced and run for right_click_up.
    bool OnRButtonUp(int x, int y);
    // In examiner mode and inside the view, a notch forward (delta 120) divides the zoom by 1.5
    // and a notch back multiplies it by 1.5; the zoom stays above 0 and finite. Then
    // mouse_wheel is raised at the point.
    bool OnMouseWheel(int x, int y, int delta);
};
