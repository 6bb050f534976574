#include "web/tool_web.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "base/application.h"
#include "base/character_escape.h"
#include "base/copy_stream.h"
#include "base/error_keeping_status.h"
#include "base/file.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/property_archive_registry.h"
#include "base/shell_open.h"
#include "base/text_format.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/filters/simple_filters.h"
#include "imaging/image.h"
#include "platform/file_handle.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "ui/dialogs/sort_choice.h"
#include "web/output_paths.h"

namespace {

constexpr unsigned kSelectedId = 460;
constexpr unsigned kAllId = 461;
constexpr unsigned kOverwriteWarningId = 523;
constexpr unsigned kIndexFailedId = 529;
constexpr unsigned kHtmlFailedId = 530;
constexpr unsigned kFileFailedId = 531;
constexpr unsigned kThumbnailFailedId = 532;
constexpr unsigned kFrameHostFailedId = 533;
constexpr unsigned kProcessingFolderId = 559;

constexpr const wchar_t* kOptionsSection = L"Options";
constexpr const wchar_t* kLoaderSection = L"Loader";
constexpr const wchar_t* kAutoRunFile = L"Autorun.inf";
constexpr const wchar_t* kAutoRunText = L"[autorun]\r\nopen=start {{IndexName}}\r\nicon=qv.ico";

// The arrange-by keys the gallery can be ordered by.
constexpr int32_t kSortKeys[] = {0, 1, 2, 3, 4, 5, 6, 7, 17};

std::wstring SourceFileName(std::wstring path)
{
    QV::StripToFileName(path);
    return path;
}

constexpr const wchar_t* kKeptText = L"'%s' is kept: the gallery does not replace a file it did not write here.";
constexpr const wchar_t* kTakenText = L"'%s' is kept: another file of this gallery has the same name.";
constexpr const wchar_t* kLinkKeptText =
    L"'%s' is kept: it is a link or another name of a file, and the gallery does not write through it.";
constexpr const wchar_t* kPageWithoutPictureText = L"'%s' shows no picture.";
constexpr const wchar_t* kCopiedUnderWebNameText =
    L"Copied as '%s' for the web pages; the picture keeps its name.";

// A sub-folder entered by the writer: its name on the relative path and one
// more level of depth, both undone when the walk leaves it, also by an exception.
class SubFolderScope {
public:
    SubFolderScope(std::vector<std::wstring>& relativePath, int& depth, const std::wstring& name)
        : m_relativePath(relativePath), m_depth(depth)
    {
        ++m_depth;
        m_relativePath.push_back(name);
    }
    ~SubFolderScope()
    {
        m_relativePath.pop_back();
        --m_depth;
    }
    SubFolderScope(const SubFolderScope&) = delete;
    SubFolderScope& operator=(const SubFolderScope&) = delete;

private:
    std::vector<std::wstring>& m_relativePath;
    int& m_depth;
};

// "text: reason"; the text alone when there is no reason.
std::wstring WithReason(const std::wstring& text, const std::wstring& reason)
{
    return reason.empty() ? text : text + L": " + reason;
}

// Names tried for an index page before it keeps its own: far more than any
// folder holds of one name.
constexpr int kMostIndexNames = 10000;
// The pictures are copied in blocks of this size: through FUSE each write is
// a request of its own.
constexpr DWORD kCopyBlock = 64 * 1024;

} // namespace

CToolWeb::CToolWeb(FolderState& folderState, const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache,
                   const CWebSettings& settings, std::wstring templatesFolder)
    : CToolWizard(folderState, registry),
      CAddressPolicyGallery(settings, registry, cache),
      OutputFolder(QV::GetDefaultOutputFolder()),
      m_webPage(registry, cache, std::move(templatesFolder))
{
}

CToolWeb::~CToolWeb() = default;

std::wstring CToolWeb::GetShowOutputText() { return QV::Platform::LoadString(kShowOutputId); }

std::wstring CToolWeb::ThumbnailSizeRefusal()
{
    return QV::Format(L"Please enter a thumbnail width and height from %d to %d pixels.", kSmallestThumbnail,
                      kLargestThumbnail);
}

