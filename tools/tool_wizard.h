// What every batch tool's wizard shares apart from its windows: the run's
// options (which files, recursion, where output goes), the result rows that
// the Complete page lists, the cancel flag, the QV::IStatus that the tool's
// work reports to (shown on the Progress page's controls), and the walk over
// the open folder that hands each file and sub-folder to the tool.
//
// A tool T derives from CToolWizard<T> and supplies
//   static constexpr unsigned kTitleId, kDescriptionId, kIntroId, kAboutId,
//       kCompleteId;                     // its texts in the string table
//   static constexpr DWORD kHelpContextId;
//   static std::wstring GetSection();   // its key at the top of the settings store
//   void Read(IPropertyArchive&), Write(IPropertyArchive&);
//   void Process(IStatus&);             // the whole run
//   bool ProcessFile(FolderItem&, IStatus&);   // one file (the answer is not used)
//   bool ProcessFolder(Folder&, IStatus&);     // one sub-folder; false stops the run
// A tool whose text is composed (the about text of the contact sheet and the
// web gallery, the web gallery's "Show Output") hides the hook of the text.
// Its pages and the sheet are in tools/wx/tool_wizard_sheet.h.
#pragma once

#include <string>
#include <vector>

#include "base/property_archive_registry.h"
#include "base/referenced.h"
#include "base/status.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_visits.h"
#include "folder/item_walk.h"
#include "formats/load_for_resize.h"
#include "platform/string_table.h"
#include "platform/win_types.h"
#include "tools/run_outputs.h"

class CFilterResize;
class CLoadAny;
namespace QV {
class CFileTemp;
}
class FolderState;
class ImageLoaderRegistry;

namespace QV {

// One row of the Complete page: a file handled by the run.
class CToolItem : public Referenced {
public:
    explicit CToolItem(std::wstring name) : name(std::move(name)) {}

    std::wstring name;     // the file's name as the walk added it
    std::wstring message;  // what the tool reported last
    bool failed = false;
    // The tool handled the file to the end (its output is in place): a cancel
    // that comes after it leaves the row as it is.
    bool finished = false;
};

// The Progress page's controls as the wizard's status writes them. Bars run
// from CToolWizardBase::kBarMinimum to kBarMaximum.
class IToolProgressView {
public:
    virtual void SetMessageLine(const std::wstring& text) = 0;  // the top line
    virtual void SetStatusLine(const std::wstring& text) = 0;   // the line above the lower bar
    virtual void SetItemBar(int position) = 0;                  // the upper bar
    virtual void SetPercentText(const std::wstring& text) = 0;  // beside the upper bar
    virtual void SetProgressBar(int position) = 0;              // the lower bar
    // Handles the events waiting, so that the sheet repaints and its Cancel
    // button works while the run goes on.
    virtual void PumpMessages() = 0;

protected:
    ~IToolProgressView() = default;
};

class CToolWizardBase : public IStatus {
public:
    static constexpr int kBarMinimum = 0;
    static constexpr int kBarMaximum = 10000;

    // Takes the open folder's selection count and path (the first output
    // folder) from the folder document. Both outlive the wizard.
    CToolWizardBase(FolderState& folderState, const ImageLoaderRegistry& registry);
    CToolWizardBase(const CToolWizardBase&) = delete;
    CToolWizardBase& operator=(const CToolWizardBase&) = delete;
    virtual ~CToolWizardBase() = default;

    FolderState& GetFolderState() const { return m_folderState; }
    const ImageLoaderRegistry& GetRegistry() const { return m_registry; }
    // The open folder now (null when there is none).
    RefPtr<Folder> GetOpenFolder() const;
    int GetSelectedCount() const { return m_selectedCount; }

    // The rows in the order the walk added them.
    const std::vector<RefPtr<CToolItem>>& GetItems() const { return m_items; }
    void SetCancelled(bool cancelled) { m_cancelled = cancelled; }
    bool GetShowOutput() const { return m_showOutput; }
    void SetShowOutput(bool show) { m_showOutput = show; }

