#include "flickr/flickr_uploader.h"

#include <exception>
#include <optional>

#include "folder/folder_stream.h"
#include "folder/item_walk.h"
#include "formats/source_encoding.h"
#include "platform/format.h"

namespace {

constexpr const wchar_t* kCouldNotOpenText = L"Could not open '%s' as an image.";
constexpr const wchar_t* kCouldNotSaveText = L"Could not save '%s' as an image.";

} // namespace

FlickrUploader::FlickrUploader(const ImageLoaderRegistry& registry, const FlickrUploadSettings& settings)
    : m_loader(registry), m_settings(settings)
{
}

bool FlickrUploader::UploadSelected(QV::Folder& folder, QV::IStatus& status)
{
    return UploadItems(QV::TakeItemsToProcess(folder, true, status), status);
}

bool FlickrUploader::UploadItems(const std::vector<QV::RefPtr<QV::FolderItem>>& items, QV::IStatus& status)
{
    // Sub-folders are never entered: ProcessFolder uploads nothing.
    return QV::ProcessItemList(items, false, *this, status);
}

bool FlickrUploader::UploadItem(QV::FolderItem& item, QV::IStatus& status)
{
    const std::wstring name = item.GetFileName();
    QV::Image image;
    item.LoadImage(image, m_loader, status);
    if (image.Pages.empty()) {
        status.SetItemError(QV::Platform::FormatString(kCouldNotOpenText, name));
        return false;
    }
    const std::wstring path = item.GetFilePath();
    m_settings.FillFromImage(path, image);
    std::wstring photoId;
    if (!UploadImage(m_loader, image, m_settings, photoId, status))
        return false;
    if (!m_photoIds.empty())
        m_photoIds += L',';
    m_photoIds += photoId;

    const std::wstring format = image.GetLoaderName();
    if ((m_loader.GetFormatFlags(format) & QV::IImageLoaderFactory::FlagCanWrite) == 0)
        return false;
    // The photo is on the service whatever happens here: a file that cannot
    // take its id is this item's failure, and the run goes on.
    std::wstring reason;
    try {
        StoreFlickrId(image, photoId);
        // Written back as the file was encoded (its depth, grey or palette,
        // compression), not by the user's settings for new files.
        const std::optional<QV::SourceEncoding> encoding = m_loader.ReadFileEncoding(path, format);
        bool saved = false;
        {
            const QV::WritingAsSource as(m_loader.GetLoader(format), encoding ? &*encoding : nullptr);
            saved = QV::SaveImageFile(format, m_loader, path, image, status);
        }
        if (saved) {
            const std::wstring lost = encoding ? QV::LostInWritingBack(name, *encoding, image) : std::wstring();
            if (!lost.empty()) {
                status.SetItemText(lost);
                m_losses.push_back(lost);
            }
            return true;
        }
    } catch (const std::exception& error) {
        reason = L" " + LoaderFailureText(error);
    }
    status.SetItemError(QV::Platform::FormatString(kCouldNotSaveText, name) + reason);
    return false;
}