void CToolWeb::Read(QV::IPropertyArchive& archive)
{
    archive.ReadBool(L"Recurse", CToolWizardBase::Recurse);
    archive.ReadString(L"OutputFile", OutputFile);
    archive.ReadString(L"FileExt", FileExt);
    archive.ReadString(L"OutputFolder", OutputFolder);
    archive.ReadString(L"Home", Home);
    for (auto [name, side] : {std::pair{L"ThumbCX", &ThumbCX}, std::pair{L"ThumbCY", &ThumbCY}})
        if (LONG value = 0; archive.ReadLong(name, value) && IsThumbnailSide(value))
            *side = value;
    archive.ReadString(L"Type", Type);
    const auto readFlag = [&archive](const wchar_t* name, bool& flag) {
        if (DWORD value = 0; archive.ReadDword(name, value))
            flag = value != 0;
    };
    readFlag(L"LowerCase", LowerCase);
    readFlag(L"RemoveIllegal", RemoveIllegal);
    readFlag(L"DisableRightClick", DisableRightClick);
    readFlag(L"AuxFolder", AuxFolder);
    readFlag(L"AutoRun", AutoRun);
    readFlag(L"Sharpen", Sharpen);
    archive.ReadDword(L"SortOrder", SortOrder);
    readFlag(L"Assending", Assending);
}

void CToolWeb::Write(QV::IPropertyArchive& archive) const
{
    archive.WriteBool(L"Recurse", CToolWizardBase::Recurse);
    archive.WriteString(L"OutputFile", OutputFile);
    archive.WriteString(L"Home", Home);
    archive.WriteString(L"FileExt", FileExt);
    archive.WriteString(L"OutputFolder", OutputFolder);
    archive.WriteLong(L"ThumbCX", ThumbCX);
    archive.WriteLong(L"ThumbCY", ThumbCY);
    archive.WriteString(L"Type", Type);
    archive.WriteDword(L"LowerCase", LowerCase);
    archive.WriteDword(L"RemoveIllegal", RemoveIllegal);
    archive.WriteDword(L"DisableRightClick", DisableRightClick);
    archive.WriteDword(L"AuxFolder", AuxFolder);
    archive.WriteDword(L"AutoRun", AutoRun);
    archive.WriteDword(L"Sharpen", Sharpen);
    archive.WriteDword(L"SortOrder", SortOrder);
    archive.WriteDword(L"Assending", Assending);
    if (archive.StartWriteSection(kOptionsSection)) {
        m_webSettings.Write(archive);
        archive.EndWriteSection();
    }
}

void CToolWeb::ComposeAboutText()
{
    const std::wstring which = QV::Platform::LoadString(CToolWizardBase::SelectedOnly ? kSelectedId : kAllId);
    m_about = QV::FormatResourceString(kAboutId, which, ThumbCX, ThumbCY, OutputFolder,
                                       QV::Platform::LoadString(kOverwriteWarningId), Type);
}

std::vector<QV::IImageLoaderFactory*> CToolWeb::GetThumbnailFormats() const
{
    std::vector<QV::IImageLoaderFactory*> formats;
    GetRegistry().ForEachFactory([&formats](QV::IImageLoaderFactory* factory) {
        constexpr uint32_t kWanted = QV::IImageLoaderFactory::FlagCanWrite | QV::IImageLoaderFactory::FlagWebFormat;
        if ((factory->GetFlags() & kWanted) == kWanted)
            formats.push_back(factory);
    });
    return formats;
}

int CToolWeb::FindThumbnailFormat(const std::vector<QV::IImageLoaderFactory*>& formats) const
{
    const std::wstring wanted = AsciiLowerCase(Type);
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (AsciiLowerCase(formats[i]->GetDefaultExtension()) == wanted)
            return static_cast<int>(i);
    return -1;
}

