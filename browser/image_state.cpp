#include "browser/image_state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/application.h"
#include "base/blob.h"
#include "base/character_escape.h"
#include "base/coupling.h"
#include "base/file.h"
#include "base/message_box.h"
#include "base/own_writes.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "base/text_format.h"
#include "base/wait_cursor.h"
#include "browser/image_state_windows.h"
#include "folder/folder_item.h"
#include "folder/folder_items.h"
#include "folder/folder_stream.h"
#include "formats/image_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image_archive.h"
#include "imaging/image_stream.h"
#include "imaging/image_stream_thumbnail.h"
#include "imaging/kept_file.h"
#include "imaging/meta_data.h"
#include "imaging/pixel_format.h"
#include "imaging/reduced_decode.h"
#include "platform/file_handle.h"
#include "platform/file_time.h"
#include "platform/text.h"

namespace {

// String-table ids.
constexpr unsigned kBuildingFileList = 120;
constexpr unsigned kCannotWrite = 122;       // "The destination file '%s' cannot be opened or created."
constexpr unsigned kNoMetaData = 169;        // the format loses the metadata
constexpr unsigned kInvalidFileName = 191;   // "The file name you have chosen '%s' is invalid. ..."
constexpr unsigned kNoNativeSaving = 197;    // the image's own format cannot be written
constexpr unsigned kSaveChanges = 215;       // "Save changes to '%s'?\n\nChanges: %s."
constexpr unsigned kViewing = 313;           // "Viewing %s (%s)"
constexpr unsigned kEditing = 314;           // "Editing %s (%dx%dx%d)"
constexpr unsigned kNoLoss = 318;
constexpr unsigned kImageStateReady = 497;   // "Ready..."
constexpr unsigned kSavingImageFile = 499;
constexpr unsigned kUndoQuestion = 628;      // "Undo %s?"

// OK and Cancel with a question mark and Help; an error with Help.
constexpr UINT kQuestionStyle = MB_HELP | MB_ICONQUESTION | MB_OKCANCEL;
constexpr UINT kErrorStyle = MB_HELP | MB_ICONHAND;
// What a done save could not keep: OK alone.
constexpr UINT kNoteStyle = MB_ICONASTERISK | MB_OK;
// Descriptions another program changed while the picture's were edited.
constexpr const wchar_t* kDescriptionsReplacedNote =
    L"Another program changed the %s of '%s' while it was open here, and so did the changes saved: the file now "
    L"holds the changes saved. What the other program changed in its other descriptions is kept.";
// The file a picture is written again from (without loss) was damaged since
// it was read: the disk is not the reason, and its list would mislead.
constexpr const wchar_t* kKeptFileDamagedText =
    L"'%s' was damaged after it was read here (%s). Nothing was written: the picture shown keeps its changes, and "
    L"Save As can write it to another file in another format.";
// A damaged JPEG written again without recompression, as the turns of the
// selected files tell it.
constexpr const wchar_t* kDamagedWrittenNote =
    L"The picture is damaged (%s): the new file holds what could be read of it, the rest grey.";

std::wstring FileNameOf(const std::wstring& path)
{
    std::wstring name = path;
    QV::StripToFileName(name);
    return name;
}

// The system's text for an error number; empty for none.
std::wstring SystemTextOf(int error) { return error > 0 ? QV::Platform::SystemErrorText(error) : std::wstring(); }

// The folder that holds `path`; none when it cannot be looked at.
std::optional<QV::Platform::FileInformation> FolderHolding(const std::wstring& path)
{
    QV::Platform::FileInformation folder;
    if (path.empty() || !QV::Platform::GetFileInformation(QV::Platform::FolderOf(path), folder))
        return std::nullopt;
    return folder;
}

// The same object with the same size, write and change times.
bool SameFileFacts(const QV::Platform::FileInformation& a, const QV::Platform::FileInformation& b)
{
    return QV::Platform::IsSameObject(a, b) && a.size == b.size &&
           QV::Platform::CompareFileTime(a.lastWriteTime, b.lastWriteTime) == 0 &&
           QV::Platform::CompareFileTime(a.lastChangeTime, b.lastChangeTime) == 0;
}

// Keeps the text a failed commit gives as its reason; nothing is shown.
class SaveFailureStatus final : public QV::IStatus {
public:
    void SetItemText(const std::wstring&) override {}
    void SetItemName(const std::wstring&) override {}
    void SetItemError(const std::wstring& text) override { failure = text; }
    void SetStatusText(const std::wstring&) override {}
    void AddItem(const std::wstring&) override {}
    void Progress(int, int) override {}
    bool IsCancelled() override { return false; }
    void ItemProgress(int, int) override {}
    void SetMessageText(const std::wstring&) override {}

    std::wstring failure;
};

std::function<int()> DefaultRandom()
{
    auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
    return [engine] { return std::uniform_int_distribution<int>(0, ImageState::kRandomMax)(*engine); };
}

// The kinds of metadata that describe the picture, each its own block of the
// file that another program may change alone.
constexpr int kDescriptionKinds[] = {QV::MetaDataIptc, QV::MetaDataExif, QV::MetaDataIcc, QV::MetaDataXmp};

// The names the user knows them by, for the note of a change replaced.
const wchar_t* DescriptionName(int kind)
{
    switch (kind) {
    case QV::MetaDataIptc:
        return L"IPTC";
    case QV::MetaDataExif:
        return L"EXIF";
    case QV::MetaDataIcc:
        return L"colour profile";
    default:
        return L"XMP";
    }
}

std::vector<QV::MetaData> EntriesOfKind(const std::vector<QV::MetaData>& entries, int kind)
{
    std::vector<QV::MetaData> found;
    for (const QV::MetaData& entry : entries)
        if (entry.Kind == kind)
            found.push_back(entry);
    return found;
}

bool SameEntries(const std::vector<QV::MetaData>& a, const std::vector<QV::MetaData>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const QV::Blob& p = a[i].Data;
        const QV::Blob& q = b[i].Data;
        if (p.Size() != q.Size() || (p.Size() > 0 && std::memcmp(p.Data(), q.Data(), p.Size()) != 0))
            return false;
    }
    return true;
}

