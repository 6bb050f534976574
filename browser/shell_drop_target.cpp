/*
 * Decides whether a drag copies or moves, and carries out the drop through a ShellFileOperation
 * whose questions and errors go to the host. Before anything runs, Drop compares the target folder
 * with each dropped path, both without trailing slashes, and gives up the whole drop on one match.
 */
#include "browser/shell_drop_target.h"

#include "base/shell_file_operation.h"
#include "folder/folder.h"

namespace QV {
namespace {

std::wstring WithoutTrailingSlash(std::wstring path)
{
    // The size test keeps the root: "/a/b//" becomes "/a/b", but "/" stays "/".
    while (path.size() > 1 && path.back() == L'/')
        path.pop_back();
    return path;
}

// `inner` is `outer` or lies below it.
bool IsSameOrBelow(const std::wstring& inner, const std::wstring& outer)
{
    // An empty `outer` would give the prefix "/" below and so match every absolute path.
    if (outer.empty())
        return false;
    if (inner == outer)
        return true;
    // The added slash keeps siblings apart: "/a/bc" is not below "/a/b". The root already ends in
    // one; "//" would match nothing ordinary.
    const std::wstring prefix = outer == L"/" ? outer : outer + L"/";
    return inner.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

DWORD ShellDropTarget::ChooseEffect(DWORD keyState, DWORD allowed)
{
    const bool canCopy = (allowed & DROPEFFECT_COPY) != 0;
    const bool canMove = (allowed & DROPEFFECT_MOVE) != 0;
    // With both effects allowed, Shift alone moves, while Shift with Control copies.
    if (canMove && (!canCopy || ((keyState & MK_SHIFT) != 0 && (keyState & MK_CONTROL) == 0)))
        return DROPEFFECT_MOVE;
    return canCopy ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

bool ShellDropTarget::IsInsideAny(const std::vector<std::wstring>& paths) const
{
    const std::wstring folder = WithoutTrailingSlash(m_folder);
    for (const std::wstring& path : paths)
        if (IsSameOrBelow(folder, WithoutTrailingSlash(path)))
            return true;
    return false;
}

DWORD ShellDropTarget::Drop(const std::vector<std::wstring>& paths, DWORD effect, IFileOperationHost& host) const
{
    if (paths.empty() || m_folder.empty() || (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE))
        return DROPEFFECT_NONE;
    if (IsInsideAny(paths)) {
        host.ReportError(m_folder, L"The destination folder is inside the source folder.");
        return DROPEFFECT_NONE;
    }
    ShellFileOperation operation(paths);
    operation.m_fileOp.wFunc = effect == DROPEFFECT_MOVE ? FO_MOVE : FO_COPY;
    operation.m_fileOp.pTo = m_folder;
    return operation.Run(host) == 0 ? effect : DROPEFFECT_NONE;
}

} // namespace QV
