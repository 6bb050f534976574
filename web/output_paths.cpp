/*
 * Edits the gallery writer's path strings in place; both steps that work on a file path cut it
 * where the file name starts.
 */
#include "web/output_paths.h"

namespace QV {
namespace {

// Where the file name of the path starts: after its last '/'.
std::size_t FileNameStart(const std::wstring& path)
{
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? 0 : slash + 1;
}

} // namespace

void PrependPath(std::wstring& path, const std::wstring& prefix) { path.insert(0, prefix); }

void PrefixFileName(std::wstring& path, const std::wstring& prefix) { path.insert(FileNameStart(path), prefix); }

void PutInSubFolder(const std::wstring& folder, std::wstring& path, bool isFilePath)
{
    if (!isFilePath) {
        path = folder + L"/" + path;
        return;
    }
    const std::size_t start = FileNameStart(path);
    std::wstring placed = path.substr(0, start);
    if (!placed.empty() && placed.back() != L'/')
        placed += L'/';
    placed += folder;
    // A folder given as "thumbs/" gets no second slash, and an empty one leaves a bare "a.jpg"
    // relative instead of making it "/a.jpg".
    if (!placed.empty() && placed.back() != L'/')
        placed += L'/';
    path = placed + path.substr(start);
}

} // namespace QV
