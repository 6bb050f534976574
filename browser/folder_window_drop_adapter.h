// The thumbnail control as a drag source and a drop target, apart from the
// toolkit: the drag detection after a press (one turn at a time, the window
// runs the loop and the clock), what a running drag of the selection answers,
// and, while something is dragged over the control, which item or the folder
// would take the drop, with which effect, and the drop itself (files copied or
// moved by the target folder, or the selection rearranged in the list).
// `T` is the control: it gives its FolderWindowImpl through Logic().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/shell_item.h"
#include "browser/folder_window_impl.h"
#include "browser/shell_drop_target.h"

namespace QV {

template <class T>
class CFolderWindowDropAdapter {
public:
    // After this long a held press starts a drag without moving.
    static constexpr DWORD kDragDelayMilliseconds = 500;

    // What a turn of the detection took from the queue.
    enum class DetectInput { None, MouseMove, LButtonDown, LButtonUp, RButtonDown, RButtonUp, Escape, CaptureLost };

    explicit CFolderWindowDropAdapter(T& control) : m_control(control) {}
    CFolderWindowDropAdapter(const CFolderWindowDropAdapter&) = delete;
    CFolderWindowDropAdapter& operator=(const CFolderWindowDropAdapter&) = delete;

    // The detection starts: the button held (MK_LBUTTON or MK_RBUTTON) drops,
    // the other cancels; `now` in milliseconds.
    void BeginDetect(DWORD buttons, DWORD now)
    {
        m_dragStarted = false;
        m_dropMask = 0;
        m_cancelMask = 0;
        if ((buttons & MK_LBUTTON) != 0) {
            m_dropMask = MK_LBUTTON;
            m_cancelMask = MK_RBUTTON;
        } else if ((buttons & MK_RBUTTON) != 0) {
            m_dropMask = MK_RBUTTON;
            m_cancelMask = MK_LBUTTON;
        }
        m_detectStart = now;
    }

    // One turn: true when the detection is over, IsDragStarted() then telling
    // whether a drag starts. A button or Escape ends it as it stands; a move
    // out of the press's slop rectangle (screen coordinates), or a hold longer
    // than the delay, starts the drag.
    bool DetectTurn(DetectInput input, POINT screen, DWORD now)
    {
        switch (input) {
        case DetectInput::Escape:
        case DetectInput::LButtonDown:
        case DetectInput::LButtonUp:
        case DetectInput::RButtonDown:
        case DetectInput::RButtonUp:
        case DetectInput::CaptureLost:
            return true;
        case DetectInput::MouseMove: {
            const RECT& slop = m_control.Logic().DragStartRect();
            if (screen.x < slop.left || screen.x >= slop.right || screen.y < slop.top || screen.y >= slop.bottom)
                m_dragStarted = true;
            break;
        }
        case DetectInput::None:
            break;
        }
        if (now - m_detectStart > kDragDelayMilliseconds)
            m_dragStarted = true;
        return m_dragStarted;
    }
    bool IsDragStarted() const { return m_dragStarted; }

    // A running drag of the selection: go on (S_OK), drop or cancel.
    HRESULT QueryContinueDrag(bool escapePressed, DWORD keyState)
    {
        if (escapePressed || (keyState & m_cancelMask) != 0) {
            m_dragStarted = false;
            return DRAGDROP_S_CANCEL;
        }
        if ((keyState & m_dropMask) != 0)
            return S_OK;
        return m_dragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    }

    // `itemsMoveCursor` tells the window to show the cursor of items moved
    // within their own folder (the result is then S_OK).
    HRESULT GiveFeedback(DWORD, bool& itemsMoveCursor)
    {
        FolderWindowImpl& logic = m_control.Logic();
        itemsMoveCursor = m_dragStarted && !m_target && logic.GetDropTargetIndex() >= 0 && logic.draggingOut;
        if (itemsMoveCursor)
            return S_OK;
        return m_dragStarted ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK;
    }