// Whether two images hold the same pages, pixel for pixel (palettes too).
bool SameDecodedPixels(const QV::Image& a, const QV::Image& b)
{
    if (a.Pages.empty() || a.Pages.size() != b.Pages.size())
        return false;
    for (std::size_t i = 0; i < a.Pages.size(); ++i) {
        const QV::Page& p = a.Pages[i];
        const QV::Page& q = b.Pages[i];
        if (p.GetWidth() != q.GetWidth() || p.GetHeight() != q.GetHeight() || p.GetFormat() != q.GetFormat() ||
            std::memcmp(p.GetPalette(), q.GetPalette(), 4 * static_cast<std::size_t>(p.GetPaletteSize())) != 0)
            return false;
        const auto rowBytes = (static_cast<std::size_t>(p.GetWidth()) * QV::GetStorageBits(p.GetFormat()) + 7) / 8;
        for (int y = 0; y < p.GetHeight(); ++y)
            if (std::memcmp(p.GetRow(y), q.GetRow(y), rowBytes) != 0)
                return false;
    }
    return true;
}

} // namespace

ImageState::ImageState(ICommandHost& commands, IStatusHost& status, IWorkerPosts& posts, IFolderItems& folder,
                       const ImageLoaderRegistry& registry)
    : m_commands(commands), m_status(status), m_posts(posts), m_folder(folder), m_folderSource(&folder),
      m_self(std::make_shared<ImageState*>(this)), m_registry(registry), m_random(DefaultRandom())
{
}

ImageState::~ImageState()
{
    // No answer of the worker reaches the state from here on: what it has
    // posted finds the state gone, and it posts nothing more.
    m_self.reset();
    if (!m_checksums.IsNull())
        m_checksums->Stop();
}

void ImageState::SetFolderSource(IFolderItems* source) { m_folderSource = source != nullptr ? source : &m_folder; }

// ---------------------------------------------------------------- stepping

int ImageState::Wrap(int index, int count)
{
    if (index < 0)
        return count - 1;
    return index >= count ? 0 : index;
}

void ImageState::Request(CImageLoad* request)
{
    // The worker takes its own reference; ours stays until the result came.
    m_newest = request;
    ++m_requestsMade;
    m_commands.DecodeAndScale(request);
}

int ImageState::StepBase(int count)
{
    if (m_listMode) {
        if (m_aim && m_aim->list && m_aim->index < count && m_showList[m_aim->index]->m_path == m_aim->path)
            return m_aim->index;
        return m_listPosition;
    }
    const int focus = m_folderSource->GetFocusItem();
    if (m_aim && !m_aim->list && m_aim->focus == focus && m_aim->index < count &&
        m_folderSource->GetItemPath(m_aim->index) == m_aim->path)
        return m_aim->index;
    return focus;
}

void ImageState::LoadItem(int index)
{
    m_ignoreResults = false;
    ForgetStepAim();
    try {
        Request(new QV::RefObj<CImageLoad>(m_folderSource->GetItemPath(index), false, false, index, index, 0, false));
    } catch (const std::bad_alloc&) {
        // Nothing is requested; the image shown stays.
    }
}

void ImageState::Step(int step, bool wait)
{
    m_ignoreResults = false;
    m_loadedInRound = false;
    if (m_listMode) {
        EnsureShowList();
        if (m_showList.empty())
            return;
        const int count = static_cast<int>(m_showList.size());
        const int target = Wrap(StepBase(count) + step, count);
        const CSlideShowItem& entry = *m_showList[target];
        // The show's own steps aim nowhere: a key after them moves on from
        // the picture shown.
        if (!m_playing)
            m_aim = StepAim{true, target, entry.m_path, -1};
        Request(new QV::RefObj<CImageLoad>(entry.m_path, true, entry.m_inFolder, target, target, step, wait));
        return;
    }
    const int count = m_folderSource->GetItemCount();
    if (count <= 0)
        return;
    const int target = Wrap(StepBase(count) + step, count);
    const std::wstring path = m_folderSource->GetItemPath(target);
    m_aim = StepAim{false, target, path, m_folderSource->GetFocusItem()};
    Request(new QV::RefObj<CImageLoad>(path, false, true, target, target, step, false));
}

void ImageState::SetPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    PlayingChanged.Invoke();
}

void ImageState::StopForUserStep()
{
    m_posts.SetPendingFlag();
    m_ignoreResults = true;
    SetPlaying(false);
    UpdateStatusText();
}

void ImageState::ShowNext()
{
    StopForUserStep();
    Step(+1, false);
}

void ImageState::ShowPrevious()
{
    StopForUserStep();
    Step(-1, false);
}

void ImageState::OnEndKey()
{
    ForgetStepAim();
    if (m_listMode) {
        EnsureShowList();
        if (!m_showList.empty())
            m_listPosition = 0;
    } else if (m_folderSource->GetItemCount() > 0) {
        m_folderSource->SetFocusItem(0, true);
    }
    StopForUserStep();
    Step(-1, false);
}

void ImageState::OnHomeKey()
{
    ForgetStepAim();
    if (m_listMode) {
        EnsureShowList();
        m_listPosition = static_cast<int>(m_showList.size()) - 1;
    } else if (const int count = m_folderSource->GetItemCount(); count > 0) {
        m_folderSource->SetFocusItem(count - 1, true);
    }
    StopForUserStep();
    Step(+1, false);
}

void ImageState::StartSlideShow()
{
    if (m_playing)
        return;
    m_commands.ShowSlideShowView();
    ForgetStepAim();
    BuildShowList();
    m_listBuilt = true;
    SetPlaying(true);
    m_listMode = true;
    Step(+1, !m_image.Pages.empty());
    UpdateStatusText();
}

