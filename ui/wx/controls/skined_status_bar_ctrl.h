// The main window's status bar, painted by the program in its shared colours:
// a gradient background, the first pane's text and, in the third pane, the
// summary of the open folder over a progress bar while thumbnails are made.
// The main window sets its panes and the folder document, and calls
// RefreshSummary when the folder's loading state, selection or sort key
// changes. UI thread only.
#pragma once

#include <optional>
#include <string>

#include <wx/statusbr.h>

class FolderState;

namespace QV {
class CRender;
}

class CSkinedStatusBarCtrl : public wxStatusBar {
public:
    explicit CSkinedStatusBarCtrl(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Read for the folder, the key it is arranged by and whether a search
    // runs; not owned.
    void SetState(FolderState* state) { m_state = state; }
    // Thumbnails are being made: the third pane shows the loading progress.
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() const { return m_busy; }
    // Simple mode shows only the window text, over the whole bar.
    void SetSimple(bool simple) { m_simple = simple; }
    bool IsSimple() const { return m_simple; }
    void SetWindowText(const std::wstring& text) { m_windowText = text; }

    // Composes the summary from the open folder; does not repaint.
    void UpdateText();
    const std::wstring& GetSummaryText() const { return m_summaryText; }
    // Composes the summary and repaints the bar only when what it shows
    // changed: a thumbnail pass over a folder with nothing to make turns the
    // bar busy and back without a visible difference. Returns whether it
    // asked for a repaint.
    bool RefreshSummary();

    // The bar's picture into the renderer, whose rectangle is the client area.
    void Paint(QV::CRender& render);

private:
    // What the bar shows, as far as the program's own state decides it.
    struct Look {
        bool simple = false;
        std::wstring windowText;
        std::wstring summaryText;
        int progressWidth = 0;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;
    // The width of the summary pane's progress bar, 0 for none.
    int ProgressWidth(int paneWidth) const;
    void OnPaint(wxPaintEvent& event);

    FolderState* m_state = nullptr;
    std::wstring m_summaryText;
    std::wstring m_windowText;
    bool m_busy = false;
    bool m_simple = false;
    // What the last repaint asked for shows (a paint for another reason
    // shows the state of its time, which a later refresh may repaint once
    // more); empty until then, so that the first refresh always repaints.
    std::optional<Look> m_shown;
};
