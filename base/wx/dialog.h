// The one base of the program's dialogs and sheets, and the spacing they lay
// their controls out with. A dialog made without a parent sits over the
// active window (the one the user is working in), so that no dialog is
// created ownerless while a window of the program is up.
#pragma once

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "base/dialog_ids.h"

namespace QV {

// `parent`, or the active top-level window when it is null (null when the
// program shows no window).
wxWindow* DialogParent(wxWindow* parent);

// The window a dialog opens over: DialogParent, else the program's main
// window, since the toolkit may not have heard of an active window yet (the
// first dialog of a run can come before the main window's focus).
wxWindow* DialogOwner(wxWindow* parent);

// Centres a dialog on its owner's place on the screen (GetScreenRect, which
// the toolkit's own idea of it is not for a window opened at a place), or on
// the screen without one, and asks for that place again once it shows, for
// the window managers that place a new window of their own accord. Call it
// with the dialog at its size, before it first shows.
void CentreOnOwner(wxTopLevelWindow& dialog);

// The gaps of a dialog's layout, in dialog units so that they grow with the
// desktop's font.
enum class Spacing {
    Margin,     // the dialog's edge to its controls
    Unrelated,  // between groups of controls
    Related,    // between the controls of a group, a label and its control, the buttons of a row
};

// The gap in pixels for `window`'s font.
int SpacingPixels(const wxWindow& window, Spacing spacing);

// Derive a dialog from CDialog (a sheet from CDialogBase<wxPropertySheetDialog>):
// its Create is the toolkit's with the parent fallback.
template <class Base = wxDialog>
class CDialogBase : public Base {
public:
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
                const wxString& name = wxASCII_STR(wxDialogNameStr))
    {
        return Base::Create(DialogParent(parent), id, title, pos, size, style, name);
    }

    int Gap(Spacing spacing) const { return SpacingPixels(*this, spacing); }
};

using CDialog = CDialogBase<wxDialog>;

} // namespace QV