    // The names of the sub-folders the run is inside, outermost first.
    std::vector<std::wstring>& GetRelativePath() { return m_relativePath; }
    const std::vector<std::wstring>& GetRelativePath() const { return m_relativePath; }
    // FolderOut with the relative path appended: where the outputs of the
    // files of the current folder go.
    std::wstring GetOutputFolder() const;

    // The page whose controls show the run; null shows nothing.
    void SetProgressView(IToolProgressView* view) { m_view = view; }
    // "%d%%" of the bar position within the bar's range.
    static std::wstring PercentText(int position);

    // QV::IStatus. The item texts act on the last row; before the first row
    // is added they change nothing.
    void SetItemText(const std::wstring& text) override;
    void SetItemName(const std::wstring& text) override { SetItemText(text); }
    // ItemDone: the last row's message, and the row failed.
    void SetItemError(const std::wstring& text) override;
    void SetStatusText(const std::wstring& text) override;
    void AddItem(const std::wstring& name) override;
    void Progress(int position, int total) override;
    bool IsCancelled() override { return m_cancelled; }
    // Reported with the index of the item just handled; the upper bar and its
    // percentage (written only when it changes).
    void ItemProgress(int position, int total) override;
    void SetMessageText(const std::wstring& text) override;
    void ItemDone(const std::wstring& text) { SetItemError(text); }
    // The row of an item whose picture could not be read.
    void LoadFailed();
    // The item's image read through the loader; false, with the row's error
    // 443, when the item holds no picture that can be read (a file its loader
    // refused as damaged: a row that says so instead). A picture whose
    // file is damaged (what could not be read shows blank) is refused with
    // Overwrite, its row saying so, as its result would replace the original;
    // otherwise it is read, and OutputCommitted says that it was damaged.
    bool LoadItemImage(FolderItem& item, CLoadAny& loader, Image& image, IStatus& status);
    // The same for the resize filter: a JPEG may come decoded reduced to what
    // the filter still needs, or already resized (QV::LoadImageResized);
    // `fullSize` is the picture's own size, which the filter's target follows.
    ResizeRead LoadItemImage(FolderItem& item, CLoadAny& loader, const CFilterResize& filter, Image& image,
                             SIZE& fullSize, IStatus& status);

    // The end of a run: the upper bar back to 0 and the percentage to "0%".
    void ResetItemProgress();

    // The last row's file was handled to the end: its output is in place.
    void ItemFinished();
    bool LastItemFinished() const { return !m_items.empty() && m_items.back()->finished; }
    bool LastItemFailed() const { return !m_items.empty() && m_items.back()->failed; }

    // Where the run's outputs go, and what it has written: its walk never
    // enters an output folder, and no output replaces another of the run.
    RunOutputs& GetRunOutputs() { return m_outputs; }
    const RunOutputs& GetRunOutputs() const { return m_outputs; }

    // Whether the file written to replace a picture reads back as one of the
    // format; the row says so when it does not (the picture is then kept).
    bool OutputReadsBack(CLoadAny& loader, const std::wstring& formatKey, const std::wstring& written);
    // After an output was committed: the row is finished, and names the file
    // when its own name (`wanted`) was taken and another was given. Made
    // from a damaged picture, the row fails and says so.
    void OutputCommitted(const CFileTemp& output, const std::wstring& wanted);
    // After the last row's file was rewritten in place from a picture read
    // with `damage` (a JPEG cut short turns without loss of what could be
    // read, its missing rows grey): the row fails and says so, since the new
    // file looks whole.
    void ItemWrittenFromDamaged(const std::wstring& damage);

    // What the Output page's choice does with the files, shown under the
    // choices: over the sources (`overwrite`) or into the alternate folder.
    virtual std::wstring DescribeOutput(bool overwrite) const;