void ImageState::StopSlideShow()
{
    if (m_listMode) {
        m_posts.SetPendingFlag();
        m_ignoreResults = true;
        ForgetStepAim();
        SetPlaying(false);
        UpdateStatusText();
        m_listMode = false;
        m_shownSinceBuilt = false;
        m_listBuilt = false;
        m_listPosition = -1;
        m_showList.clear();
    }
    UpdateStatusText();
}

void ImageState::EnsureShowList()
{
    if (m_listBuilt)
        return;
    BuildShowList();
    m_listBuilt = true;
}

void ImageState::ResetShowList()
{
    ForgetStepAim();
    m_listPosition = -1;
    m_listBuilt = false;
    m_listMode = false;
    m_showList.clear();
}

void ImageState::RebuildShowList()
{
    ForgetStepAim();
    m_shownSinceBuilt = false;
    m_listPosition = -1;
    m_listBuilt = false;
    m_showList.clear();
    EnsureShowList();
}

bool ImageState::BuildShowList()
{
    const QV::CWaitCursor wait;
    m_shownSinceBuilt = false;
    m_listPosition = -1;
    const int focus = m_folderSource->GetFocusItem();
    std::vector<QV::RefPtr<QV::FolderItem>> items;
    m_folderSource->CopyFolderList(items);
    if (items.empty())
        return false;

    m_showList.clear();
    std::vector<std::wstring> subFolders;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QV::FolderItem& item = *items[i];
        if (item.IsFolder())
            subFolders.push_back(item.GetFilePath());
        else
            AddShowItem(new QV::RefObj<CSlideShowItem>(item.GetFilePath(), true));
        if (static_cast<int>(i) == focus)
            m_listPosition = static_cast<int>(m_showList.size()) - 1;
    }

    if (g_Application.Settings().RecursSubFolders && !subFolders.empty()) {
        const auto progress = GetImageStateWindows().ShowProgress(kBuildingFileList);
        QV::IStatus& status = progress->GetStatus();
        const int count = static_cast<int>(subFolders.size());
        for (int i = 0; i < count && !status.IsCancelled(); ++i) {
            AddFolderRecursive(subFolders[i]);
            status.Progress(i + 1, count);
        }
    }
    return true;
}

void ImageState::AddShowItem(QV::RefPtr<CSlideShowItem> item)
{
    const int count = static_cast<int>(m_showList.size());
    if (g_Application.Settings().Shuffle && count >= 3) {
        // 1..count-1: the entry at 0 is never displaced.
        const int k = MulDiv(m_random(), count - 2, kRandomMax) + 1;
        m_showList.push_back(m_showList[k]);
        m_showList[k] = std::move(item);
        return;
    }
    m_showList.push_back(std::move(item));
}

void ImageState::AddFolderRecursive(const std::wstring& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(QV::Platform::WideToFileName(folder), error);
    if (error)
        return;
    // In name order, so that a show of the same tree is the same show.
    std::vector<fs::directory_entry> sorted;
    for (const fs::directory_entry& entry : entries)
        sorted.push_back(entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& entry : sorted) {
        const std::wstring path = QV::Platform::FileNameToWide(entry.path().native());
        std::error_code kindError;
        if (entry.is_directory(kindError)) {
            // A link to a folder may lead back up the tree: only real
            // sub-folders are scanned, and the link is no picture either.
            if (!entry.is_symlink(kindError))
                AddFolderRecursive(path);
            continue;
        }
        AddShowItem(new QV::RefObj<CSlideShowItem>(path, false));
    }
}

void ImageState::OnImageLoaded(CImageLoad& request)
{
    // A result the worker had finished before a newer request came is as
    // old as one it cancelled: showing it would move the focus back behind
    // the steps asked for since.
    if (&request != m_newest.get())
        return;
    // Ours is no longer needed (the image it holds may be shown, or cleared).
    m_newest.Release();
    if (request.m_cancelled || m_ignoreResults)
        return;
    if (request.IsLoaded()) {
        if (!PromptSaveChanges()) {
            StayOnEditedImage(request);
            return;
        }
        m_edited = false;
        m_undo.clear();
        OpenImage(request.m_image, request.m_path);
        if (request.m_select)
            m_folderSource->SelectItemByName(FileNameOf(request.m_path));
    }
    const unsigned requestsBefore = m_requestsMade;
    ContinueAfterLoad(request);
    if (!request.IsLoaded() && m_requestsMade == requestsBefore) {
        // Nothing else is loading: the bar said "Loading ..." of this file,
        // and now says why it is not shown.
        m_status.SetStatusText(request.FailureText());
        return;
    }
    UpdateStatusText();
}

void ImageState::StayOnEditedImage(const CImageLoad& request)
{
    // The move to the other image was refused, or its save failed (the box
    // said why): the edited image stays with its edits, and nothing goes on
    // as if the other were shown. The status had named the load; a show
    // stops; a click that moved the folder's focus to the other item gives
    // it back to the shown one, so that the next step starts from there.
    ForgetStepAim();
    if (request.m_listRequest)
        SetPlaying(false);
    else if (!m_path.empty() && QV::Platform::FolderOf(m_path) == QV::Platform::FolderOf(request.m_path))
        m_folderSource->SelectItemByName(FileNameOf(m_path));
    UpdateStatusText();
}