void CToolWeb::SetThumbnailFormat(QV::IImageLoaderFactory* format)
{
    if (format == nullptr)
        return;
    Type = format->GetDefaultExtension();
    if (format != m_thumbnailFormat) {
        m_thumbnailFormat = format;
        m_thumbnailLoader = nullptr;
    }
    if (m_thumbnailLoader != nullptr)
        return;
    m_thumbnailLoader = QV::RefPtr<QV::IImageLoader>(format->CreateLoader());
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (!archive.IsOpen() || !archive.StartReadSection(kLoaderSection))
        return;
    if (archive.StartReadSection(format->GetKey())) {
        m_thumbnailLoader->ReadSettings(&archive);
        archive.EndReadSection();
    }
    archive.EndReadSection();
}

std::wstring CToolWeb::PageExtension(const std::wstring& text)
{
    return !text.empty() && text.front() == L'.' ? text : L"." + text;
}

std::vector<QV::SortChoiceEntry> CToolWeb::GetSortEntries()
{
    std::vector<QV::SortChoiceEntry> entries = QV::SortChoiceEntries();
    std::erase_if(entries, [](const QV::SortChoiceEntry& entry) {
        return std::find(std::begin(kSortKeys), std::end(kSortKeys), entry.key) == std::end(kSortKeys);
    });
    return entries;
}

std::wstring CToolWeb::FinishName(std::wstring name) const
{
    if (LowerCase)
        name = QV::Platform::LowerCase(name);
    if (RemoveIllegal)
        QV::MakeWebSafePath(name);
    return name;
}

std::wstring CToolWeb::AuxiliaryFolderOnDisk() const
{
    // The addresses lower-case the auxiliary folder's name but keep its
    // characters (only their last part is made web-safe).
    const std::wstring name = AuxiliaryFolderName();
    return LowerCase ? QV::Platform::LowerCase(name) : name;
}

std::wstring CToolWeb::InAuxiliaryFolder(const std::wstring& path) const
{
    std::wstring placed = path;
    if (AuxFolder)
        QV::PutInSubFolder(AuxiliaryFolderOnDisk(), placed, true);
    return placed;
}

std::wstring CToolWeb::BuildOutputFolder() const { return OutputFolderOf(GetRelativePath()); }

std::wstring CToolWeb::OutputFolderOf(const std::vector<std::wstring>& names) const
{
    // Only the gallery's own names change: the folder the user chose is kept
    // as typed, since another case names another folder here.
    std::wstring out = OutputFolder;
    for (std::size_t i = 1; i < names.size(); ++i)
        QV::AppendPath(out, FinishName(names[i]));
    return out;
}

std::wstring CToolWeb::MakeOutputPath(const std::wstring& name, const std::wstring& extension) const
{
    std::wstring file = name;
    if (!extension.empty())
        QV::ChangeExtension(file, extension);
    std::wstring path = BuildOutputFolder();
    QV::AppendPath(path, FinishName(file));
    return path;
}

bool CToolWeb::CreateOutputFolders() const
{
    std::wstring folder = BuildOutputFolder();
    if (!QV::MakeOutputFolderOrSay(folder))
        return false;
    if (!AuxFolder)
        return true;
    QV::AppendPath(folder, AuxiliaryFolderOnDisk());
    return QV::MakeOutputFolderOrSay(folder);
}

void CToolWeb::Process(QV::IStatus& status)
{
    if (!QV::AcceptOutputFolder(OutputFolder))
        return;
    if (OutputFolder.back() != L'/')
        OutputFolder += L'/';
    const QV::RefPtr<QV::Folder> folder = GetOpenFolder();
    m_openFolder = folder != nullptr ? folder->GetPath() : std::wstring();
    m_outputIsSource = folder != nullptr && (QV::IsSamePath(OutputFolder, m_openFolder) ||
                                             QV::Platform::IsSameObject(OutputFolder, m_openFolder));
    // Written elsewhere, the gallery's folder is never walked as a part of it.
    if (!m_outputIsSource)
        m_outputs.AddOutputFolder(OutputFolder);
    GetRelativePath().clear();
    m_subFolderDepth = 0;
    m_thumbnailSizes.clear();
    m_indexNames.clear();
    m_failedItem.clear();
    if (!m_webPage.Load(m_webSettings)) {
        // Without its set the gallery would be empty pages listed as written.
        std::wstring entry = OutputFolder;
        QV::AppendPath(entry, IndexFileName(-1));
        status.AddItem(IndexFileName(-1));
        status.SetItemError(QV::FormatResourceString(kIndexFailedId, entry));
        return;
    }
    m_webPage.SetThumbnailSize({ThumbCX, ThumbCY});
    if (m_thumbnailLoader == nullptr) {
        const std::vector<QV::IImageLoaderFactory*> formats = GetThumbnailFormats();
        if (const int chosen = FindThumbnailFormat(formats); chosen >= 0)
            SetThumbnailFormat(formats[static_cast<std::size_t>(chosen)]);
    }
    if (folder == nullptr)
        return;
    m_galleryRecord.Load(OutputFolder);
    m_visits.Clear();
    m_visits.Visit(folder->GetPath());
    const QV::CToolFolderScope scope(GetRelativePath(), *folder);
    if (CreateOutputFolders()) {
        NoteAuxiliaryFolder();
        m_webPage.WriteGallery(*folder, *this, *this, status);
    }
    SaveGalleryRecord();
}

