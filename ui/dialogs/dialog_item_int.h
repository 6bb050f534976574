// The number a dialog's text field or editable combo holds, read the way the
// option pages read every number: blanks around it are allowed, a sign may
// lead, and text that is no number (or does not fit an int) gives 0.
#pragma once

#include <string_view>

namespace QV {

int DialogItemInt(std::wstring_view text);

} // namespace QV
