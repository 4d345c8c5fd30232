#pragma once

// The OpenGL binding of windows: pixel formats, rendering contexts, make-current and buffer
// swaps, over EGL. Headless, a window's drawing surface is an off-screen buffer the size of its
// client area (it follows the window's size; a swap finishes the drawing); under X11 it is the
// window itself. Contexts are always of the compatibility profile, so OpenGL 1.x works.

#include "platform/win32/Win32Types.h"
#include "platform/wgl/WglTypes.h"

// The best format for the request: the flags and the pixel type asked for, then enough colour,
// stencil and depth bits (in that order), then the least surplus. 0 when no format has the flags
// and the pixel type.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);
// Answers the number of formats (indices 1 .. n); fills the descriptor of `index` when it is
// one of them. Index 0 only counts. 0 on failure.
int DescribePixelFormat(HDC dc, int index, UINT size, PIXELFORMATDESCRIPTOR* descriptor);
// Sets the pixel format of the device context's window; a window's format is set once (the
// same index again succeeds, another fails).
BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* descriptor);
int GetPixelFormat(HDC dc);
// Shows what was drawn into the window of the device context (its surface must be current).
BOOL SwapBuffers(HDC dc);

// A context for the pixel format of the device context's window.
HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC context);
// Makes the context current on the window of the device context; a null context releases the
// current one. On failure no context is current.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
PROC wglGetProcAddress(LPCSTR name);