void CToolWeb::Finish(bool showOutput)
{
    // A refused folder was never written.
    if (!QV::OutputFolderProblem(OutputFolder).empty())
        return;
    const std::wstring entryName = IndexFileName(-1);
    std::wstring entry = OutputFolder;
    QV::AppendPath(entry, entryName);
    if (showOutput)
        QV::ShellOpenOrExplain(entry);
    if (!AutoRun)
        return;
    std::wstring text = kAutoRunText;
    QV::ReplaceAll(text, L"{{IndexName}}", entryName);
    std::wstring autoRun = OutputFolder;
    QV::AppendPath(autoRun, kAutoRunFile);
    // The wizard's rows are shown by now: a file that fails is told in a box,
    // a line each.
    std::wstring failures;
    const auto note = [&failures](const std::wstring& path, const std::wstring& why) {
        if (why.empty())
            return;
        if (!failures.empty())
            failures += L"\n";
        failures += path + L": " + why;
    };
    note(autoRun, WriteUtf8(autoRun, text, QV::Platform::LoadString(kFileFailedId), QV::g_NullStatus));
    // Beside "Autorun.inf", which names them without a folder.
    for (const wchar_t* name : {kAutoRunIcon, kAutoRunLauncher}) {
        const std::wstring source = m_webPage.GetTemplatesFolder() + name;
        std::wstring target = OutputFolder;
        QV::AppendPath(target, name);
        if (QV::GetFileSize(source) > 0)
            note(target, CopyOver(source, target, QV::g_NullStatus));
    }
    SaveGalleryRecord();
    if (!failures.empty())
        QV::CMessageBox().ShowText(failures, MB_OK | MB_ICONHAND);
}

bool CToolWeb::BeginFolder(bool hasFrameHost)
{
    m_hasFrameHost = hasFrameHost;
    return true;
}

bool CToolWeb::EnterFolder(const std::wstring& folderPath, const std::wstring& name, QV::IStatus& status)
{
    const SubFolderScope scope(GetRelativePath(), m_subFolderDepth, name);
    if (!CreateOutputFolders())
        return false;
    NoteAuxiliaryFolder();
    status.SetMessageText(QV::FormatResourceString(kProcessingFolderId, name));
    QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
    if (!folder->OpenPath(QV::CombinePath(folderPath, name)))
        return false;
    // A folder the walk has been in already (a bind mount leading back up) is
    // not written again, and the gallery's own folder never.
    if (!IsOutputFolder(folder->GetPath()) && m_visits.Visit(folder->GetPath()))
        m_webPage.WriteGallery(*folder, *this, *this, status);
    return true;
}

bool CToolWeb::IsOutputFolder(const std::wstring& path) const
{
    if (GetRunOutputs().IsOutputFolder(path))
        return true;
    return std::any_of(m_auxiliaryFolders.begin(), m_auxiliaryFolders.end(),
                       [&path](const std::wstring& folder) { return QV::Platform::IsSameObject(path, folder); });
}

