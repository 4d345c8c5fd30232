/*
 * Test hooks, each forwarding to the CEglState singleton, which is created on first call.
 */
#include "platform/wgl/WglControl.h"

#include "platform/wgl/EglState.h"
#include "platform/wgl/Snapshot.h"

void wgl_set_pixel_formats(const std::vector<PIXELFORMATDESCRIPTOR>& formats)
{
    CEglState::Get().OverrideFormats(formats);
}

void wgl_use_display_pixel_formats()
{
    CEglState::Get().UseDisplayFormats();
}

void wgl_set_make_current_failure(bool fail)
{
    CEglState::Get().SetMakeCurrentFailure(fail);
}

bool wgl_available()
{
    return CEglState::Get().Available();
}

std::uint64_t wgl_swap_count()
{
    return CEglState::Get().SwapCount();
}

bool wgl_read_pixels(WglImage& image)
{
    return CEglState::Get().ReadPixels(image);
}

HWND wgl_current_window()
{
    return CEglState::Get().CurrentWindow();
}

std::function<void(HWND)> wgl_set_frame_observer(std::function<void(HWND)> observer)
{
    return CEglState::Get().SetFrameObserver(std::move(observer));
}

bool wgl_write_png(const std::string& path)
{
    WglImage image;
    // Short-circuits: no file is written when no context is current or the surface cannot be read.
    return wgl_read_pixels(image) && snapshot_write_png(path, image);
}
