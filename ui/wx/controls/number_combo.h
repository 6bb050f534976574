// The editable number combos of the option pages: the offered numbers and the
// current one, each once as "%4d" text, kept in text order (which the padding
// makes numeric order up to four digits), the current one selected; read back
// as the number typed, 0 for text that is no number.
#pragma once

class wxComboBox;
class wxWindow;

namespace QV {

// The columns and rows offered for the grids of web galleries and printouts.
inline constexpr int kGridCellCounts[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, -1};

// An empty editable combo of the width number combos have.
wxComboBox* CreateNumberCombo(wxWindow* parent, int id);

// `values` ends with -1.
void FillNumberCombo(wxComboBox* combo, const int* values, int current);
int GetComboNumber(const wxComboBox* combo);

} // namespace QV