void CToolWeb::NoteAuxiliaryFolder()
{
    if (!AuxFolder || !m_outputIsSource)
        return;
    std::wstring folder = BuildOutputFolder();
    QV::AppendPath(folder, AuxiliaryFolderOnDisk());
    m_auxiliaryFolders.push_back(folder);
}

bool CToolWeb::IsGalleryFile(const std::wstring& path) const { return m_galleryRecord.Contains(path); }

bool CToolWeb::AmongThePictures(const std::wstring& path) const
{
    std::wstring folder = path;
    QV::StripFileName(folder);
    return !m_openFolder.empty() && QV::Platform::IsInsideFolder(folder, m_openFolder) &&
           !m_outputs.IsInOutputFolder(folder);
}

std::wstring CToolWeb::ShownPath(const std::wstring& path) const
{
    return path.starts_with(OutputFolder) && !OutputFolder.empty() ? path.substr(OutputFolder.size()) : path;
}

bool CToolWeb::HeldByUser(const std::wstring& path) const
{
    if (!AmongThePictures(path) || !QV::Platform::PathExists(path))
        return false;
    return QV::Platform::IsLinkOrSharedName(path) || (!IsGalleryFile(path) && !m_outputs.Wrote(path));
}

std::wstring CToolWeb::FreeIndexName(const std::vector<std::wstring>& folders, const std::wstring& name) const
{
    const std::wstring folder = OutputFolderOf(folders);
    const auto [given, added] = m_indexNames.try_emplace(QV::CombinePath(folder, name));
    if (!added)
        return given->second;
    // A page of the user's keeps its name; the gallery's index takes the next
    // free one, as a picture does, and every link to it follows.
    std::wstring free = name;
    for (int number = 2; number <= kMostIndexNames && HeldByUser(QV::CombinePath(folder, free)); ++number)
        free = FinishName(QV::RunOutputs::NumberedPath(name, number));
    given->second = free;
    return free;
}

bool CToolWeb::PrepareTarget(const std::wstring& path, QV::IStatus& status)
{
    if (!QV::Platform::PathExists(path))
        return true;
    if (QV::Platform::IsLinkOrSharedName(path)) {
        // Written through, the name would change the file it leads to (a
        // user's picture, say): the name itself goes, where the gallery may
        // replace its files, and the new file takes its place.
        if (AmongThePictures(path)) {
            status.SetItemError(QV::Format(kKeptText, path));
            return false;
        }
        if (!QV::Platform::DeleteFile(path)) {
            status.SetItemError(QV::Format(kLinkKeptText, path));
            return false;
        }
        return true;
    }
    if (m_outputs.Wrote(path)) {
        status.SetItemError(QV::Format(kTakenText, path));
        return false;
    }
    // A file an earlier gallery wrote here, unchanged since, is the gallery's
    // to replace; among the pictures, any other file is the user's.
    if (!IsGalleryFile(path) && AmongThePictures(path)) {
        status.SetItemError(QV::Format(kKeptText, path));
        return false;
    }
    return true;
}

void CToolWeb::NoteGalleryFile(const std::wstring& path)
{
    // Written elsewhere, the gallery's files are never among the pictures.
    if (m_outputIsSource)
        m_galleryRecord.Note(path);
}

void CToolWeb::SaveGalleryRecord()
{
    // Only among the pictures must a later run tell its files from the
    // user's: elsewhere everything in the output folder is the gallery's.
    if (m_outputIsSource)
        m_galleryRecord.Save();
}

std::wstring CToolWeb::WriteGalleryFile(const std::wstring& path, const std::wstring& failure, const Fill& fill,
                                        QV::IStatus& status)
{
    // The gallery words a file that failed itself, on the row the file belongs to.
    QV::ErrorKeepingStatus errors(status, QV::ErrorKeepingStatus::Errors::Hold);
    if (!PrepareTarget(path, errors))
        return errors.GetLastError();
    const bool existed = QV::Platform::PathExists(path);
    QV::CFileTemp output;
    if (!output.OpenWrite(path))
        return WithReason(failure, QV::Platform::SystemErrorText(QV::Platform::GetLastError()));
    // A file that appears there meanwhile is not ours to replace.
    if (!existed)
        output.SetNoReplace([](std::wstring&) { return false; });
    bool filled = false;
    try {
        filled = fill(output, errors);
    } catch (const std::exception& error) {
        errors.SetItemError(LoaderFailureText(error));
    }
    if (!filled) {
        output.Abort();
        // A write the system refused (a full disk) says why; else the writer has.
        return output.GetWriteError() != 0 ? QV::WithOutputFailure(failure, output)
                                             : WithReason(failure, errors.GetLastError());
    }
    if (!m_outputs.Commit(output, errors))
        return QV::WithOutputFailure(failure, output);
    NoteGalleryFile(output.GetTargetPath());
    return {};
}

