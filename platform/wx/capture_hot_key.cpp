/*
 * Grabs one key on the X root window and hands its presses to a callback. Starting turns the
 * virtual key into a key symbol and then a key code, grabs that code under four modifier
 * combinations, and installs a GDK filter on the root window. The filter compares each key press
 * with the state in g_armed and calls the callback with the active window. Stopping removes the
 * filter, then the grabs. g_armed is shared by all of this without a lock. Built without GDK's X11
 * backend, starting and stopping just return 0.
 */
#include "platform/wx/capture_hot_key.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#endif

#include <array>
#include <memory>
#include <utility>

namespace QV::Platform {

// Contiguous code ranges are mapped by their offset, the rest by a search of a small table.
unsigned long KeySymOfVirtualKey(uint16_t virtualKey)
{
#ifdef GDK_WINDOWING_X11
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    // The lowercase symbol is the one a letter key gives without Shift: 'C' is 'A' + 2 and becomes
    // XK_a + 2, which is XK_c.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= 0x70 && virtualKey <= 0x87)  // F1 to F24
        return XK_F1 + (virtualKey - 0x70);
    if (virtualKey >= 0x60 && virtualKey <= 0x69)  // the keypad's digits
        return XK_KP_0 + (virtualKey - 0x60);
    static constexpr std::pair<uint16_t, unsigned long> kKeys[] = {
        {0x08, XK_BackSpace}, {0x09, XK_Tab},       {0x0C, XK_Clear},        {0x0D, XK_Return},
        {0x13, XK_Pause},     {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},       {0x20, XK_space},
        {0x21, XK_Prior},     {0x22, XK_Next},      {0x23, XK_End},          {0x24, XK_Home},
        {0x25, XK_Left},      {0x26, XK_Up},        {0x27, XK_Right},        {0x28, XK_Down},
        {0x2C, XK_Print},     {0x2D, XK_Insert},    {0x2E, XK_Delete},       {0x5D, XK_Menu},
        {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},  {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract},
        {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide}, {0x90, XK_Num_Lock},    {0x91, XK_Scroll_Lock},
        {0xBA, XK_semicolon}, {0xBB, XK_equal},     {0xBC, XK_comma},        {0xBD, XK_minus},
        {0xBE, XK_period},    {0xBF, XK_slash},     {0xC0, XK_grave},        {0xDB, XK_bracketleft},
        {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
    };
    for (const auto& [code, symbol] : kKeys)
        if (code == virtualKey)
            return symbol;
#else
    static_cast<void>(virtualKey);
#endif
    return 0;
}

#ifdef GDK_WINDOWING_X11

namespace {

// What is needed to match a press and to undo the arming: an ungrab must name the same key code
// and modifiers as the grab did.
struct Armed {
    Display* display = nullptr;
    GdkWindow* root = nullptr;
    KeyCode keyCode = 0;
    unsigned int modifiers = 0;
    unsigned int numLock = 0;
    std::function<void(ScreenWindow)> onPress;
};

// The key armed now; none while disarmed.
Armed* g_armed = nullptr;

// The modifier Num Lock is on (Mod2 on most keyboards).
unsigned int NumLockMask(Display* display)
{
    unsigned int mask = 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr)
        return Mod2Mask;
    // The map holds eight rows of max_keypermod key codes, one row per modifier bit, so a hit in
    // row 4 gives 1 << 4, which is Mod2Mask. Unused slots hold 0, so a missing Num Lock key, also
    // 0, must not be searched for.
    for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask != 0 ? mask : Mod2Mask;
}

// The grabs of one key: alone and with Caps Lock, Num Lock or both on.
std::array<unsigned int, 4> GrabModifiers(const Armed& armed)
{
    // X fires a grab only for exactly its modifiers, so a single one would miss the key while a
    // lock is on.
    return {armed.modifiers, armed.modifiers | LockMask, armed.modifiers | armed.numLock,
            armed.modifiers | LockMask | armed.numLock};
}

void Ungrab(const Armed& armed)
{
    GdkDisplay* display = gdk_x11_lookup_xdisplay(armed.display);
    gdk_x11_display_error_trap_push(display);
    for (unsigned int modifiers : GrabModifiers(armed))
        XUngrabKey(armed.display, armed.keyCode, modifiers, DefaultRootWindow(armed.display));
    // Done by the server before capture counts as stopped: the key is free
    // for another program from then on. A flush alone only queues the
    // ungrab, and the server may take another program's grab first.
    XSync(armed.display, False);
    gdk_x11_display_error_trap_pop_ignored(display);
}

// The window the desktop calls active, else the one with the keyboard focus.
ScreenWindow ActiveWindow(Display* display)
{
    // The trap keeps an X error raised by these requests from reaching GDK's default handling,
    // which ends the program.
    GdkDisplay* gdkDisplay = gdk_x11_lookup_xdisplay(display);
    gdk_x11_display_error_trap_push(gdkDisplay);
    ScreenWindow active = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // Asks for a single 32-bit item. Xlib returns format 32 data as an array of long, even where
    // long has 64 bits, hence the read through unsigned long.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && type == XA_WINDOW && format == 32 && count == 1)
        active = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr)
        XFree(data);
    // Reached both when the property is absent and when it holds 0. PointerRoot below means that
    // the focus follows the pointer, so it names no window.
    if (active == 0) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus != None && focus != PointerRoot)
            active = focus;
    }
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return active;
}

