// Driving the settings dialogs from a test: a script runs inside the dialog's
// modal loop once it shows, lets the toolkit work while it waits for the
// preview, and ends the dialog by pressing a button as a click does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/toplevel.h>

#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "imaging/image.h"
#include "imaging/preview_thread.h"

namespace QV::Test {

// The shown modal dialog of that class, or null.
template <typename Page>
Page* FindShownDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* page = dynamic_cast<Page*>(window); page != nullptr && page->IsModal())
            return page;
    }
    return nullptr;
}

// Runs the script inside the modal loop of the next dialog of that class to
// show. A script that does not end the dialog, or fails, leaves it to Cancel;
// a dialog that never shows is a failure of the test.
template <typename Page>
void WhenPageShown(std::function<void(Page&)> script)
{
    DialogStep::Start([] { return static_cast<wxDialog*>(FindShownDialog<Page>()); }, nullptr,
                      [script = std::move(script)](wxDialog& dialog) { script(static_cast<Page&>(dialog)); },
                      "the page", DialogStep::Open::Cancel);
}

// Presses the button as a click does.
inline void Click(wxWindow& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// The bits of the preview's first page; null before the first preview.
template <typename Page>
const uint8_t* PreviewBits(Page& page)
{
    const Image result = page.GetWorker().GetResult();
    return result.Pages.empty() ? nullptr : result.Pages.front().GetBits();
}

// Runs the change, then waits for the preview rendered with it; false when the
// change woke no render or its preview never came. A merely new preview is
// not enough: a render already running may have copied the settings before
// the change.
template <typename Page>
bool ChangeReachesPreview(Page& page, const std::function<void()>& change)
{
    CPreviewThreadBase& worker = page.GetWorker();
    const uint64_t before = worker.GetWakeCount();
    change();
    const uint64_t asked = worker.GetWakeCount();
    return asked > before && WaitFor([&] { return worker.GetAnsweredWakeCount() >= asked; });
}

} // namespace QV::Test
