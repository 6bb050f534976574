/*
 * Fills number lists by comparing formatted text, so the control's own entries decide what counts
 * as a duplicate.
 */
#include "base/wx/combo_helpers.h"

#include <wx/ctrlsub.h>

#include "base/text_format.h"

namespace QV {

int ComboAddNumber(wxItemContainer* combo, int value)
{
    const wxString text(Format(L"%4d", value));
    // An exact match: 1000 must not find the entry of 10000.
    const int found = combo->FindString(text, true);
    if (found != wxNOT_FOUND)
        return found;
    return combo->Append(text);
}

void ComboFillNumbers(const int* values, wxItemContainer* combo, int current)
{
    for (const int* value = values; *value != -1; ++value)
        ComboAddNumber(combo, *value);
    // A current value missing from the list is added here, so there is an entry to select.
    combo->SetSelection(ComboAddNumber(combo, current));
}

} // namespace QV
