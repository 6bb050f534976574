// Lists of numbers in choice and combo controls (font sizes, thumbnail sizes,
// delays): each number once, right-aligned in four places, the current one chosen.
#pragma once

class wxItemContainer;

namespace QV {

// Adds the value as "%4d" unless an entry with exactly that text exists; the
// index of the entry found or added.
int ComboAddNumber(wxItemContainer* combo, int value);
// Adds every value of the list (ended by -1), then the current value, and selects it.
void ComboFillNumbers(const int* values, wxItemContainer* combo, int current);

} // namespace QV
