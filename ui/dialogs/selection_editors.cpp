#include "ui/dialogs/selection_editors.h"

#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/error_keeping_status.h"
#include "base/tag_set.h"
#include "folder/folder_stream.h"
#include "formats/image_loader.h"
#include "formats/property_server_iptc.h"
#include "platform/file_handle.h"
#include "platform/format.h"
#include "platform/string_table.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr const wchar_t* kCouldNotOpenText = L"Could not open '%s' as an image.";
constexpr const wchar_t* kCouldNotOpenBecauseText = L"Could not open '%s' as an image: %s";
constexpr const wchar_t* kSavingNotSupportedText = L"Saving is not supported for '%s' and images of its type.";
constexpr const wchar_t* kCouldNotSaveText = L"Could not save '%s' as an image.";
constexpr const wchar_t* kNoMetadataText = L"Image '%s' does not support meta-data.";
constexpr const wchar_t* kReadOnlyText = L"'%s' is read-only.";
constexpr const wchar_t* kFailedFilesText = L"%d of %d files could not be changed and are as they were:";
constexpr const wchar_t* kLossesText = L"%d of %d files were changed but lost something:";
constexpr const wchar_t* kDamagedChangedText = L"%d of %d files were damaged, and were changed all the same:";
constexpr const wchar_t* kDamagedWrittenText =
    L"The picture is damaged (%s): the new file holds what could be read of it, the rest grey.";
constexpr const wchar_t* kDamagedKeptText =
    L"The picture is damaged (%s), so it is kept as it is: a new version would hold only what could be read of it.";
constexpr const wchar_t* kMoreFailuresText = L"... and %d more.";
// One box lists this many files; more would not fit on a screen.
constexpr std::size_t kListedFailures = 20;

void ReportItem(IStatus& status, const wchar_t* text, const FolderItem& item)
{
    status.SetItemError(Platform::FormatString(text, item.GetFileName()));
}

// The editor's current item for one file step.
class CurrentItem {
public:
    CurrentItem(const FolderItem*& current, const FolderItem& item) : m_current(current) { m_current = &item; }
    ~CurrentItem() { m_current = nullptr; }
    CurrentItem(const CurrentItem&) = delete;
    CurrentItem& operator=(const CurrentItem&) = delete;

private:
    const FolderItem*& m_current;
};

// The system's reason (no right to replace the file, a full disk) after the text.
std::wstring CouldNotSaveText(const FolderItem& item, const std::wstring& reason)
{
    std::wstring text = Platform::FormatString(kCouldNotSaveText, item.GetFileName());
    if (!reason.empty())
        text += L" " + reason;
    return text;
}

// What a job's row says of a file it could not open or write: the reason the
// save gave the user where it gave one (the system's text would only add
// "Permission denied" after it), else the message thrown.
std::wstring FailureText(const FolderItem& item, const std::runtime_error& error)
{
    if (const auto* there = dynamic_cast<const cannot_write_there*>(&error))
        return CouldNotSaveText(item, there->Reason());
    return Platform::AnsiToWide(error.what());
}

// How the item's file is encoded, as its format's loader reads it.
std::optional<SourceEncoding> ReadEncodingOf(const FolderItem& item, IImageLoader* loader)
{
    if (loader == nullptr)
        return std::nullopt;
    try {
        FolderStreamIn stream(item);
        return loader->ReadEncoding(stream);
    } catch (const std::system_error&) {
        // Read a moment ago: the writer's own settings then.
        return std::nullopt;
    }
}

// A failure's line: the reason alone when it names the file already.
std::wstring FailureLine(const EditFailure& failure)
{
    if (failure.reason.find(L"'" + failure.name + L"'") != std::wstring::npos)
        return failure.reason;
    return failure.name + L": " + failure.reason;
}

} // namespace

CImageFileEditor::CImageFileEditor(const ImageLoaderRegistry& registry, JpegTransform code) : CLoadAny(registry)
{
    m_transform.Code = code;
    m_transform.Trim = true;
    m_transform.Editor = this;
}

