#pragma once

// Device contexts and logical palettes. Other kinds of GDI objects are filed through GdiObject.h
// by the code that makes them; DeleteObject, SelectObject and GetCurrentObject serve them all.

#include "platform/win32/GdiObject.h"
#include "platform/win32/Win32Constants.h"

// A device context of the window's client area (null window: the screen), kept until ReleaseDC.
// It stays a valid handle when the window goes, naming no window then.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HWND WindowFromDC(HDC dc);

// A palette of palNumEntries (1 to 256) entries; version 0x300.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Selects the palette into the device context; answers the palette selected before (null on
// failure).
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Maps the selected palette's entries into the system palette; answers how many were mapped,
// GDI_ERROR without a palette.
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// Deletes a GDI object of any kind; it stops being selected anywhere.
BOOL DeleteObject(HGDIOBJ object);
// Selects an object that is not a palette into the device context and answers the one of the
// same kind selected before (null when none or on failure).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// OBJ_PAL or OBJ_FONT: the object of that kind selected into the device context.
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
