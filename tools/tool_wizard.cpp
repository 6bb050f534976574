/*
 * Turns the status calls of a batch run into result rows and progress controls, and decides what
 * becomes of a picture whose file is damaged. AddItem opens a row; loading, checking and
 * committing then act on the last row, so it has to come first. Loading stores the damage text in
 * m_sourceDamage, which OutputCommitted reads later to word the row. Without a view the rows are
 * still kept. The free functions choose, check and make output folders.
 */
#include "tools/tool_wizard.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/file.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/text_format.h"
#include "folder/folder_state.h"
#include "formats/image_loader.h"
#include "imaging/image.h"
#include "platform/file_handle.h"
#include "platform/format.h"
#include "platform/item_id_list.h"
#include "platform/shell_namespace.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr unsigned kFolderCannotBeMadeId = 124;
constexpr unsigned kFailedToLoadId = 443;
constexpr const wchar_t* kDamagedKeptText =
    L"The picture is damaged (%s), so it is kept as it is: a new version would hold only what could be read of it.";
constexpr const wchar_t* kDamagedWrittenText =
    L"The picture is damaged (%s): the new file holds only what could be read of it.";
constexpr const wchar_t* kDamagedUnreadText = L"The picture is damaged (%s): nothing of it could be read.";

// position of total as a bar position; 0 for an empty total.
int BarPosition(int position, int total)
{
    // With a maximum of 10000, item 1 of 4 lands on 2500.
    return MulDiv(position, CToolWizardBase::kBarMaximum, total);
}

} // namespace

CToolWizardBase::CToolWizardBase(FolderState& folderState, const ImageLoaderRegistry& registry)
    : m_folderState(folderState), m_registry(registry)
{
    // With no folder open the count stays 0 and FolderOut empty. The count is taken once, while
    // GetOpenFolder asks the folder document at each call.
    if (const RefPtr<Folder> folder = GetOpenFolder(); folder != nullptr) {
        m_selectedCount = folder->GetSelectedCount();
        FolderOut = folder->GetPath();
    }
}

RefPtr<Folder> CToolWizardBase::GetOpenFolder() const { return m_folderState.GetFolder(); }

std::wstring CToolWizardBase::GetOutputFolder() const
{
    std::wstring folder = FolderOut;
    for (const std::wstring& name : m_relativePath)
        AppendPath(folder, name);
    return folder;
}

std::wstring CToolWizardBase::PercentText(int position)
{
    // Whole-number division cuts the fraction off: 3333 gives 33%, and 9999 still gives 99%, so
    // 100% appears at the full bar.
    return Platform::FormatString(L"%d%%", (position - kBarMinimum) * 100 / (kBarMaximum - kBarMinimum));
}

void CToolWizardBase::SetItemText(const std::wstring& text)
{
    if (!m_items.empty())
        m_items.back()->message = text;
}

void CToolWizardBase::SetItemError(const std::wstring& text)
{
    if (m_items.empty())
        return;
    m_items.back()->message = text;
    m_items.back()->failed = true;
}

void CToolWizardBase::SetStatusText(const std::wstring& text)
{
    if (m_view != nullptr)
        m_view->SetStatusLine(text);
}

void CToolWizardBase::AddItem(const std::wstring& name)
{
    m_items.push_back(new RefObj<CToolItem>(name));
    // Damage belongs to one picture. Left over, it could mark the next row's output as made from a
    // damaged source if that item did not pass through AcceptSource.
    m_sourceDamage.clear();
}

void CToolWizardBase::Progress(int position, int total)
{
    if (m_view == nullptr)
        return;
    m_view->SetProgressBar(BarPosition(position, total));
    m_view->PumpMessages();
}

