#include "flickr/photo_download.h"

#include "base/copy_stream.h"
#include "base/file.h"
#include "base/path_helpers.h"
#include "base/stream_blob.h"
#include "flickr/flickr_thread.h"
#include "flickr/internet_stream.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "platform/percent_decode.h"
#include "platform/text.h"

namespace {

// A service text replaces the file's only when it says at least as much.
void SetWhenNotShorter(CPropertyServerIPTC& texts, std::wstring (CPropertyServerIPTC::*get)() const,
                       void (CPropertyServerIPTC::*set)(const std::wstring&), const std::wstring& text)
{
    if (text.size() >= (texts.*get)().size())
        (texts.*set)(text);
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

std::wstring DownloadPhoto(const ImageLoaderRegistry& registry, const std::wstring& folder, const std::wstring& address,
                           const PhotoDownloadTexts& texts, QV::IStatus& status)
{
    InternetStreamIn stream;
    if (!stream.Open(address, GetFlickrTransferLimits().photo))
        return std::wstring();
    // The decoders seek, which the network cannot: the image is read whole
    // first. A failed or cancelled transfer still hands on what arrived.
    QV::Blob bytes;
    QV::StreamBlob buffer(&bytes);
    QV::CopyStream(stream, buffer, status);
    stream.Close(nullptr);
    buffer.Seek(FILE_BEGIN, 0);
    QV::Image image;
    CLoadAny loader(registry);
    if (!loader.ReadImage(L"JPG", buffer, image, status))
        return std::wstring();

    CPropertyServerIPTC properties(image);
    SetWhenNotShorter(properties, &CPropertyServerIPTC::GetHeadline, &CPropertyServerIPTC::SetHeadline, texts.title);
    SetWhenNotShorter(properties, &CPropertyServerIPTC::GetSubject, &CPropertyServerIPTC::SetSubject, texts.tags);
    SetWhenNotShorter(properties, &CPropertyServerIPTC::GetDescription, &CPropertyServerIPTC::SetDescription,
                      texts.description);
    properties.SetFlickrId(texts.photoId);
    properties.CopyToImage(image);

    // The name comes from the service's answer: it may only name a file of
    // the open folder itself.
    const std::wstring name = DownloadFileName(address);
    if (folder.empty() || name.empty())
        return std::wstring();
    const std::wstring target = QV::PathCombine(folder, name);
    QV::CFileTemp file;
    if (!file.OpenWrite(target))
        return std::wstring();
    if (!loader.Write(L"JPG", file, image, status)) {
        file.Abort();
        return std::wstring();
    }
    return file.Close(&status) ? target : std::wstring();
}
