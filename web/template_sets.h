// Where the program's template sets live, which there are, and how their files
// are read. The templates folder "WebTemplates" holds the sets (".ini"), the
// style sheets (".css"), their pages and pictures, and the script every
// gallery uses; a stored selection is a position in one of its two lists, so
// the lists keep one order from run to run (by name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QV {

// The templates folder of the running program, with a trailing '/'.
std::wstring GetTemplatesFolder();
// The same for a program at `programPath`: "WebTemplates" beside it when that
// folder exists (a build tree), else "../share/quorvandale/WebTemplates" from
// its folder when that exists (an installed program), else the first.
std::wstring GetTemplatesFolderOf(const std::wstring& programPath);

// The names of the folder's regular files whose extension is `extension`
// (with its dot, any case), sorted by their UTF-16 code units; empty when the
// folder cannot be listed.
std::vector<std::wstring> ListTemplateFiles(const std::wstring& folder, std::wstring_view extension);

// A template file, set or style sheet whole, its bytes as UTF-8, else as
// Windows-1252 (after a byte-order mark: as it says). False when it cannot be read or is empty (an empty template is
// as useless as a missing one).
bool ReadTextFile(const std::wstring& path, std::wstring& text);

// A name that stays inside the folder it is joined to: neither empty nor
// absolute, and no part of it "..".
bool StaysInFolder(std::wstring_view name);
// The path of the regular file `name` names in the templates folder, with its
// links resolved; empty when the name leaves the folder, or the file, once
// its links are followed, is not a regular file inside it.
std::wstring ResolveTemplateFile(const std::wstring& templatesFolder, std::wstring_view name);

enum class TemplateSetList { Templates, StyleSheets };

// The names the web options show for the template sets or the style sheets
// of the templates folder: each file's name without extension, in list order.
std::vector<std::wstring> GetTemplateSetNames(TemplateSetList list);

} // namespace QV
