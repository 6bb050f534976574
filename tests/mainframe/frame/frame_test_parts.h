// Parts of the main window's tests: a content of plain windows (no folder
// control, nothing on idle), and a toolbar that records the command states the
// window gives it.
#pragma once

#include <map>
#include <tuple>

#include <wx/window.h>

#include "mainframe/commands/update_ui_state.h"
#include "mainframe/frame/frame_content.h"

namespace QV::Test {

class PlainContent final : public FrameContent {
public:
    wxWindow* CreateTreePane(wxWindow*) override { return nullptr; }
    wxWindow* CreateViewPane(wxWindow* parent) override { return new wxWindow(parent, wxID_ANY); }
    CFolderCtrl* GetFolderCtrl() override { return nullptr; }
    void OnIdle() override {}
};

class RecordingToolbar : public IUpdateUIToolbar {
public:
    void SetCommandState(UINT id, bool enabled, bool checked) override { states[id] = {enabled, checked}; }
    bool Enabled(UINT id) const { return std::get<0>(states.at(id)); }
    std::map<UINT, std::tuple<bool, bool>> states;
};

} // namespace QV::Test
