/*
 * Cuts paths into folder, name and extension, rebuilds them, and asks the file system about them.
 * Functions that take a path apart rest on Split, whose parts are views into the caller's text, so
 * a changed path is built as a new string before the old one is overwritten. PathCombine resolves
 * "." and ".." steps through Canonicalize; the other functions leave them as written. Sizes, times
 * and folder creation go through Information, which answers an empty path with a plain failure.
 */
#include "base/path_helpers.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include "base/character_escape.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr wchar_t kSeparator = L'/';
constexpr std::size_t kMaxFileNameUnits = 215;

struct PathParts {
    std::wstring_view folder;     // up to and including the last '/'
    std::wstring_view name;       // without extension
    std::wstring_view extension;  // from the dot, or empty
};

// For "/a/b.tar.gz" the folder is "/a/", the name "b.tar" and the extension ".gz". The dot is
// sought after the last separator, so the one in "/a.b/c" starts no extension. The views hold only
// while the text behind `path` lives unchanged.
PathParts Split(std::wstring_view path)
{
    const std::size_t slash = path.rfind(kSeparator);
    const std::size_t nameStart = slash == std::wstring_view::npos ? 0 : slash + 1;
    const std::wstring_view fileName = path.substr(nameStart);
    std::size_t dot = fileName.rfind(L'.');
    if (dot == 0)
        dot = std::wstring_view::npos;
    return {path.substr(0, nameStart), fileName.substr(0, dot),
            dot == std::wstring_view::npos ? std::wstring_view() : fileName.substr(dot)};
}

bool Information(std::wstring_view path, Platform::FileInformation& information)
{
    return !path.empty() && Platform::GetFileInformation(std::wstring(path), information);
}

// Resolves "." and ".." steps by the text alone, as the path is written.
std::wstring Canonicalize(std::wstring_view path)
{
    const bool absolute = !path.empty() && path.front() == kSeparator;
    const bool trailing = path.size() > 1 && path.back() == kSeparator;
    std::vector<std::wstring_view> steps;
    std::size_t start = 0;
    // When no separator follows, `end` is the size, so `start` passes it and the loop ends.
    // "/a/./b/../c/" leaves the steps "a" and "c" and gives "/a/c/".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(kSeparator, start), path.size());
        const std::wstring_view step = path.substr(start, end - start);
        if (step == L"..") {
            // A ".." takes away the real step before it. With none left it is dropped in an
            // absolute path ("/../a" gives "/a") but kept in a relative one ("../../a" stays),
            // because the folder that path starts from is not known here.
            if (!steps.empty() && steps.back() != L"..")
                steps.pop_back();
            else if (!absolute)
                steps.push_back(step);
        } else if (!step.empty() && step != L".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::wstring result = absolute ? L"/" : L"";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0)
            result.push_back(kSeparator);
        result += steps[i];
    }
    // With no steps left, a separator would double the root's own or turn the relative "a/../"
    // into the root.
    if (trailing && !steps.empty())
        result.push_back(kSeparator);
    return result;
}

// The escapes of PathToUrl and UrlToPath. Browsers drop a raw tab, line feed
// or carriage return from an address, so a name holding one needs them escaped.
constexpr CharacterEscape kUrlEscapes[] = {
    {L'%', L"%25"}, {L' ', L"%20"}, {L'&', L"%26"},  {L'\'', L"%27"}, {L'"', L"%22"},
    {L'#', L"%23"}, {L'?', L"%3F"}, {L'\\', L"%5C"}, {L'\t', L"%09"}, {L'\n', L"%0A"}, {L'\r', L"%0D"},
};

// Whether `text` begins with `code`, with the digits a to f accepted in either case: "%3f" matches
// "%3F". Only `text` is raised, so the codes in the table must be in upper case.
bool SameCode(std::wstring_view text, std::wstring_view code)
{
    if (text.size() < code.size())
        return false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const wchar_t c = (text[i] >= L'a' && text[i] <= L'f') ? static_cast<wchar_t>(text[i] - L'a' + L'A') : text[i];
        if (c != code[i])
            return false;
    }
    return true;
}

// The characters that web servers and FTP clients may refuse in a name.
void ReplaceWebUnsafe(std::wstring& path, std::size_t start)
{
    for (std::size_t i = start; i < path.size(); ++i)
        if (std::wstring_view(L" \"&'?").find(path[i]) != std::wstring_view::npos)
            path[i] = L'_';
}

} // namespace

