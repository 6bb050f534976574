/*
 * Puts numbers into a combo box as padded text, sorts the entries while keeping the current one
 * selected, and parses the text in the box back to an int.
 */
#include "ui/wx/controls/number_combo.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/combobox.h>

#include "base/wx/combo_helpers.h"
#include "ui/dialogs/dialog_item_int.h"

namespace QV {

wxComboBox* CreateNumberCombo(wxWindow* parent, int id)
{
    return new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(100, -1));
}

void FillNumberCombo(wxComboBox* combo, const int* values, int current)
{
    combo->Clear();
    ComboFillNumbers(values, combo, current);
    // Kept as text, because Set below replaces all entries and the old index would then point at
    // another number.
    const wxString selected = combo->GetString(static_cast<unsigned int>(combo->GetSelection()));
    // Ordinal order, not the locale's collation, which may skip the padding.
    wxArrayString texts = combo->GetStrings();
    // Of "   9" and "  10" the first sorts lower: at the third character a space compares below
    // '1'.
    std::sort(texts.begin(), texts.end(), [](const wxString& a, const wxString& b) { return a.compare(b) < 0; });
    combo->Set(texts);
    combo->SetSelection(combo->FindString(selected, true));
}

int GetComboNumber(const wxComboBox* combo) { return DialogItemInt(combo->GetValue().ToStdWstring()); }

} // namespace QV
