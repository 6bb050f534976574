// Opens web addresses, generated galleries and files in the programs the desktop
// associates with them (see QV::Platform::OpenWithDefaultApplication).
#pragma once

#include <string_view>

namespace QV {

// True when the program for it was started; false for anything that is not a web
// address, an existing file or folder, or that would run a program.
bool ShellOpen(std::wstring_view pathOrAddress);

} // namespace QV