void ImageState::ContinueAfterLoad(const CImageLoad& request)
{
    if (request.m_cancelled || m_ignoreResults)
        return;
    const bool loaded = request.IsLoaded();
    // A picture shown is where the next step starts; while the chain passes
    // over files that do not load, the user's steps still aim where they did.
    if (loaded)
        ForgetStepAim();
    if (!request.m_listRequest) {
        if (loaded || request.m_step == 0)
            return;
        const int count = m_folderSource->GetItemCount();
        if (count <= 0) {
            ForgetStepAim();
            return;
        }
        const int next = Wrap(request.m_index + request.m_step, count);
        // Every item was tried once.
        if (next == request.m_startIndex) {
            ForgetStepAim();
            return;
        }
        Request(new QV::RefObj<CImageLoad>(m_folderSource->GetItemPath(next), false, request.m_select,
                                           request.m_startIndex, next, request.m_step, false));
        return;
    }

    if (!m_listMode) {
        ForgetStepAim();
        return;
    }
    m_listPosition = request.m_index;
    if (loaded) {
        m_shownSinceBuilt = true;
        m_loadedInRound = true;
    }
    if (m_showList.empty())
        return;
    const int next = Wrap(request.m_index + request.m_step, static_cast<int>(m_showList.size()));
    if (next == request.m_startIndex) {
        // Around the list without a single image that loads: the chain ends
        // here, as the folder's does, instead of asking for the same files
        // again and again.
        if (!m_loadedInRound) {
            SetPlaying(false);
            ForgetStepAim();
            return;
        }
        m_loadedInRound = false;
        SetPlaying(g_Application.Settings().Repeat && m_shownSinceBuilt);
    }
    if (!m_playing && loaded)
        return;
    const CSlideShowItem& entry = *m_showList[next];
    Request(new QV::RefObj<CImageLoad>(entry.m_path, true, entry.m_inFolder, request.m_startIndex, next,
                                       request.m_step, loaded ? true : request.m_wait));
}

void ImageState::LoadNow(CImageLoad& request)
{
    m_newest = &request;
    {
        CLoadAny loader(m_registry);
        request.Load(loader, QV::g_NullStatus);
    }
    OnImageLoaded(request);
}

void ImageState::StepNow(int step)
{
    m_ignoreResults = false;
    ForgetStepAim();
    const int count = m_folderSource->GetItemCount();
    if (count <= 0)
        return;
    const int target = Wrap(m_folderSource->GetFocusItem() + step, count);
    const QV::RefPtr<CImageLoad> request(
        new QV::RefObj<CImageLoad>(m_folderSource->GetItemPath(target), false, true, target, target, step, false));
    LoadNow(*request);
}

void ImageState::Reload()
{
    if (m_path.empty())
        return;
    m_ignoreResults = false;
    const QV::RefPtr<CImageLoad> request(new QV::RefObj<CImageLoad>(m_path, false, false, -1, -1, 0, false));
    LoadNow(*request);
}

void ImageState::SaveAndShowNext()
{
    const QV::CWaitCursor wait;
    if (Save())
        StepNow(+1);
}

void ImageState::SaveAndShowPrevious()
{
    const QV::CWaitCursor wait;
    if (Save())
        StepNow(-1);
}

// ---------------------------------------------------------------- the document

void ImageState::OpenImage(const QV::Image& image, const std::wstring& path)
{
    m_edited = false;
    m_writeBackLossTold = false;
    m_undo.clear();
    m_reducedFrom.reset();
    if ((image.Flags & QV::ImageFlagReduced) != 0)
        m_reducedFrom = image.Properties.OriginalImageSize;
    GetImageStateWindows().ShowChange(m_commands.GetViewWindow(), g_Application.Settings().UseEffects, [&] {
        m_image = image;
        SetFilePath(path);
        NoteDescriptionsAsRead();
        Recalculate(true);
    });
}

void ImageState::NoteDescriptionsAsRead()
{
    m_descriptionsAsRead.clear();
    for (const QV::MetaData& entry : m_image.MetaData)
        if (std::find(std::begin(kDescriptionKinds), std::end(kDescriptionKinds), entry.Kind) !=
            std::end(kDescriptionKinds))
            m_descriptionsAsRead.push_back(entry);
    m_descriptionsFile = m_fileKnown ? std::optional(m_file) : std::nullopt;
}

std::wstring ImageState::KeepOtherProgramsDescriptions(const std::wstring& path)
{
    QV::Platform::FileInformation now;
    if (!m_descriptionsFile || m_path.empty() || (path != m_path && !QV::Platform::IsSameObject(path, m_path)) ||
        !QV::Platform::GetFileInformation(path, now) || SameFileFacts(now, *m_descriptionsFile))
        return {};
    // The file as it is now; one that no longer reads as a picture has no
    // descriptions to keep.
    QV::Image file;
    try {
        CLoadAny(m_registry).LoadImageFile(path, file, QV::g_NullStatus);
    } catch (const std::exception& error) {
        g_Application.Log(L"Reading " + path + L" again: " + QV::Platform::Utf8ToWide(error.what()));
        return {};
    }
    // A file whose picture changed too holds descriptions of another picture
    // (its size, its orientation): the picture shown is written with its own.
    if (!SameDecodedPixels(file, m_image))
        return {};
    std::wstring replaced;
    for (const int kind : kDescriptionKinds) {
        const std::vector<QV::MetaData> asRead = EntriesOfKind(m_descriptionsAsRead, kind);
        const std::vector<QV::MetaData> theirs = EntriesOfKind(file.MetaData, kind);
        const std::vector<QV::MetaData> mine = EntriesOfKind(m_image.MetaData, kind);
        if (SameEntries(theirs, asRead) || SameEntries(theirs, mine))
            continue;
        if (!SameEntries(mine, asRead)) {
            replaced += (replaced.empty() ? L"" : L", ") + std::wstring(DescriptionName(kind));
            continue;
        }
        std::erase_if(m_image.MetaData, [kind](const QV::MetaData& entry) { return entry.Kind == kind; });
        m_image.MetaData.insert(m_image.MetaData.end(), theirs.begin(), theirs.end());
    }
    return replaced;
}

void ImageState::ClearImage()
{
    OpenImage(QV::Image(), std::wstring());
    // The status no longer names a file that is not shown.
    m_status.SetStatusText(QV::Platform::LoadString(kImageStateReady));
}

void ImageState::SetFilePath(const std::wstring& path)
{
    m_path = path;
    m_fileTime = QV::GetFileWriteTime(path);
    m_fileSize = QV::GetFileSize(path);
    m_file = QV::Platform::FileInformation{};
    m_fileKnown = !path.empty() && QV::Platform::GetFileInformation(path, m_file);
    m_readFolder = FolderHolding(path);
    DropChecksums();
    m_foundChange.reset();
    m_fileChecksum.reset();
    // Read off the window's thread: a second whole read of a large picture,
    // on a slow card, would hold the window up.
    if (m_fileKnown && m_file.isRegularFile)
        RequestChecksum(m_file, true);
    // The folder's watch sees its own entries only: the file a link leads to
    // is watched as well while it is shown.
    m_folder.SetShownFile(path);
}

