// Paths taken apart and put together, file sizes and times, folders made on
// demand, and paths written into addresses. Paths use '/' and compare exactly (the
// file system is case-sensitive); a name's extension starts at its last dot,
// unless that dot begins the name (".profile" has none).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace QV {

// The name joined to the folder, with "." and ".." steps resolved; an absolute
// name stands alone.
std::wstring PathCombine(std::wstring_view folder, std::wstring_view name);
// The folder, a '/' unless it ends with one, and the name. Throws
// std::invalid_argument when the folder is empty.
std::wstring CombinePath(std::wstring_view folder, std::wstring_view name);

// Appends the name to the path, with a '/' between them unless the path is
// empty or already ends in one.
void AppendPath(std::wstring& path, std::wstring_view name);
// Each replaces the path by a part of it.
void GetFileTitle(std::wstring& path);      // the name without folder and extension
void StripToFileName(std::wstring& path);   // the name with its extension
void StripFileName(std::wstring& path);     // the folder, with its trailing '/'
// A missing leading dot of `extension` is added; an empty one removes the extension.
void ChangeExtension(std::wstring& path, std::wstring_view extension);
// The name's extension with its dot (".jpg"), or empty when the name has none.
std::wstring PathFindExtension(std::wstring_view path);

// The form in which paths are compared and used as keys: one trailing '/' removed
// (the root "/" stays).
void NormalizePath(std::wstring& path);
bool IsSamePath(std::wstring_view a, std::wstring_view b);

// False when the name (without folder and extension) is longer than 215 UTF-16
// units or holds one of \ / : * ? " < > |.
bool IsValidFileName(std::wstring_view path);

// 0 when the path is empty, missing or not a regular file.
uint64_t GetFileSize(std::wstring_view path);
// Zero when the path is missing.
FILETIME GetFileWriteTime(std::wstring_view path);
// Makes the folder and every missing folder above it; true when the folder exists
// afterwards (false when something other than a folder is in the way).
bool CreateFolderPath(std::wstring_view path);

// In the name and extension, each space, double quote, ampersand, apostrophe and
// question mark becomes '_'.
void MakeWebSafeFileName(std::wstring& path);
// The same in every part of the path, its folders included.
void MakeWebSafePath(std::wstring& path);

// The path as the path part of an address: '%', space, '&', apostrophe, double
// quote, '#', '?', '\', tab, line feed and carriage return escaped as %XX;
// UrlToPath decodes exactly those, so every file name comes back unchanged.
std::wstring PathToUrl(std::wstring_view path);
std::wstring UrlToPath(std::wstring_view url);

} // namespace QV
