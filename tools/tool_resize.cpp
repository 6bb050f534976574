#include "tools/tool_resize.h"

#include <exception>

#include "base/application.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "folder/folder_item.h"
#include "folder/folder_stream.h"
#include "formats/image_loader_registry.h"
#include "imaging/image.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

constexpr unsigned kFileCannotBeMadeId = 122;
constexpr unsigned kCannotSaveTypeId = 557;

} // namespace

CToolResize::CToolResize(FolderState& folderState, const ImageLoaderRegistry& registry)
    : CToolWizard(folderState, registry), m_loadAny(registry)
{
    m_options.XPelsPerMeter = static_cast<int>(g_Application.Settings().XPelsPerMeter);
    m_options.YPelsPerMeter = static_cast<int>(g_Application.Settings().YPelsPerMeter);
}

bool CToolResize::FitsAlready(SIZE fullSize) const
{
    const SIZE target = m_options.GetTargetSize(fullSize.cx, fullSize.cy);
    return target.cx >= fullSize.cx && target.cy >= fullSize.cy;
}

bool CToolResize::ProcessFile(QV::FolderItem& item, QV::IStatus& status)
{
    // A large JPEG comes decoded reduced to what the scaling still needs, or
    // already scaled, its rows resampled as they were decoded.
    QV::Image image;
    SIZE fullSize{};
    const QV::ResizeRead read = LoadItemImage(item, m_loadAny, m_options, image, fullSize, status);
    if (read == QV::ResizeRead::Failed)
        return true;
    const std::wstring format = image.LoaderName;
    const QV::IImageLoaderFactory* factory = GetRegistry().FindByKey(format);
    if (factory == nullptr || (factory->GetFlags() & QV::IImageLoaderFactory::FlagCanWrite) == 0) {
        ItemDone(QV::Platform::LoadString(kCannotSaveTypeId));
        return false;
    }
    // An animation's later frames are often only the part that changes: each
    // is scaled as the whole picture it shows.
    if ((image.Flags & QV::ImageFlagAnimated) != 0 && image.Pages.size() >= 2) {
        QV::Image frames;
        QV::Image::CoalesceFrames(image, frames);
        image.CopyExtraInfo(frames);
        image = std::move(frames);
        // Never reduced: its size is the coalesced frames'.
        const RECT bounds = image.GetBoundingRect();
        fullSize = SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
    }

    std::wstring target = item.GetFilePath();
    if (!Overwrite) {
        target = GetOutputFolder();
        QV::AppendPath(target, item.GetFileName());
    }
    // "Only down": an image that fits the size already keeps its own, and
    // over the source it needs no writing at all.
    const bool keepSize = m_options.ScaleDown && FitsAlready(fullSize);
    if (keepSize && Overwrite)
        return true;
    bool written = false;
    try {
        QV::Image result;
        if (keepSize)
            result = image;
        else if (read == QV::ResizeRead::Resized)
            result = std::move(image);
        else if (!m_options.Apply(image, fullSize, result, &status))
            return true;  // cancelled: the walk marks the row
        written = QV::SaveImageFile(format, m_loadAny, target, result, status);
    } catch (const std::exception& error) {
        status.SetItemError(LoaderFailureText(error));
    }
    // A write that failed replaces nothing: neither the target nor, over the
    // source, the source.
    if (!written)
        ItemDone(QV::Platform::FormatString(QV::Platform::LoadString(kFileCannotBeMadeId), target));
    return true;
}
