#include "folder/folder_stream.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "formats/load_any.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace QV {
namespace {

[[noreturn]] void ThrowCannotOpen(const char* what, const std::wstring& path)
{
    // Taken first: building the text, and the first throw of a run, may
    // change errno before a handler could read it.
    const int error = path.empty() ? EINVAL : errno;
    throw std::system_error(error, std::generic_category(),
                            std::string(what) + (path.empty() ? std::string("the item has no path") : Platform::WideToUtf8(path)));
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
    // The user's own file: a link there stays, and the file it leads to takes the save.
    if (path.empty() || !OpenWrite(path, LinkAtTarget::WriteItsFile))
        ThrowCannotOpen("Cannot open for writing: ", path);
}

FolderStreamOut::FolderStreamOut(const std::wstring& path, LinkAtTarget link)
{
    if (path.empty() || !OpenWrite(path, link))
        ThrowCannotOpen("Cannot open for writing: ", path);
}

bool SaveImageFile(const std::wstring& formatKey, CLoadAny& loader, const std::wstring& path, const Image& image,
                   IStatus& status, CFileTemp::LinkAtTarget link)
{
    IImageLoaderFactory* factory = formatKey.empty() ? nullptr : loader.FindFactory(formatKey);
    if (factory == nullptr)
        return false;
    IImageLoader* writer = loader.GetFactoryLoader(*factory);
    FolderStreamOut stream(path, link);
    // A write that failed part-way must not replace the file the user had.
    if (writer == nullptr || !writer->Write(factory->GetDefaultExtension(), stream, image, status)) {
        stream.Abort();
        // A full disk, say: the system's reason, also in errno for those who ask there.
        if (const int error = stream.GetWriteError(); error != 0) {
            status.SetItemError(Platform::SystemErrorText(error));
            errno = error;
        }
        return false;
    }
    return stream.Close(&status);
}

} // namespace QV
