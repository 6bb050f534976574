// The file commands of the image-showing views: "Delete" (to the trash),
// "Delete Permanently", "Move to other location..." and "Copy to other
// location...". They act on the view's files (ViewBase::GetDescription) through
// the file operation, whose host asks before anything is replaced and confirms
// deletions. A view V gives: InterruptImage(), GetFileOperationHost(),
// GetFolderPicker(), GetState() (the location list), OnFilesDeleted() and the
// enabled rules CanDelete(), CanMove(), CanCopy(). UI thread only.
#pragma once

#include <string>
#include <vector>

#include "base/browse_for_folder.h"
#include "folder/location_list.h"
#include "mainframe/commands/command.h"
#include "mainframe/views/view_base.h"
#include "platform/file_operation.h"

namespace ViewFileCommand {
constexpr UINT Delete = 40033;
constexpr UINT DeletePermanently = 40201;
constexpr UINT MoveToNewLocation = 40107;
constexpr UINT CopyToNewLocation = 40019;
// "Failed to Delete Selected File." and "Failed to copy or move selected file."
constexpr UINT DeleteFailedText = 165;
constexpr UINT TransferFailedText = 162;
} // namespace ViewFileCommand

// Where the folder pickers of the file and location commands start: the most
// recent location, else the user's documents folder (null when there is none).
QV::CShellItem PickerStartFolder(LocationList& locations);

// The dialogs that ask and tell during the views' file operations.
IFileOperationHost& DefaultFileOperationHost();
// Deletes the view's files, to the trash or for good; an error box when the
// operation fails. True when it was done.
bool DeleteViewFiles(ViewBase& view, IFileOperationHost& host, bool toTrash);
// Asks for a folder (starting at the most recent location, else the picker's
// own start), records it as the most recent location and moves or copies the
// view's files there; the view re-reads its folder afterwards, an error box
// tells of a failure. False when nothing was chosen or the operation failed.
bool TransferViewFiles(ViewBase& view, LocationList& locations, IFileOperationHost& host,
                       const QV::FolderPicker& pick, bool move);

template <class V>
class CommandEditDelete : public CommandBase<V> {
public:
    CommandEditDelete(V& owner, bool toTrash) : CommandBase<V>(owner), m_toTrash(toTrash) {}
    void Invoke() override
    {
        this->m_owner.InterruptImage();
        if (DeleteViewFiles(this->m_owner, this->m_owner.GetFileOperationHost(), m_toTrash))
            this->m_owner.OnFilesDeleted();
    }
    bool IsEnabled() override { return this->m_owner.CanDelete(); }

private:
    bool m_toTrash;
};

template <class V>
class CommandTransferToNewLocation : public CommandBase<V> {
public:
    CommandTransferToNewLocation(V& owner, bool move) : CommandBase<V>(owner), m_move(move) {}
    void Invoke() override
    {
        this->m_owner.InterruptImage();
        TransferViewFiles(this->m_owner, this->m_owner.GetState().GetLocationList(), this->m_owner.GetFileOperationHost(),
                          this->m_owner.GetFolderPicker(), m_move);
    }
    bool IsEnabled() override { return m_move ? this->m_owner.CanMove() : this->m_owner.CanCopy(); }

private:
    bool m_move;
};

template <class V>
void RegisterViewFileCommands(CommandMap& map, V& view)
{
    map.Register<CommandEditDelete<V>>(ViewFileCommand::Delete, view, true);
    map.Register<CommandEditDelete<V>>(ViewFileCommand::DeletePermanently, view, false);
    map.Register<CommandTransferToNewLocation<V>>(ViewFileCommand::MoveToNewLocation, view, true);
    map.Register<CommandTransferToNewLocation<V>>(ViewFileCommand::CopyToNewLocation, view, false);
}
