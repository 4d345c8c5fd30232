#include "platform/wgl/EglState.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSystem.h"
#include "platform/win32/X11Control.h"

namespace {

constexpr const char* kExtensionKey = "wgl";

EGLint config_value(EGLDisplay display, EGLConfig config, EGLint attribute)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
}

bool same_descriptor(const PIXELFORMATDESCRIPTOR& a, const PIXELFORMATDESCRIPTOR& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void client_size(HWND window, int& width, int& height)
{
    RECT client{};
    GetClientRect(window, &client);
    // A surface needs at least one pixel; an empty window draws into that one.
    width = std::max<LONG>(1, client.right);
    height = std::max<LONG>(1, client.bottom);
}

} // namespace

CEglState& CEglState::Get()
{
    if (CWindowSystemExtension* existing = win32_find_extension(kExtensionKey))
        return *static_cast<CEglState*>(existing);
    return *static_cast<CEglState*>(win32_set_extension(kExtensionKey, std::make_unique<CEglState>()));
}

CEglState::CEglState() : m_backend(win32_backend())
{
    EGLDisplay display = EGL_NO_DISPLAY;
    if (DisplayLost())
        return;
    if (m_backend == Win32Backend::X11)
        display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x11_display(), nullptr);
    else
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return;
    m_display = display;
    LoadDisplayFormats();
}

