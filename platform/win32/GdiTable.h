#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/win32/GdiObject.h"

struct CDeviceContext {
    HDC handle = nullptr;
    HWND window = nullptr; // null for the screen, and once the window is gone
    std::map<GdiObjectKind, HGDIOBJ> selected;
    bool paletteInBackground = false;
    UINT realizedEntries = 0;
};

class CGdiPalette : public CGdiObject {
public:
    GdiObjectKind Kind() const override { return GdiObjectKind::Palette; }
    std::vector<PALETTEENTRY> entries;
};

// GDI objects and device contexts.
class CGdiTable {
public:
    void AddObject(HGDIOBJ handle, std::unique_ptr<CGdiObject> object) { m_objects[handle] = std::move(object); }
    CGdiObject* FindObject(HGDIOBJ handle);
    bool RemoveObject(HGDIOBJ handle);

    CDeviceContext& AddContext(HDC handle, HWND window);
    CDeviceContext* FindContext(HDC handle);
    bool RemoveContext(HDC handle);
    // Device contexts of a destroyed window stay valid handles that name no window.
    void DetachWindow(HWND window);
    void Clear();

private:
    std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> m_objects;
    std::map<HDC, std::unique_ptr<CDeviceContext>> m_contexts;
    // The last context released, kept for the next one: every paint takes and releases one.
    std::map<HDC, std::unique_ptr<CDeviceContext>>::node_type m_spare;
};