void CToolWeb::ItemFailed(const std::wstring& item, const std::wstring& text, QV::IStatus& status)
{
    if (item != m_failedItem) {
        m_failedItem = item;
        m_itemFailures.clear();
    } else if (!m_itemFailures.empty()) {
        m_itemFailures += m_itemFailures.back() == L'.' ? L" " : L"; ";
    }
    m_itemFailures += text;
    status.SetItemError(m_itemFailures);
}

void CToolWeb::ItemNoted(const std::wstring& item, const std::wstring& text, QV::IStatus& status)
{
    // After a failure of another of its files the note joins the failed row.
    if (item == m_failedItem && !m_itemFailures.empty())
        ItemFailed(item, text, status);
    else
        status.SetItemText(text);
}

std::wstring CToolWeb::WriteUtf8(const std::wstring& path, const std::wstring& text, const std::wstring& failure,
                                 QV::IStatus& status)
{
    const std::string bytes = QV::Platform::WideToUtf8(text);
    return WriteGalleryFile(
        path, failure,
        [&bytes](QV::CFileTemp& output, QV::IStatus&) {
            DWORD written = 0;
            return output.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written) && written == bytes.size();
        },
        status);
}

std::wstring CToolWeb::CopyOver(const std::wstring& source, const std::wstring& target, QV::IStatus& status)
{
    if (QV::IsSamePath(source, target) || QV::Platform::IsSameObject(source, target))
        return {};
    return WriteGalleryFile(
        target, QV::Platform::LoadString(kFileFailedId),
        [&source](QV::CFileTemp& output, QV::IStatus& errors) {
            QV::CFile original;
            if (original.OpenRead(source) && QV::CopyStream(original, output, QV::g_NullStatus, kCopyBlock))
                return true;
            // What the source refused; a refused write the output says itself.
            errors.SetItemError(QV::Platform::SystemErrorText(QV::Platform::GetLastError()));
            return false;
        },
        status);
}

bool CToolWeb::CopyFile(const std::wstring& source, int, std::wstring& failure)
{
    std::wstring target = OutputFolder;
    QV::AppendPath(target, FinishName(SourceFileName(source)));
    target = InAuxiliaryFolder(target);
    // Every folder of the gallery names the same files: brought once (a link
    // to a file of this run is no such copy).
    if (!QV::Platform::IsLinkOrSharedName(target) && m_outputs.Wrote(target))
        return true;
    failure = CopyOver(source, target, QV::g_NullStatus);
    return failure.empty();
}

bool CToolWeb::WritePage(const std::wstring& path, const std::wstring& text, const std::wstring& failure,
                         QV::IStatus& status)
{
    const std::wstring why = WriteUtf8(path, text, failure, status);
    if (why.empty())
        return true;
    // Written after the rows of its pictures, a page that failed has a row of its own.
    std::wstring name = path;
    QV::StripToFileName(name);
    status.AddItem(name);
    status.SetItemError(why);
    return false;
}

bool CToolWeb::WriteFrameHost(const std::wstring&, const std::wstring& page, QV::IStatus& status)
{
    m_hasFrameHost = true;
    std::wstring path = BuildOutputFolder();
    QV::AppendPath(path, IndexFileName(-1));
    return WritePage(path, page, QV::FormatResourceString(kFrameHostFailedId, ShownPath(path)), status);
}