CEglState::~CEglState()
{
    if (m_display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    for (auto& [window, surface] : m_surfaces) {
        if (surface.surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, surface.surface);
    }
    for (auto& [handle, context] : m_contexts)
        eglDestroyContext(m_display, context.context);
    // An X display connection closes after this, so its EGL display must let go of it. The
    // surfaceless display stays set up for the life of the process: setting it up again costs a
    // good part of a second, and the driver's teardown loses memory.
    if (m_backend == Win32Backend::X11) {
        eglTerminate(m_display);
        eglReleaseThread();
    }
}

void CEglState::LoadDisplayFormats()
{
    EGLint count = 0;
    eglGetConfigs(m_display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(std::size_t(std::max(count, 0)));
    if (count <= 0 || !eglGetConfigs(m_display, configs.data(), count, &count))
        return;
    configs.resize(std::size_t(count));
    const EGLint surfaceBit = m_backend == Win32Backend::X11 ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    const unsigned long visual = m_backend == Win32Backend::X11 ? x11_default_visual_id() : 0;
    for (EGLConfig config : configs) {
        const EGLint red = config_value(m_display, config, EGL_RED_SIZE);
        const EGLint green = config_value(m_display, config, EGL_GREEN_SIZE);
        const EGLint blue = config_value(m_display, config, EGL_BLUE_SIZE);
        const EGLint alpha = config_value(m_display, config, EGL_ALPHA_SIZE);
        // Formats as the displays of the time offered them: up to 8 bits a channel, no
        // multisampling, drawable by OpenGL into the backend's kind of surface.
        if ((config_value(m_display, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) == 0 ||
            (config_value(m_display, config, EGL_SURFACE_TYPE) & surfaceBit) == 0 ||
            config_value(m_display, config, EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER ||
            config_value(m_display, config, EGL_SAMPLES) != 0 ||
            config_value(m_display, config, EGL_CONFIG_CAVEAT) == EGL_NON_CONFORMANT_CONFIG || red <= 0 ||
            red > 8 || green > 8 || blue > 8 || alpha > 8)
            continue;
        if (visual != 0 && static_cast<unsigned long>(config_value(m_display, config, EGL_NATIVE_VISUAL_ID)) != visual)
            continue;
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        if (config_value(m_display, config, EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG)
            pfd.dwFlags |= PFD_GENERIC_FORMAT;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = BYTE(red + green + blue);
        pfd.cRedBits = BYTE(red);
        pfd.cRedShift = BYTE(green + blue);
        pfd.cGreenBits = BYTE(green);
        pfd.cGreenShift = BYTE(blue);
        pfd.cBlueBits = BYTE(blue);
        pfd.cBlueShift = 0;
        pfd.cAlphaBits = BYTE(alpha);
        pfd.cAlphaShift = alpha > 0 ? BYTE(red + green + blue) : 0;
        pfd.cDepthBits = BYTE(config_value(m_display, config, EGL_DEPTH_SIZE));
        pfd.cStencilBits = BYTE(config_value(m_display, config, EGL_STENCIL_SIZE));
        pfd.iLayerType = PFD_MAIN_PLANE;
        const bool duplicate = std::any_of(m_displayFormats.begin(), m_displayFormats.end(),
                                           [&](const Format& f) { return same_descriptor(f.descriptor, pfd); });
        if (!duplicate)
            m_displayFormats.push_back({pfd, config});
    }
}

const PIXELFORMATDESCRIPTOR* CEglState::Descriptor(int index) const
{
    const std::vector<Format>& formats = Formats();
    if (index < 1 || index > int(formats.size()))
        return nullptr;
    return &formats[std::size_t(index - 1)].descriptor;
}

EGLConfig CEglState::ClosestDisplayConfig(const PIXELFORMATDESCRIPTOR& wanted) const
{
    // Enough depth and stencil first, then the fewest missing or surplus bits.
    const Format* best = nullptr;
    std::tuple<bool, bool, int> bestScore{};
    for (const Format& format : m_displayFormats) {
        const PIXELFORMATDESCRIPTOR& d = format.descriptor;
        const std::tuple<bool, bool, int> score{
            d.cDepthBits >= wanted.cDepthBits, d.cStencilBits >= wanted.cStencilBits,
            -(std::abs(int(d.cDepthBits) - wanted.cDepthBits) + std::abs(int(d.cStencilBits) - wanted.cStencilBits) +
              std::abs(int(d.cColorBits) - std::max<int>(wanted.cColorBits, 24)))};
        if (best == nullptr || score > bestScore) {
            best = &format;
            bestScore = score;
        }
    }
    return best ? best->config : nullptr;
}

void CEglState::OverrideFormats(const std::vector<PIXELFORMATDESCRIPTOR>& formats)
{
    std::vector<Format> list;
    for (const PIXELFORMATDESCRIPTOR& descriptor : formats)
        list.push_back({descriptor, ClosestDisplayConfig(descriptor)});
    m_override = std::move(list);
}

bool CEglState::SetWindowFormat(HWND window, int index)
{
    if (!IsWindow(window) || Descriptor(index) == nullptr)
        return false;
    auto it = m_windowFormats.find(window);
    if (it != m_windowFormats.end())
        return it->second == index;
    m_windowFormats[window] = index;
    return true;
}

int CEglState::WindowFormat(HWND window) const
{
    auto it = m_windowFormats.find(window);
    return it == m_windowFormats.end() ? 0 : it->second;
}

HGLRC CEglState::CreateContext(HWND window)
{
    const int index = WindowFormat(window);
    if (m_display == EGL_NO_DISPLAY || index < 1 || index > FormatCount())
        return nullptr;
    const EGLConfig config = Formats()[std::size_t(index - 1)].config;
    if (config == nullptr)
        return nullptr;
    eglBindAPI(EGL_OPENGL_API);
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
    EGLContext context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, compatibility);
    if (context == EGL_NO_CONTEXT)
        context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    const HGLRC handle = CWindowSystem::Get().NewHandle<HGLRC>();
    m_contexts[handle] = {context, config};
    return handle;
}

bool CEglState::DeleteContext(HGLRC context)
{
    auto it = m_contexts.find(context);
    if (it == m_contexts.end())
        return false;
    if (m_current == context)
        ReleaseCurrent();
    eglDestroyContext(m_display, it->second.context);
    m_contexts.erase(it);
    return true;
}

void CEglState::ReleaseCurrent()
{
    if (m_display != EGL_NO_DISPLAY)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    m_current = nullptr;
    m_currentDC = nullptr;
    m_currentWindow = nullptr;
}

CEglState::Surface* CEglState::SurfaceFor(HWND window, EGLConfig config)
{
    int width = 0;
    int height = 0;
    client_size(window, width, height);
    const bool lost = DisplayLost();
    auto it = m_surfaces.find(window);
    if (it != m_surfaces.end()) {
        const bool resized = it->second.offscreen && (it->second.width != width || it->second.height != height);
        // Every surface of a display whose connection was lost went with it: the driver can draw
        // into one but not read it back.
        const bool gone = lost && it->second.surface != EGL_NO_SURFACE;
        if (it->second.config == config && !resized && !gone)
            return &it->second;
        DestroySurface(window);
    }
    // Such a display makes no more surfaces either (a pbuffer would stay empty and read as
    // black); the context draws without one, into a framebuffer object of the window's size.
    if (lost)
        return &(m_surfaces[window] = Surface{EGL_NO_SURFACE, config, width, height, true});
    EGLSurface surface = EGL_NO_SURFACE;
    const unsigned long native = m_backend == Win32Backend::X11 ? x11_window(window) : 0;
    if (native != 0) {
        surface = eglCreateWindowSurface(m_display, config, EGLNativeWindowType(native), nullptr);
    } else {
        // Headless, or a window whose X window another program destroyed: drawn off screen, so
        // that what it shows can still be read back.
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface = eglCreatePbufferSurface(m_display, config, size);
    }
    if (surface == EGL_NO_SURFACE)
        return nullptr;
    return &(m_surfaces[window] = Surface{surface, config, width, height, native == 0});
}

bool CEglState::BindFramebuffer(Surface& surface, HGLRC context)
{
    if (surface.framebufferContext != context) {
        // One made in another context stays with that context, which deletes it.
        glGenFramebuffers(1, &surface.framebuffer);
        glGenRenderbuffers(2, surface.renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, surface.width, surface.height);
        glBindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, surface.width, surface.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  surface.renderbuffers[1]);
        surface.framebufferContext = context;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void CEglState::DestroySurface(HWND window)
{
    auto it = m_surfaces.find(window);
    if (it == m_surfaces.end())
        return;
    if (m_currentWindow == window) {
        const Surface& surface = it->second;
        if (surface.framebuffer != 0 && surface.framebufferContext == m_current) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &surface.framebuffer);
            glDeleteRenderbuffers(2, surface.renderbuffers);
        }
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (it->second.surface != EGL_NO_SURFACE)
        eglDestroySurface(m_display, it->second.surface);
    m_surfaces.erase(it);
}

bool CEglState::DisplayLost() const
{
    return m_backend == Win32Backend::X11 && x11_connection_lost();
}

bool CEglState::MakeCurrent(HDC dc, HGLRC context)
{
    if (context == nullptr) {
        ReleaseCurrent();
        return true;
    }
    auto found = m_contexts.find(context);
    const HWND window = WindowFromDC(dc);
    if (m_failMakeCurrent || found == m_contexts.end() || window == nullptr || WindowFormat(window) == 0 ||
        Formats()[std::size_t(WindowFormat(window) - 1)].config != found->second.config) {
        ReleaseCurrent();
        return false;
    }
    Surface* surface = SurfaceFor(window, found->second.config);
    if (surface == nullptr ||
        !eglMakeCurrent(m_display, surface->surface, surface->surface, found->second.context) ||
        (surface->surface == EGL_NO_SURFACE && !BindFramebuffer(*surface, context))) {
        ReleaseCurrent();
        return false;
    }
    m_current = context;
    m_currentDC = dc;
    m_currentWindow = window;
    return true;
}

bool CEglState::Swap(HDC dc)
{
    const HWND window = WindowFromDC(dc);
    auto it = m_surfaces.find(window);
    if (window == nullptr || it == m_surfaces.end() || window != m_currentWindow)
        return false;
    // A surface whose display lost its connection holds no frame that can be read, and the
    // driver would wait forever to show one: the frame is lost. It is drawn again, if at all,
    // once the window has left the display.
    if (it->second.surface != EGL_NO_SURFACE && DisplayLost())
        return false;
    ++m_swaps;
    // The frame is complete and still in the buffer it was drawn to.
    if (m_frameObserver) {
        m_frameObserver(window);
        it = m_surfaces.find(window);
        if (it == m_surfaces.end() || window != m_currentWindow)
            return false;
    }
    if (!it->second.offscreen)
        return eglSwapBuffers(m_display, it->second.surface) == EGL_TRUE;
    // Off-screen there is nothing to show: the frame is complete once drawn. A window that
    // changed its size gets a surface of the new size for the next frame.
    glFinish();
    int width = 0;
    int height = 0;
    client_size(window, width, height);
    if (width != it->second.width || height != it->second.height)
        return MakeCurrent(m_currentDC, m_current);
    return true;
}

bool CEglState::ReadPixels(WglImage& image)
{
    auto it = m_surfaces.find(m_currentWindow);
    if (m_current == nullptr || it == m_surfaces.end())
        return false;
    EGLint width = it->second.width;
    EGLint height = it->second.height;
    // What a surface of a display that lost its connection holds cannot be read.
    if (it->second.surface != EGL_NO_SURFACE && DisplayLost())
        return false;
    if (it->second.surface != EGL_NO_SURFACE) {
        eglQuerySurface(m_display, it->second.surface, EGL_WIDTH, &width);
        eglQuerySurface(m_display, it->second.surface, EGL_HEIGHT, &height);
    }
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t row = std::size_t(width) * 4;
    std::vector<std::uint8_t> bottomUp(row * std::size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.width = width;
    image.height = height;
    image.rgba.resize(bottomUp.size());
    for (EGLint y = 0; y < height; ++y)
        std::memcpy(&image.rgba[std::size_t(y) * row], &bottomUp[std::size_t(height - 1 - y) * row], row);
    return true;
}

void CEglState::OnNativeWindowLost(HWND window)
{
    if (m_surfaces.count(window) == 0)
        return;
    // The surface of a window that no longer exists on the display takes no more frames; a
    // surface off screen takes its place, current again if it was.
    DestroySurface(window);
    if (m_currentWindow == window)
        MakeCurrent(m_currentDC, m_current);
}

void CEglState::OnWindowDestroyed(HWND window)
{
    if (m_currentWindow == window)
        ReleaseCurrent();
    DestroySurface(window);
    m_windowFormats.erase(window);
}
