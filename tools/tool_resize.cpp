#include "tools/tool_resize.h"

#include <exception>

#include "base/application.h"
#include "base/copy_stream.h"
#include "base/file.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/text_format.h"
#include "folder/folder_item.h"
#include "formats/image_loader_registry.h"
#include "imaging/image.h"
#include "platform/file_handle.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

constexpr unsigned kFileCannotBeMadeId = 122;
constexpr unsigned kCannotMakeResultId = 126;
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

    const std::wstring source = item.GetFilePath();
    std::wstring target = source;
    if (!Overwrite) {
        target = GetOutputFolder();
        QV::AppendPath(target, item.GetFileName());
    }
    // "Only down": a picture that fits already is never encoded again. Over
    // the source, or in its own folder, it stays as it is; elsewhere it is
    // copied as it is, so that the folder holds every picture.
    if (m_options.ScaleDown && FitsAlready(fullSize)) {
        if (Overwrite || QV::Platform::IsSameObject(QV::Platform::FolderOf(target), QV::Platform::FolderOf(source))) {
            SetItemText(L"It fits the size already: left as it is.");
            ItemFinished();
        } else {
            WriteResult(format, QV::Image(), source, source, target, status);
        }
        return true;
    }
    QV::Image result;
    try {
        if (read == QV::ResizeRead::Resized) {
            result = std::move(image);
        } else if (!m_options.Apply(image, fullSize, result, &status)) {
            // A cancel is the walk's to mark.
            if (!status.IsCancelled())
                ItemDone(QV::Platform::LoadString(kCannotMakeResultId));
            return true;
        }
    } catch (const std::exception& error) {
        // Too large a size for the memory, say.
        ItemDone(QV::Format(L"%s (%s)", QV::Platform::LoadString(kCannotMakeResultId), LoaderFailureText(error)));
        return true;
    }
    WriteResult(format, result, std::wstring(), source, target, status);
    return true;
}

void CToolResize::WriteResult(const std::wstring& format, const QV::Image& result, const std::wstring& copyOf,
                              const std::wstring& source, const std::wstring& target, QV::IStatus& status)
{
    const std::wstring failure = QV::Platform::FormatString(QV::Platform::LoadString(kFileCannotBeMadeId), target);
    QV::IImageLoaderFactory* factory = m_loadAny.FindFactory(format);
    QV::IImageLoader* writer = factory != nullptr ? m_loadAny.GetFactoryLoader(*factory) : nullptr;
    // Over the source only when the user chose so; every other result is a
    // new file that replaces nothing.
    QV::CFileTemp output;
    if (writer == nullptr || !(Overwrite ? output.OpenWrite(target) : QV::RunOutputs::OpenNew(output, target))) {
        ItemDone(failure);
        return;
    }
    // The result is as private, or as shared, as the picture it comes from,
    // wherever it is written.
    output.SetPermissionsFrom(source);
    bool readBack = true;
    if (Overwrite)
        output.SetCommitCheck([this, &format, &readBack](const std::wstring& written) {
            return readBack = OutputReadsBack(m_loadAny, format, written);
        });
    bool written = false;
    try {
        if (copyOf.empty()) {
            written = writer->Write(factory->GetDefaultExtension(), output, result, status);
        } else {
            QV::CFile original;
            written = original.OpenRead(copyOf) && QV::CopyStream(original, output, status);
        }
    } catch (const std::exception& error) {
        ItemDone(LoaderFailureText(error));
    }
    // A write that failed replaces nothing: neither the target nor, over the
    // source, the source.
    // The system's reason, when there is one (a full disk, say, where the
    // writer had failed unsaid), comes before the path, which may be long
    // enough for the row to cut off what follows it.
    const auto failed = [&] {
        const std::wstring reason = QV::OutputFailure(output);
        ItemDone(reason.empty() ? failure : reason + L". " + failure);
    };
    if (!written) {
        output.Abort();
        if (output.GetWriteError() != 0 || !LastItemFailed())
            failed();
        return;
    }
    // A result that did not read back has said so.
    if (!m_outputs.Commit(output, status)) {
        if (readBack)
            failed();
        return;
    }
    OutputCommitted(output, target);
}
