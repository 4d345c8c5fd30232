#pragma once

// The fixture of the headless OpenGL tests: one 64 x 64 window and renderer for a whole suite,
// a scene per test, and pixel probes of the frame read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <GL/gl.h>

#include "core/geoms/Appearance.h"
#include "core/geoms/GeomCube.h"
#include "core/Scene.h"
#include "core/solids/SolidCamera.h"
#include "core/events/UserEvent.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "platform/wgl/Wgl.h"
#include "platform/wgl/WglControl.h"
#include "player/WinGLRenderer.h"

constexpr int kSize = 64;

struct Rgb {
    int r, g, b;
};

inline bool is_red(Rgb c)
{
    return c.r > 150 && c.g < 60 && c.b < 60;
}

inline bool is_white(Rgb c)
{
    return c.r > 240 && c.g > 240 && c.b > 240;
}

// One window and renderer for the whole suite: a new context costs more than most tests. Each test
// attaches its own scene and leaves the renderer as it found it.
class GLRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        headless_reset();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = "GLRendererTest";
        RegisterClass(&windowClass);
        s_window = CreateWindow("GLRendererTest", "", WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
        s_renderer = new CWinGLRenderer();
        s_initResult = s_renderer->Init(s_window, 0, 0, kSize, kSize);
        s_renderer->SetViewportSize(kSize, kSize);
    }
    static void TearDownTestSuite()
    {
        delete s_renderer;
        s_renderer = nullptr;
        headless_reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(wgl_available());
        ASSERT_EQ(s_initResult, 0);
        window = s_window;
        renderer = s_renderer;
        renderer->SetBackColor(0xffffff);
        renderer->SetSolid(true);
        renderer->SetAnimation(true);
    }
    void TearDown() override
    {
        wgl_set_make_current_failure(false);
        wgl_use_display_pixel_formats();
        if (s_renderer) {
            s_renderer->SetPlayer(nullptr);
            s_renderer->AttachScene(nullptr); // the scene goes with the test
        }
        MoveWindow(s_window, 0, 0, kSize, kSize, TRUE);
        if (m_ownWindow)
            DestroyWindow(m_ownWindow);
    }

    // A renderer of its own on a window of its own, for tests that end a renderer's life.
    std::unique_ptr<CWinGLRenderer> OwnRenderer()
    {
        m_ownWindow = CreateWindow("GLRendererTest", "", WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
        auto own = std::make_unique<CWinGLRenderer>();
        EXPECT_EQ(own->Init(m_ownWindow, 0, 0, kSize, kSize), 0);
        own->SetViewportSize(kSize, kSize);
        renderer = own.get();
        return own;
    }

    CSolidCamera* AddCamera(const Point& eye = Point(0, 0, 5))
    {
        auto camera = std::make_unique<CSolidCamera>("camera", &scene);
        camera->SetPosition(eye);
        camera->SetTargetPoint(Point(0, 0, 0));
        camera->SetFixed(true);
        CSolidCamera* raw = camera.get();
        scene.AddSolid(std::move(camera));
        return raw;
    }

    template <class S = CSolid>
    S* AddSolid(const char* name, std::unique_ptr<CGeom> geometry, const Point& position, bool pickable = false)
    {
        auto solid = std::make_unique<S>(name, &scene);
        solid->SetPosition(position);
        solid->SetFixed(true);
        if (geometry) {
            geometry->SetOwner(solid.get());
            solid->SetGeometry(std::move(geometry));
        }
        if (pickable) {
            auto click = std::make_unique<CUserEvent>();
            click->SetEventType("left_click_down");
            click->SetHandler("onClick");
            solid->AddEvent(std::move(click));
        }
        S* raw = solid.get();
        scene.AddSolid(std::move(solid));
        raw->CreateBody();
        return raw;
    }

    static std::unique_ptr<CGeom> Cube(float edge, const Color& colour = Color(1, 0, 0, 1), float opacity = 1.0f)
    {
        auto cube = std::make_unique<CGeomCube>("cube", edge);
        CAppearance look;
        look.m_color = colour;
        look.m_opacity = opacity;
        cube->SetAppearance(look);
        return cube;
    }

    // Draws a frame and reads it back; every frame must end without an OpenGL error.
    void Frame()
    {
        EXPECT_EQ(renderer->DrawFrame(), 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        ASSERT_TRUE(wgl_read_pixels(image));
    }

    // Window coordinates, y downward.
    Rgb At(int x, int y) const
    {
        const std::uint8_t* p = &image.rgba[std::size_t((y * image.width + x) * 4)];
        return {p[0], p[1], p[2]};
    }
    Rgb Centre() const { return At(image.width / 2, image.height / 2); }

    int Count(bool (*test)(Rgb)) const
    {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                n += test(At(x, y)) ? 1 : 0;
        return n;
    }

    static inline HWND s_window = nullptr;
    static inline CWinGLRenderer* s_renderer = nullptr;
    static inline int s_initResult = -1;

    HWND m_ownWindow = nullptr;
    CScene scene;
    HWND window = nullptr;
    CWinGLRenderer* renderer = nullptr;
    WglImage image;
};