void ImageState::OnFileRenamed(const std::wstring& from, const std::wstring& to)
{
    if (from.empty() || from == to || m_path != from)
        return;
    m_path = to;
    m_readFolder = FolderHolding(to);
    // A rename moves the file's change time, and it is no change of the
    // picture: the file as it stands now is the one read. A read of its
    // content for an earlier change time is no longer needed.
    QV::Platform::FileInformation now;
    if (m_fileKnown && QV::Platform::GetFileInformation(to, now) && QV::Platform::IsSameObject(m_file, now) &&
        m_file.size == now.size && QV::Platform::CompareFileTime(m_file.lastWriteTime, now.lastWriteTime) == 0) {
        m_file = now;
        m_checkTicket = 0;
    }
    m_folder.SetShownFile(to);
    UpdateStatusText();
}

ImageState::DiskChange ImageState::TakeChangeOnDisk()
{
    if (m_path.empty())
        return DiskChange::Unchanged;
    if (m_foundChange) {
        const DiskChange found = *m_foundChange;
        m_foundChange.reset();
        return found;
    }
    // Through a link to the file it leads to. A file that is gone is no
    // change to reload; the record stays, so that a file put back in its
    // place is seen.
    QV::Platform::FileInformation now;
    if (!QV::Platform::GetFileInformation(m_path, now))
        return DiskChange::Unchanged;
    // The write time alone would miss a change by a program that keeps the
    // file's time or sets it back (a copy that keeps times, `touch -r`): the
    // change time moves with every change, and a file put in its place is
    // another object.
    const bool sameWrite = m_fileKnown && QV::Platform::IsSameObject(m_file, now) && m_file.size == now.size &&
                           QV::Platform::CompareFileTime(m_file.lastWriteTime, now.lastWriteTime) == 0;
    if (sameWrite && QV::Platform::CompareFileTime(m_file.lastChangeTime, now.lastChangeTime) == 0)
        return DiskChange::Unchanged;
    if (sameWrite) {
        // The change time moves as well with the file's permissions, owner,
        // extended attributes or a new name for it (a hard link): with the
        // rest as it was, the content tells whether the picture changed. It
        // is read by the worker; OnChecksumRead decides.
        if (m_checkTicket != 0 && SameFileFacts(m_checked, now))
            return DiskChange::Unchanged;
        m_checked = now;
        if (RequestChecksum(now, false))
            return DiskChange::Unchanged;
    }
    // Another object, size or write time tells the change without a read,
    // which would move the file's access time for nothing. What the file
    // holds now is not known: a later change of its change time alone is
    // a change too.
    DropChecksums();
    m_fileChecksum.reset();
    m_file = now;
    m_fileKnown = true;
    m_fileTime = now.lastWriteTime;
    m_fileSize = now.isRegularFile ? now.size : 0;
    return QV::OwnWrites::IsOwn(m_path, now.lastWriteTime) ? DiskChange::Own : DiskChange::Other;
}

bool ImageState::RequestChecksum(const QV::Platform::FileInformation& facts, bool asRead)
{
    IContentChecksumPosts* posts = GetContentChecksumPosts();
    if (posts == nullptr)
        return false;
    if (m_checksums.IsNull()) {
        QV::RefPtr<QV::RefObj<ContentChecksumThread>> worker(new QV::RefObj<ContentChecksumThread>());
        worker->Start();
        m_checksums = std::move(worker);
    }
    const uint64_t ticket = ++m_lastTicket;
    (asRead ? m_baselineTicket : m_checkTicket) = ticket;
    const std::weak_ptr<ImageState*> self = m_self;
    m_checksums->Request(m_path, facts, [posts, self, ticket](std::optional<uint32_t> checksum) {
        posts->PostToWindowThread([self, ticket, checksum] {
            if (const std::shared_ptr<ImageState*> state = self.lock())
                (*state)->OnChecksumRead(ticket, checksum);
        });
    });
    return true;
}

void ImageState::DropChecksums()
{
    m_baselineTicket = 0;
    m_checkTicket = 0;
    if (!m_checksums.IsNull())
        m_checksums->DropRequests();
}

void ImageState::OnChecksumRead(uint64_t ticket, std::optional<uint32_t> checksum)
{
    if (ticket == 0)
        return;
    if (ticket == m_baselineTicket) {
        m_baselineTicket = 0;
        m_fileChecksum = checksum;
        return;
    }
    if (ticket != m_checkTicket)
        return;
    m_checkTicket = 0;
    // The worker answers in the order asked: the file as read was read
    // first, and a checksum still awaited for it is none.
    const bool sameContent = checksum && m_fileChecksum && *checksum == *m_fileChecksum && m_baselineTicket == 0;
    m_file = m_checked;
    m_fileChecksum = checksum;
    if (sameContent)
        return;
    m_baselineTicket = 0;
    m_fileKnown = true;
    m_fileTime = m_checked.lastWriteTime;
    m_fileSize = m_checked.isRegularFile ? m_checked.size : 0;
    m_foundChange = QV::OwnWrites::IsOwn(m_path, m_checked.lastWriteTime) ? DiskChange::Own : DiskChange::Other;
    ChangeOnDiskFound.Invoke();
}

void ImageState::SetImage(const QV::Image& image, const std::wstring& description, const std::wstring& text)
{
    // The record is made before anything changes, so that a failure leaves the
    // document as it was instead of an edit that cannot be undone.
    QV::RefPtr<CUndo> record;
    if (!m_image.Pages.empty())
        record = new QV::RefObj<CUndo>(m_image, description, m_edited, text);
    m_image = image;
    if (m_undo.size() > kUndoLimit)
        m_undo.erase(m_undo.begin());
    if (!record.IsNull())
        m_undo.push_back(std::move(record));
    // Flagged before anything else can fail: an edited image must never be
    // closable without the save question.
    m_edited = true;
    Recalculate(false);
}

