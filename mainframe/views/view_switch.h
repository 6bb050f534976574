// Which view is active and what the frame shows around it: the view switch
// (deactivate the old view, activate the new one into the splitter's right
// pane), and the bands, status bar and folder pane that the active view and
// the settings ask for. The frame's windows are reached through a small host,
// so the rules run without a display. UI thread only.
#pragma once

#include <vector>

#include "base/application_settings.h"
#include "mainframe/views/view_base.h"
#include "platform/win_types.h"

class wxWindow;

class IViewSwitchHost {
public:
    // The wait cursor, from the start of a view switch to its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Window updates of the frame held back (nested locks add up).
    virtual void LockWindowUpdate() = 0;
    virtual void UnlockWindowUpdate() = 0;
    // The parent of the views' windows (the splitter).
    virtual wxWindow* GetViewParent() = 0;
    // The folder tree into the left pane, `viewWindow` into the right one,
    // and the splitter lays them out.
    virtual void PlaceViewWindow(wxWindow* viewWindow) = 0;
    // The band ids of the bar area, in band order.
    virtual std::vector<UINT> GetBandIds() = 0;
    virtual void ShowBand(UINT bandId, bool show) = 0;
    // The status bar with its toolbar.
    virtual void ShowStatusBar(bool show) = 0;
    // Both panes of the splitter, or only the right one (the active view).
    virtual void ShowFolderPane(bool show) = 0;
    virtual void UpdateLayout(bool resizeBars) = 0;
    virtual bool IsFullScreenMode() const = 0;
    // Recompute the command states from the maps.
    virtual void UpdateCommandStates() = 0;

protected:
    ~IViewSwitchHost() = default;
};

class ViewSwitch {
public:
    // `settings` give "ShowStatusBar" and "ShowFolders", read at each update.
    ViewSwitch(IViewSwitchHost& host, const ApplicationSettings& settings);

    // Makes `view` the active view (when it is not already) and then
    // re-applies the bands and the command states in every case. When the
    // view's activation throws, the view before it is activated again and
    // the exception passes on.
    void ActivateView(ViewBase& view);
    // The active view; null before the first activation.
    ViewBase* GetActiveView() const { return m_active; }
    // The active view's command map, or null.
    CommandMap* GetActiveCommandMap() const { return m_active == nullptr ? nullptr : &m_active->GetCommandMap(); }

    // Shows the bands the active view asks for; the status bar and the folder
    // pane when their settings are on and full-screen mode is off.
    void UpdateBands();

private:
    IViewSwitchHost& m_host;
    const ApplicationSettings& m_settings;
    ViewBase* m_active = nullptr;
};
