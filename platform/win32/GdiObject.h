#pragma once

// GDI objects: the base that every kind of object (palettes here; fonts and others where they are
// made) derives from, and the calls through which such code files its objects with the window
// layer, so that DeleteObject, SelectObject and GetCurrentObject work for every kind.

#include <memory>

#include "platform/win32/Win32Types.h"

enum class GdiObjectKind { Palette, Font, Brush, Pen, Bitmap };

class CGdiObject {
public:
    virtual ~CGdiObject() = default;
    virtual GdiObjectKind Kind() const = 0;
};

// Files the object and hands out its handle (the window layer owns it until DeleteObject).
HGDIOBJ gdi_add_object(std::unique_ptr<CGdiObject> object);
// The object of a handle, null for a handle that is not (or no longer) an object.
CGdiObject* gdi_find_object(HGDIOBJ handle);
// The object of that kind selected into the device context, null when none.
HGDIOBJ gdi_selected_object(HDC dc, GdiObjectKind kind);
