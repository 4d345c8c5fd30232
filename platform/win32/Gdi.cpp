/*
 * Keeps device contexts and GDI objects in the window system's CGdiTable. Each call looks up its
 * handles there and fails softly (null, 0 or GDI_ERROR) when a handle is unknown. An object can be
 * selected into each context once per kind, through a map of slots keyed by kind. Palettes are
 * created and validated here and are selected only through SelectPalette, which also keeps the
 * context's background flag and realization count. Fonts and other kinds made elsewhere are filed
 * through gdi_add_object and selected with SelectObject.
 */
#include "platform/win32/Gdi.h"

#include "platform/win32/WindowSystem.h"

namespace {

// CreatePalette accepts only this version and rejects any other value in palVersion.
constexpr WORD kPaletteVersion = 0x300;
constexpr UINT kMaximumPaletteEntries = 256;

// Gives the object only when the handle names a palette, so a font handle or a deleted handle
// makes every palette call fail.
CGdiPalette* find_palette(HPALETTE palette)
{
    CGdiObject* object = CWindowSystem::Get().Gdi().FindObject(palette);
    return object != nullptr && object->Kind() == GdiObjectKind::Palette ? static_cast<CGdiPalette*>(object) : nullptr;
}

} // namespace

HGDIOBJ gdi_add_object(std::unique_ptr<CGdiObject> object)
{
    if (object == nullptr)
        return nullptr;
    CWindowSystem& system = CWindowSystem::Get();
    // The handle comes from the window system, and the table owns the object from here until
    // DeleteObject.
    const HGDIOBJ handle = system.NewHandle<HGDIOBJ>();
    system.Gdi().AddObject(handle, std::move(object));
    return handle;
}

CGdiObject* gdi_find_object(HGDIOBJ handle)
{
    return CWindowSystem::Get().Gdi().FindObject(handle);
}

HGDIOBJ gdi_selected_object(HDC dc, GdiObjectKind kind)
{
    CDeviceContext* context = CWindowSystem::Get().Gdi().FindContext(dc);
    if (context == nullptr)
        return nullptr;
    // An absent slot (nothing ever selected) and a slot cleared by DeleteObject both answer null.
    auto it = context->selected.find(kind);
    return it == context->selected.end() ? nullptr : it->second;
}

HDC GetDC(HWND window)
{
    CWindowSystem& system = CWindowSystem::Get();
    // A null window is allowed and stands for the screen; a non-null handle that is not a live
    // window gets no context.
    if (window != nullptr && system.Windows().Find(window) == nullptr)
        return nullptr;
    const HDC dc = system.NewHandle<HDC>();
    system.Gdi().AddContext(dc, window);
    return dc;
}

int ReleaseDC(HWND, HDC dc)
{
    // The window argument is not consulted, only the context handle: 1 when it was removed, 0 when
    // it is unknown or already released.
    return CWindowSystem::Get().Gdi().RemoveContext(dc) ? 1 : 0;
}

HWND WindowFromDC(HDC dc)
{
    CDeviceContext* context = CWindowSystem::Get().Gdi().FindContext(dc);
    return context ? context->window : nullptr;
}

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    // The entry count must lie between 1 and 256: 0 and 257 are refused, while 1 and 256 are
    // accepted.
    if (palette == nullptr || palette->palVersion != kPaletteVersion || palette->palNumEntries == 0 ||
        palette->palNumEntries > kMaximumPaletteEntries)
        return nullptr;
    auto object = std::make_unique<CGdiPalette>();
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return gdi_add_object(std::move(object));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground)
{
    CDeviceContext* context = CWindowSystem::Get().Gdi().FindContext(dc);
    if (context == nullptr || find_palette(palette) == nullptr)
        return nullptr;
    // The first selection creates the slot, so the previous palette is then null.
    HGDIOBJ& selected = context->selected[GdiObjectKind::Palette];
    const HPALETTE previous = selected;
    selected = palette;
    context->paletteInBackground = forceBackground != FALSE;
    // A newly selected palette counts as unrealized until RealizePalette runs on it.
    context->realizedEntries = 0;
    return previous;
}

UINT RealizePalette(HDC dc)
{
    CDeviceContext* context = CWindowSystem::Get().Gdi().FindContext(dc);
    if (context == nullptr)
        return GDI_ERROR;
    const CGdiPalette* palette = find_palette(gdi_selected_object(dc, GdiObjectKind::Palette));
    if (palette == nullptr)
        return GDI_ERROR;
    // Every entry counts as mapped, so a 16-entry palette answers 16.
    context->realizedEntries = UINT(palette->entries.size());
    return context->realizedEntries;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    const CGdiPalette* object = find_palette(palette);
    if (object == nullptr)
        return 0;
    const UINT size = UINT(object->entries.size());
    // A null buffer asks for the entry count, whatever start and count are.
    if (entries == nullptr)
        return size;
    if (start >= size)
        return 0;
    // The copy is clamped to the palette's end: with size 16, start 10 and count 10, entries 10 to
    // 15 are copied and 6 is answered.
    const UINT copied = count < size - start ? count : size - start;
    for (UINT i = 0; i < copied; ++i)
        entries[i] = object->entries[start + i];
    return copied;
}

BOOL DeleteObject(HGDIOBJ object)
{
    return CWindowSystem::Get().Gdi().RemoveObject(object) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    CWindowSystem& system = CWindowSystem::Get();
    CDeviceContext* context = system.Gdi().FindContext(dc);
    CGdiObject* found = system.Gdi().FindObject(object);
    // Palettes are refused here so that they go through SelectPalette, which resets their
    // realization state.
    if (context == nullptr || found == nullptr || found->Kind() == GdiObjectKind::Palette)
        return nullptr;
    // There is one slot per kind, so selecting a font replaces only the font and leaves the
    // palette selected.
    HGDIOBJ& selected = context->selected[found->Kind()];
    const HGDIOBJ previous = selected;
    selected = object;
    return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    // Any other object type answers null.
    switch (type) {
    case OBJ_PAL:
        return gdi_selected_object(dc, GdiObjectKind::Palette);
    case OBJ_FONT:
        return gdi_selected_object(dc, GdiObjectKind::Font);
    default:
        return nullptr;
    }
}
