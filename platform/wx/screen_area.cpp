/*
 * Answers questions about the X screen through Xlib, on the connection GDK already holds, and
 * gives empty answers when GDK runs on something else. XDisplay is the gate to that connection for
 * every public function, directly or through QueryPointer or ScreenSize. A window can vanish
 * between two requests, so requests about a given window run inside an ErrorTrap. RootRect
 * supplies the outer rectangle that the frame and client functions build on, and ReadScreenArea
 * turns the server's pixel format into four bytes a pixel.
 */
#include "platform/wx/screen_area.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <bit>

namespace QV::Platform {

#ifdef GDK_WINDOWING_X11

namespace {

Display* XDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    // GDK can run on Wayland even in a build with X11 support, so the backend is checked at run
    // time.
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

// Errors of windows that went meanwhile are the answer "none", not a crash.
class ErrorTrap {
public:
    // GDK keeps its traps by GdkDisplay, so the Xlib connection is mapped back to it.
    explicit ErrorTrap(Display* display) : m_display(gdk_x11_lookup_xdisplay(display))
    {
        gdk_x11_display_error_trap_push(m_display);
    }
    ~ErrorTrap()
    {
        // Without a call to Failed the push still has to be matched; errors are dropped without
        // waiting for the server.
        if (m_display != nullptr)
            gdk_x11_display_error_trap_pop_ignored(m_display);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // True when a request failed.
    bool Failed()
    {
        const bool failed = gdk_x11_display_error_trap_pop(m_display) != 0;
        // The trap is popped by now, and null keeps the destructor from popping a second time, so
        // Failed may be called only once.
        m_display = nullptr;
        return failed;
    }

private:
    GdkDisplay* m_display;
};

std::optional<RECT> RootRect(Display* display, Window window)
{
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = None;
    const bool known = XGetWindowAttributes(display, window, &attributes) != 0 &&
                       XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
    if (trap.Failed() || !known)
        return std::nullopt;
    // The border belongs to the window as it is shown.
    const int border = attributes.border_width;
    // The translated origin lies inside the border: x 100, width 300 and border 2 give left 98 and
    // right 402.
    return RECT{x - border, y - border, x + attributes.width + border, y + attributes.height + border};
}

// The value of the lowest set bit of a colour mask, and its width.
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = mask >> shift;
    // Scales narrow channels to 0..255: mask 0xF800 has shift 11 and maximum 31, so 31 becomes 255
    // and 16 becomes 131.
    return static_cast<uint8_t>(maximum == 255 ? value : value * 255 / maximum);
}

// Where the pointer is, and the root's child under it (None over the bare root).
struct Pointer {
    POINT position;
    Window child;
};

std::optional<Pointer> QueryPointer()
{
    Display* display = XDisplay();
    if (display == nullptr)
        return std::nullopt;
    Window root = None;
    Window child = None;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen than this root's.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask))
        return std::nullopt;
    return Pointer{POINT{x, y}, child};
}

} // namespace

std::optional<SIZE> ScreenSize()
{
    Display* display = XDisplay();
    if (display == nullptr)
        return std::nullopt;
    const int screen = DefaultScreen(display);
    return SIZE{DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

std::optional<POINT> PointerPosition()
{
    const std::optional<Pointer> pointer = QueryPointer();
    if (!pointer)
        return std::nullopt;
    return pointer->position;
}

std::optional<RECT> WindowFrameRect(ScreenWindow window)
{
    Display* display = XDisplay();
    if (display == nullptr || window == 0)
        return std::nullopt;
    // Up to the child of the root: the frame a window manager put around it.
    Window current = window;
    {
        ErrorTrap trap(display);
        // Each pass climbs one parent; a window directly under the root stops at once, and a
        // failed query keeps the last window reached.
        for (;;) {
            Window root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, current, &root, &parent, &children, &count))
                break;
            if (children != nullptr)
                XFree(children);
            if (parent == None || parent == root)
                break;
            current = parent;
        }
    }
    return RootRect(display, current);
}

std::optional<RECT> WindowClientRect(ScreenWindow window)
{
    Display* display = XDisplay();
    if (display == nullptr || window == 0)
        return std::nullopt;
    std::optional<RECT> rect = RootRect(display, window);
    if (!rect)
        return std::nullopt;
    // The inside of the border.
    XWindowAttributes attributes{};
    ErrorTrap trap(display);
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        // Undoes what RootRect added: left 98 and right 402 with border 2 become 100 and 400.
        rect->left += attributes.border_width;
        rect->top += attributes.border_width;
        rect->right -= attributes.border_width;
        rect->bottom -= attributes.border_width;
    }
    return rect;
}

ScreenWindow WindowUnderPointer()
{
    const std::optional<Pointer> pointer = QueryPointer();
    // None is 0, so the bare root and a failed query give the same answer.
    return pointer ? pointer->child : 0;
}

bool ReadScreenArea(RECT& area, std::vector<uint8_t>& pixels)
{
    Display* display = XDisplay();
    const std::optional<SIZE> screen = ScreenSize();
    if (display == nullptr || !screen)
        return false;
    // XGetImage fails for a rectangle that leaves the screen. With a screen 1920 wide, left -50
    // and right 200 become 0 and 200.
    RECT clipped{std::max(area.left, LONG{0}), std::max(area.top, LONG{0}), std::min(area.right, static_cast<LONG>(screen->cx)),
                 std::min(area.bottom, static_cast<LONG>(screen->cy))};
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top)
        return false;
    const int width = clipped.right - clipped.left;
    const int height = clipped.bottom - clipped.top;
    ErrorTrap trap(display);
    XImage* image = XGetImage(display, DefaultRootWindow(display), clipped.left, clipped.top,
                              static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (trap.Failed() || image == nullptr) {
        if (image != nullptr)
            XDestroyImage(image);
        return false;
    }
    // Widened before multiplying, so the byte count is not computed in int. The fourth byte of
    // each pixel keeps this zero.
    pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* target = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            target[0] = Channel(pixel, image->blue_mask);
            target[1] = Channel(pixel, image->green_mask);
            target[2] = Channel(pixel, image->red_mask);
        }
    XDestroyImage(image);
    // Written only on success: a false return leaves the caller's area and pixels as they were.
    area = clipped;
    return true;
}

#else

// A GDK without X11 gives the same empty answers as a display that is not X.
std::optional<SIZE> ScreenSize() { return std::nullopt; }
std::optional<POINT> PointerPosition() { return std::nullopt; }
std::optional<RECT> WindowFrameRect(ScreenWindow) { return std::nullopt; }
std::optional<RECT> WindowClientRect(ScreenWindow) { return std::nullopt; }
ScreenWindow WindowUnderPointer() { return 0; }
bool ReadScreenArea(RECT&, std::vector<uint8_t>&) { return false; }

#endif

} // namespace QV::Platform