GdkFilterReturn OnRootEvent(GdkXEvent* native, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(native);
    if (g_armed == nullptr || event->type != KeyPress)
        return GDK_FILTER_CONTINUE;
    const XKeyEvent& key = event->xkey;
    // The locks are taken out of the comparison, as the grabs cover each of their states. 0xFF
    // keeps the eight modifier bits and drops the mouse buttons above them. With Alt armed and Num
    // Lock on Mod2, a state of 0x18 loses 0x12 and leaves 0x08, which is Mod1Mask.
    const unsigned int ignored = LockMask | g_armed->numLock;
    if (key.keycode != g_armed->keyCode || (key.state & ~ignored & 0xFF) != g_armed->modifiers)
        return GDK_FILTER_CONTINUE;
    // The callback may disarm the key: it runs on a copy.
    const std::function<void(ScreenWindow)> onPress = g_armed->onPress;
    onPress(ActiveWindow(g_armed->display));
    return GDK_FILTER_REMOVE;
}

} // namespace

int ScreenCaptureStart(std::function<void(ScreenWindow active)> onPress, uint16_t virtualKey, bool alt)
{
    // Done before any check, so a start that fails also leaves nothing armed.
    ScreenCaptureStop();
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay))
        return 0;
    const unsigned long symbol = KeySymOfVirtualKey(virtualKey);
    auto armed = std::make_unique<Armed>();
    armed->display = gdk_x11_display_get_xdisplay(gdkDisplay);
    // XKeysymToKeycode gives 0 when no key of the present keyboard carries the symbol, which ends
    // the start just as an unknown virtual key does.
    armed->keyCode = symbol != 0 ? XKeysymToKeycode(armed->display, symbol) : 0;
    if (armed->keyCode == 0)
        return 0;
    armed->modifiers = alt ? Mod1Mask : 0;
    armed->numLock = NumLockMask(armed->display);
    armed->onPress = std::move(onPress);
    // Another program's grab of the same key is refused with BadAccess, which
    // arrives with the sync at the trap's end.
    gdk_x11_display_error_trap_push(gdkDisplay);
    for (unsigned int modifiers : GrabModifiers(*armed))
        XGrabKey(armed->display, armed->keyCode, modifiers, DefaultRootWindow(armed->display), False, GrabModeAsync,
                 GrabModeAsync);
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0) {
        // Some of the four grabs may have succeeded before one was refused. Releasing all four
        // frees those and does not touch grabs held by other programs.
        Ungrab(*armed);
        return 0;
    }
    armed->root = gdk_get_default_root_window();
    gdk_window_add_filter(armed->root, OnRootEvent, nullptr);
    // Ownership passes to the global only now that the grabs and the filter are in place;
    // ScreenCaptureStop takes it back.
    g_armed = armed.release();
    return 1;
}

int ScreenCaptureStop()
{
    if (g_armed == nullptr)
        return 0;
    // Owns the state until the return, since the filter removal and the ungrab still read it.
    std::unique_ptr<Armed> armed(g_armed);
    g_armed = nullptr;
    gdk_window_remove_filter(armed->root, OnRootEvent, nullptr);
    Ungrab(*armed);
    XFlush(armed->display);
    return 0;
}

#else

int ScreenCaptureStart(std::function<void(ScreenWindow)>, uint16_t, bool) { return 0; }

int ScreenCaptureStop() { return 0; }

#endif

} // namespace QV::Platform
