// Small steps with which the gallery writer names its files: a prefix before
// a path or before its file name, and a path moved into a sub-folder of its
// folder. Paths use '/'.
#pragma once

#include <string>

namespace QV {

// path = prefix + path.
void PrependPath(std::wstring& path, const std::wstring& prefix);
// The file name of the path gets the prefix in front; its folder and
// extension stay ("/web/a.jpg", "_" gives "/web/_a.jpg").
void PrefixFileName(std::wstring& path, const std::wstring& prefix);
// For a file path, the folder goes between the path's folder and its file
// name ("/web/a.jpg" gives "/web/thumbs/a.jpg"); for an address, the folder
// goes in front ("a.jpg" gives "thumbs/a.jpg").
void PutInSubFolder(const std::wstring& folder, std::wstring& path, bool isFilePath);

} // namespace QV
