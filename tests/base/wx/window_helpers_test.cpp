#include "base/wx/window_helpers.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <memory>

#include "base/wx/frame_ptr.h"

namespace {

using QV::Test::FramePtr;

TEST(WindowHelpers, TextFieldsAreEditControls)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "edit"));
    EXPECT_TRUE(QV::IsEditControl(new wxTextCtrl(frame.get(), wxID_ANY)));
    EXPECT_TRUE(QV::IsEditControl(new wxTextCtrl(frame.get(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                                 wxTE_MULTILINE | wxTE_READONLY)));
    EXPECT_TRUE(QV::IsEditControl(new wxComboBox(frame.get(), wxID_ANY)));
    EXPECT_FALSE(QV::IsEditControl(new wxComboBox(frame.get(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                                                  nullptr, wxCB_READONLY)));
    EXPECT_FALSE(QV::IsEditControl(new wxButton(frame.get(), wxID_ANY, "OK")));
    EXPECT_FALSE(QV::IsEditControl(frame.get()));
    EXPECT_FALSE(QV::IsEditControl(nullptr));
}

TEST(WindowHelpers, FocusGuardGivesTheMouseCaptureBack)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "capture"));
    frame->Show();
    auto* owner = new wxTextCtrl(frame.get(), wxID_ANY);
    owner->CaptureMouse();
    ASSERT_EQ(wxWindow::GetCapture(), owner);
    {
        QV::FocusGuard guard;
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);  // free for a modal dialog
    }
    EXPECT_EQ(wxWindow::GetCapture(), owner);
    owner->ReleaseMouse();
}

TEST(WindowHelpers, FocusGuardOutlivesTheWindowsItRemembers)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "gone"));
    frame->Show();
    auto* owner = new wxTextCtrl(frame.get(), wxID_ANY);
    owner->CaptureMouse();
    {
        QV::FocusGuard guard;
        delete owner;  // the window closes while the dialog is up
    }
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST(WindowHelpers, PointsOffEveryDisplayComeBackOntoOne)
{
    ASSERT_GE(wxDisplay::GetCount(), 1u);
    const wxRect work = wxDisplay(0u).GetClientArea();
    const wxRect bounds = wxDisplay(0u).GetGeometry();
    EXPECT_EQ(QV::ClampXToWorkArea({bounds.GetLeft() + 5, bounds.GetTop() + 5}), bounds.GetLeft() + 5);
    EXPECT_EQ(QV::ClampXToWorkArea({bounds.GetRight() + 5000, bounds.GetTop() + 5}), work.GetLeft() + work.GetWidth());
}

TEST(WindowHelpers, ThePointerIsFoundOnlyInAWindowOnScreen)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "pointer", wxPoint(40, 30), wxSize(200, 100)));
    auto* pane = new wxWindow(frame.get(), wxID_ANY);
    POINT point{-7, -7};
    EXPECT_FALSE(QV::GetCursorPosIn(*pane, point));  // not yet shown: nothing to convert from
    EXPECT_EQ(point.x, -7);

    frame->Show();
    ASSERT_TRUE(QV::GetCursorPosIn(*pane, point));
    const wxPoint expected = pane->ScreenToClient(wxGetMousePosition());
    EXPECT_EQ(point.x, expected.x);
    EXPECT_EQ(point.y, expected.y);
}

TEST(WindowHelpers, FocusGuardGivesTheFocusBack)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "focus"));
    auto* first = new wxTextCtrl(frame.get(), wxID_ANY, "", wxPoint(0, 0));
    auto* second = new wxTextCtrl(frame.get(), wxID_ANY, "", wxPoint(0, 40));
    frame->Show();
    frame->Raise();
    first->SetFocus();
    for (int i = 0; i < 50 && wxWindow::FindFocus() != first; ++i)
        wxYield();
    ASSERT_EQ(wxWindow::FindFocus(), first);
    {
        QV::FocusGuard guard;
        second->SetFocus();
        for (int i = 0; i < 50 && wxWindow::FindFocus() != second; ++i)
            wxYield();
        ASSERT_EQ(wxWindow::FindFocus(), second);
    }
    EXPECT_EQ(wxWindow::FindFocus(), first);
}

} // namespace
