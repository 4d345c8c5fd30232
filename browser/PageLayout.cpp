/*
 * Lays out a page's instances side by side along the top in document order, then composes their
 * frames into one picture. Add records the size a tag gives and returns an index; SetWindow
 * attaches the instance's window and its placing callback; Arrange works out every rectangle
 * before calling each callback. Bounds, PlaceOf and Compose build the picture from the rectangles
 * of instances that have a window. Removed instances stay in the vector, marked gone, so indices
 * never shift.
 */
#include "browser/PageLayout.h"

#include <algorithm>

int CPageLayout::Add(int width, int height)
{
    Instance instance;
    // Negative sizes clamp to 0, which Arrange reads as no size given.
    instance.width = std::max(0, width);
    instance.height = std::max(0, height);
    m_instances.push_back(std::move(instance));
    return int(m_instances.size()) - 1;
}

void CPageLayout::SetWindow(int index, HWND window, Place place)
{
    if (index < 0 || std::size_t(index) >= m_instances.size())
        return;
    m_instances[std::size_t(index)].window = window;
    m_instances[std::size_t(index)].place = std::move(place);
}

void CPageLayout::Remove(int index)
{
    if (index < 0 || std::size_t(index) >= m_instances.size())
        return;
    Instance& instance = m_instances[std::size_t(index)];
    // The entry is marked rather than erased, so later indices stay valid; clearing place keeps
    // Arrange from calling into an instance that is gone.
    instance.gone = true;
    instance.window = nullptr;
    instance.place = nullptr;
}

void CPageLayout::Arrange(int pageWidth, int pageHeight)
{
    const std::size_t count = m_instances.size();
    int sized = 0;
    int unsized = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Instance& instance = m_instances[i];
        if (instance.gone)
            continue;
        if (instance.width > 0)
            sized += instance.width;
        else
            ++unsized;
    }
    int share = 0;
    if (unsized > 0) {
        const int left = pageWidth - sized;
        // Example: page 800 wide, sized instances take 300, two unsized ones get 500 / 2 = 250
        // each. If the sized ones take 900, left is -100, so each unsized one gets 800 / 2 = 400
        // and the row runs past the page. The max keeps every width at least 1.
        share = std::max(1, left >= unsized ? left / unsized : pageWidth / unsized);
    }
    int x = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Instance& instance = m_instances[i];
        if (instance.gone)
            continue;
        const int width = instance.width > 0 ? instance.width : share;
        // A missing height takes the page's height, at least 1 even on a zero-height page.
        const int height = instance.height > 0 ? instance.height : std::max(1, pageHeight);
        instance.rect = RECT{x, 0, x + width, height};
        x += width;
    }
    // Placing runs the instance's code (a plug-in runs page scripts as it takes its window): by
    // index, over the instances laid out above.
    for (std::size_t i = 0; i < count && i < m_instances.size(); ++i) {
        if (m_instances[i].gone || !m_instances[i].place)
            continue;
        // Place and rect are copied before the call because the callback may add instances, which
        // can reallocate m_instances. The loop stops at count, so instances added that way wait
        // for the next layout.
        const Place place = m_instances[i].place;
        const RECT rect = m_instances[i].rect;
        place(rect);
    }
}

RECT CPageLayout::RectOf(int index) const
{
    if (index < 0 || std::size_t(index) >= m_instances.size())
        return RECT{};
    return m_instances[std::size_t(index)].rect;
}

std::vector<HWND> CPageLayout::Windows() const
{
    std::vector<HWND> windows;
    for (const Instance& instance : m_instances)
        if (!instance.gone && instance.window)
            windows.push_back(instance.window);
    return windows;
}

bool CPageLayout::Holds(HWND window) const
{
    return window && std::any_of(m_instances.begin(), m_instances.end(),
                                 [window](const Instance& i) { return !i.gone && i.window == window; });
}

RECT CPageLayout::Bounds() const
{
    RECT bounds{};
    bool any = false;
    for (const Instance& instance : m_instances) {
        if (instance.gone || !instance.window)
            continue;
        const RECT& r = instance.rect;
        // The first covered rectangle seeds the union, so the empty starting RECT never widens it.
        bounds = any ? RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                            std::max(bounds.bottom, r.bottom)}
                     : r;
        any = true;
    }
    return bounds;
}

std::optional<CPageLayout::FramePlace> CPageLayout::PlaceOf(HWND window, std::uint32_t background) const
{
    for (const Instance& instance : m_instances) {
        if (instance.gone || !window || instance.window != window)
            continue;
        const RECT bounds = Bounds();
        // The offset is relative to the covered area, and the size is that of the whole area.
        // Example: an instance at left 300 with bounds starting at 0 goes to x 300.
        return FramePlace{int(instance.rect.left - bounds.left), int(instance.rect.top - bounds.top),
                          int(bounds.right - bounds.left), int(bounds.bottom - bounds.top), background};
    }
    return std::nullopt;
}

bool CPageLayout::Compose(const std::function<bool(HWND, WglImage&)>& frameOf, std::uint32_t background,
                          WglImage& page) const
{
    const RECT bounds = Bounds();
    WglImage picture = Blank(int(bounds.right - bounds.left), int(bounds.bottom - bounds.top), background);
    bool any = false;
    // The windows first: reading a frame draws it, and drawing runs the instance's code.
    for (HWND window : Windows()) {
        const std::optional<FramePlace> place = PlaceOf(window, background);
        WglImage frame;
        // A window with no place, or one whose frame cannot be read, is skipped; page is left as
        // it was when none gives a frame.
        if (!place || !frameOf(window, frame))
            continue;
        Blit(picture, frame, place->x, place->y);
        any = true;
    }
    if (any)
        page = std::move(picture);
    return any;
}

int CPageLayout::Dimension(const std::string& text)
{
    // At most four digits, so stoi cannot overflow; "0" and values above 8192 still give 0.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int value = std::stoi(text);
    return value >= 1 && value <= 8192 ? value : 0;
}

void CPageLayout::Blit(WglImage& picture, const WglImage& frame, int x, int y)
{
    // Rows and columns are clipped to the picture's remaining room. Example: a frame 400 wide at x
    // 300 in a 600-wide picture copies 300 columns. A frame whose buffer is shorter than its
    // stated size is not copied.
    const int rows = std::min(frame.height, picture.height - y);
    const int columns = std::min(frame.width, picture.width - x);
    if (x < 0 || y < 0 || rows <= 0 || columns <= 0 ||
        frame.rgba.size() < std::size_t(frame.width) * std::size_t(frame.height) * 4)
        return;
    for (int row = 0; row < rows; ++row) {
        const auto from = frame.rgba.begin() + std::ptrdiff_t(std::size_t(row) * std::size_t(frame.width) * 4);
        const auto to = picture.rgba.begin() +
                        std::ptrdiff_t((std::size_t(y + row) * std::size_t(picture.width) + std::size_t(x)) * 4);
        std::copy(from, from + std::ptrdiff_t(columns) * 4, to);
    }
}

WglImage CPageLayout::Blank(int width, int height, std::uint32_t background)
{
    WglImage picture;
    picture.width = std::max(0, width);
    picture.height = std::max(0, height);
    picture.rgba.resize(std::size_t(picture.width) * std::size_t(picture.height) * 4);
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        // 0xRRGGBB is split into R, G and B bytes, and alpha is always opaque.
        picture.rgba[i] = std::uint8_t(background >> 16);
        picture.rgba[i + 1] = std::uint8_t(background >> 8);
        picture.rgba[i + 2] = std::uint8_t(background);
        picture.rgba[i + 3] = 0xff;
    }
    return picture;
}
