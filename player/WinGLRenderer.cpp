#include "player/WinGLRenderer.h"

#include <algorithm>
#include <vector>

#include "platform/win32/Win32.h"
#include "platform/wgl/Wgl.h"
#include "platform/wgl/WglControl.h"
#include "player/PixelFormatRules.h"
#include "player/WindowRendererFactory.h"

namespace {

// More formats than any display offers; a larger count is not believed.
constexpr int kMaxFormats = 4096;

} // namespace

std::unique_ptr<CRenderer> create_window_renderer(HWND window, const RECT& rect)
{
    auto renderer = std::make_unique<CWinGLRenderer>();
    renderer->Init(window, rect.left, rect.top, rect.right, rect.bottom);
    return renderer;
}

CWinGLRenderer::CWinGLRenderer() = default;

CWinGLRenderer::~CWinGLRenderer()
{
    ReleaseContextObjects();
    ReleaseContext();
    if (m_hpalette)
        DeleteObject(m_hpalette);
}

HWND CWinGLRenderer::GetWindow()
{
    return m_hwnd;
}

HGLRC CWinGLRenderer::GetContext()
{
    return m_hglrc;
}

HDC CWinGLRenderer::GetDeviceContext()
{
    return m_hdc;
}

void CWinGLRenderer::GetPixelFormatDescriptor(PIXELFORMATDESCRIPTOR* descriptor)
{
    if (descriptor)
        *descriptor = m_pfd;
}

int CWinGLRenderer::Init(HWND window, int, int, int, int)
{
    if (m_hwnd) {
        ReleaseContextObjects();
        ReleaseContext();
    }
    m_hwnd = window;
    m_hdc = GetDC(window);
    if (!m_hdc || !ChoosePixelFormat(m_hdc))
        return 1;
    BuildPalette(m_hdc);
    m_hglrc = wglCreateContext(m_hdc);
    if (!m_hglrc || !wglMakeCurrent(m_hdc, m_hglrc))
        return 1;
    InitGLState();
    CreateContextObjects();
    return 0;
}

int CWinGLRenderer::ChoosePixelFormat(HDC dc)
{
    const int count = std::min(DescribePixelFormat(dc, 0, 0, nullptr), kMaxFormats);
    std::vector<PIXELFORMATDESCRIPTOR> formats(std::size_t(std::max(count, 0)));
    for (int i = 1; i <= count; ++i)
        DescribePixelFormat(dc, i, sizeof(PIXELFORMATDESCRIPTOR), &formats[std::size_t(i - 1)]);
    const int chosen = pixel_format_choose(formats);
    if (chosen > 0) {
        if (!SetPixelFormat(dc, chosen, &formats[std::size_t(chosen - 1)]))
            return 0;
        m_pfd = formats[std::size_t(chosen - 1)];
        return 1;
    }
    const PIXELFORMATDESCRIPTOR request = pixel_format_fallback_request();
    const int offered = ::ChoosePixelFormat(dc, &request);
    if (offered == 0 || !SetPixelFormat(dc, offered, &request))
        return 0;
    if (!DescribePixelFormat(dc, offered, sizeof m_pfd, &m_pfd))
        m_pfd = request;
    return 1;
}

void CWinGLRenderer::BuildPalette(HDC dc)
{
    if (m_logPalette)
        return;
    PIXELFORMATDESCRIPTOR format{};
    const int index = GetPixelFormat(dc);
    if (index <= 0 || !DescribePixelFormat(dc, index, sizeof format, &format))
        return;
    auto palette = std::make_unique<LOGPALETTE>();
    if (!pixel_format_build_palette(format, *palette))
        return;
    m_logPalette = std::move(palette);
    m_hpalette = CreatePalette(m_logPalette.get());
    if (!m_hpalette)
        return;
    SelectPalette(dc, m_hpalette, FALSE);
    RealizePalette(dc);
}

void CWinGLRenderer::ReleaseContext()
{
    if (m_hglrc) {
        if (wglGetCurrentContext() == m_hglrc)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hglrc);
        m_hglrc = nullptr;
    }
    if (m_hwnd && m_hdc) {
        ReleaseDC(m_hwnd, m_hdc);
        m_hdc = nullptr;
    }
}

bool CWinGLRenderer::MakeCurrent()
{
    if (!m_hglrc)
        return false;
    // Making a current context current again would flush the drawing every time.
    if (wglGetCurrentContext() == m_hglrc && wglGetCurrentDC() == m_hdc)
        return true;
    return wglMakeCurrent(m_hdc, m_hglrc) != FALSE;
}

void CWinGLRenderer::SwapBuffers()
{
    if (m_hwnd)
        ::SwapBuffers(m_hdc);
}

void CWinGLRenderer::FollowWindowSize()
{
    if (!m_hwnd)
        return;
    RECT client{};
    if (!GetClientRect(m_hwnd, &client))
        return;
    const int width = int(client.right - client.left);
    const int height = int(client.bottom - client.top);
    if (width == m_viewWidth && height == m_viewHeight)
        return;
    // Making the context current again gives an off-screen window a surface of its new size before
    // this frame is drawn into it.
    wglMakeCurrent(m_hdc, m_hglrc);
    SetViewportSize(width, height);
}

bool CWinGLRenderer::WriteSnapshot(const std::string& path)
{
    return MakeCurrent() && wgl_write_png(path);
}
