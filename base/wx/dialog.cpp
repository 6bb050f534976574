/*
 * Finds the window a dialog belongs to, places the dialog over it and turns layout gaps into
 * pixels. The owner lookup falls back step by step and can still end in null. CentreOnOwner does
 * not use that lookup: it goes by the parent the dialog was created with.
 */
#include "base/wx/dialog.h"

#include <array>

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "base/dialog_ids.h"
#include "base/wx/window_helpers.h"

namespace QV {

static_assert(kToolkitFirstStockId == wxID_LOWEST && kToolkitLastStockId == wxID_HIGHEST,
              "the dialog id range check must follow the toolkit's stock ids");

namespace {

// In dialog units, indexed by Spacing: the desktop guidelines' 7 for the
// margin and between groups, 4 between related controls.
constexpr std::array<int, 3> kSpacingDialogUnits{7, 7, 4};

} // namespace

wxWindow* DialogParent(wxWindow* parent)
{
    if (parent != nullptr)
        return parent;
    // The active window may be a control inside a frame, so its top-level window is taken.
    wxWindow* active = wxGetActiveWindow();
    return active != nullptr ? wxGetTopLevelParent(active) : nullptr;
}

wxWindow* DialogOwner(wxWindow* parent)
{
    wxWindow* owner = DialogParent(parent);
    if (owner == nullptr && wxTheApp != nullptr)
        owner = wxTheApp->GetTopWindow();
    return owner;
}

void CentreOnOwner(wxTopLevelWindow& dialog)
{
    auto* owner = dialog.GetParent() != nullptr
                      ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(dialog.GetParent()))
                      : nullptr;
    if (owner == nullptr) {
        dialog.CentreOnScreen();
        return;
    }
    const wxRect area = GetScreenRect(*owner);
    // An owner at x = 100, 800 wide, puts a dialog 400 wide at 100 + (800 - 400) / 2 = 300.
    const wxPoint place = area.GetPosition() + (area.GetSize() - dialog.GetSize()) / 2;
    dialog.Move(place);
    KeepPlaceWhenShown(dialog, place);
}

int SpacingPixels(const wxWindow& window, Spacing spacing)
{
    // The enumerators' order must match the table's; at() throws for a value beyond it.
    const int units = kSpacingDialogUnits.at(static_cast<std::size_t>(spacing));
    return window.ConvertDialogToPixels(wxSize(units, 0)).GetWidth();
}

} // namespace QV