std::wstring PathCombine(std::wstring_view folder, std::wstring_view name)
{
    // An empty folder must leave here, because back() below needs at least one character. Joining
    // "/a/b" and "../c" gives "/a/c".
    if (folder.empty() || (!name.empty() && name.front() == kSeparator))
        return Canonicalize(name);
    std::wstring joined(folder);
    if (!name.empty() && joined.back() != kSeparator)
        joined.push_back(kSeparator);
    joined += name;
    return Canonicalize(joined);
}

std::wstring CombinePath(std::wstring_view folder, std::wstring_view name)
{
    if (folder.empty())
        throw std::invalid_argument("CombinePath: the folder is empty");
    std::wstring path(folder);
    if (path.back() != kSeparator)
        path.push_back(kSeparator);
    path += name;
    return path;
}

void AppendPath(std::wstring& path, std::wstring_view name)
{
    if (!path.empty() && path.back() != kSeparator)
        path.push_back(kSeparator);
    path += name;
}

void GetFileTitle(std::wstring& path) { path = std::wstring(Split(path).name); }

void StripToFileName(std::wstring& path)
{
    const PathParts parts = Split(path);
    path = std::wstring(parts.name) + std::wstring(parts.extension);
}

void StripFileName(std::wstring& path) { path = std::wstring(Split(path).folder); }

void ChangeExtension(std::wstring& path, std::wstring_view extension)
{
    const PathParts parts = Split(path);
    std::wstring changed = std::wstring(parts.folder) + std::wstring(parts.name);
    if (!extension.empty() && extension.front() != L'.')
        changed.push_back(L'.');
    changed += extension;
    path = changed;
}

std::wstring PathFindExtension(std::wstring_view path) { return std::wstring(Split(path).extension); }

void NormalizePath(std::wstring& path)
{
    if (path.size() > 1 && path.back() == kSeparator)
        path.pop_back();
}

bool IsSamePath(std::wstring_view a, std::wstring_view b)
{
    std::wstring first(a);
    std::wstring second(b);
    NormalizePath(first);
    NormalizePath(second);
    return first == second;
}

bool IsValidFileName(std::wstring_view path)
{
    const std::wstring_view name = Split(path).name;
    if (Platform::Utf16Length(name) > kMaxFileNameUnits)
        return false;
    return name.find_first_of(L"\\/:*?\"<>|") == std::wstring_view::npos;
}

uint64_t GetFileSize(std::wstring_view path)
{
    Platform::FileInformation information;
    return Information(path, information) && information.isRegularFile ? information.size : 0;
}

FILETIME GetFileWriteTime(std::wstring_view path)
{
    Platform::FileInformation information;
    return Information(path, information) ? information.lastWriteTime : FILETIME{0, 0};
}

bool CreateFolderPath(std::wstring_view path)
{
    // Trailing separators go first; otherwise the cut at the last one would yield the same folder
    // again instead of its parent.
    while (!path.empty() && path.back() == kSeparator)
        path.remove_suffix(1);
    if (path.empty())
        return true;  // the root
    Platform::FileInformation information;
    if (Information(path, information))
        return information.isFolder;
    // Parents are made from the top down: for "/a/b/c" with only "/a" present, "/a/b" is made
    // before "/a/b/c". The recursion ends at a path that already exists or at an empty one.
    const std::size_t slash = path.rfind(kSeparator);
    if (slash != std::wstring_view::npos && !CreateFolderPath(path.substr(0, slash)))
        return false;
    // After a failure errno is compared before Information runs, since the calls made there could
    // overwrite it.
    if (Platform::CreateDirectory(std::wstring(path)))
        return true;
    // Another thread or program may have made it meanwhile.
    return errno == EEXIST && Information(path, information) && information.isFolder;
}

void MakeWebSafeFileName(std::wstring& path) { ReplaceWebUnsafe(path, Split(path).folder.size()); }

void MakeWebSafePath(std::wstring& path) { ReplaceWebUnsafe(path, 0); }

std::wstring PathToUrl(std::wstring_view path) { return EscapeCharacters(path, kUrlEscapes); }

std::wstring UrlToPath(std::wstring_view url)
{
    std::wstring path;
    for (std::size_t i = 0; i < url.size(); ++i) {
        bool decoded = false;
        if (url[i] == L'%') {
            for (const auto& escape : kUrlEscapes) {
                if (SameCode(url.substr(i), escape.escape)) {
                    path.push_back(escape.character);
                    // The loop's own increment adds the last unit. Decoded text is not looked at
                    // again, so "%2520" becomes "%20" and not a space; a code outside the table,
                    // such as "%41", stays as written.
                    i += escape.escape.size() - 1;
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            path.push_back(url[i]);
    }
    return path;
}

} // namespace QV
