/*
 * Finds the folder of web templates, lists and reads the files in it, and turns a name into a path
 * only when that path ends inside the folder. GetTemplateSetNames builds on GetTemplatesFolder and
 * ListTemplateFiles, so its entries stand in the same order as the files. ResolveTemplateFile
 * tests a name twice: as text through StaysInFolder, then as the path left once links are
 * followed. Nothing is kept between calls, so each one sees the disk as it is then.
 */
#include "web/template_sets.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include "base/application.h"
#include "base/file.h"
#include "base/path_helpers.h"
#include "base/tag_set.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr const wchar_t* kTemplatesFolderName = L"WebTemplates";
// From the folder of an installed program (bin/) to its data.
constexpr const wchar_t* kInstalledTemplates = L"../share/quorvandale/WebTemplates";
// Templates and style sheets are small; a larger file is not one of them.
constexpr uint64_t kMaximumTextFileBytes = 16u << 20;

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
// Links are followed, so a link to a folder counts as one.
bool IsFolder(const std::wstring& path)
{
    std::error_code error;
    return std::filesystem::is_directory(Platform::WideToFileName(path), error);
}

// The sizes are compared first because std::equal takes its length from `found` alone and would
// read past a shorter `extension`.
bool HasExtension(const std::wstring& name, std::wstring_view extension)
{
    const std::wstring found = PathFindExtension(name);
    return found.size() == extension.size() &&
           std::equal(found.begin(), found.end(), extension.begin(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

} // namespace

std::wstring GetTemplatesFolder() { return GetTemplatesFolderOf(GetModuleFileName()); }

std::wstring GetTemplatesFolderOf(const std::wstring& programPath)
{
    std::wstring programFolder = programPath;
    StripFileName(programFolder);
    std::wstring folder = programFolder;
    AppendPath(folder, kTemplatesFolderName);
    if (!IsFolder(folder)) {
        const std::wstring installed = PathCombine(programFolder, kInstalledTemplates);
        if (IsFolder(installed))
            folder = installed;
    }
    // The closing '/' lets a file name be appended as it is.
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::vector<std::wstring> ListTemplateFiles(const std::wstring& folder, std::wstring_view extension)
{
    std::vector<std::wstring> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(Platform::WideToFileName(folder), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        // An entry whose kind cannot be read is skipped; sharing `error` with the loop would end
        // the listing there.
        std::error_code kindError;
        if (!entries->is_regular_file(kindError))
            continue;
        std::wstring name = Platform::FileNameToWide(entries->path().filename().native());
        if (HasExtension(name, extension))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), Utf16Less());
    return names;
}

bool ReadTextFile(const std::wstring& path, std::wstring& text)
{
    CFile file;
    if (!file.OpenRead(path))
        return false;
    std::string bytes;
    char buffer[16384];
    DWORD read = 0;
    while (file.Read(buffer, sizeof(buffer), &read) && read > 0) {
        bytes.append(buffer, read);
        // A file of exactly 16 << 20 = 16777216 bytes still passes. Testing after each block keeps
        // at most one block of 16384 bytes beyond that in memory.
        if (bytes.size() > kMaximumTextFileBytes)
            return false;
    }
    if (bytes.empty())
        return false;
    // A byte-order mark says how the text is encoded and is not part of it.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // The two bytes of the mark are skipped: FF FE 41 00 gives "A".
        text = Platform::Utf16LEToWide(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
        return true;
    }
    std::string_view utf8(bytes);
    if (utf8.starts_with("\xEF\xBB\xBF"))
        utf8.remove_prefix(3);
    text = Platform::AnsiToWide(utf8);
    return true;
}

std::vector<std::wstring> GetTemplateSetNames(TemplateSetList list)
{
    std::vector<std::wstring> names =
        ListTemplateFiles(GetTemplatesFolder(), list == TemplateSetList::Templates ? L".ini" : L".css");
    // The extension goes only after the sort, so positions match ListTemplateFiles: "a-b.ini"
    // comes before "a.ini" ('-' is below '.'), though "a" alone would sort before "a-b".
    for (std::wstring& name : names)
        GetFileTitle(name);
    return names;
}

bool StaysInFolder(std::wstring_view name)
{
    if (name.empty() || name.front() == L'/')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes. Without a further
        // '/' the part ends at the name's size, which puts `start` past it and ends the loop.
        const std::size_t end = std::min(name.find(L'/', start), name.size());
        if (name.substr(start, end - start) == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

std::wstring ResolveTemplateFile(const std::wstring& templatesFolder, std::wstring_view name)
{
    if (!StaysInFolder(name))
        return {};
    // Both paths are resolved, since a templates folder that is itself reached through a link
    // would otherwise never be a prefix of its files.
    std::wstring folder = Platform::ResolvePath(templatesFolder);
    const std::wstring file = Platform::ResolvePath(CombinePath(templatesFolder, name));
    Platform::FileInformation information;
    if (folder.empty() || file.empty() || !Platform::GetFileInformation(file, information) ||
        !information.isRegularFile)
        return {};
    // Without the '/', a file in "/x/WebTemplatesOld" would pass as one inside "/x/WebTemplates".
    if (folder.back() != L'/')
        folder += L'/';
    // A link inside the folder may lead anywhere: what counts is where it ends.
    return file.starts_with(folder) ? file : std::wstring();
}

} // namespace QV
