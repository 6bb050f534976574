/*
 * Gives a filter run what it needs from its view: the image window, the area to act on, the text
 * that names the change, and a host that shows the wait cursor and progress dialog and lays the
 * view out again. A quarter turn goes through the burst that QuarterTurns() hands out; the burst
 * calls back for a turn, and the callback works out host, area and text anew.
 */
#include "mainframe/commands/filter_commands.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include "base/wx/progress_dlg.h"
#include "browser/image_window.h"
#include "browser/wx/image_ctrl.h"
#include "mainframe/commands/command_frame_base.h"
#include "mainframe/commands/command_name_table.h"
#include "mainframe/frame/main_frame.h"
#include "mainframe/views/normal_view.h"
#include "mainframe/views/slide_show_view.h"
#include "mainframe/views/view_base.h"

CImageWindowBase* FilterImageWindow(NormalView& view) { return view.GetImageCtrl(); }

CImageWindowBase* FilterImageWindow(SlideShowView& view)
{
    return view.GetWindow() != nullptr ? static_cast<CImageWindowBase*>(&view) : nullptr;
}

std::wstring FilterChangeText(UINT command)
{
    // Loaded at the first call and kept until the program ends, so later calls just search it.
    static const QV::Platform::MenuResource menu = QV::Platform::LoadMenuResource(kMainMenuResource);
    return FindMenuText(menu, command).value_or(std::wstring());
}

RECT FilterActionRect(const CImageWindowBase* window, const ImageState& state)
{
    if (window != nullptr)
        return window->GetActionRect();
    // A composite with pages is what the user sees, so its bounds win over those of the loaded
    // image.
    const QV::Image& composite = state.GetCompositeImage();
    const QV::Image& shown = composite.Pages.empty() ? state.GetImage() : composite;
    return shown.Pages.empty() ? RECT{0, 0, 0, 0} : shown.GetBoundingRect();
}

ViewFilterHost::ViewFilterHost(ViewBase& view, ImageState& state, CommandBurst* burst)
    : m_view(view), m_state(state), m_burst(burst)
{
}

// Defined here, where CProgressDlg is a complete type: the header only declares it, and unique_ptr
// must be able to delete it.
ViewFilterHost::~ViewFilterHost() = default;

void ViewFilterHost::BeginWaitCursor() { wxBeginBusyCursor(); }

void ViewFilterHost::EndWaitCursor() { wxEndBusyCursor(); }

QV::IStatus& ViewFilterHost::OpenProgress(const std::wstring& title)
{
    // Over the main window the view stands in; no owner before the frame has
    // a window.
    wxWindow* window = m_view.GetWindow();
    wxWindow* frame = g_MainFrame != nullptr && g_MainFrame->GetHandle() != nullptr ? g_MainFrame : nullptr;
    wxWindow* owner = window != nullptr ? wxGetTopLevelParent(window) : frame;
    m_progress = std::make_unique<CProgressDlg>(CProgressDlg::IDD_PROGRESS_SHORT);
    if (!m_progress->Create(owner, title)) {
        // The filter runs without a visible dialog.
        m_progress.reset();
        return QV::g_NullStatus;
    }
    if (m_burst != nullptr)
        m_keys.emplace(*m_burst, *m_progress, owner);
    // The caption again as the status line; the dialog paints before the work starts.
    m_progress->SetStatusText(title);
    return *m_progress;
}

void ViewFilterHost::CloseProgress()
{
    // The keys were made with a reference to the dialog, so they go before it.
    m_keys.reset();
    m_progress.reset();
}

void ViewFilterHost::RefreshView() { m_view.SetScale(false); }

void ViewFilterHost::UpdateStatusText() { m_state.UpdateStatusText(); }

void RunQuarterTurn(ViewBase& view, ImageState& state, CImageWindowBase* window, UINT command)
{
    CommandBurst& turns = QuarterTurns();
    turns.Run(static_cast<int>(command), [&](int turn) {
        ViewFilterHost host(view, state, &turns);
        // Taken anew for the turn: an 800 x 600 image is 600 x 800 after the one before.
        const RECT rect = FilterActionRect(window, state);
        const std::wstring text = FilterChangeText(static_cast<UINT>(turn));
        // `turn` decides, not `command`: with RotateRight queued behind RotateLeft, the second
        // call gets 40453.
        return turn == FilterCommand::RotateLeft ? RunFilterCommand<CFilterRotateLeft>(state, host, rect, text)
                                                 : RunFilterCommand<CFilterRotateRight>(state, host, rect, text);
    });
}
