/*
 * Shows a popup menu as an override-redirect X window and tracks it modally until a choice or a
 * dismissal. Run lays the entries out into m_tops, m_width and m_height, creates the window and
 * grabs pointer and keyboard. It then alternates between draining pending X events through Handle
 * and letting the owner dispatch messages and wait. Handle updates a Tracking record shared across
 * that loop, and passes events for the program's other windows to the owner or drops them. Draw
 * and EntryAt read the layout that Run computed.
 */
#include "platform/win32/X11PopupMenu.h"

#include <algorithm>
#include <cstdlib>


#include <X11/keysym.h>

namespace {

// Pixel sizes of the layout: padding around and within rows, the check mark column, one indent
// step, a separator row's height and the menu's least width.
constexpr int kPadding = 4;
constexpr int kCheckWidth = 18;
constexpr int kIndentWidth = 12;
constexpr int kSeparatorHeight = 7;
constexpr int kMinimumWidth = 120;
// A release this close to where the menu opened ends the click that opened it, not a choice.
constexpr int kArmDistance = 3;

} // namespace

// Strips the ampersands that mark accelerators and keeps a doubled one as a single literal
// ampersand, so "&File && Edit" becomes "File & Edit"; a trailing lone ampersand is dropped.
std::string x11_menu_text(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

CX11PopupMenu::CX11PopupMenu(Display* display, std::vector<Entry> entries)
    : m_display(display), m_entries(std::move(entries))
{
}

// Each entry spans from its top to the next entry's top, and the last one to the bottom padding.
// With tops 4, 21, 28 and height 49, y 25 gives entry 1 (a separator, which callers filter out),
// while y under 4 or at 45 and beyond gives -1.
int CX11PopupMenu::EntryAt(int y) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const int bottom = i + 1 < m_tops.size() ? m_tops[i + 1] : m_height - kPadding;
        if (y >= m_tops[i] && y < bottom)
            return int(i);
    }
    return -1;
}

// Repaints the whole menu: white background, black border, then each row. A lit row is filled
// black and drawn in white, so the foreground goes back to black after every row.
void CX11PopupMenu::Draw(Window window, GC gc, XFontStruct* font, int highlighted) const
{
    const int screen = DefaultScreen(m_display);
    const unsigned long black = BlackPixel(m_display, screen);
    const unsigned long white = WhitePixel(m_display, screen);
    XSetForeground(m_display, gc, white);
    XFillRectangle(m_display, window, gc, 0, 0, unsigned(m_width), unsigned(m_height));
    XSetForeground(m_display, gc, black);
    XDrawRectangle(m_display, window, gc, 0, 0, unsigned(m_width - 1), unsigned(m_height - 1));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const int top = m_tops[i];
        if (entry.separator) {
            XDrawLine(m_display, window, gc, kPadding, top + kSeparatorHeight / 2, m_width - kPadding,
                      top + kSeparatorHeight / 2);
            continue;
        }
        // Separators, titles and disabled entries never light up, even under the pointer.
        const bool lit = int(i) == highlighted && entry.enabled && !entry.title;
        if (lit) {
            XFillRectangle(m_display, window, gc, 1, top, unsigned(m_width - 2), unsigned(m_lineHeight));
            XSetForeground(m_display, gc, white);
        }
        const int left = kPadding + entry.indent * kIndentWidth;
        // Without a font, the row height less the padding is used as the ascent.
        const int baseline = top + kPadding / 2 + (font ? font->ascent : m_lineHeight - kPadding);
        if (entry.checked) {
            // The check mark is two strokes centred on the row, inside the column that kCheckWidth
            // reserves before the text.
            const int cy = top + m_lineHeight / 2;
            XDrawLine(m_display, window, gc, left + 3, cy, left + 6, cy + 3);
            XDrawLine(m_display, window, gc, left + 6, cy + 3, left + 12, cy - 4);
        }
        XDrawString(m_display, window, gc, left + kCheckWidth, baseline, entry.text.c_str(), int(entry.text.size()));
        if (!entry.enabled && !lit) {
            // Grey out by striking through: the core font has no dimmed rendering.
            XDrawLine(m_display, window, gc, left + kCheckWidth, top + m_lineHeight / 2, m_width - kPadding,
                      top + m_lineHeight / 2);
        }
        XSetForeground(m_display, gc, black);
    }
}

// Shared by one Run loop and each Handle call: chosen stays 0 until a choice, highlighted is -1
// when no row is lit, armed lets a release choose, and done ends tracking.
struct CX11PopupMenu::Tracking {
    int x = 0; // where the menu opened, on the screen
    int y = 0;
    UINT chosen = 0;
    int highlighted = -1;
    bool armed = false;
    bool done = false;
};

