#include "folder/folder_stream.h"

#include <stdexcept>

#include "platform/text.h"

namespace QV {
namespace {

[[noreturn]] void ThrowCannotOpen(const char* what, const std::wstring& path)
{
    throw std::runtime_error(std::string(what) + (path.empty() ? std::string("the item has no path") : Platform::WideToUtf8(path)));
}

} // namespace

FolderStreamIn::FolderStreamIn(const FolderItem& item)
{
    const std::wstring path = item.GetFilePath();
    if (path.empty() || !OpenRead(path))
        ThrowCannotOpen("Cannot open for reading: ", path);
}

FolderStreamOut::FolderStreamOut(const FolderItem& item)
{
    const std::wstring path = item.GetFilePath();
    if (path.empty() || !OpenWrite(path))
        ThrowCannotOpen("Cannot open for writing: ", path);
}

} // namespace QV
