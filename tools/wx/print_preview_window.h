// The print view's window: one page of the folder's print job, as large as
// fits, centred on the interface's neutral background, drawn as the printer
// would draw it. The page to show is the job's current preview page; the
// owner lays the job out again and repaints when something changes. UI thread.
#pragma once

#include <wx/window.h>

#include "platform/win_types.h"

class CPrintFolder;
class wxPaintEvent;

namespace QV::Platform {
class CairoDC;
}

class CPrintPreviewWindow : public wxWindow {
public:
    // The space left free around the page on every side.
    static constexpr int kMargin = 10;

    // The job outlives the window.
    CPrintPreviewWindow(wxWindow* parent, CPrintFolder& job);

    // Where the page goes in a client area of that size: the job's page
    // shape fitted into the area less the margin; empty when none is left.
    RECT GetPageRect(SIZE client) const;
    // The whole picture of the window onto the context: the background
    // around the page, the white page and the job's current preview page on it.
    void Draw(QV::Platform::CairoDC& dc, SIZE client);

private:
    void OnPaint(wxPaintEvent& event);

    CPrintFolder& m_job;
};