void CToolWizardBase::ItemProgress(int position, int total)
{
    if (m_view == nullptr)
        return;
    const int value = BarPosition(position, total);
    m_view->SetItemBar(value);
    // The bar has 100 positions to each percent, so many calls produce the text already shown;
    // comparing first saves rewriting the control.
    if (std::wstring percent = PercentText(value); percent != m_percentShown) {
        m_view->SetPercentText(percent);
        m_percentShown = std::move(percent);
    }
    m_view->PumpMessages();
}

void CToolWizardBase::SetMessageText(const std::wstring& text)
{
    if (m_view != nullptr)
        m_view->SetMessageLine(text);
}

void CToolWizardBase::ResetItemProgress()
{
    m_percentShown = PercentText(kBarMinimum);
    if (m_view == nullptr)
        return;
    m_view->SetItemBar(kBarMinimum);
    m_view->SetPercentText(m_percentShown);
}

CToolFolderScope::CToolFolderScope(std::vector<std::wstring>& relativePath, Folder& folder)
    : m_relativePath(relativePath)
{
    // The destructor pops the last name, so scopes have to end in the reverse order of their
    // making, as nested sub-folder calls do.
    m_relativePath.push_back(folder.GetName());
}

FilesInputStart GetFilesInputStart(int selectedCount, bool batchOneForAll)
{
    // A count of 1 with batchOneForAll gives {true, false}; 1 without it, or 2 with it, gives
    // {true, true}.
    if (selectedCount == 0)
        return {false, false};
    return {true, !(batchOneForAll && selectedCount < 2)};
}

std::wstring GetBrowseStartPath(const std::wstring& text)
{
    if (text.empty() || text.back() != L'/')
        return text + L'/';
    return text;
}

bool CToolWizardBase::LoadItemImage(FolderItem& item, CLoadAny& loader, Image& image, IStatus& status)
{
    item.LoadImage(image, loader, status);
    // The pages decide, not an answer from LoadImage: an image without pages counts as unread, and
    // one with pages can still be refused by AcceptSource.
    if (!image.Pages.empty())
        return AcceptSource(image);
    LoadFailed();
    return false;
}

void CToolWizardBase::LoadFailed()
{
    // A file its loader refused as damaged (cut short before its first row)
    // is an image all the same: the row says so, where 443 would call it
    // possibly no image at all.
    const std::wstring damage = m_items.empty() ? std::wstring() : DamageInStatistics(m_items.back()->message);
    // The damage was looked for in the row's own message, so that has to happen before ItemDone
    // puts the final text over it.
    ItemDone(damage.empty() ? Platform::LoadString(kFailedToLoadId) : Format(kDamagedUnreadText, damage));
}

ResizeRead CToolWizardBase::LoadItemImage(FolderItem& item, CLoadAny& loader, const CFilterResize& filter,
                                          Image& image, SIZE& fullSize, IStatus& status)
{
    const ResizeRead read = LoadImageResized(loader, item.GetFilePath(), filter, image, fullSize, status);
    // A source refused by AcceptSource is reported as Failed too, so callers have one answer to
    // stop on; the row already carries its reason.
    if (read == ResizeRead::Failed)
        LoadFailed();
    else if (!AcceptSource(image))
        return ResizeRead::Failed;
    return read;
}

bool CToolWizardBase::AcceptSource(const Image& image)
{
    // Stored before the decision, since OutputCommitted needs it when a damaged picture is let
    // through. A picture with no damage reported stores an empty text.
    m_sourceDamage = DamageInStatistics(image.Statistics);
    if (m_sourceDamage.empty() || !Overwrite)
        return true;
    ItemDone(Format(kDamagedKeptText, m_sourceDamage));
    return false;
}

void CToolWizardBase::ItemFinished()
{
    if (!m_items.empty())
        m_items.back()->finished = true;
}

bool CToolWizardBase::OutputReadsBack(CLoadAny& loader, const std::wstring& formatKey, const std::wstring& written)
{
    if (ReadsAsPicture(loader, formatKey, written))
        return true;
    ItemDone(L"The new file could not be read back, so the picture is kept as it was.");
    return false;
}

