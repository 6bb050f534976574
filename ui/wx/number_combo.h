// The editable number combos of the option pages: the offered numbers and the
// current one, each once as "%4d" text, kept in text order (which the padding
// makes numeric order up to four digits), the current one selected; read back
// as the number typed, 0 for text that is no number.
#pragma once

class wxComboBox;

namespace QV {

// `values` ends with -1.
void FillNumberCombo(wxComboBox* combo, const int* values, int current);
int GetComboNumber(const wxComboBox* combo);

} // namespace QV
