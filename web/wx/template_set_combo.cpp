/*
 * Ties the entries of a choice to positions in the generator's list through client data, which the
 * first function stores and the second reads back.
 */
#include "web/wx/template_set_combo.h"

#include <wx/choice.h>

namespace QV {

void FillTemplateSetCombo(wxChoice* combo, TemplateSetList list, int selection)
{
    combo->Clear();
    const std::vector<std::wstring> names = GetTemplateSetNames(list);
    for (std::size_t index = 0; index < names.size(); ++index)
        combo->Append(names[index], reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    // Searches by data, not by entry number, so the order in the control does not matter.
    for (unsigned int entry = 0; entry < combo->GetCount(); ++entry)
        if (reinterpret_cast<intptr_t>(combo->GetClientData(entry)) == selection) {
            combo->SetSelection(static_cast<int>(entry));
            return;
        }
    // With nothing selected, GetTemplateSetSelection hands the stored position back unchanged.
    combo->SetSelection(wxNOT_FOUND);
}

int GetTemplateSetSelection(const wxChoice* combo, int stored)
{
    const int entry = combo->GetSelection();
    if (entry == wxNOT_FOUND)
        return stored;
    return static_cast<int>(reinterpret_cast<intptr_t>(combo->GetClientData(static_cast<unsigned int>(entry))));
}

} // namespace QV
