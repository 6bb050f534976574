/*
 * Turns a hot-key press into a new image in the browser's folder. Arming copies the dialog's
 * answers into g_record; a press is queued to the user-interface thread, where the handler picks a
 * rectangle, reads the screen, draws the cursor over it if wanted and hands the image to the
 * folder control. There is one record for the whole program, and a null view in it means that no
 * capture is armed.
 */
#include "mainframe/acquire/screen_capture.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <wx/app.h>
#include <wx/splitter.h>
#include <wx/window.h>

#include "base/message_box.h"
#include "base/wait_cursor.h"
#include "base/wx/cursor_picture.h"
#include "browser/wx/folder_ctrl.h"
#include "imaging/image.h"
#include "mainframe/app/application_state.h"
#include "mainframe/views/normal_view.h"
#include "platform/wx/screen_area.h"
#include "ui/wx/dialogs/capture_dlg.h"

namespace {

constexpr unsigned kCannotStartText = 174;  // "Quorvandale failed to start image capture."
constexpr UINT kCannotStartStyle = 0x4010;
constexpr int kAroundCursor = 200;

// The armed capture; no view while none is armed.
CaptureRecord g_record;

// The rectangle the value names, in screen coordinates.
std::optional<RECT> CaptureRectangle(int what, QV::Platform::ScreenWindow window, SIZE screen)
{
    const RECT desktop{0, 0, screen.cx, screen.cy};
    switch (what) {
    case 0:
        return window != 0 ? QV::Platform::WindowFrameRect(window) : desktop;
    case 1:
        return window != 0 ? QV::Platform::WindowClientRect(window) : desktop;
    case 2: {
        const std::optional<POINT> pointer = QV::Platform::PointerPosition();
        if (!pointer)
            return std::nullopt;
        // Without a known pointer position there is no area to take, and the press is dropped
        // rather than widened to the desktop.
        return AreaAroundCursor(*pointer, screen);
    }
    case 4: {
        const QV::Platform::ScreenWindow under = QV::Platform::WindowUnderPointer();
        return under != 0 ? QV::Platform::WindowFrameRect(under) : desktop;
    }
    default:
        return desktop;
    }
}

// Draws the premultiplied cursor picture onto the page at `at` (page coordinates).
void DrawCursor(const QV::CursorPicture& cursor, POINT at, const QV::Page& page)
{
    for (int y = 0; y < cursor.height; ++y) {
        const int pageY = at.y + y;
        // Cursor rows and columns outside the page are skipped, as the pointer may be near the
        // edge of the captured area or outside it.
        if (pageY < 0 || pageY >= page.GetHeight())
            continue;
        uint8_t* row = page.GetRow(pageY);
        for (int x = 0; x < cursor.width; ++x) {
            const int pageX = at.x + x;
            if (pageX < 0 || pageX >= page.GetWidth())
                continue;
            const uint8_t* source = cursor.pixels.data() + (static_cast<std::size_t>(y) * cursor.width + x) * 4;
            uint8_t* target = row + pageX * 3;
            // The source colour already carries its alpha, so only the target is scaled. With
            // source 100, alpha 128 and target 200: keep is 127, (200 * 127 + 127) / 255 is 100,
            // and the result is 200. Adding 127 rounds to nearest.
            const int keep = 255 - source[3];
            for (int c = 0; c < 3; ++c)
                target[c] = static_cast<uint8_t>(std::min(255, source[c] + (target[c] * keep + 127) / 255));
        }
    }
}

} // namespace

RECT AreaAroundCursor(POINT pointer, SIZE screen)
{
    // The edges are cut, not shifted: a pointer at (50, 300) on a 1920 by 1080 screen gives left
    // 0, top 100, right 250, bottom 500, so the area is narrower there.
    return RECT{std::max(pointer.x - kAroundCursor, LONG{0}), std::max(pointer.y - kAroundCursor, LONG{0}),
                std::min(pointer.x + kAroundCursor, static_cast<LONG>(screen.cx)),
                std::min(pointer.y + kAroundCursor, static_cast<LONG>(screen.cy))};
}

bool ArmScreenCapture(const CaptureRecord& record, uint16_t virtualKey, bool alt)
{
    // Stored before the key is armed, so that the first press already finds its record.
    g_record = record;
    // Each press is queued for the browser view, as a message to its window is.
    const int armed = QV::Platform::ScreenCaptureStart(
        [](QV::Platform::ScreenWindow window) {
            // The record is read when the queued call runs, not at the press: a stop in between
            // leaves a null view and the press takes nothing.
            wxTheApp->CallAfter([window] {
                if (g_record.view != nullptr)
                    OnScreenCapture(g_record, window);
            });
        },
        virtualKey, alt);
    if (armed == 0)
        g_record.view = nullptr;
    return armed != 0;
}

bool StartScreenCapture(NormalView& view)
{
    CCaptureDlg dialog(view.GetState().GetImageLoaderRegistry());
    wxWindow* active = wxGetActiveWindow();
    if (dialog.DoModal(active != nullptr ? active : view.GetSplitter()) != CCaptureDlg::IDOK)
        return false;
    // The values follow the order of CaptureRecord's fields.
    const CaptureRecord record{dialog.IncludeCursor, dialog.Reserved, dialog.WhatToCapture, &view};
    if (ArmScreenCapture(record, static_cast<uint16_t>(dialog.VirtualKey), dialog.Alt))
        return true;
    QV::CMessageBox().Show(kCannotStartText, kCannotStartStyle);
    return false;
}

void StopScreenCapture(NormalView& /*view*/)
{
    g_record.view = nullptr;
    QV::Platform::ScreenCaptureStop();
}

void OnScreenCapture(const CaptureRecord& record, QV::Platform::ScreenWindow window)
{
    const std::optional<SIZE> screen = QV::Platform::ScreenSize();
    if (!screen || record.view == nullptr)
        return;
    std::optional<RECT> rect = CaptureRectangle(record.whatToCapture, window, *screen);
    if (!rect)
        return;
    std::optional<QV::CursorPicture> cursor;
    const std::optional<POINT> pointer = QV::Platform::PointerPosition();
    // Filled only when the pointer is known, which the drawing below relies on when it reads the
    // position. It is also fetched before the wait cursor goes up, which could otherwise be the
    // one pictured.
    if (record.includeCursor && pointer)
        cursor = NormalView::GetCursorOfWindowUnderMouse();
    QV::CWaitCursor wait;
    std::vector<uint8_t> pixels;
    if (!QV::Platform::ReadScreenArea(*rect, pixels))
        return;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    QV::Image image;
    const QV::Page page = image.Create(width, height, QV::PixelFormat24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.GetRow(y);
        const uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        // The screen gives four bytes a pixel and the page holds three; the fourth is dropped.
        for (int x = 0; x < width; ++x)
            std::copy_n(source + x * 4, 3, row + x * 3);
    }
    // The hot spot, not the picture's corner, sits at the pointer. Pointer x 500, hot spot x 4 and
    // area left 300 put the picture at page column 196.
    if (cursor)
        DrawCursor(*cursor, POINT{pointer->x - cursor->hotSpot.x - rect->left, pointer->y - cursor->hotSpot.y - rect->top},
                   page);
    // With no folder control in the view the picture is discarded.
    if (CFolderCtrl* folder = record.view->GetFolderCtrl())
        folder->SaveNewImage(image);
}
