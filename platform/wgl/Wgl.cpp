/*
 * Implements the GDI pixel-format and WGL context entry points on top of the CEglState singleton,
 * which is fetched on every call. Most functions resolve the device context to its window with
 * WindowFromDC and forward the call. ChoosePixelFormat does its own work: it filters the 1-based
 * formats by flags and pixel type, then scores them.
 */
#include "platform/wgl/Wgl.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/win32/Gdi.h"
#include "platform/wgl/EglState.h"

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    if (request == nullptr || WindowFromDC(dc) == nullptr)
        return 0;
    CEglState& egl = CEglState::Get();
    // Only these flags restrict a match. Double buffering is required only when the request sets
    // it and does not say it doesn't care.
    DWORD required = request->dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_STEREO);
    if ((request->dwFlags & PFD_DOUBLEBUFFER_DONTCARE) == 0)
        required |= request->dwFlags & PFD_DOUBLEBUFFER;
    const bool depthMatters = (request->dwFlags & PFD_DEPTH_DONTCARE) == 0;
    int best = 0;
    std::tuple<bool, bool, bool, int> bestScore{};
    for (int index = 1; index <= egl.FormatCount(); ++index) {
        const PIXELFORMATDESCRIPTOR& d = *egl.Descriptor(index);
        if ((d.dwFlags & required) != required || d.iPixelType != request->iPixelType)
            continue;
        // The colour and stencil bits asked for first (a missing stencil buffer breaks drawing,
        // fewer depth bits only lower precision), then the depth, then as little surplus as possible.
        const int excess = std::abs(int(d.cColorBits) - request->cColorBits) +
                           (depthMatters ? std::abs(int(d.cDepthBits) - request->cDepthBits) : 0) +
                           std::abs(int(d.cStencilBits) - request->cStencilBits);
        // The tuple compares element by element. For a request of 32 colour, 24 depth and 8
        // stencil bits, a 32/16/8 format scores (true,true,false,-8) and beats any format with
        // fewer than 32 colour bits.
        const std::tuple<bool, bool, bool, int> score{d.cColorBits >= request->cColorBits,
                                                      d.cStencilBits >= request->cStencilBits,
                                                      !depthMatters || d.cDepthBits >= request->cDepthBits, -excess};
        // best==0 takes the first matching format whatever its score; the strict > keeps the
        // lowest index among equal scores.
        if (best == 0 || score > bestScore) {
            best = index;
            bestScore = score;
        }
    }
    return best;
}

int DescribePixelFormat(HDC dc, int index, UINT size, PIXELFORMATDESCRIPTOR* descriptor)
{
    if (WindowFromDC(dc) == nullptr)
        return 0;
    CEglState& egl = CEglState::Get();
    if (index == 0)
        return egl.FormatCount();
    const PIXELFORMATDESCRIPTOR* found = egl.Descriptor(index);
    if (found == nullptr)
        return 0;
    if (descriptor != nullptr)
        std::memcpy(descriptor, found, std::min<std::size_t>(size, sizeof(PIXELFORMATDESCRIPTOR)));
    return egl.FormatCount();
}

BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR*)
{
    return CEglState::Get().SetWindowFormat(WindowFromDC(dc), index) ? TRUE : FALSE;
}

int GetPixelFormat(HDC dc)
{
    return CEglState::Get().WindowFormat(WindowFromDC(dc));
}

BOOL SwapBuffers(HDC dc)
{
    return CEglState::Get().Swap(dc) ? TRUE : FALSE;
}

HGLRC wglCreateContext(HDC dc)
{
    return CEglState::Get().CreateContext(WindowFromDC(dc));
}

BOOL wglDeleteContext(HGLRC context)
{
    return CEglState::Get().DeleteContext(context) ? TRUE : FALSE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    return CEglState::Get().MakeCurrent(dc, context) ? TRUE : FALSE;
}

HGLRC wglGetCurrentContext()
{
    return CEglState::Get().CurrentContext();
}

HDC wglGetCurrentDC()
{
    return CEglState::Get().CurrentDC();
}

PROC wglGetProcAddress(LPCSTR name)
{
    if (name == nullptr)
        return nullptr;
    return reinterpret_cast<PROC>(eglGetProcAddress(name));
}
