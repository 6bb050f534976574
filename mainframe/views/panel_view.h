// A view that shows one window of its own and asks for the bands a rule
// gives: the frame's stand-in for a view whose own class has not come yet.
// Its window is made on the first activation and hidden on deactivation.
// UI thread only.
#pragma once

#include <functional>

#include "mainframe/views/view_base.h"

class PanelView : public ViewBase {
public:
    // Makes the view's window in the parent it is given (by default an empty panel).
    using MakeWindow = std::function<wxWindow*(wxWindow* parent)>;
    using ShowsBandRule = std::function<bool(UINT bandId)>;

    explicit PanelView(ShowsBandRule showsBand, MakeWindow makeWindow = {});

    wxWindow* Activate(wxWindow* parent) override;
    void Deactivate() override;
    bool CanActivate() override { return true; }
    void OnIdle() override {}
    bool ShowsBand(UINT bandId) override { return m_showsBand && m_showsBand(bandId); }
    void Refresh() override;
    wxWindow* GetWindow() override { return m_window; }

private:
    ShowsBandRule m_showsBand;
    MakeWindow m_makeWindow;
    wxWindow* m_window = nullptr;
};
