// Steps the tests of the open folder's dialogs take inside a modal run: find
// a control by id, press a button as a click does, with settings of their own.
#pragma once

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "base/wx/control_of.h"

namespace QV::Test {

inline void Press(wxWindow& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

inline void Toggle(wxWindow& dialog, int id)
{
    auto& box = ControlOf<wxCheckBox>(dialog, id);
    box.SetValue(!box.GetValue());
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(&box);
    click.SetInt(box.GetValue());
    dialog.GetEventHandler()->ProcessEvent(click);
}

inline std::wstring TextOf(wxWindow& dialog, int id) { return ControlOf<wxTextCtrl>(dialog, id).GetValue().ToStdWstring(); }

class SettingsFixture : public ::testing::Test {
protected:
    TempFolder settings;
    ScopedEnv configHome{"XDG_CONFIG_HOME", settings.path.string()};
};

} // namespace QV::Test
