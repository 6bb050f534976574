// A window test's check that a dialog opens centred on the window it opens
// over: the window the caller gives, else (none given, and no window active
// yet, as for the first dialog of a run) the program's main window, at its
// place on the screen.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <memory>

#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "base/wx/window_helpers.h"

namespace QV::Test {

// `make` gives a dialog not yet shown whose DoModal(parent) shows it; it is
// opened twice over a main window shown at a place of its own, once given
// it and once given none, and ended with `answer` as soon as it shows.
template <class Make>
void ExpectOpensCentredOnItsOwner(const Make& make, int answer)
{
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "given its owner" : "given none");
        auto* owner = new wxFrame(nullptr, wxID_ANY, "main window", wxPoint(40, 30), wxSize(1000, 800));
        wxWindow* const mainWindow = wxTheApp->GetTopWindow();
        wxTheApp->SetTopWindow(owner);
        owner->Show();
        ASSERT_TRUE(WaitFor([&] { return owner->IsShownOnScreen(); }));
        {
            auto dialog = make();
            wxRect placed;
            wxWindow* parent = nullptr;
            WhenShown shown(*dialog, [&] {
                placed = GetScreenRect(*dialog);
                parent = dialog->GetParent();
                dialog->EndModal(answer);
            });
            EXPECT_EQ(dialog->DoModal(given ? owner : nullptr), answer);
            // Given none, the owner is both the program's main window and the
            // only window that can be active while the dialog is made; the
            // active window read after the dialog has closed may still be the
            // dialog itself.
            EXPECT_EQ(parent, owner);
            const wxRect area = GetScreenRect(*owner);
            const wxPoint centre = area.GetPosition() + area.GetSize() / 2;
            const wxPoint middle = placed.GetPosition() + placed.GetSize() / 2;
            EXPECT_NEAR(middle.x, centre.x, 1);
            EXPECT_NEAR(middle.y, centre.y, 1);
        }
        wxTheApp->SetTopWindow(mainWindow);
        owner->Destroy();
    }
}

} // namespace QV::Test
