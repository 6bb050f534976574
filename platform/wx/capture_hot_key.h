// The screen capture's global hot key: a key (with Alt when asked) grabbed on
// the X display's root window, so that a press anywhere on the desktop, in
// any program, reaches this program. Each press is handed to the armed
// callback on the toolkit's thread with the window that was active then.
// GTK has no such keys, and a Wayland session gives none to a program: there
// the start fails. Toolkit thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace QV::Platform {

// An X window id; 0 for none.
using ScreenWindow = unsigned long;

// Arms `virtualKey` (a Windows virtual-key code; with Alt when `alt`), whatever
// the state of Caps Lock and Num Lock, replacing what was armed before. Not 0
// when armed; 0 when the key has no X key, the display is not X, or another
// program holds the key already.
int ScreenCaptureStart(std::function<void(ScreenWindow active)> onPress, uint16_t virtualKey, bool alt);
// Disarms the key; no press is handed on afterwards. Always 0.
int ScreenCaptureStop();

// The X key symbol of a virtual-key code, 0 for a code without one.
unsigned long KeySymOfVirtualKey(uint16_t virtualKey);

} // namespace QV::Platform