void ImageState::Recalculate(bool scale)
{
    m_histograms.Clear();
    QV::Image::ComputeHistograms(m_histograms, m_image);
    UpdateComposite();
    UpdatePreview();
    m_scaleWanted = scale;
    ImageChanged.Invoke();
}

void ImageState::UpdateComposite()
{
    m_composite.Free();
    if ((m_image.Flags & QV::ImageFlagAnimated) == 0 || m_image.Pages.size() < 2)
        return;
    QV::Image frames;
    if (QV::Image::CoalesceFrames(m_image, frames))
        m_composite = std::move(frames);
}

void ImageState::UpdatePreview()
{
    m_preview.Free();
    if (m_image.Pages.empty())
        return;
    const QV::Image& source = m_composite.Pages.empty() ? m_image : m_composite;
    m_preview = QV::Image::CreateThumbnail(source, kPreviewSize, kPreviewSize);
}

void ImageState::RestoreUndo(const CUndo& undo, QV::Image& image, bool& modified)
{
    // Read into a fresh image: a snapshot that fails half-way must not leave
    // the open image half-restored.
    QV::Image restored;
    QV::ImageArchive::RestoreImage(undo.GetSnapshot(), restored);
    image = std::move(restored);
    modified = undo.GetModified();
}

void ImageState::Undo()
{
    if (m_undo.empty())
        return;
    const QV::RefPtr<CUndo> record = m_undo.back();
    if (QV::CMessageBox().ShowText(QV::FormatResourceString(kUndoQuestion, record->GetText()),
                                   kQuestionStyle) != IDOK)
        return;
    RestoreUndo(*record, m_image, m_edited);
    m_undo.pop_back();
    Recalculate(false);
    UpdateStatusText();
}

// ---------------------------------------------------------------- saving

bool ImageState::Save()
{
    const std::wstring key = m_image.LoaderName;
    // A format that is read but not written (or not known any more) cannot
    // save the image where it is: the user chooses another, as for an image
    // without a format of its own, instead of being told the file cannot be made.
    const QV::IImageLoaderFactory* factory = key.empty() ? nullptr : m_registry.FindByKey(key);
    if (factory != nullptr && (factory->GetFlags() & QV::IImageLoaderFactory::FlagCanWrite) != 0)
        return SaveTo(m_path, key);
    if (QV::CMessageBox().Show(kNoNativeSaving, kQuestionStyle) != IDOK)
        return false;
    return SaveAs();
}

bool ImageState::SaveAs()
{
    std::wstring path = m_path;
    std::wstring key;
    bool optionsConfirmed = false;
    if (!GetImageStateWindows().ChooseSaveFile(m_registry, m_image, path, key, optionsConfirmed))
        return false;
    const OwnFileEncoding ownFile = optionsConfirmed ? OwnFileEncoding::ByTheUsersOptions : OwnFileEncoding::Kept;
    if (!optionsConfirmed || !m_image.HasMetaData(QV::MetaDataJpegFile))
        return SaveTo(path, key, ownFile);
    // The kept original file would be written unchanged, without the options
    // the user has just chosen: the image is encoded instead, and the copy no
    // longer matches the saved file. It comes back when nothing was saved.
    std::vector<QV::MetaData> kept = m_image.MetaData;
    std::erase_if(m_image.MetaData, [](const QV::MetaData& entry) { return entry.Kind == QV::MetaDataJpegFile; });
    if (SaveTo(path, key, ownFile))
        return true;
    m_image.MetaData = std::move(kept);
    return false;
}

bool ImageState::SaveTo(const std::wstring& path, const std::wstring& formatKey, OwnFileEncoding ownFile)
{
    if (!QV::IsValidFileName(path)) {
        QV::CMessageBox().ShowFormatted(kInvalidFileName, path);
        return false;
    }
    const QV::IImageLoaderFactory* factory = m_registry.FindByKey(formatKey);
    const bool hasMetaData = m_image.HasMetaData(QV::MetaDataExif) || m_image.HasMetaData(QV::MetaDataIptc);
    if (factory != nullptr && hasMetaData && (factory->GetFlags() & QV::IImageLoaderFactory::FlagMetaData) == 0 &&
        QV::CMessageBox().Show(kNoMetaData, kQuestionStyle) != IDOK)
        return false;
    for (const std::wstring& why : {WhyNotWhereReadFrom(path), WhyNotOverReducedFile(path)}) {
        if (why.empty())
            continue;
        m_saveFailure = why;
        QV::CMessageBox().ShowText(QV::FormatResourceString(kCannotWrite, path) + L"\n\n" + why, kErrorStyle);
        return false;
    }
    // The kept JPEG of a file cut short is written again with grey where its
    // data ended (a new description, say): the new file looks whole, so the
    // user is told that it is not. Taken while the statistics are the file's.
    const bool keptJpeg =
        m_image.HasMetaData(QV::MetaDataJpegFile) && m_image.GetMetaData(QV::MetaDataJpegFile).IsReadable();
    const std::wstring damage = keptJpeg ? DamageInStatistics(m_image.Statistics) : std::wstring();
    // Before the kept file is read again: the descriptions the image writes
    // are settled first.
    const std::wstring replaced = KeepOtherProgramsDescriptions(path);
    std::optional<QV::SourceEncoding> encoding = KeepKeptFilesBeforeReplacing(path);
    if (!encoding && ownFile == OwnFileEncoding::Kept && IsOwnFileInOwnFormat(path, formatKey))
        encoding = CLoadAny(m_registry).ReadFileEncoding(path, formatKey);
    if (!SaveImageToFile(m_image, path, formatKey, encoding ? &*encoding : nullptr)) {
        if (const std::wstring damaged = WhyKeptFileDamaged(); !damaged.empty())
            QV::CMessageBox().ShowText(damaged, kErrorStyle);
        else
            QV::CMessageBox().ShowFileError(kCannotWrite, path, m_saveFailure, kErrorStyle);
        return false;
    }
    // Taken before the image becomes the saved file's: a PNG kept with it
    // was copied, samples and all.
    const std::wstring lost = encoding ? QV::LostInWritingBack(FileNameOf(path), *encoding, m_image) : std::wstring();
    m_edited = false;
    AdoptSavedFile(path, formatKey);
    SetFilePath(path);
    // The file now holds the pages as they are, unless the kept file was
    // what went into it.
    if (!m_image.HasMetaData(QV::MetaDataJpegFile))
        m_reducedFrom.reset();
    NoteDescriptionsAsRead();
    UpdateStatusText();
    if (!replaced.empty())
        QV::CMessageBox().ShowText(QV::Format(kDescriptionsReplacedNote, replaced, FileNameOf(path)), kNoteStyle);
    if (!lost.empty() && !m_writeBackLossTold) {
        m_writeBackLossTold = true;
        QV::CMessageBox().ShowText(lost, kNoteStyle);
    }
    if (!damage.empty())
        QV::CMessageBox().ShowText(QV::Format(kDamagedWrittenNote, damage), kNoteStyle);
    return true;
}

