#include "mainframe/commands/view_file_commands.h"

#include "base/message_box.h"
#include "base/shell_file_operation.h"
#include "base/shell_item.h"
#include "base/wx/file_operation_host_wx.h"
#include "base/wx/window_helpers.h"
#include "platform/shell_namespace.h"

IFileOperationHost& DefaultFileOperationHost()
{
    static QV::FileOperationHostWx dialogs;
    return dialogs;
}

bool DeleteViewFiles(ViewBase& view, IFileOperationHost& host, bool toTrash)
{
    // The operation's questions and progress take the keyboard and the mouse;
    // the view gets them back.
    const QV::FocusGuard focus;
    std::vector<std::wstring> files = view.GetDescription();
    if (files.empty())
        return false;
    QV::ShellFileOperation operation(std::move(files));
    operation.m_fileOp.wFunc = FO_DELETE;
    operation.m_fileOp.fFlags = toTrash ? FOF_ALLOWUNDO : 0;
    if (operation.Run(host) == 0)
        return true;
    // No to the question is the user's choice, not a failure.
    if (!operation.m_fileOp.fAnyOperationsAborted)
        QV::CMessageBox().Show(ViewFileCommand::DeleteFailedText, MB_ICONHAND | MB_HELP);
    return false;
}

QV::CShellItem PickerStartFolder(LocationList& locations)
{
    if (locations.GetCount() > 0)
        return locations.GetMostRecent();
    QV::CShellItem documents;
    LPITEMIDLIST list = nullptr;
    if (SUCCEEDED(QV::Platform::SHGetSpecialFolderLocation(QV::Platform::CSIDL_PERSONAL, &list)))
        documents.Attach(list);
    return documents;
}

bool TransferViewFiles(ViewBase& view, LocationList& locations, IFileOperationHost& host, const QV::FolderPicker& pick,
                       bool move)
{
    QV::CShellItem folder = PickerStartFolder(locations);
    if (!QV::BrowseForFolder(folder, pick))
        return false;
    std::wstring path;
    // A place without a file-system path cannot receive files.
    if (!folder.GetPath(path))
        return false;
    locations.Add(folder);
    std::vector<std::wstring> files = view.GetDescription();
    if (files.empty())
        return false;
    const QV::FocusGuard focus;
    QV::ShellFileOperation operation(std::move(files));
    operation.m_fileOp.wFunc = move ? FO_MOVE : FO_COPY;
    operation.m_fileOp.pTo = path;
    operation.m_fileOp.fFlags = FOF_ALLOWUNDO;
    if (operation.Run(host) == 0) {
        view.RefreshFolder(move);
        return true;
    }
    // Cancel at an overwrite question stops the operation: not a failure.
    if (!operation.m_fileOp.fAnyOperationsAborted)
        QV::CMessageBox().Show(ViewFileCommand::TransferFailedText, MB_ICONHAND | MB_HELP);
    return false;
}