    // The run's options. Folder (the alternate output folder chosen) is named
    // WriteToFolder here, apart from the folder class.
    bool Overwrite = false;    // write results next to the sources, over them
    bool WriteToFolder = true; // write results into FolderOut
    std::wstring FolderOut;    // the alternate output folder
    bool Recurse = false;      // descend into sub-folders
    bool SelectedOnly = false; // only the selected items of the open folder; not kept

protected:
    // The folders the run has entered: none is entered twice.
    FolderVisits m_visits;
    RunOutputs m_outputs;

private:
    FolderState& m_folderState;
    const ImageLoaderRegistry& m_registry;
    std::vector<std::wstring> m_relativePath;
    std::vector<RefPtr<CToolItem>> m_items;
    bool m_cancelled = false;
    bool m_showOutput = false;
    int m_selectedCount = 0;
    IToolProgressView* m_view = nullptr;
    std::wstring m_percentShown = L"0%";
    // The damage that the last row's picture was read with; empty when whole.
    std::wstring m_sourceDamage;

    bool AcceptSource(const Image& image);
};

// Pushes the folder's name on the wizard's relative path for its lifetime.
class CToolFolderScope {
public:
    CToolFolderScope(std::vector<std::wstring>& relativePath, Folder& folder);
    ~CToolFolderScope() { m_relativePath.pop_back(); }
    CToolFolderScope(const CToolFolderScope&) = delete;
    CToolFolderScope& operator=(const CToolFolderScope&) = delete;

private:
    std::vector<std::wstring>& m_relativePath;
};

// Makes the folder with its missing parents; false with the system's error
// number when it cannot be made.
bool MakeOutputFolder(const std::wstring& folder, int& error);
// Asks the user what to do about an output folder that cannot be made: the
// file-error box with string 124, OK and Cancel. True for OK (the folder is
// passed over), false for Cancel (the run stops).
bool ContinueWithoutOutputFolder(const std::wstring& folder, int error);
// Makes the folder with its missing parents; when it cannot be made, the
// file-error box with string 124 and OK says why, and the answer is false.
bool MakeOutputFolderOrSay(const std::wstring& folder);

// Where the contact sheets and web galleries go unless the user says
// otherwise: the user's documents folder, made when missing; the current
// folder when it cannot be.
std::wstring GetDefaultOutputFolder();

// How the Files Input page starts for the open folder's selection.
struct FilesInputStart {
    bool selectedEnabled;  // "Selected Files Only" can be chosen
    bool selectedChecked;  // ... and is; else "All Files in this folder"
};
// With one item selected and "BatchOneForAll" on, all files; with a selection
// otherwise the selection; with none, all files.
FilesInputStart GetFilesInputStart(int selectedCount, bool batchOneForAll);

// Where the folder picker of the Output page starts from the edit's text: the
// text as a folder (a '/' added when it ends in none); "/" for an empty text.
std::wstring GetBrowseStartPath(const std::wstring& text);

// Shows why the folder cannot take a run's outputs (OutputFolderProblem), or
// why it cannot be made or written (the box of MakeOutputFolderOrSay); true,
// showing nothing, when it can take them.
bool AcceptOutputFolder(const std::wstring& folder);

// The walk of a tool's run: each item goes to the tool's hooks, but the run's
// own output folders are never entered (a second run, or an output folder
// inside the folder walked, would otherwise take the outputs for sources).
template <typename T>
class ToolWalk {
public:
    explicit ToolWalk(T& tool) : m_tool(tool) {}
    bool ProcessFile(FolderItem& item, IStatus& status) { return m_tool.ProcessFile(item, status); }
    bool ProcessFolder(Folder& folder, IStatus& status)
    {
        return m_tool.GetRunOutputs().IsOutputFolder(folder.GetPath()) || m_tool.ProcessFolder(folder, status);
    }
    bool FolderNotOpened(FolderItem& item, IStatus& status) { return m_tool.FolderNotOpened(item, status); }
    bool FileFinished() const { return m_tool.LastItemFinished(); }

private:
    T& m_tool;
};

template <typename T>
class CToolWizard : public CToolWizardBase {
public:
    using CToolWizardBase::CToolWizardBase;

