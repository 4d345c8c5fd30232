/*
 * Declares the OLE embedding interfaces, their IIDs and the verb, close, aspect and misc-status
 * constants that a page container and its control exchange. The object side is IOleObject, the
 * in-place pair built on IOleWindow, and the view chain IViewObjectEx on IViewObject2 on
 * IViewObject. The container side is IOleClientSite, IOleContainer and IOleInPlaceSite with its
 * windowless extension, and IAdviseSink receives view changes. Each interface is an abstract class
 * with a protected destructor, so lifetime goes through IUnknown rather than delete.
 */
#pragma once

// The OLE embedding interfaces as far as a page container and its control use them: the
// object (client site, verbs, extent, misc status), in-place activation on both sides, and the
// view (drawing and the change notice).

#include "platform/com/Unknown.h"

// Named ahead so that interfaces declared above their definitions can take pointers to them.
class IOleClientSite;
class IOleContainer;
class IAdviseSink;

using OLE_COLOR = DWORD;

constexpr IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IOleInPlaceActiveObject = {0x00000117, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IOleInPlaceSite = {0x00000119, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IOleContainer = {0x0000011B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IViewObject = {0x0000010D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IAdviseSink = {0x0000010F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IViewObject2 = {0x00000127, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IViewObjectEx = {0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
constexpr IID IID_IOleInPlaceObjectWindowless = {0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
constexpr IID IID_IOleInPlaceSiteWindowless = {0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};

// Verbs.
constexpr LONG OLEIVERB_PRIMARY = 0;
// Negative verbs are the predefined ones; 0 (primary) and positive verbs are the object's own.
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_OPEN = -2;
constexpr LONG OLEIVERB_HIDE = -3;
// UIACTIVATE also makes the object UI active, whereas INPLACEACTIVATE activates it in place
// without UI activation.
constexpr LONG OLEIVERB_UIACTIVATE = -4;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

// Close options.
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
// Closes without saving, even when the object is dirty.
constexpr DWORD OLECLOSE_NOSAVE = 1;

// Aspects.
constexpr DWORD DVASPECT_CONTENT = 1;

// Misc status bits.
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
// Each value is a single bit, so GetMiscStatus answers with their OR.
constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
// Asks the container to call SetClientSite before the object is loaded, so ambient properties can
// be read while loading.
constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// Ambient properties, read through the client site's IDispatch.
constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;

class IOleWindow : public IUnknown {
public:
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;

protected:
    // Protected and non-virtual, so code holding an interface pointer cannot delete the object; it
    // is freed through Release.
    ~IOleWindow() = default;
};

class IOleObject : public IUnknown {
public:
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObj) = 0;
    virtual HRESULT Close(DWORD saveOption) = 0;
    // `position` is the object's rectangle in the parent window's client coordinates.
    virtual HRESULT DoVerb(LONG verb, const MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                           LPCRECT position) = 0;
    virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
    // The aspect is one of the DVASPECT values, and only DVASPECT_CONTENT is defined here.
    virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;

protected:
    ~IOleObject() = default;
};

class IOleInPlaceObject : public IOleWindow {
public:
    // InPlaceDeactivate leaves in-place activation entirely, while UIDeactivate only drops UI
    // activation.
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    // Gives the object its new position and the clip rectangle it must draw within.
    virtual HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;

protected:
    ~IOleInPlaceObject() = default;
};

class IOleInPlaceObjectWindowless : public IOleInPlaceObject {
public:
    // A windowless object has no window of its own, so the container forwards window messages here
    // and takes the answer from `result`.
    virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;

protected:
    ~IOleInPlaceObjectWindowless() = default;
};

class IOleInPlaceActiveObject : public IOleWindow {
public:
    // Lets the active object handle a keystroke before the container does; S_FALSE means it was
    // not used.
    virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;

protected:
    ~IOleInPlaceActiveObject() = default;
};

// The container's side.

class IOleContainer : public IUnknown {
public:
    virtual HRESULT LockContainer(BOOL lock) = 0;

protected:
    ~IOleContainer() = default;
};

class IOleClientSite : public IUnknown {
public:
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetContainer(IOleContainer** container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

class IOleInPlaceSite : public IOleWindow {
public:
    // The object calls this before activating, and an answer other than S_OK means the site
    // refuses in-place activation.
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    // The object's rectangle and clip rectangle in the site window's client coordinates.
    virtual HRESULT GetWindowContext(RECT* position, RECT* clip) = 0;
    virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT OnPosRectChange(LPCRECT position) = 0;

protected:
    ~IOleInPlaceSite() = default;
};

class IOleInPlaceSiteWindowless : public IOleInPlaceSite {
public:
    virtual HRESULT CanWindowlessActivate() = 0;
    // Each DC obtained here is handed back through ReleaseDC.
    virtual HRESULT GetDC(LPCRECT rect, DWORD flags, HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    // A windowless object asks for repainting here instead of invalidating a window of its own.
    virtual HRESULT InvalidateRect(LPCRECT rect, BOOL erase) = 0;

protected:
    ~IOleInPlaceSiteWindowless() = default;
};

class IAdviseSink : public IUnknown {
public:
    // Returns nothing, so the sink cannot report a failure back to the object.
    virtual void OnViewChange(DWORD aspect, LONG index) = 0;

protected:
    ~IAdviseSink() = default;
};

class IViewObject : public IUnknown {
public:
    // Draws the aspect into `dc` within `bounds` (null when the object draws in its own window).
    virtual HRESULT Draw(DWORD aspect, LONG index, HDC dc, const RECTL* bounds) = 0;
    // The object keeps the sink and calls its OnViewChange when the advised aspects change.
    virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
    virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;

protected:
    ~IViewObject() = default;
};

class IViewObject2 : public IViewObject {
public:
    virtual HRESULT GetExtent(DWORD aspect, LONG index, SIZEL* size) = 0;

protected:
    ~IViewObject2() = default;
};

class IViewObjectEx : public IViewObject2 {
public:
    virtual HRESULT GetViewStatus(DWORD* status) = 0;

protected:
    ~IViewObjectEx() = default;
};
