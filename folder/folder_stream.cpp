#include "folder/folder_stream.h"

#include <cerrno>
#include <new>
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
    bool written = false;
    std::wstring thrown;
    try {
        written = writer != nullptr && writer->Write(factory->GetDefaultExtension(), stream, image, status);
    } catch (const std::bad_alloc&) {
        // The writer's own buffers, given back as it unwound: the picture
        // and its edits are still whole, so this is a save that failed, not
        // the end of the program that would lose them.
        thrown = Platform::SystemErrorText(ENOMEM);
        errno = ENOMEM;
    } catch (const std::exception& error) {
        // The codecs throw when a write fails (libjpeg's "Output file write
        // error", libpng's error), and on their own faults.
        thrown = LoaderFailureText(error);
    }
    // A write that failed part-way must not replace the file the user had.
    if (!written) {
        stream.Abort();
        // A full disk, say: the system's reason, also in errno for those who
        // ask there; it stands before what a codec made of it.
        if (const int error = stream.GetWriteError(); error != 0) {
            status.SetItemError(Platform::SystemErrorText(error));
            errno = error;
        } else if (!thrown.empty()) {
            status.SetItemError(thrown);
        }
        return false;
    }
    return stream.Close(&status);
}

} // namespace QV
