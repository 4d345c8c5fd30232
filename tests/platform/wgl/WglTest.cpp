/*
 * Tests the headless WGL and OpenGL layer through the Win32 calls a plug-in would make. Each test
 * gets a fresh 64 by 32 window and its device context, then chooses and sets a pixel format,
 * creates a context and makes it current, then draws or reads back. The order ChoosePixelFormat,
 * SetPixelFormat, wglCreateContext, wglMakeCurrent is needed for every drawing test. The tests
 * cover the format list, pixel readback, resizing, forced failures, replaced format lists and PNG
 * snapshots. headless_reset in both SetUp and TearDown keeps windows and state from one test out
 * of the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <GL/gl.h>
#include <png.h>
#include <unistd.h>

#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "platform/wgl/Wgl.h"
#include "platform/wgl/WglControl.h"

namespace {

// Asks for a double-buffered RGBA window format with 24 colour, 32 depth and 8 stencil bits; the
// tests compare what ChoosePixelFormat picks against these numbers.
PIXELFORMATDESCRIPTOR request_24_32_8()
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    pfd.cStencilBits = 8;
    return pfd;
}

class WglTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts each test from an empty headless state, so window and format state from earlier
        // tests cannot leak in.
        headless_reset();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = "GLWindow";
        RegisterClass(&windowClass);
        window = CreateWindow("GLWindow", "", WS_VISIBLE, 0, 0, 64, 32, nullptr, nullptr, nullptr, nullptr);
        dc = GetDC(window);
        // Without a backend no test below can run, so the fixture stops here.
        ASSERT_TRUE(wgl_available());
    }
    void TearDown() override
    {
        // Releases the current context before the reset tears the windows down.
        wglMakeCurrent(nullptr, nullptr);
        headless_reset();
    }

    // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value; a failed step still lets the caller go on and fail later.
    HGLRC CurrentContext()
    {
        const PIXELFORMATDESCRIPTOR request = request_24_32_8();
        const int format = ChoosePixelFormat(dc, &request);
        EXPECT_GT(format, 0);
        EXPECT_TRUE(SetPixelFormat(dc, format, &request));
        const HGLRC context = wglCreateContext(dc);
        EXPECT_NE(context, nullptr);
        EXPECT_TRUE(wglMakeCurrent(dc, context));
        return context;
    }

    HWND window = nullptr;
    HDC dc = nullptr;
};

// Allows one step of rounding: a channel of 0.5 reads back as 127 or 128, depending on how the
// backend converts it.
bool near(int a, int b)
{
    return std::abs(a - b) <= 1;
}

} // namespace

TEST_F(WglTest, DisplayFormatsAreWindowOpenGLDoubleBufferedRGBA)
{
    // With a null descriptor, DescribePixelFormat only reports how many formats there are; formats
    // are numbered from 1.
    const int count = DescribePixelFormat(dc, 0, 0, nullptr);
    ASSERT_GT(count, 0);
    for (int i = 1; i <= count; ++i) {
        PIXELFORMATDESCRIPTOR pfd{};
        // Each call with a real descriptor returns the count again, not the index.
        ASSERT_EQ(DescribePixelFormat(dc, i, sizeof pfd, &pfd), count);
        EXPECT_EQ(pfd.nSize, 40);
        EXPECT_EQ(pfd.dwFlags & 0x25u, 0x25u);
        EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
        // cColorBits must be exactly red plus green plus blue bits, for example 8 + 8 + 8 = 24.
        EXPECT_EQ(pfd.cColorBits, pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits);
    }
    // One past the last index has no format and gives 0.
    EXPECT_EQ(DescribePixelFormat(dc, count + 1, 40, nullptr), 0);
    const PIXELFORMATDESCRIPTOR request = request_24_32_8();
    PIXELFORMATDESCRIPTOR chosen{};
    // The chosen index is described back so the match itself is checked: exact colour bits and at
    // least the stencil asked for.
    DescribePixelFormat(dc, ChoosePixelFormat(dc, &request), sizeof chosen, &chosen);
    EXPECT_EQ(chosen.cColorBits, 24);
    EXPECT_GE(chosen.cStencilBits, 8);
}

TEST_F(WglTest, HeadlessContextClearsAndDrawsFixedFunction)
{
    const HGLRC context = CurrentContext();
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    // Red 1, green 0.5, blue 0 fills the whole 64 by 32 surface before the quad.
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // OpenGL 1.x immediate mode: a quad over the left half in blue.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection maps one unit to one pixel, so the quad from x 0 to 32 covers exactly the
    // left half.
    glOrtho(0, 64, 0, 32, -1, 1);
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(32, 0);
    glVertex2f(32, 32);
    glVertex2f(0, 32);
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    WglImage image;
    ASSERT_TRUE(wgl_read_pixels(image));
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 32);
    // Pixels are RGBA rows of 64: (5 * 64 + 60) * 4 = 1520 is row 5, column 60, in the right half
    // that only the clear touched.
    const std::uint8_t* right = &image.rgba[(5 * 64 + 60) * 4];
    EXPECT_TRUE(near(right[0], 255) && near(right[1], 128) && near(right[2], 0)) << int(right[1]);
    // Column 4 of the same row lies under the blue quad.
    const std::uint8_t* left = &image.rgba[(5 * 64 + 4) * 4];
    EXPECT_EQ(left[2], 255);
    EXPECT_EQ(left[0], 0);
    EXPECT_TRUE(SwapBuffers(dc));
}

TEST_F(WglTest, SurfaceFollowsTheWindowSize)
{
    CurrentContext();
    // The window shrinks to 40 by 20 after the context exists; the readback after the swap must
    // report the new size, not 64 by 32.
    MoveWindow(window, 0, 0, 40, 20, TRUE);
    EXPECT_TRUE(SwapBuffers(dc));
    WglImage image;
    ASSERT_TRUE(wgl_read_pixels(image));
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 20);
}

TEST_F(WglTest, ForcedMakeCurrentFailureLeavesNoContextCurrent)
{
    const HGLRC context = CurrentContext();
    // Forces wglMakeCurrent to fail; the failed call must also leave no context current, so the
    // readback has nothing to read.
    wgl_set_make_current_failure(true);
    EXPECT_FALSE(wglMakeCurrent(dc, context));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    WglImage image;
    EXPECT_FALSE(wgl_read_pixels(image));
    wgl_set_make_current_failure(false);
    // With the failure switched off, the same context can be made current again.
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    // Deleting the current context also stops it being current, and a deleted handle cannot be
    // made current.
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglMakeCurrent(dc, context));
}

TEST_F(WglTest, PixelFormatIsSetOncePerWindow)
{
    const PIXELFORMATDESCRIPTOR request = request_24_32_8();
    const int format = ChoosePixelFormat(dc, &request);
    // Before SetPixelFormat the DC reports format 0 and refuses to create a context.
    EXPECT_EQ(GetPixelFormat(dc), 0);
    EXPECT_EQ(wglCreateContext(dc), nullptr); // no format yet
    ASSERT_TRUE(SetPixelFormat(dc, format, &request));
    // Setting the same format a second time succeeds; only a different format is refused.
    EXPECT_TRUE(SetPixelFormat(dc, format, &request));
    // Picks an index that differs from format: 2 when format is 1, otherwise 1.
    const int other = format == 1 ? 2 : 1;
    EXPECT_FALSE(SetPixelFormat(dc, other, &request));
    EXPECT_EQ(GetPixelFormat(dc), format);
    // An index past the list is refused as well.
    EXPECT_FALSE(SetPixelFormat(dc, 10000, &request));
}

TEST_F(WglTest, OverriddenFormatListIncludingAPaletteFormat)
{
    // An 8-bit format with 3, 3 and 2 bits for red, green and blue, at shifts 0, 3 and 6, with the
    // palette flag set.
    PIXELFORMATDESCRIPTOR palette{};
    palette.nSize = 40;
    palette.nVersion = 1;
    palette.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_NEED_PALETTE;
    palette.iPixelType = PFD_TYPE_RGBA;
    palette.cColorBits = 8;
    palette.cRedBits = 3;
    palette.cGreenBits = 3;
    palette.cGreenShift = 3;
    palette.cBlueBits = 2;
    palette.cBlueShift = 6;
    palette.cDepthBits = 16;
    PIXELFORMATDESCRIPTOR colourIndex = palette;
    colourIndex.iPixelType = PFD_TYPE_COLORINDEX;
    PIXELFORMATDESCRIPTOR software = request_24_32_8();
    software.dwFlags |= PFD_GENERIC_FORMAT;
    // Replaces the display's list with these three descriptors in this order, so they become
    // formats 1, 2 and 3.
    wgl_set_pixel_formats({colourIndex, palette, software});

    ASSERT_EQ(DescribePixelFormat(dc, 0, 0, nullptr), 3);
    PIXELFORMATDESCRIPTOR read{};
    DescribePixelFormat(dc, 2, sizeof read, &read);
    EXPECT_EQ(read.dwFlags & PFD_NEED_PALETTE, PFD_NEED_PALETTE);
    EXPECT_EQ(read.cBlueShift, 6);
    const PIXELFORMATDESCRIPTOR request = request_24_32_8();
    // Only the third entry is 24-bit RGBA, so the request picks it over the two 8-bit entries.
    EXPECT_EQ(ChoosePixelFormat(dc, &request), 3);

    // A made-up format still draws, with the display's closest RGBA format.
    ASSERT_TRUE(SetPixelFormat(dc, 2, &palette));
    const HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    WglImage image;
    ASSERT_TRUE(wgl_read_pixels(image));
    // Byte 1 is the green channel of the first pixel, full after the green clear.
    EXPECT_EQ(image.rgba[1], 255);

    // Restores the display's own list, which must then be non-empty again.
    wgl_use_display_pixel_formats();
    EXPECT_GT(DescribePixelFormat(dc, 0, 0, nullptr), 0);
}

TEST_F(WglTest, DestroyingTheCurrentWindowReleasesTheContext)
{
    const HGLRC context = CurrentContext();
    // Destroying the window that holds the current context releases the context; the DC then
    // refuses it, yet the context itself can still be deleted.
    DestroyWindow(window);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(wglDeleteContext(context));
}

TEST_F(WglTest, SnapshotIsAPngOfTheSurface)
{
    // The surface is cleared to pure blue, so every pixel of the PNG should read blue 255.
    CurrentContext();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    char folder[] = "/tmp/vt_wgl_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/frame.png";
    ASSERT_TRUE(wgl_write_png(path));

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
    // Asks libpng's simplified reader for 8-bit RGBA, so the buffer sized by PNG_IMAGE_SIZE holds
    // width * height * 4 bytes and pixels[2] is the first pixel's blue.
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 32u);
    EXPECT_EQ(pixels[2], 255);
    unlink(path.c_str());
    rmdir(folder);
    // With the folder gone, a path inside a missing subfolder cannot be written, and the call
    // reports failure.
    EXPECT_FALSE(wgl_write_png(std::string(folder) + "/missing/frame.png"));
}