bool CToolWeb::WriteIndexPage(const std::wstring&, int pageNumber, const std::wstring& page, QV::IStatus& status)
{
    std::wstring path = BuildOutputFolder();
    QV::AppendPath(path, IndexFileName(pageNumber));
    return WritePage(path, page, QV::FormatResourceString(kIndexFailedId, ShownPath(path)), status);
}

bool CToolWeb::WriteImagePage(const std::wstring& folderPath, const std::wstring& name, bool isFolder,
                              const std::wstring& page, QV::IStatus& status)
{
    const std::wstring path = InAuxiliaryFolder(MakeOutputPath(GalleryName(folderPath, name), FileExt));
    const std::wstring item = QV::CombinePath(folderPath, name);
    if (const std::wstring failure = WriteUtf8(path, page, QV::Platform::LoadString(kHtmlFailedId), status);
        !failure.empty()) {
        ItemFailed(item, failure, status);
        return false;
    }
    // The page stays without its picture: the index pages and its neighbours'
    // pages link it, some written already. The row says which page is empty.
    if (!isFolder && !CopyPicture(folderPath, name, status))
        ItemFailed(item, QV::Format(kPageWithoutPictureText, ShownPath(path)), status);
    return true;
}

bool CToolWeb::CopyPicture(const std::wstring& folderPath, const std::wstring& name, QV::IStatus& status)
{
    const std::wstring failure = BringPicture(folderPath, name, status);
    if (failure.empty())
        return true;
    ItemFailed(QV::CombinePath(folderPath, name), failure, status);
    return false;
}

std::wstring CToolWeb::BringPicture(const std::wstring& folderPath, const std::wstring& name, QV::IStatus& status)
{
    const std::wstring source = QV::CombinePath(folderPath, name);
    const std::wstring target = MakeOutputPath(CopyName(folderPath, name), L"");
    if (QV::IsSamePath(source, target) || QV::Platform::IsSameObject(source, target))
        return {};
    std::wstring sourceFolder = source;
    std::wstring targetFolder = target;
    QV::StripFileName(sourceFolder);
    QV::StripFileName(targetFolder);
    const std::wstring failure = CopyOver(source, target, status);
    // Written into the picture's own folder, the picture keeps its name and
    // bytes (other programs and the user's own links know it by them): the
    // page links a copy under the web name, and the row says so.
    if (failure.empty() && m_outputIsSource && QV::Platform::IsSameObject(sourceFolder, targetFolder))
        ItemNoted(source, QV::Format(kCopiedUnderWebNameText, SourceFileName(target)), status);
    return failure;
}

bool CToolWeb::WriteThumbnail(CLoadAny& loader, const std::wstring& folderPath, const std::wstring& name,
                              COLORREF background, QV::IStatus& status)
{
    QV::Image picture;
    if (!m_webPage.MakeThumbnail(loader, *this, folderPath, name, picture, background))
        return false;
    if (Sharpen) {
        QV::Image sharpened;
        if (CFilterSharpen().Apply(picture, sharpened, nullptr) && !sharpened.Pages.empty())
            picture = std::move(sharpened);
    }
    picture.MetaData.clear();
    for (QV::Page& page : picture.Pages) {
        page->BackgroundColor = background;
        page->Flags |= QV::PageFlagBackgroundColor;
    }

    std::wstring path = MakeOutputPath(GalleryName(folderPath, name), Type);
    QV::PrefixFileName(path, L"_");
    path = InAuxiliaryFolder(path);
    const std::wstring item = QV::CombinePath(folderPath, name);
    const std::wstring failure = QV::FormatResourceString(kThumbnailFailedId, ShownPath(path));
    if (m_thumbnailLoader == nullptr) {
        ItemFailed(item, failure, status);
        return false;
    }
    const std::wstring why = WriteGalleryFile(
        path, failure,
        [this, &picture](QV::CFileTemp& output, QV::IStatus& errors) {
            return m_thumbnailLoader->Write(std::wstring(), output, picture, errors);
        },
        status);
    if (!why.empty()) {
        ItemFailed(item, why, status);
        return false;
    }
    const RECT bounds = picture.GetBoundingRect();
    m_thumbnailSizes[item] = SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
    return true;
}
