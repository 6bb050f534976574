// The button rows of the program's dialogs: the closing buttons (OK, Cancel,
// Help with their fixed ids) and any extra buttons a dialog has, laid out with
// the dialog's spacing. The row sets the default button (Enter) and the one
// that answers Escape and the close box; the dialog binds its own handlers.
#pragma once

#include <initializer_list>
#include <vector>

#include <wx/defs.h>

#include "base/dialog_ids.h"

class wxDialog;
class wxSizer;

namespace QV {

// A button: its id, checked when the program is compiled, and its label.
struct DialogButton {
    consteval DialogButton(int buttonId, const wchar_t* buttonLabel)
        : id(CheckedDialogItemId(buttonId)), label(buttonLabel)
    {
    }

    int id;
    const wchar_t* label;
};

inline constexpr DialogButton kOkButton{IDOK, L"OK"};
inline constexpr DialogButton kCancelButton{IDCANCEL, L"Cancel"};
inline constexpr DialogButton kHelpButton{IDHELP, L"&Help"};

struct ButtonRow {
    // The dialog's own buttons, at the row's start (the left, or the top of a
    // column), apart from the closing ones.
    std::vector<DialogButton> extra{};
    // The closing buttons, at the row's end (the right) or below the extra
    // ones in a column.
    std::vector<DialogButton> closing{kOkButton, kCancelButton};
    // Pressed by Enter; 0 for none.
    int defaultId = IDOK;
    // Pressed by Escape and the close box.
    int escapeId = IDCANCEL;
    // wxHORIZONTAL across the dialog's foot, wxVERTICAL down its right edge.
    wxOrientation orientation = wxHORIZONTAL;
};

// The buttons made in `dialog`, in a sizer for the dialog's own sizer. A row
// keeps its closing buttons at its right end and the extra ones at its left
// when it is added with wxEXPAND.
wxSizer* MakeButtonRow(wxDialog& dialog, const ButtonRow& row);

// OK and Cancel (then `more`, Help for instance) at the right of a row.
wxSizer* MakeOkCancelRow(wxDialog& dialog, std::initializer_list<DialogButton> more = {});

// OK, Cancel and Help down the dialog's right edge, as the option dialogs
// with a picture or a list on their left have them.
wxSizer* MakeOkCancelHelpColumn(wxDialog& dialog);

} // namespace QV
