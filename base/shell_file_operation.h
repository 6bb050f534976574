// A file operation on a list of paths as the delete, copy and move commands
// run it: the object owns its copy of the list; the command fills in the
// operation, destination and flags, then runs it with a host that asks the
// user (overwrites are never done without asking).
#pragma once

#include <string>
#include <vector>

#include "platform/file_operation.h"

namespace QV {

class ShellFileOperation {
public:
    explicit ShellFileOperation(std::vector<std::wstring> paths) { m_fileOp.pFrom = std::move(paths); }

    // 0 when done; see QV::Platform::SHFileOperationW. A file the user chose
    // to replace is replaced through the commit every save uses (CFileTemp).
    int Run(IFileOperationHost& host);

    SHFILEOPSTRUCTW m_fileOp;
};

// Moves one file to the Trash as the delete command does, without asking;
// false, with the system's reason in `failure`, when it stays where it is.
bool MoveToTrash(const std::wstring& path, std::wstring& failure);

} // namespace QV
