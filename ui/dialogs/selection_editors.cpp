#include "ui/dialogs/selection_editors.h"

#include <stdexcept>

#include "base/tag_set.h"
#include "folder/folder_stream.h"
#include "formats/property_server_iptc.h"
#include "platform/format.h"
#include "platform/string_table.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr const wchar_t* kCouldNotOpenText = L"Could not open '%s' as an image.";
constexpr const wchar_t* kSavingNotSupportedText = L"Saving is not supported for '%s' and images of its type.";
constexpr const wchar_t* kCouldNotSaveText = L"Could not save '%s' as an image.";
constexpr const wchar_t* kNoMetadataText = L"Image '%s' does not support meta-data.";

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
    if (EditJpegLossless(m_transform, item, status))
        return true;
    // A file whose transformation was stopped stays as it was.
    return !status.IsCancelled() && EditFileByLoading(item, *this, status);
}

bool EditJpegLossless(const JpegFileTransform& transform, FolderItem& item, IStatus& status)
{
    try {
        FolderStreamIn input(item);
        FolderStreamOut output(item);
        if (!TransformJpegFile(input, output, transform, status)) {
            output.Abort();
            return false;
        }
        input.Close(nullptr);
        // Committed, the file is done: a cancel from now on stops the walk
        // after it, but never sends the new file through the general path.
        return output.Close(&status);
    } catch (const std::runtime_error& error) {
        // A file that cannot be opened, or no temporary file beside it.
        status.SetItemError(Platform::AnsiToWide(error.what()));
        return false;
    }
}

bool EditFileByLoading(FolderItem& item, CImageFileEditor& editor, IStatus& status)
{
    Image source;
    item.LoadImage(source, editor, status);
    if (source.Pages.empty()) {
        ReportItem(status, kCouldNotOpenText, item);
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
    try {
        saved = SaveImageFile(source.LoaderName, editor, item.GetFilePath(), changed, status);
    } catch (const std::runtime_error& error) {
        status.SetItemError(Platform::AnsiToWide(error.what()));
        return false;
    }
    if (!saved)
        ReportItem(status, kCouldNotSaveText, item);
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