std::wstring ImageState::WhyKeptFileDamaged() const
{
    for (const QV::MetaData& entry : m_image.MetaData) {
        if ((entry.Kind != QV::MetaDataJpegFile && entry.Kind != QV::MetaDataPngFile) || !entry.IsReadable())
            continue;
        QV::Blob bytes;
        try {
            bytes = entry.ReadBytes();
        } catch (const QV::kept_file_changed&) {
            continue;
        }
        // Read as the picture's own format: another format's loader may take
        // any bytes (zeros among them) for a picture.
        CLoadAny loader(m_registry);
        QV::IImageLoader* reader = loader.GetLoader(m_image.LoaderName);
        if (reader == nullptr)
            continue;
        QV::Image read;
        try {
            QV::StreamConstBlob stream(bytes);
            QV::ImageStream<QV::IImageStream, 1> sink(read);
            reader->Read(m_path, stream, sink, QV::g_NullStatus);
        } catch (const std::exception& error) {
            g_Application.Log(L"Reading the kept file of " + m_path + L": " + QV::Platform::Utf8ToWide(error.what()));
        }
        if (read.Pages.empty())
            return QV::Format(kKeptFileDamagedText, FileNameOf(entry.File.IsNull() ? m_path : entry.File->GetPath()),
                              m_saveFailure.empty() ? std::wstring(L"it no longer reads as a picture") : m_saveFailure);
    }
    return {};
}

bool ImageState::IsOwnFileInOwnFormat(const std::wstring& path, const std::wstring& formatKey) const
{
    const QV::IImageLoaderFactory* format = m_registry.FindByKey(formatKey);
    if (format == nullptr || format != m_registry.FindByKey(m_image.LoaderName) || m_path.empty())
        return false;
    return path == m_path || QV::Platform::IsSameObject(path, m_path);
}

std::wstring ImageState::WhyNotWhereReadFrom(const std::wstring& path) const
{
    // A medium removed while the picture was open leaves its mount point as a
    // bare folder of the disk below: the picture's own name there leads into
    // that folder, and a save would put the file where no one looks for it,
    // hidden again once the medium is back. A folder that is gone fails the
    // save by itself.
    // The folder is the one read from when it is on the same device, or,
    // where a remount gave its file system another device number (an NFS or
    // automounted share mounted again, a loop device taken anew), when it is
    // the folder of the same inode number: the bare mount point is a folder
    // of the disk below, with an inode of its own.
    if (path != m_path || !m_readFolder)
        return {};
    const std::optional<QV::Platform::FileInformation> now = FolderHolding(path);
    if (!now || now->device == m_readFolder->device || now->inode == m_readFolder->inode)
        return {};
    std::wstring folder = QV::Platform::FolderOf(path);
    if (folder.size() > 1)
        folder.pop_back();
    return L"The folder '" + folder +
           L"' is no longer on the disk the picture was read from (was the medium removed?). Nothing was written; "
           L"the picture keeps its changes, and Save As can put it elsewhere.";
}

std::wstring ImageState::WhyNotOverReducedFile(const std::wstring& path) const
{
    if (!m_reducedFrom || path != m_path || m_image.Pages.empty())
        return {};
    // The kept file is written whole (a tag, a lossless turn): nothing is lost.
    if (m_image.HasMetaData(QV::MetaDataJpegFile) && m_image.GetMetaData(QV::MetaDataJpegFile).IsReadable())
        return {};
    const QV::Page first = m_image.GetFirstPage();
    return QV::Format(L"The picture is shown at %dx%d pixels, reduced from its file's %dx%d, which are more than the "
                      L"program edits whole: written over the file, it would lose the rest. Nothing was written; the "
                      L"picture keeps its changes, and Save As can put it elsewhere.",
                      first.GetWidth(), first.GetHeight(), static_cast<int>(m_reducedFrom->cx),
                      static_cast<int>(m_reducedFrom->cy));
}

void ImageState::AdoptSavedFile(const std::wstring& path, const std::wstring& formatKey)
{
    // The image stands for the file it was saved as: a later Save writes that
    // file's format, and a kept original of another format is not its file.
    if (m_registry.FindByKey(formatKey) != m_registry.FindByKey(m_image.LoaderName)) {
        std::erase_if(m_image.MetaData, [](const QV::MetaData& entry) { return entry.Kind == QV::MetaDataJpegFile; });
        m_image.LoaderName = formatKey;
    }
    // The status names the file as its loader reads it; a small decode
    // brings that account.
    QV::Image probe;
    try {
        QV::ImageStreamThumbnail<QV::IImageStream> sink(probe, g_EmptySearchCriteria, 1, 1);
        CLoadAny(m_registry).LoadFile(path, sink, QV::g_NullStatus);
    } catch (const std::exception& error) {
        g_Application.Log(L"Reading back " + path + L": " + QV::Platform::Utf8ToWide(error.what()));
    }
    if (!probe.Statistics.empty())
        m_image.Statistics = probe.Statistics;
}

