// File types as the desktop knows them (GIO content types) and the names of
// their icons in the icon theme; the shared type-icon lists are built on these.
// Safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace QV::Platform {

constexpr const char* kFolderContentType = "inode/directory";

// The content type of a file judged by its name alone; nothing is read.
std::string ContentTypeOfFileName(const std::wstring& fileName);

// The desktop's description of the type of what `path` names ("JPEG image",
// "Folder"), a link's target judged in its place; from the name alone when
// nothing can be read there. Empty when the type has no description.
std::wstring TypeNameOfFile(const std::wstring& path);

// The icon theme's names for a content type, most specific first, ending in
// the generic icon of its kind.
std::vector<std::string> IconNamesOfContentType(const std::string& contentType);

// The system icon index of a content type: given out on first use and kept for
// the process. The toolkit's lists of type icons hold the icons at these
// indexes.
int SystemIconIndexOf(const std::string& contentType);
// The content types from index `first` on, in index order.
std::vector<std::string> SystemIconContentTypesFrom(int first);
// The system icon index of what `path` names, by its name and kind as the
// desktop judges them without reading it (a folder gets the folder's icon);
// false, with `index` unchanged, when nothing is there.
bool SystemIconIndexOfFile(const std::wstring& path, int& index);

} // namespace QV::Platform
