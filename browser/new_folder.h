// Making a new, empty folder in a folder under the first free name of the
// series "New Folder", "New Folder 1" ... "New Folder 99". Used by the
// thumbnail control and the folder tree.
#pragma once

#include <string>

namespace QV {

// Makes the folder inside `parent` (an absolute path) and gives its name. A
// name taken, also one taken since it was tried, is never replaced: mkdir
// refuses it and the next is tried. When none can be made, an error box names
// the last path tried and the system's reason; false.
bool CreateNewFolder(const std::wstring& parent, std::wstring& name);

} // namespace QV