std::optional<QV::SourceEncoding> ImageState::KeepKeptFilesBeforeReplacing(const std::wstring& path)
{
    // The image keeps the file it was read from by name: the save replaces that
    // file, so its bytes are taken in first, and later turns and saves still
    // have the file as it was read.
    // A file another program changed is often a new file under the old name.
    const auto keptThere = [&path](const QV::MetaData& entry) {
        return !entry.File.IsNull() && (entry.File->IsAt(path) || entry.File->GetPath() == path);
    };
    if (std::none_of(m_image.MetaData.begin(), m_image.MetaData.end(), keptThere))
        return std::nullopt;
    try {
        m_image.ReadKeptFiles();
        return std::nullopt;
    } catch (const QV::kept_file_changed& error) {
        g_Application.Log(L"Saving " + path + L": " + QV::Platform::Utf8ToWide(error.what()));
    }
    QV::CFile file;
    QV::Blob bytes;
    if (!file.OpenRead(path) || !bytes.Load(file) || bytes.IsEmpty())
        return std::nullopt;
    file.Close(nullptr);
    // Decoded as the picture on screen was: the same pixels, bit for bit,
    // mean the same coded picture, whatever else the file now holds.
    CLoadAny loader(m_registry);
    QV::Image now;
    try {
        QV::StreamConstBlob stream(bytes);
        loader.ReadImage(path, stream, now, QV::g_NullStatus);
    } catch (const std::exception& error) {
        g_Application.Log(L"Reading " + path + L" again: " + QV::Platform::Utf8ToWide(error.what()));
    }
    if (SameDecodedPixels(now, m_image)) {
        for (QV::MetaData& entry : m_image.MetaData) {
            if (keptThere(entry)) {
                entry.Data = bytes;
                entry.File = nullptr;
            }
        }
        g_Application.Log(L"Saving " + path + L": the picture is unchanged, and is written again without loss");
        return std::nullopt;
    }
    g_Application.Log(L"Saving " + path + L": the picture has changed; the pixels are encoded instead");
    QV::IImageLoader* writer = loader.GetLoader(m_image.LoaderName);
    if (writer == nullptr)
        return std::nullopt;
    QV::StreamConstBlob stream(bytes);
    return writer->ReadEncoding(stream);
}

bool ImageState::SaveImageToFile(const QV::Image& image, const std::wstring& path, const std::wstring& formatKey,
                                 const QV::SourceEncoding* writeAs, QV::CFileTemp::LinkAtTarget link)
{
    bool saved = false;
    m_saveFailure.clear();
    {
        CLoadAny loader(m_registry);
        SaveFailureStatus status;
        errno = 0;
        try {
            const QV::WritingAsSource as(writeAs != nullptr ? loader.GetLoader(formatKey) : nullptr, writeAs);
            saved = QV::SaveImageFile(formatKey, loader, path, image, status, link);
            if (!saved)
                m_saveFailure = !status.failure.empty() ? status.failure : SystemTextOf(errno);
        } catch (const std::system_error& error) {
            // No temporary file could be made, or the name leads where no
            // picture is saved: nothing was written. The error was taken
            // where it happened.
            m_saveFailure = QV::CannotWriteReason(error);
        }
    }
    return saved;
}

// ---------------------------------------------------------------- texts, clipboard

void ImageState::UpdateStatusText()
{
    if (m_image.Pages.empty())
        return;
    const std::wstring name = FileNameOf(m_path);
    std::wstring text;
    if (m_edited) {
        const QV::Page first = m_image.GetFirstPage();
        text = QV::FormatResourceString(kEditing, name, first.GetWidth(), first.GetHeight(),
                                        QV::GetBitsPerPixel(first.GetFormat()));
    } else {
        text = QV::FormatResourceString(kViewing, name, m_image.Statistics);
    }
    if (m_image.HasMetaData(QV::MetaDataJpegFile))
        text += L" " + QV::Platform::LoadString(kNoLoss);
    if (m_image.Pages.size() > 1)
        text += L" " + QV::Format(L"%d Pages", static_cast<int>(m_image.Pages.size()));
    m_status.SetStatusText(text);
}

void ImageState::CopyToClipboard()
{
    if (!m_image.Pages.empty())
        GetImageStateWindows().CopyImageToClipboard(m_image);
}

std::wstring ImageState::GetTitle() const
{
    if (!m_image.Title.empty())
        return m_image.Title;
    std::wstring title = m_path;
    QV::GetFileTitle(title);
    return title;
}

std::wstring ImageState::GetDescription() const { return QV::WithCrLfLineBreaks(m_image.Description); }

// ---------------------------------------------------------------- the save question

bool ImageState::PromptSaveChanges()
{
    bool result = true;
    GetImageStateWindows().KeepFocus([&] {
        if (!m_edited)
            return;
        if (g_Application.Settings().AutoSave) {
            m_status.SetStatusText(QV::Platform::LoadString(kSavingImageFile));
            result = Save();
        } else {
            result = QuerySaveChanges();
        }
    });
    return result;
}

bool ImageState::QuerySaveChanges()
{
    if (!m_edited)
        return true;
    const std::wstring text = QV::FormatResourceString(kSaveChanges, FileNameOf(m_path), GetChangeList());
    switch (GetImageStateWindows().AskSaveChanges(m_image, text)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return Save();
    default:
        return true;
    }
}

bool ImageState::ReadyForChangeOfFile()
{
    if (!PromptSaveChanges())
        return false;
    if (m_edited) {
        // Answered No: the edits go, and the file is shown as it stands.
        m_edited = false;
        m_undo.clear();
        Reload();
    }
    return true;
}

void ImageState::ShowChangedFile()
{
    if (!m_edited)
        Reload();
}

std::wstring ImageState::GetChangeList() const
{
    std::wstring list;
    for (const QV::RefPtr<CUndo>& record : m_undo) {
        if (!list.empty())
            list += L", ";
        list += record->GetText();
    }
    return list;
}
