/*
 * Builds the buttons of a dialog and the sizer that holds them. The OK and Cancel helpers only
 * fill in a ButtonRow; MakeButtonRow does the layout and sets the default and Escape ids.
 */
#include "base/wx/dialog_buttons.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "base/wx/dialog.h"

namespace QV {

namespace {

// `first` carries over between calls, so a gap also separates the extra buttons from the closing
// ones in a column.
void AddButtons(wxDialog& dialog, wxBoxSizer& sizer, const std::vector<DialogButton>& buttons, int defaultId,
                bool& first)
{
    const bool column = sizer.GetOrientation() == wxVERTICAL;
    const int gap = SpacingPixels(dialog, Spacing::Related);
    for (const DialogButton& spec : buttons) {
        if (!first)
            sizer.AddSpacer(gap);
        first = false;
        auto* button = new wxButton(&dialog, spec.id, spec.label);
        if (spec.id == defaultId)
            button->SetDefault();
        sizer.Add(button, 0, column ? wxEXPAND : 0);
    }
}

} // namespace

wxSizer* MakeButtonRow(wxDialog& dialog, const ButtonRow& row)
{
    auto* sizer = new wxBoxSizer(row.orientation);
    bool first = true;
    AddButtons(dialog, *sizer, row.extra, row.defaultId, first);
    if (row.orientation == wxHORIZONTAL) {
        sizer->AddStretchSpacer();
        // The stretch spacer already parts the two groups, so the first closing button needs no
        // gap before it.
        first = true;
    }
    AddButtons(dialog, *sizer, row.closing, row.defaultId, first);
    // With 0 the dialog's affirmative id is left as it was.
    if (row.defaultId != 0)
        dialog.SetAffirmativeId(row.defaultId);
    dialog.SetEscapeId(row.escapeId);
    return sizer;
}

wxSizer* MakeOkCancelRow(wxDialog& dialog, std::initializer_list<DialogButton> more)
{
    ButtonRow row;
    // A new ButtonRow already holds OK and Cancel, so these follow them.
    row.closing.insert(row.closing.end(), more);
    return MakeButtonRow(dialog, row);
}

wxSizer* MakeOkCancelHelpColumn(wxDialog& dialog)
{
    ButtonRow column;
    column.closing.push_back(kHelpButton);
    column.orientation = wxVERTICAL;
    return MakeButtonRow(dialog, column);
}

} // namespace QV
