#include "mainframe/views/view_switch.h"

namespace {

// Calls `begin` on the host now and `end` as the scope closes: the wait
// cursor, the held-back window updates.
class HostScope {
public:
    using Call = void (IViewSwitchHost::*)();
    HostScope(IViewSwitchHost& host, Call begin, Call end) : m_host(host), m_end(end) { (m_host.*begin)(); }
    ~HostScope() { (m_host.*m_end)(); }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;

private:
    IViewSwitchHost& m_host;
    Call m_end;
};

} // namespace

ViewSwitch::ViewSwitch(IViewSwitchHost& host, const ApplicationSettings& settings) : m_host(host), m_settings(settings) {}

void ViewSwitch::ActivateView(ViewBase& view)
{
    HostScope cursor(m_host, &IViewSwitchHost::BeginWaitCursor, &IViewSwitchHost::EndWaitCursor);
    HostScope lock(m_host, &IViewSwitchHost::LockWindowUpdate, &IViewSwitchHost::UnlockWindowUpdate);
    if (&view != m_active) {
        ViewBase* previous = m_active;
        if (previous != nullptr)
            previous->Deactivate();
        wxWindow* window = nullptr;
        try {
            window = view.Activate(m_host.GetViewParent());
        } catch (...) {
            // A view that cannot be shown (its browser could not be made)
            // leaves the one before it in place; the caller shows why.
            if (previous != nullptr)
                m_host.PlaceViewWindow(previous->Activate(m_host.GetViewParent()));
            throw;
        }
        m_active = &view;
        m_host.PlaceViewWindow(window);
    }
    UpdateBands();
    m_host.UpdateCommandStates();
}

void ViewSwitch::UpdateBands()
{
    HostScope lock(m_host, &IViewSwitchHost::LockWindowUpdate, &IViewSwitchHost::UnlockWindowUpdate);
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