    // The sheet's caption and every page's header title.
    static std::wstring GetTitle() { return Platform::LoadString(T::kTitleId); }
    // Every page's header subtitle.
    static std::wstring GetDescription() { return Platform::LoadString(T::kDescriptionId); }
    static std::wstring GetIntroText() { return Platform::LoadString(T::kIntroId); }
    static std::wstring GetCompleteText() { return Platform::LoadString(T::kCompleteId); }
    // The label of the Complete page's "Show Output" box; empty hides the box.
    static std::wstring GetShowOutputText() { return {}; }
    std::wstring GetAboutText() const { return Platform::LoadString(T::kAboutId); }

    // The items of the open folder, the selected ones when the input page
    // chose so, walked by the tool's hooks.
    bool ProcessFolderItems(IStatus& status)
    {
        const RefPtr<Folder> folder = GetOpenFolder();
        if (folder == nullptr)
            return true;
        m_visits.Clear();
        m_visits.Visit(folder->GetPath());
        ToolWalk<T> walk(Tool());
        return SelectedOnly ? QV::ProcessSelectedItems(*folder, walk, status) : QV::ProcessAllItems(*folder, walk, status);
    }

    // The run of a tool that has the Output page: the alternate folder,
    // unless the results go over their sources, must be a full path (else a
    // box says so and nothing is done) and is never walked; then the items.
    bool ProcessToOutput(IStatus& status)
    {
        if (!Overwrite) {
            if (!AcceptOutputFolder(FolderOut))
                return false;
            m_outputs.AddOutputFolder(FolderOut);
        }
        return ProcessFolderItems(status);
    }

    // Every item of a sub-folder; a folder the run has been in already (a
    // bind mount leading back up) is passed over.
    bool ProcessAllItems(Folder& folder, IStatus& status)
    {
        if (!m_visits.Visit(folder.GetPath()))
            return true;
        ToolWalk<T> walk(Tool());
        return QV::ProcessAllItems(folder, walk, status);
    }

    // A sub-folder that cannot be listed has nothing to process.
    bool FolderNotOpened(FolderItem&, IStatus&) { return true; }

    // After the wizard was finished (not cancelled), before its settings are
    // written; a tool that keeps more than its section hides this.
    void OnWizardFinished() {}

protected:
    // The sub-folder step of the tools that write outputs: nothing unless
    // recursing; else the folder's name joins the relative path, the output
    // folder of that path is made when `makeOutputFolder` (the user decides
    // whether to go on when it cannot be made), and the folder's items are
    // walked.
    bool ProcessSubFolder(Folder& folder, IStatus& status, bool makeOutputFolder)
    {
        if (!Recurse)
            return true;
        const CToolFolderScope scope(GetRelativePath(), folder);
        if (makeOutputFolder) {
            const std::wstring target = GetOutputFolder();
            if (int error = 0; !MakeOutputFolder(target, error))
                return ContinueWithoutOutputFolder(target, error);
        }
        ProcessAllItems(folder, status);
        return true;
    }

private:
    T& Tool() { return static_cast<T&>(*this); }
};

// A tool's run from its launcher: its section (a key at the top of the
// settings store) is read when it exists, `showSheet` runs the wizard (its
// result: 1 Finish, else cancelled), a finished tool stores what it keeps
// besides, and the section is written in any case. The sheet's result.
template <typename T, typename ShowSheet>
int RunToolWizard(T& tool, ShowSheet showSheet)
{
    {
        CPropertyArchiveRegistry archive(T::GetSection(), false);
        if (archive.IsOpen())
            tool.Read(archive);
    }
    const int result = showSheet();
    if (result == 1)
        tool.OnWizardFinished();
    CPropertyArchiveRegistry archive(T::GetSection(), true);
    if (archive.IsOpen())
        tool.Write(archive);
    return result;
}

} // namespace QV
