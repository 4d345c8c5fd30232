#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/wgl/WglImage.h"
#include "platform/win32/Win32Types.h"

// Where the instances of a page sit in the page window (the plug-ins of its embeds and the
// controls of its objects alike), laid out as a browser lays out a page's inline content: in
// document order, side by side from the left edge, along the top, each at its own width and
// height in pixels. An instance without a width shares equally what the others leave of the
// page's width (the page's whole width when they leave none); one without a height takes the
// page's height. The page's snapshot shows them as they sit.
class CPageLayout {
public:
    // Gives an instance its rectangle in the page window.
    using Place = std::function<void(const RECT&)>;
    // Where one instance's frame goes in the page's picture, and the picture's size and colour.
    struct FramePlace {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        std::uint32_t background = 0xffffff; // 0xRRGGBB
    };

    // A new instance after the others; its width and height in pixels, 0 when the tag gives none.
    // Answers its index, which stays its own.
    int Add(int width, int height);
    // The instance's window once it has one, and what places it.
    void SetWindow(int index, HWND window, Place place);
    // The instance is gone: it takes no room from the next layout on, and no picture shows it.
    void Remove(int index);
    // Lays every instance out for a page of this size and tells each its place, in document
    // order. An instance added by code that a place runs is laid out with the next layout.
    void Arrange(int pageWidth, int pageHeight);
    // The rectangle of an instance at the last layout (empty before one).
    RECT RectOf(int index) const;
    // The windows of the instances that have one, in document order.
    std::vector<HWND> Windows() const;
    bool Holds(HWND window) const;
    // Where the window's frame goes in the page's picture: the rectangle that the instances cover.
    std::optional<FramePlace> PlaceOf(HWND window, std::uint32_t background) const;
    // The page's picture: the frame of every instance that gives one (frameOf), at its place, on
    // the page's colour. False when none gives a frame.
    bool Compose(const std::function<bool(HWND, WglImage&)>& frameOf, std::uint32_t background, WglImage& page) const;

    // A width or a height as a tag gives it: a whole number of pixels from 1 to 8192, else 0 (none).
    static int Dimension(const std::string& text);
    // Copies the frame into the picture with its top-left corner at (x, y), clipped to the picture.
    static void Blit(WglImage& picture, const WglImage& frame, int x, int y);
    // A picture of that size in the colour.
    static WglImage Blank(int width, int height, std::uint32_t background);

private:
    struct Instance {
        int width = 0;
        int height = 0;
        bool gone = false;
        HWND window = nullptr;
        Place place;
        RECT rect{};
    };
    // The rectangle that the instances with a window cover.
    RECT Bounds() const;

    std::vector<Instance> m_instances;
};
