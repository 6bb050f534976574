// The properties of files and folders, as the desktop's file manager shows
// them; the user is told when it cannot.
#pragma once

#include <string>
#include <vector>

namespace QV {

// Asks the file manager to show the properties of the paths; a box says why
// when there is no file manager or no session bus to reach it by. Names that
// are no path or address are passed over.
void ShowItemProperties(const std::vector<std::wstring>& paths);

} // namespace QV