bool CImageFileEditor::ProcessFile(FolderItem& item, IStatus& status)
{
    const CurrentItem current(m_current, item);
    ++m_fileCount;
    // A file the user may not change is left before any copy of it is
    // written: a commit that fails keeps its output in a temporary file.
    if (item.IsReadOnly()) {
        ReportItem(status, kReadOnlyText, item);
        m_failures.push_back({item.GetFileName(), Platform::FormatString(kReadOnlyText, item.GetFileName())});
        return false;
    }
    ErrorKeepingStatus reports(status);
    std::wstring damage;
    switch (EditJpegLossless(m_transform, item, reports, &damage)) {
    case LosslessEdit::Done:
        // Nothing that could be read of the picture is lost, but the new
        // file looks whole: the user is told that it is not.
        if (!damage.empty()) {
            const std::wstring note = Platform::FormatString(kDamagedWrittenText, damage.c_str());
            status.SetItemText(note);
            m_damaged.push_back({item.GetFileName(), note});
        }
        return true;
    case LosslessEdit::Failed:
        // A file that could be changed without loss but not written (a full
        // disk, a refused commit) stays as it was: a recompressed copy would
        // fit where the lossless one did not, and cost the picture its quality.
        if (!reports.IsCancelled())
            m_failures.push_back({item.GetFileName(), reports.GetLastError()});
        return false;
    case LosslessEdit::NotLossless:
        break;
    }
    // The general try's reason is the one told: the lossless one fails on
    // every file that is no JPEG.
    ErrorKeepingStatus general(status);
    if (EditFileByLoading(item, *this, general))
        return true;
    if (!general.IsCancelled())
        m_failures.push_back({item.GetFileName(), general.GetLastError()});
    return false;
}

std::wstring CImageFileEditor::GetFailureText() const
{
    std::wstring text;
    const auto list = [&text, this](const wchar_t* head, const std::vector<EditFailure>& files) {
        if (files.empty())
            return;
        if (!text.empty())
            text += L"\n\n";
        text += Platform::FormatString(head, static_cast<int>(files.size()), m_fileCount);
        text += L"\n";
        for (std::size_t i = 0; i < files.size() && i < kListedFailures; ++i)
            text += L"\n" + FailureLine(files[i]);
        if (files.size() > kListedFailures)
            text += L"\n" + Platform::FormatString(kMoreFailuresText, static_cast<int>(files.size() - kListedFailures));
    };
    list(kFailedFilesText, m_failures);
    list(kLossesText, m_losses);
    list(kDamagedChangedText, m_damaged);
    return text;
}

LosslessEdit EditJpegLossless(const JpegFileTransform& transform, FolderItem& item, IStatus& status,
                              std::wstring* damage)
{
    if (damage != nullptr)
        damage->clear();
    try {
        FolderStreamIn input(item);
        FolderStreamOut output(item);
        // The library's message for a failed write ("out of disk space?") is
        // a guess: the system's reason is told instead.
        ErrorKeepingStatus transforming(status, ErrorKeepingStatus::Errors::Hold);
        std::string warning;
        if (!TransformJpegFile(input, output, transform, transforming, &warning)) {
            output.Abort();
            if (const int error = output.GetWriteError(); error != 0) {
                status.SetItemError(CouldNotSaveText(item, Platform::SystemErrorText(error)));
                return LosslessEdit::Failed;
            }
            transforming.PassOnError();
            return status.IsCancelled() ? LosslessEdit::Failed : LosslessEdit::NotLossless;
        }
        input.Close(nullptr);
        // Committed, the file is done: a cancel from now on stops the walk
        // after it, but never sends the new file through the general path.
        ErrorKeepingStatus committing(status, ErrorKeepingStatus::Errors::Hold);
        if (output.Close(&committing)) {
            if (damage != nullptr)
                *damage = Platform::Utf8ToWide(warning);
            return LosslessEdit::Done;
        }
        status.SetItemError(CouldNotSaveText(item, committing.GetLastError()));
        return LosslessEdit::Failed;
    } catch (const std::system_error& error) {
        // A file that cannot be opened, or no temporary file beside it.
        status.SetItemError(FailureText(item, error));
        return LosslessEdit::Failed;
    } catch (const std::runtime_error& error) {
        // The library's objects could not be made: the general path may
        // still change the file.
        status.SetItemError(Platform::AnsiToWide(error.what()));
        return LosslessEdit::NotLossless;
    }
}

