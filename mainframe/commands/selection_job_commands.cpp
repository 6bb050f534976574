#include "mainframe/commands/selection_job_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <wx/splitter.h>
#include <wx/utils.h>

#include "base/message_box.h"
#include "base/wx/progress_dlg.h"
#include "browser/image_state.h"
#include "folder/item_walk.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/command.h"
#include "mainframe/commands/command_burst.h"
#include "mainframe/views/normal_view.h"
#include "platform/file_handle.h"
#include "platform/text.h"
#include "ui/dialogs/selection_editors.h"
#include "ui/wx/dialogs/add_copyright_dlg.h"
#include "ui/wx/dialogs/email_dlg.h"
#include "ui/wx/dialogs/tag_dlg.h"

namespace {

constexpr unsigned kTaggingTitle = 613;       // "Tagging"
constexpr unsigned kDeletingTagsTitle = 615;  // "Deleting Tags"
constexpr unsigned kRotatingTitle = 40361;    // "Rotating"
constexpr UINT kErrorBoxStyle = MB_ICONHAND | MB_HELP;

wxWindow* MainWindow(NormalView& view)
{
    return view.GetSplitter() != nullptr ? wxGetTopLevelParent(view.GetSplitter()) : nullptr;
}

// Whether the files of the open folder's selection (those a job edits: its
// sub-folders are skipped) hold the file of the picture shown, by whatever
// name.
bool SelectionHoldsShownFile(NormalView& view)
{
    const std::wstring shownPath = view.GetState().GetImageState().GetFilePath();
    if (shownPath.empty())
        return false;
    std::vector<std::wstring> selected;
    {
        const QV::RefPtr<QV::Folder> folder = view.GetFolder();
        QV::CAutoLock lock(folder->GetLock());
        for (int i = 0, count = folder->GetCount(); i < count; ++i)
            if (const QV::RefPtr<QV::FolderItem> item = folder->GetItem(i);
                item != nullptr && item->IsSelected() && !item->IsFolder())
                selected.push_back(item->GetFilePath());
    }
    QV::Platform::FileInformation shown;
    const bool shownThere = QV::Platform::GetFileInformation(shownPath, shown);
    return std::any_of(selected.begin(), selected.end(), [&](const std::wstring& path) {
        QV::Platform::FileInformation file;
        return path == shownPath ||
               (shownThere && QV::Platform::GetFileInformation(path, file) && QV::Platform::IsSameObject(shown, file));
    });
}

// Runs the job over the open folder's selection under a progress dialog with
// the title. Once the dialog is gone, one box names the files the job left as
// they were and why (also those before a cancel). False when the job was
// cancelled. With a burst, the progress dialog takes the keys of its commands.
// A job that edits the shown picture's file first settles the picture's
// edits not saved (the save question), so that neither they nor the job's
// change silently replaces the other, and the picture then shows what the
// job left.
bool RunEditorJob(NormalView& view, unsigned titleId, QV::CImageFileEditor& editor, CommandBurst* burst = nullptr)
{
    ImageState& shown = view.GetState().GetImageState();
    const bool editsShownFile = SelectionHoldsShownFile(view);
    if (editsShownFile && !shown.ReadyForChangeOfFile())
        return false;
    bool cancelled = false;
    {
        CProgressDlg progress(CProgressDlg::IDD_PROGRESS);
        progress.CreateWithTitleId(MainWindow(view), titleId);
        std::optional<CommandBurst::Keys> keys;
        if (burst != nullptr)
            keys.emplace(*burst, progress, MainWindow(view));
        const QV::RefPtr<QV::Folder> folder = view.GetFolder();
        QV::ProcessSelectedItems(*folder, editor, progress);
        cancelled = progress.IsCancelled();
    }
    if (editsShownFile)
        shown.ShowChangedFile();
    if (const std::wstring failures = editor.GetFailureText(); !failures.empty())
        QV::CMessageBox().ShowText(failures, kErrorBoxStyle);
    return !cancelled;
}

// A tag text without white space before or after it.
std::wstring Trimmed(const std::wstring& text) { return std::wstring(QV::Platform::TrimWhiteSpace(text)); }

template <class View>
class SelectionCommand : public CommandBase<View> {
public:
    using CommandBase<View>::CommandBase;
    bool IsEnabled() override { return this->m_owner.GetFolder()->IsAnySelected(); }

protected:
    const ImageLoaderRegistry& Registry() const { return this->m_owner.GetState().GetImageLoaderRegistry(); }
};

template <class View>
class CommandAddCopyright : public SelectionCommand<View> {
public:
    using SelectionCommand<View>::SelectionCommand;
    void Invoke() override
    {
        wxBusyCursor wait;
        CAddCopyrightDlg dialog;
        if (dialog.DoModal(nullptr) != CAddCopyrightDlg::IDOK)
            return;
        QV::CopyrightEditor editor(this->Registry(), dialog.Credit, dialog.Source, dialog.Copyright);
        RunEditorJob(this->m_owner, kTaggingTitle, editor);
    }
};

template <class View>
class CommandTagSelectedDlg : public SelectionCommand<View> {
public:
    using SelectionCommand<View>::SelectionCommand;
    void Invoke() override
    {
        wxBusyCursor wait;
        CTagDlg dialog;
        if (dialog.DoModal(nullptr) != CTagDlg::IDOK)
            return;
        QV::TagEditor editor(this->Registry(), Trimmed(dialog.Tags), QV::TagEditor::Mode::Add);
        RunEditorJob(this->m_owner, kTaggingTitle, editor);
    }
};

// The tag box's tag added to or removed from the selection.
template <class View>
class TagBoxCommand : public SelectionCommand<View> {
public:
    using SelectionCommand<View>::SelectionCommand;
    bool IsEnabled() override
    {
        return SelectionCommand<View>::IsEnabled() && !Trimmed(this->m_owner.GetTagText()).empty();
    }

protected:
    void Run(QV::TagEditor::Mode mode, unsigned titleId)
    {
        wxBusyCursor wait;
        QV::TagEditor editor(this->Registry(), Trimmed(this->m_owner.GetTagText()), mode);
        RunEditorJob(this->m_owner, titleId, editor);
    }
};

template <class View>
class CommandTagSelected : public TagBoxCommand<View> {
public:
    using TagBoxCommand<View>::TagBoxCommand;
    void Invoke() override { this->Run(QV::TagEditor::Mode::Add, kTaggingTitle); }
};

template <class View>
class CommandTagRemove : public TagBoxCommand<View> {
public:
    using TagBoxCommand<View>::TagBoxCommand;
    void Invoke() override { this->Run(QV::TagEditor::Mode::Remove, kDeletingTagsTitle); }
};

template <class View, int Direction>
class RotateSelectedCommand : public SelectionCommand<View> {
public:
    using SelectionCommand<View>::SelectionCommand;
    void Invoke() override
    {
        // A turn's key (of the selection or of the shown image) pressed while
        // a turn runs is queued, and the turns are made one after the other,
        // in the order asked. A cancel drops those queued.
        NormalView& view = this->m_owner;
        const int asked = Direction == QV::RotateEditor::Left ? SelectionJobCommand::RotateLeft
                                                              : SelectionJobCommand::RotateRight;
        QuarterTurns().Run(asked, [this, &view](int command) {
            wxBusyCursor wait;
            QV::RotateEditor editor(this->Registry(), command == SelectionJobCommand::RotateLeft
                                                          ? QV::RotateEditor::Left
                                                          : QV::RotateEditor::Right);
            return RunEditorJob(view, kRotatingTitle, editor, &QuarterTurns());
        });
    }
};

template <class View>
class CommandRotateSelectedLeft : public RotateSelectedCommand<View, QV::RotateEditor::Left> {
public:
    using RotateSelectedCommand<View, QV::RotateEditor::Left>::RotateSelectedCommand;
};

template <class View>
class CommandRotateSelectedRight : public RotateSelectedCommand<View, QV::RotateEditor::Right> {
public:
    using RotateSelectedCommand<View, QV::RotateEditor::Right>::RotateSelectedCommand;
};

// The selection mailed through the user's mail client, after the "Email
// Files" dialog.
template <class View>
class CommandEmail : public SelectionCommand<View> {
public:
    using SelectionCommand<View>::SelectionCommand;
    void Invoke() override
    {
        const QV::RefPtr<QV::Folder> folder = this->m_owner.GetFolder();
        SendSelectedByEmail(this->Registry(), *folder, MainWindow(this->m_owner));
    }
};

} // namespace

void RegisterSelectionJobCommands(CommandMap& map, NormalView& view)
{
    map.Register<CommandAddCopyright<NormalView>>(SelectionJobCommand::AddCopyright, view);
    map.Register<CommandTagSelectedDlg<NormalView>>(SelectionJobCommand::TagDialog, view);
    map.Register<CommandTagSelected<NormalView>>(SelectionJobCommand::TagFromBox, view);
    map.Register<CommandTagRemove<NormalView>>(SelectionJobCommand::RemoveTag, view);
    map.Register<CommandRotateSelectedLeft<NormalView>>(SelectionJobCommand::RotateLeft, view);
    map.Register<CommandRotateSelectedRight<NormalView>>(SelectionJobCommand::RotateRight, view);
    map.Register<CommandEmail<NormalView>>(SelectionJobCommand::Email, view);
}