void CToolWizardBase::OutputCommitted(const CFileTemp& output, const std::wstring& wanted)
{
    // Finished and failed are separate marks: an output from a damaged picture gets both, as it is
    // in place yet incomplete.
    ItemFinished();
    std::wstring text;
    // Full paths are compared, but the row shows the file name alone: with '/out/photo.jpg' wanted
    // and '/out/photo (2).jpg' written, it names 'photo (2).jpg'.
    if (std::wstring written = output.GetTargetPath(); written != wanted) {
        StripToFileName(written);
        text = Format(L"Written as '%s': the name was taken.", written);
    }
    if (m_sourceDamage.empty()) {
        if (!text.empty())
            SetItemText(text);
        return;
    }
    // The name the file was written under comes first: the row may cut off
    // what follows the damage.
    const std::wstring damaged = Format(kDamagedWrittenText, m_sourceDamage);
    SetItemError(text.empty() ? damaged : text + L" " + damaged);
}

void CToolWizardBase::ItemWrittenFromDamaged(const std::wstring& damage)
{
    SetItemError(Format(kDamagedWrittenText, damage));
}

std::wstring CToolWizardBase::DescribeOutput(bool overwrite) const
{
    if (overwrite)
        return L"Each picture is replaced by its new version once that has been written and read back.";
    return L"A file already in the folder is kept: a new file whose name is taken gets a number, as in "
           L"'photo (2).jpg'.";
}

bool AcceptOutputFolder(const std::wstring& folder)
{
    const std::wstring problem = OutputFolderProblem(folder);
    if (!problem.empty()) {
        CMessageBox().ShowText(problem, MB_OK | MB_ICONHAND);
        return false;
    }
    // Checked, not made: the user may still go back and choose another. A
    // folder that can take no file (one under a file, a read-only medium)
    // would otherwise have every picture encoded for nothing.
    if (const int error = Platform::FolderWriteError(folder); error != 0) {
        CMessageBox().ShowFileError(kFolderCannotBeMadeId, folder, error, MB_OK | MB_ICONHAND | MB_HELP);
        return false;
    }
    return true;
}

bool MakeOutputFolder(const std::wstring& folder, int& error)
{
    // A successful call need not clear errno, so an old value could otherwise be taken for this
    // failure. EACCES is passed on as it is; 0 and EEXIST become ENOTDIR.
    errno = 0;
    if (CreateFolderPath(folder))
        return true;
    // Something other than a folder in the way leaves no error of its own.
    error = errno != 0 && errno != EEXIST ? errno : ENOTDIR;
    return false;
}

std::wstring GetDefaultOutputFolder()
{
    LPITEMIDLIST documents = nullptr;
    if (SUCCEEDED(Platform::SHGetSpecialFolderLocation(Platform::CSIDL_PERSONAL, &documents))) {
        std::wstring path;
        const bool found = Platform::SHGetPathFromIDListW(documents, path);
        Platform::ILFree(documents);
        if (found && CreateFolderPath(path))
            return path;
    }
    // Reached when the lookup, the conversion or the making of the documents folder fails. If the
    // current folder cannot be found either, the result is an empty string, which callers must
    // expect.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::wstring() : Platform::FileNameToWide(current.native());
}

bool MakeOutputFolderOrSay(const std::wstring& folder)
{
    int error = 0;
    if (MakeOutputFolder(folder, error))
        return true;
    CMessageBox().ShowFileError(kFolderCannotBeMadeId, folder, error, MB_OK | MB_ICONHAND | MB_HELP);
    return false;
}

bool ContinueWithoutOutputFolder(const std::wstring& folder, int error)
{
    // Anything but Cancel counts as going on. ProcessSubFolder returns this answer without walking
    // the sub-folder, so going on skips its files.
    return CMessageBox().ShowFileError(kFolderCannotBeMadeId, folder, error, MB_OKCANCEL | MB_ICONHAND | MB_HELP) !=
           IDCANCEL;
}

} // namespace QV