bool EditFileByLoading(FolderItem& item, CImageFileEditor& editor, IStatus& status)
{
    Image source;
    ErrorKeepingStatus loading(status, ErrorKeepingStatus::Errors::Hold);
    item.LoadImage(source, editor, loading);
    if (source.Pages.empty()) {
        // The loader's reason (a picture too large to open, with its size)
        // follows, unless it is only that no format reads the file: those
        // texts quote the file's name or its path.
        const std::wstring& reason = loading.GetLastError();
        if (reason.empty() || reason.find(item.GetFileName() + L"'") != std::wstring::npos)
            ReportItem(status, kCouldNotOpenText, item);
        else
            status.SetItemError(Platform::FormatString(kCouldNotOpenBecauseText, item.GetFileName(), reason));
        return false;
    }
    // What could not be read of a damaged picture would be written as blank
    // rows over the only copy of what the file still holds.
    if (const std::wstring damage = DamageInStatistics(source.Statistics); !damage.empty()) {
        status.SetItemError(Platform::FormatString(kDamagedKeptText, damage.c_str()));
        return false;
    }
    const IImageLoaderFactory* factory = editor.FindFactory(source.LoaderName);
    if (factory == nullptr || (factory->GetFlags() & IImageLoaderFactory::FlagCanWrite) == 0) {
        ReportItem(status, kSavingNotSupportedText, item);
        return false;
    }
    Image changed;
    if (!editor.Change(changed, source, status))
        return false;
    bool saved = false;
    ErrorKeepingStatus saving(status);
    // The file is written back as it was encoded (its depth, compression,
    // JPEG tables), not by the user's settings for new files.
    IImageLoader* writer = editor.GetFactoryLoader(*factory);
    const std::optional<SourceEncoding> encoding = ReadEncodingOf(item, writer);
    try {
        const WritingAsSource as(writer, encoding ? &*encoding : nullptr);
        saved = SaveImageFile(source.LoaderName, editor, item.GetFilePath(), changed, saving);
    } catch (const std::runtime_error& error) {
        status.SetItemError(FailureText(item, error));
        return false;
    }
    if (saved && encoding) {
        // The picture is held at 8 bits a channel: what finer steps the
        // file's samples had are gone, though their depth is kept.
        const std::wstring note = LostInWritingBack(item.GetFileName(), *encoding, changed);
        if (!note.empty()) {
            status.SetItemText(note);
            editor.NoteLoss(item.GetFileName(), note);
        }
    }
    if (!saved)
        status.SetItemError(CouldNotSaveText(item, saving.GetLastError()));
    return saved;
}

bool EditMetadata(Image& destination, const Image& source, CImageFileEditor& editor, IStatus& status)
{
    if ((editor.GetFormatFlags(source.LoaderName) & IImageLoaderFactory::FlagMetaData) == 0) {
        if (const FolderItem* item = editor.GetCurrentItem())
            ReportItem(status, kNoMetadataText, *item);
        return false;
    }
    destination = source;
    CPropertyServerIPTC server(source);
    editor.EditMetadata(server);
    server.CopyToImage(destination);
    return true;
}

CopyrightEditor::CopyrightEditor(const ImageLoaderRegistry& registry, std::wstring credit, std::wstring source,
                                 std::wstring copyright)
    : CImageFileEditor(registry, JpegTransformNone), m_credit(std::move(credit)), m_source(std::move(source)),
      m_copyright(std::move(copyright))
{
}

void CopyrightEditor::Apply(CPropertyServerIPTC& server) const
{
    if (!m_credit.empty())
        server.SetCredit(m_credit);
    if (!m_source.empty())
        server.SetSource(m_source);
    if (!m_copyright.empty())
        server.SetRights(m_copyright);
}

TagEditor::TagEditor(const ImageLoaderRegistry& registry, std::wstring tag, Mode mode)
    : CImageFileEditor(registry, JpegTransformNone), m_tag(std::move(tag)), m_mode(mode)
{
}

void TagEditor::EditMetadata(CPropertyServerIPTC& server)
{
    if (m_mode == Mode::Add)
        AddTags(server);
    else
        RemoveTags(server);
}

void TagEditor::AddTags(CPropertyServerIPTC& server) const
{
    TagSet tags(server.GetSubject());
    tags.insert(m_tag);
    server.SetSubject(tags.ToString());
}

void TagEditor::RemoveTags(CPropertyServerIPTC& server) const
{
    const TagSet tags(server.GetSubject());
    const std::wstring removed = Platform::FoldCase(m_tag);
    TagSet kept;
    for (const std::wstring& tag : tags)
        if (Platform::FoldCase(tag) != removed)
            kept.insert(tag);
    server.SetSubject(kept.ToString());
}

RotateEditor::RotateEditor(const ImageLoaderRegistry& registry, int direction)
    : CImageFileEditor(registry, TransformOf(direction)), m_direction(direction)
{
}

JpegTransform RotateEditor::TransformOf(int direction)
{
    return direction == Left ? JpegTransformRotate270 : direction == Right ? JpegTransformRotate90 : JpegTransformNone;
}

bool RotateEditor::Rotate(Image& destination, const Image& source, IStatus& status) const
{
    source.CopyExtraInfo(destination);
    if (m_direction == Left)
        return Image::RotateLeft(source, destination, status);
    if (m_direction == Right)
        return Image::RotateRight(source, destination, status);
    return false;
}

} // namespace QV
