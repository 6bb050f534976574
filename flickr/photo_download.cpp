#include "flickr/photo_download.h"

#include "base/copy_stream.h"
#include "base/file.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/stream_blob.h"
#include "base/text_format.h"
#include "flickr/flickr_methods.h"
#include "flickr/flickr_thread.h"
#include "flickr/internet_stream.h"
#include "flickr/service_call.h"
#include "formats/image_loader.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "platform/file_handle.h"
#include "platform/percent_decode.h"
#include "platform/text.h"

namespace {

constexpr const wchar_t* kCannotDownload = L"The photo could not be downloaded: ";

// A service text replaces the file's only when it says at least as much.
void SetWhenNotShorter(CPropertyServerIPTC& texts, std::wstring (CPropertyServerIPTC::*get)() const,
                       void (CPropertyServerIPTC::*set)(const std::wstring&), const std::wstring& text)
{
    if (text.size() >= (texts.*get)().size())
        (texts.*set)(text);
}

// The system's reason a write or the commit of `file` failed (a full disk),
// as " (reason)"; empty when it gave none.
std::wstring SystemReasonOf(const QV::CFileTemp& file)
{
    const int error = file.GetWriteError();
    const std::wstring reason = error != 0 ? QV::Platform::SystemErrorText(error) : file.GetFailure();
    return reason.empty() ? std::wstring() : L" (" + reason + L")";
}

// Reads the image at `address` to its end into `buffer`. False, with the
// reason for the user (empty for the user's cancel), unless the transfer
// ended cleanly with every byte it announced.
bool TransferPhoto(const std::wstring& address, QV::StreamBlob& buffer, QV::IStatus& status, std::wstring& failure)
{
    InternetStreamIn stream;
    if (!stream.Open(address, GetFlickrTransferLimits().photo)) {
        failure = RequestFailedText(stream.GetFailure());
        return false;
    }
    ULONGLONG announced = 0;
    stream.GetSize(announced);
    if (!QV::CopyStream(stream, buffer, status)) {
        // Without a reason of the transfer, the user cancelled it.
        const std::wstring reason = stream.GetFailure();
        failure = reason.empty() ? std::wstring() : RequestFailedText(reason);
        return false;
    }
    stream.Close(nullptr);
    ULONGLONG received = 0;
    buffer.GetSize(received);
    if (announced != 0 && received != announced) {
        failure = RequestFailedText(QV::Format(L"The photo arrived with %llu of its %llu bytes.", received, announced));
        return false;
    }
    return true;
}

} // namespace

std::wstring DownloadFileName(const std::wstring& address)
{
    const std::wstring path = address.substr(0, address.find_first_of(L"?#"));
    const std::size_t slash = path.rfind(L'/');
    const std::wstring name = QV::Platform::PercentDecode(
        QV::Platform::WideToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1)));
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\:") != std::wstring::npos ||
        name.find(L'\0') != std::wstring::npos || !QV::IsValidFileName(name))
        return std::wstring();
    return name;
}

DownloadResult DownloadPhoto(const ImageLoaderRegistry& registry, const std::wstring& folder,
                             const std::wstring& address, const PhotoDownloadTexts& texts, QV::IStatus& status)
{
    const auto failed = [](const std::wstring& reason) { return DownloadResult{std::wstring(), reason}; };
    // The decoders seek, which the network cannot: the image is read whole
    // first, off the user-interface thread, and only a whole one goes on.
    QV::Blob bytes;
    QV::StreamBlob buffer(&bytes);
    std::wstring failure;
    bool transferred = false;
    if (!RunServiceCall(status, [&](QV::IStatus& callStatus) {
            transferred = TransferPhoto(address, buffer, callStatus, failure);
        }))
        return DownloadResult();
    if (!transferred)
        return failure.empty() ? DownloadResult() : failed(failure);
    buffer.Seek(FILE_BEGIN, 0);
    QV::Image image;
    CLoadAny loader(registry);
    if (!loader.ReadImage(L"JPG", buffer, image, status))
        return failed(kCannotDownload + std::wstring(L"what the service sent is not an image."));
    // A transfer without a Content-Length that the server closed early ends
    // like a whole one: only the picture itself tells, as a JPEG cut short
    // still decodes, with grey rows for the part that never came.
    if (IsDamagedStatistics(image.GetStatistics()))
        return failed(kCannotDownload + std::wstring(L"the picture the service sent breaks off before its end."));

    CPropertyServerIPTC properties(image);
    SetWhenNotShorter(properties, &CPropertyServerIPTC::GetHeadline, &CPropertyServerIPTC::SetHeadline, texts.title);
    SetWhenNotShorter(properties, &CPropertyServerIPTC::GetSubject, &CPropertyServerIPTC::SetSubject, texts.tags);
    SetWhenNotShorter(properties, &CPropertyServerIPTC::GetDescription, &CPropertyServerIPTC::SetDescription,
                      texts.description);
    properties.SetFlickrId(texts.photoId);
    properties.CopyToImage(image);

    // The name comes from the service's answer: it may only name a file of
    // the open folder itself.
    if (folder.empty())
        return failed(kCannotDownload + std::wstring(L"no folder is open to take it."));
    const std::wstring name = DownloadFileName(address);
    if (name.empty())
        return failed(kCannotDownload + std::wstring(L"the service's address does not end in a plain file name."));
    const std::wstring target = QV::PathCombine(folder, name);
    const bool exists = QV::Platform::PathExists(target);
    if (exists && QV::CMessageBox().ShowText(QV::Format(L"A file named “%s” already exists in “%s”. Do you want to "
                                                        L"replace it?",
                                                        name, folder),
                                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return DownloadResult();
    const std::wstring cannotWrite = kCannotDownload + QV::Format(L"“%s” cannot be written", target);
    QV::CFileTemp file;
    if (!file.OpenWrite(target))
        return failed(cannotWrite + L" (" + QV::Platform::SystemErrorText(QV::Platform::GetLastError()) + L").");
    // A file that appears meanwhile was not the one the user was asked about.
    if (!exists)
        file.SetNoReplace([](std::wstring&) { return false; });
    if (!loader.Write(L"JPG", file, image, status)) {
        file.Abort();
        return failed(cannotWrite + SystemReasonOf(file) + L".");
    }
    if (!file.Close(&status))
        return failed(cannotWrite + SystemReasonOf(file) + L".");
    return DownloadResult{target, std::wstring()};
}