void CX11PopupMenu::Handle(XEvent& event, Tracking& t, Owner& owner, GC gc, XFontStruct* font)
{
    // Keys and clicks in the program's other windows only end the menu, and other input there is
    // dropped. Every remaining event goes to the owner, so those windows still get their non-input
    // events.
    if (event.xany.window != m_window) {
        switch (event.type) {
        case KeyPress:
            // Reaches a window of the program only when the keyboard could not be grabbed.
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape)
                t.done = true;
            break;
        case ButtonPress:
            // A click in another window of the program closes the menu and goes no further.
            owner.SwallowRelease(event.xbutton.button);
            t.done = true;
            break;
        case ButtonRelease:
        case MotionNotify:
        case KeyRelease:
        case EnterNotify:
        case LeaveNotify:
            break; // input is the menu's while it is open
        default:
            owner.OnWindowEvent(event);
            break;
        }
        return;
    }
    switch (event.type) {
    case Expose:
        Draw(m_window, gc, font, t.highlighted);
        break;
    case MotionNotify: {
        // Moving more than kArmDistance pixels from the opening point on either axis arms the
        // menu: opened at (100, 100), motion to (104, 100) arms it, but (103, 103) does not.
        if (std::abs(event.xmotion.x_root - t.x) > kArmDistance || std::abs(event.xmotion.y_root - t.y) > kArmDistance)
            t.armed = true;
        // Only x is checked here, because EntryAt itself returns -1 for a y outside every row.
        const bool inside = event.xmotion.x >= 0 && event.xmotion.x < m_width;
        const int entry = inside ? EntryAt(event.xmotion.y) : -1;
        if (entry != t.highlighted) {
            t.highlighted = entry;
            Draw(m_window, gc, font, t.highlighted);
        }
        break;
    }
    case ButtonPress:
        // A fresh press always arms, so its release may choose even without movement.
        t.armed = true;
        // The grab reports a click anywhere else at a point outside the menu.
        if (event.xbutton.x < 0 || event.xbutton.y < 0 || event.xbutton.x >= m_width || event.xbutton.y >= m_height) {
            owner.SwallowRelease(event.xbutton.button);
            t.done = true;
        }
        break;
    case ButtonRelease: {
        // While unarmed, the release belongs to the click that opened the menu and is ignored.
        if (!t.armed)
            break;
        const bool inside = event.xbutton.x >= 0 && event.xbutton.x < m_width;
        const int entry = inside ? EntryAt(event.xbutton.y) : -1;
        if (entry < 0) {
            // A release on the padding inside the menu keeps it open; a release outside ends it
            // with nothing chosen.
            t.done = !inside || event.xbutton.y < 0 || event.xbutton.y >= m_height;
            break;
        }
        const Entry& item = m_entries[std::size_t(entry)];
        // A release on a separator, title or disabled entry leaves the menu open.
        if (item.enabled && !item.separator && !item.title) {
            t.chosen = item.command;
            t.done = true;
        }
        break;
    }
    case KeyPress:
        if (XLookupKeysym(&event.xkey, 0) == XK_Escape)
            t.done = true;
        break;
    default:
        break;
    }
}

// Returns the chosen command, or 0 when the menu is empty, is dismissed, is ended by the owner or
// loses its connection.
UINT CX11PopupMenu::Run(int x, int y, Owner& owner)
{
    if (m_entries.empty())
        return 0;
    // Without the core font "fixed", a row holds 13 pixels of text plus padding, and text is
    // measured at 7 pixels per character.
    XFontStruct* font = XLoadQueryFont(m_display, "fixed");
    m_lineHeight = (font ? font->ascent + font->descent : 13) + kPadding;
    int textWidth = 0;
    m_tops.clear();
    int top = kPadding;
    for (const Entry& entry : m_entries) {
        // Each top is recorded before advancing, so m_tops[i] is the top of row i.
        m_tops.push_back(top);
        top += entry.separator ? kSeparatorHeight : m_lineHeight;
        const int width = font ? XTextWidth(font, entry.text.c_str(), int(entry.text.size())) : int(entry.text.size()) * 7;
        textWidth = std::max(textWidth, width + entry.indent * kIndentWidth);
    }
    m_height = top + kPadding;
    // Width covers the widest indented text, the check column and three paddings, but never less
    // than kMinimumWidth: a 60-pixel label gives max(120, 60 + 18 + 12) = 120.
    m_width = std::max(kMinimumWidth, textWidth + kCheckWidth + 3 * kPadding);

    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from placing or decorating the menu, so it opens
    // exactly at (x, y).
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    m_window = XCreateWindow(m_display, RootWindow(m_display, screen), x, y, unsigned(m_width), unsigned(m_height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    GC gc = XCreateGC(m_display, m_window, 0, nullptr);
    if (font)
        XSetFont(m_display, gc, font->fid);
    XMapRaised(m_display, m_window);
    // Without owner events: every click and key, in the program's windows too, is reported to
    // the menu, a click elsewhere at a point outside it.
    XGrabPointer(m_display, m_window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(m_display, m_window, False, GrabModeAsync, GrabModeAsync, CurrentTime);

    Tracking tracking;
    tracking.x = x;
    tracking.y = y;
    // A false from DispatchMessages ends the menu with chosen still 0, because chosen is only set
    // together with done.
    while (!tracking.done && !owner.Lost()) {
        while (!tracking.done && !owner.Lost() && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            Handle(event, tracking, owner, gc, font);
        }
        if (tracking.done)
            break;
        if (!owner.DispatchMessages())
            break;
        owner.Wait();
    }
    const Window window = m_window;
    // m_window is cleared on every exit after the loop, the lost-connection one included.
    m_window = 0;
    // A lost connection takes no more calls: the server let go of the window, the grabs, the GC
    // and the font with it, and the little the client holds of them goes with the process.
    if (owner.Lost())
        return 0;
    XUngrabKeyboard(m_display, CurrentTime);
    XUngrabPointer(m_display, CurrentTime);
    XFreeGC(m_display, gc);
    XDestroyWindow(m_display, window);
    if (font)
        XFreeFont(m_display, font);
    // The flush sends the ungrab and destroy requests at once instead of leaving them buffered.
    XFlush(m_display);
    return tracking.chosen;
}
