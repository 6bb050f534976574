// Opens web addresses, generated galleries and files in the programs the desktop
// associates with them (see QV::Platform::OpenWithDefaultApplication).
#pragma once

#include <string_view>

namespace QV {

// True when the program for it was started; false for anything that is not a web
// address, an existing file or folder, or that would run a program.
bool ShellOpen(std::wstring_view pathOrAddress);

// ShellOpen for what the user asked to see (help, the home page, a written
// gallery): when nothing could be started, an error box tells the user why,
// since the launcher's own reason reaches no one but the standard error stream.
bool ShellOpenOrExplain(std::wstring_view pathOrAddress);

} // namespace QV
