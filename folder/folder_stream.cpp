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

constexpr const wchar_t* kLinkOfAnotherAccount =
    L"It is a link that another account made, in a folder others may write to: it is not followed, so that "
    L"the file it leads to is not written over.";
constexpr const wchar_t* kNotAFile =
    L"It is not a file but a named pipe, a socket or a device: a picture can be saved only into a file.";

[[noreturn]] void ThrowCannotOpen(const char* what, const std::wstring& path)
{
    // Taken first: building the text, and the first throw of a run, may
    // change errno before a handler could read it.
    const int error = path.empty() ? EINVAL : errno;
    throw std::system_error(error, std::generic_category(),
                            std::string(what) + (path.empty() ? std::string("the item has no path") : Platform::WideToUtf8(path)));
}

[[noreturn]] void ThrowCannotWriteThere(int error, const std::wstring& path, const wchar_t* reason)
{
    throw cannot_write_there(error, "Cannot open for writing: " + Platform::WideToUtf8(path) + ": " +
                                        Platform::WideToUtf8(reason), reason);
}

// What the check before the open found at the name: where it leads (empty
// when the check let the open find out) and the name itself.
struct NameAtCheck {
    std::wstring target;
    bool exists = false;
    Platform::FileInformation itself;
};

// Before anything is written: what the save would replace is a file, or
// nothing yet (a folder's own error, "Is a directory", says it already).
NameAtCheck CheckWritableThere(const std::wstring& path, CFileTemp::LinkAtTarget link)
{
    NameAtCheck seen;
    // Taken before the name is followed: a change made after this look,
    // before or after the check follows the name, is found below.
    seen.exists = Platform::GetLinkInformation(path, seen.itself);
    std::wstring target = path;
    if (link == CFileTemp::LinkAtTarget::WriteItsFile) {
        target = Platform::FileBehindLinks(path);
        // A link followed only where the user may: another account's link in
        // a folder others may write is refused with EACCES.
        if (target.empty() && errno == EACCES)
            ThrowCannotWriteThere(EACCES, path, kLinkOfAnotherAccount);
        if (target.empty())
            return seen;
    } else if (Platform::IsSymbolicLink(path)) {
        seen.target = path;
        return seen;  // replaced itself
    }
    seen.target = target;
    // What the name leads to now: another program may have put a link in its
    // place since it was followed, which is no pipe or device; the commit
    // judges such a name itself.
    Platform::FileInformation found;
    if (Platform::GetFileInformation(target, found) && !found.isRegularFile && !found.isFolder)
        ThrowCannotWriteThere(EINVAL, path, kNotAFile);
    return seen;
}

// Whether the name was changed between the check and the open that failed:
// the open followed it to another file than the check did (or could not
// follow it, `openedFor` empty), and the name itself is no longer what the
// check found. Not a folder's permissions changed meanwhile, say: the name
// then holds what it held.
bool ChangedSinceCheck(const NameAtCheck& seen, const std::wstring& path, const std::wstring& openedFor)
{
    if (seen.target.empty() || openedFor == seen.target)
        return false;
    Platform::FileInformation now;
    const bool exists = Platform::GetLinkInformation(path, now);
    return exists != seen.exists || (exists && !Platform::IsSameObject(now, seen.itself));
}

// Opens `stream` to write `path` once the check above let it; throws when
// it cannot. A name changed by another program between the check and the
// open (another account swapping the picture for a link the open may not
// follow) is said as such: the system's text ("Permission denied") would
// send the user looking for a fault of the disk.
void OpenAfterCheck(CFileTemp& stream, const std::wstring& path, CFileTemp::LinkAtTarget link)
{
    if (path.empty())
        ThrowCannotOpen("Cannot open for writing: ", path);
    const NameAtCheck seen = CheckWritableThere(path, link);
    if (stream.OpenWrite(path, link))
        return;
    const int error = errno;
    if (ChangedSinceCheck(seen, path, stream.GetTargetPath()))
        ThrowCannotWriteThere(error, path, CFileTemp::kNameChangedText);
    errno = error;
    ThrowCannotOpen("Cannot open for writing: ", path);
}

} // namespace

FolderStreamIn::FolderStreamIn(const FolderItem& item)
{
    const std::wstring path = item.GetFilePath();
    if (path.empty() || !OpenRead(path))
        ThrowCannotOpen("Cannot open for reading: ", path);
}

// The user's own file: a link there stays, and the file it leads to takes the save.
FolderStreamOut::FolderStreamOut(const FolderItem& item)
{
    OpenAfterCheck(*this, item.GetFilePath(), LinkAtTarget::WriteItsFile);
}

FolderStreamOut::FolderStreamOut(const std::wstring& path, LinkAtTarget link) { OpenAfterCheck(*this, path, link); }

std::wstring CannotWriteReason(const std::system_error& error)
{
    if (const auto* there = dynamic_cast<const cannot_write_there*>(&error))
        return there->Reason();
    const int code = error.code().value();
    return code > 0 ? Platform::SystemErrorText(code) : std::wstring();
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
