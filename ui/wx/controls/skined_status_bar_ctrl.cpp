/*
 * Composes the summary of a folder's state and paints the status bar through a CRender.
 * RefreshSummary composes the text, gathers the visible values in a Look and asks for a repaint
 * only if they differ from those of the last request. The paint event comes later and Paint reads
 * the members afresh, not the stored Look. Both get the bar's width from ProgressWidth, so
 * comparison and picture follow one rule.
 */
#include "ui/wx/controls/skined_status_bar_ctrl.h"

#include "base/application.h"
#include "base/color_helpers.h"
#include "base/process_globals.h"
#include "folder/folder.h"
#include "folder/folder_sort.h"
#include "folder/folder_state.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/wx/menu_draw.h"
#include "imaging/wx/window_paint.h"
#include "ui/folder_summary.h"

namespace {

// Text starts this far inside its pane.
constexpr int kTextIndent = 4;
// Centred on one line: the render's text style 10.
constexpr int kCentredTextStyle = 10;
constexpr int kSummaryPane = 2;

// wxRect's right and bottom are the last pixels inside, while RECT's lie one past them: left 10
// and width 5 give GetRight() 14 and right 15.
RECT ToRect(const wxRect& rect) { return RECT{rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1}; }

} // namespace

CSkinedStatusBarCtrl::CSkinedStatusBarCtrl(wxWindow* parent, wxWindowID id) : wxStatusBar(parent, id, 0)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Bound handlers come before the generic bar's own painting.
    Bind(wxEVT_PAINT, &CSkinedStatusBarCtrl::OnPaint, this);
}

void CSkinedStatusBarCtrl::UpdateText()
{
    QV::FolderSummary summary;
    summary.thumbnailing = m_busy;
    // Without a state the summary is composed with this key and no folder.
    int32_t arrangeBy = QV::ArrangeByName;
    if (m_state != nullptr) {
        summary.searching = m_state->searching.load();
        arrangeBy = m_state->arrangeBy.load();
        // The RefPtr keeps the folder alive while it is read, even if the state moves on to
        // another one.
        if (QV::RefPtr<QV::Folder> folder = m_state->GetFolder())
            summary.ReadFolder(*folder);
    }
    summary.arrangeName = g_Application.GetPropertyName(arrangeBy);
    // A key that names no property sorts by name.
    if (summary.arrangeName.empty())
        summary.arrangeName = g_Application.GetPropertyName(QV::ArrangeByName);
    m_summaryText = summary.Compose();
}

bool CSkinedStatusBarCtrl::RefreshSummary()
{
    UpdateText();
    Look look = CurrentLook();
    if (m_shown == look)
        return false;
    m_shown = std::move(look);
    Refresh();
    return true;
}

// Fields that the current mode does not show keep their defaults, so a change to hidden text, such
// as the summary in simple mode, causes no repaint.
CSkinedStatusBarCtrl::Look CSkinedStatusBarCtrl::CurrentLook() const
{
    Look look;
    look.simple = m_simple;
    if (m_simple) {
        look.windowText = m_windowText;
        return look;
    }
    look.summaryText = m_summaryText;
    wxRect pane;
    // Fails when the bar has fewer than three panes; the width then stays 0.
    if (GetFieldRect(kSummaryPane, pane))
        look.progressWidth = ProgressWidth(pane.GetWidth());
    return look;
}

int CSkinedStatusBarCtrl::ProgressWidth(int paneWidth) const
{
    const bool searching = m_state != nullptr && m_state->searching.load();
    // A running search hides the progress bar even while thumbnails are being made.
    if (!m_busy || searching || m_state == nullptr)
        return 0;
    int percent = 0;
    if (QV::RefPtr<QV::Folder> folder = m_state->GetFolder())
        percent = folder->GetLoadedPercent();
    // A pane 200 wide at 37 percent gives 74. The max turns a negative result into 0, which means
    // no bar.
    return std::max(MulDiv(paneWidth, percent, 100), 0);
}

void CSkinedStatusBarCtrl::Paint(QV::CRender& render)
{
    using QV::RenderColors;
    const RECT client = render.GetRect();
    QV::DrawGradient(QV::ContrastColor(RenderColors.Window, 64), RenderColors.Window, client, render);
    if (m_simple) {
        RECT area = client;
        area.left += kTextIndent;
        QV::DrawMenuText(m_windowText, render, area, RenderColors.WindowText);
        return;
    }
    // Only the first and the summary pane get content; others show just the gradient.
    for (int i = 0; i < GetFieldsCount(); ++i) {
        wxRect field;
        if (!GetFieldRect(i, field))
            continue;
        RECT pane = ToRect(field);
        if (i == 0) {
            pane.left += kTextIndent;
            QV::DrawMenuText(GetStatusText(0).ToStdWstring(), render, pane, RenderColors.WindowText);
        } else if (i == kSummaryPane) {
            const int width = ProgressWidth(pane.right - pane.left);
            if (width > 0)
                render.FillRectWithFrame(RenderColors.Highlight, RECT{pane.left, pane.top, pane.left + width, pane.bottom},
                                         RenderColors.HighlightFrameBrush.Color);
            // Drawn after the progress bar, which would otherwise cover the text.
            render.DrawText(pane, m_summaryText, 0, kCentredTextStyle, RenderColors.WindowText);
        }
    }
}

void CSkinedStatusBarCtrl::OnPaint(wxPaintEvent&)
{
    QV::PaintClient(*this, [this](QV::CRender& render) { Paint(render); });
}
