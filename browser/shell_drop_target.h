// What receives files dropped or pasted onto a folder: it says which effect a
// drag would have (a copy, or a move when the source asks for one) and
// carries out the drop by copying or moving the files into the folder, asking
// the host before anything is replaced. Used by the thumbnail control, the
// folder tree and paste.
#pragma once

#include <string>
#include <vector>

#include "platform/data_object.h"
#include "platform/file_operation.h"

namespace QV {

class ShellDropTarget {
public:
    // `folder`: the absolute path (or URI) of the folder that receives the files.
    explicit ShellDropTarget(std::wstring folder) : m_folder(std::move(folder)) {}

    const std::wstring& GetFolder() const { return m_folder; }

    // The effect of a drop with the key bits (MK_SHIFT, MK_CONTROL) among the
    // allowed effects: a move with Shift or when only a move is allowed, else
    // a copy; links are not made (DROPEFFECT_NONE when only a link is allowed).
    static DWORD ChooseEffect(DWORD keyState, DWORD allowed);
    DWORD DragOver(DWORD keyState, DWORD allowed) const { return ChooseEffect(keyState, allowed); }

    // True when the folder is one of `paths` or lies inside one of them: a
    // folder cannot be copied or moved into itself.
    bool IsInsideAny(const std::vector<std::wstring>& paths) const;

    // Copies (DROPEFFECT_COPY) or moves (DROPEFFECT_MOVE) the files into the
    // folder. A drop into one of the dropped folders is refused as a whole
    // before anything is copied, and reported to the host. The effect that
    // was carried out; DROPEFFECT_NONE when nothing was (refused, cancelled,
    // or every item failed and was reported).
    DWORD Drop(const std::vector<std::wstring>& paths, DWORD effect, IFileOperationHost& host) const;

private:
    std::wstring m_folder;
};

} // namespace QV
