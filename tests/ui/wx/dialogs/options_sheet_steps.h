// Steps for tests of the option sheets: run a sheet with a step inside its
// modal loop, press one of its buttons, and reach a page's control (the page
// shown first, so that it is filled).
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "base/wx/when_shown.h"
#include "ui/wx/dialogs/options_sheet.h"

namespace QV::Test {

// The step ends the sheet (or leaves it open to be cancelled as a failure).
template <typename Sheet>
int RunSheet(Sheet& sheet, const std::function<void(Sheet&)>& step)
{
    WhenShown shown(sheet, [&] { step(sheet); });
    return sheet.DoModal(nullptr);
}

inline void PressButton(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    dialog.GetEventHandler()->ProcessEvent(click);
}

template <typename T>
T* PageControl(COptionsSheet& sheet, int page, int id)
{
    sheet.SetActivePage(page);
    auto* control = dynamic_cast<T*>(sheet.GetPage(page)->FindWindow(id));
    EXPECT_NE(control, nullptr) << "control " << id << " of page " << page;
    return control;
}

} // namespace QV::Test
