/*
 * Switches the main window between views behind a wait cursor and locked painting. ActivateView
 * deactivates the old view, places the new one's window and then has UpdateBands show the bands,
 * status bar and folder pane that the view and the settings ask for. The two scope classes undo
 * their host calls on every way out.
 */
#include "mainframe/view_switch.h"

namespace {

class WaitCursorScope {
public:
    explicit WaitCursorScope(IViewSwitchHost& host) : m_host(host) { m_host.BeginWaitCursor(); }
    ~WaitCursorScope() { m_host.EndWaitCursor(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    IViewSwitchHost& m_host;
};

class UpdateLockScope {
public:
    explicit UpdateLockScope(IViewSwitchHost& host) : m_host(host) { m_host.LockWindowUpdate(); }
    ~UpdateLockScope() { m_host.UnlockWindowUpdate(); }
    UpdateLockScope(const UpdateLockScope&) = delete;
    UpdateLockScope& operator=(const UpdateLockScope&) = delete;

private:
    IViewSwitchHost& m_host;
};

} // namespace

ViewSwitch::ViewSwitch(IViewSwitchHost& host, const ApplicationSettings& settings) : m_host(host), m_settings(settings) {}

void ViewSwitch::ActivateView(ViewBase& view)
{
    WaitCursorScope cursor(m_host);
    UpdateLockScope lock(m_host);
    // Choosing the active view again skips the switch but still brings bands and command states up
    // to date.
    if (&view != m_active) {
        if (m_active != nullptr)
            m_active->Deactivate();
        m_active = &view;
        wxWindow* window = view.Activate(m_host.GetViewParent());
        m_host.PlaceViewWindow(window);
    }
    UpdateBands();
    m_host.UpdateCommandStates();
}

void ViewSwitch::UpdateBands()
{
    // UpdateBands can also be called by itself, so it takes its own lock; under ActivateView the
    // two locks nest.
    UpdateLockScope lock(m_host);
    const std::vector<UINT> bands = m_host.GetBandIds();
    for (UINT band : bands)
        m_host.ShowBand(band, false);
    if (m_active != nullptr)
        for (auto it = bands.rbegin(); it != bands.rend(); ++it)
            if (m_active->ShowsBand(*it))
                m_host.ShowBand(*it, true);
    const bool fullScreen = m_host.IsFullScreenMode();
    m_host.ShowStatusBar(!fullScreen && m_settings.ShowStatusBar);
    m_host.ShowFolderPane(!fullScreen && m_settings.ShowFolders);
    m_host.UpdateLayout(true);
}
