/*
 * Builds the standard buttons as children of the dialog and tells wxWidgets which of them answers
 * Enter and which Escape.
 */
#include "ui/wx/dialogs/dialog_buttons.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

namespace QV {

// The dialog owns the buttons; the returned sizer belongs to the caller until it is added to
// another sizer or set on a window.
wxSizer* MakeOkCancelRow(wxDialog& dialog, int okId, int cancelId)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(&dialog, okId, "OK");
    ok->SetDefault();
    row->Add(ok, 0, wxRIGHT, 8);
    row->Add(new wxButton(&dialog, cancelId, "Cancel"));
    dialog.SetAffirmativeId(okId);
    dialog.SetEscapeId(cancelId);
    return row;
}

wxSizer* MakeOkCancelHelpColumn(wxDialog& dialog, int okId, int cancelId, int helpId)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* ok = new wxButton(&dialog, okId, "OK");
    ok->SetDefault();
    column->Add(ok, 0, wxEXPAND | wxBOTTOM, 6);
    column->Add(new wxButton(&dialog, cancelId, "Cancel"), 0, wxEXPAND | wxBOTTOM, 6);
    column->Add(new wxButton(&dialog, helpId, "&Help"), 0, wxEXPAND);
    // The ids may differ from wxID_OK and wxID_CANCEL, so the dialog has to be told them.
    dialog.SetAffirmativeId(okId);
    dialog.SetEscapeId(cancelId);
    return column;
}

} // namespace QV