    // Something is dragged over the control; points in client coordinates;
    // `effect` holds the effects the source allows and receives the one a drop
    // would have.
    HRESULT DragEnter(DWORD keyState, POINT client, DWORD& effect)
    {
        // No item can equal this: the first DragOver always looks for a target.
        m_control.Logic().SetDropTargetIndex(kNoTargetYet);
        m_dragOver = true;
        return DragOver(keyState, client, effect);
    }

    HRESULT DragOver(DWORD keyState, POINT client, DWORD& effect)
    {
        FolderWindowImpl& logic = m_control.Logic();
        const int candidate = logic.DropCandidateAt(client);
        if (candidate != logic.GetDropTargetIndex()) {
            logic.SetDropTargetIndex(candidate);
            m_target = TargetOf(candidate);
        }
        if (m_target) {
            Narrow(logic.GetDropTargetIndex(), effect);
            effect = m_target->DragOver(keyState, effect);
            return S_OK;
        }
        effect = logic.draggingOut ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
        return S_OK;
    }

    HRESULT DragLeave()
    {
        m_dragOver = false;
        m_target.reset();
        if (m_control.Logic().GetDropTargetIndex() != -1)
            m_control.Logic().SetDropTargetIndex(-1);
        return S_OK;
    }

    // The dropped files (absolute paths or URIs) go to the target under the
    // point through `host`; without a target, the control's own selection
    // dropped onto one of its items moves there in the list. `effect` receives
    // what was done.
    HRESULT Drop(const std::vector<std::wstring>& paths, DWORD keyState, POINT client, DWORD& effect,
                 IFileOperationHost& host)
    {
        FolderWindowImpl& logic = m_control.Logic();
        // The target under the point decides, also for a drop that came without an entry.
        if (m_dragOver)
            DragOver(keyState, client, effect);
        else
            DragEnter(keyState, client, effect);
        if (m_target) {
            effect = effect == DROPEFFECT_NONE ? DROPEFFECT_NONE : m_target->Drop(paths, effect, host);
        } else if (logic.draggingOut && logic.GetDropTargetIndex() >= 0) {
            logic.MoveSelectedTo(logic.GetDropTargetIndex());
        } else {
            effect = DROPEFFECT_NONE;
        }
        DragLeave();
        return S_OK;
    }

    bool IsDragOver() const { return m_dragOver; }
    // The folder a drop would go to now; empty for none.
    std::wstring GetTargetFolder() const { return m_target ? m_target->GetFolder() : std::wstring(); }

    // Called from the control's idle work: scrolls near the edges while a drag is over it.
    void AutoScroll(POINT client)
    {
        if (m_dragOver)
            m_control.Logic().AutoScroll(client);
    }

private:
    static constexpr int kNoTargetYet = -2;

    // A drag of the selection, or during a search, may not drop onto the
    // folder itself nor onto one of the dragged items.
    void Narrow(int index, DWORD& effect)
    {
        FolderWindowImpl& logic = m_control.Logic();
        if (!logic.draggingOut && !logic.State().searchActive)
            return;
        if (index < 0 || logic.State().GetFolder()->IsItemSelected(index))
            effect = DROPEFFECT_NONE;
    }

    // The folder that takes a drop onto the item, or onto the open folder for -1.
    std::optional<ShellDropTarget> TargetOf(int index)
    {
        const RefPtr<Folder> folder = m_control.Logic().State().GetFolder();
        CShellItem item;
        const HRESULT result = index < 0 ? folder->CreateViewObject(item) : folder->GetItemDropTarget(index, item);
        std::wstring path;
        if (FAILED(result) || !item.GetPath(path) || path.empty())
            return std::nullopt;
        return ShellDropTarget(path);
    }

    T& m_control;
    bool m_dragStarted = false;
    bool m_dragOver = false;
    DWORD m_cancelMask = 0;
    DWORD m_dropMask = 0;
    DWORD m_detectStart = 0;
    std::optional<ShellDropTarget> m_target;
};

} // namespace QV
