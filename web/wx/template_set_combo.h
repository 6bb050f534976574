// Fills a choice with the gallery generator's template or style-sheet names,
// each entry's data its position in the generator's list, and selects the
// stored position (none when the list has no such entry).
#pragma once

#include "web/template_sets.h"

class wxChoice;

namespace QV {

void FillTemplateSetCombo(wxChoice* combo, TemplateSetList list, int selection);
// The generator's position of the chosen entry; `stored` when none is chosen.
int GetTemplateSetSelection(const wxChoice* combo, int stored);

} // namespace QV
