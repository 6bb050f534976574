// The screen capture of the browser view: the hot key armed with the choices
// of the capture dialog, and on each press a picture of the desktop, a
// window, a window's own area or the area around the pointer, stored as a
// new image in the folder the browser shows. UI thread only.
#pragma once

#include "platform/win_types.h"
#include "platform/wx/capture_hot_key.h"

class NormalView;

// What each press takes, copied from the capture dialog when arming.
struct CaptureRecord {
    bool includeCursor = false;
    int reserved = 0;
    // 0 the active window, 1 its own area, 2 the area around the pointer,
    // 3 the desktop, 4 the window under the pointer; any other value the desktop.
    int whatToCapture = 3;
    NormalView* view = nullptr;
};

// The capture dialog over the active window, then the hot key armed for the
// view; string 174 when it cannot be armed. True when armed.
bool StartScreenCapture(NormalView& view);
// Disarms the key; presses already queued take nothing.
void StopScreenCapture(NormalView& view);

// Arms the key with a record made elsewhere (the dialog's answer); true when armed.
bool ArmScreenCapture(const CaptureRecord& record, uint16_t virtualKey, bool alt);

// The square 200 pixels around the pointer on each side, kept on the screen.
RECT AreaAroundCursor(POINT pointer, SIZE screen);

// Takes and stores one capture: the handler of a press, the window that was
// active then (0 for none) given.
void OnScreenCapture(const CaptureRecord& record, QV::Platform::ScreenWindow window);
