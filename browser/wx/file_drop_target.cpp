/*
 * Translates between the toolkit's wxDragResult and the DROPEFFECT bits and forwards each drag
 * call with the key state read at that moment. Enter, over and leave go straight to the sink; the
 * dropped bytes are fetched only in OnData. The sink is held by reference, so it has to outlive
 * the target.
 */
#include "browser/wx/file_drop_target.h"

#include <wx/utils.h>

#include "folder/folder.h"
#include "platform/shell_namespace.h"

namespace QV {

FileDropTarget::FileDropTarget(IFileDropSink& sink) : m_sink(sink)
{
    // The base class takes ownership of this object. OnData casts it back to wxCustomDataObject,
    // so the two must keep the same type.
    SetDataObject(new wxCustomDataObject(wxDataFormat("text/uri-list")));
}

DWORD FileDropTarget::EffectOf(wxDragResult result)
{
    switch (result) {
    case wxDragCopy:
        return DROPEFFECT_COPY;
    case wxDragMove:
        return DROPEFFECT_MOVE;
    case wxDragLink:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

wxDragResult FileDropTarget::ResultOf(DWORD effect)
{
    // Several bits still give one result: move wins over copy, copy over link, so COPY | MOVE
    // becomes wxDragMove.
    if (effect & DROPEFFECT_MOVE)
        return wxDragMove;
    if (effect & DROPEFFECT_COPY)
        return wxDragCopy;
    if (effect & DROPEFFECT_LINK)
        return wxDragLink;
    return wxDragNone;
}

DWORD FileDropTarget::CurrentKeyState()
{
    const wxMouseState state = wxGetMouseState();
    return (state.ShiftDown() ? MK_SHIFT : 0) | (state.ControlDown() ? MK_CONTROL : 0) |
           (state.LeftIsDown() ? MK_LBUTTON : 0) | (state.RightIsDown() ? MK_RBUTTON : 0);
}

wxDragResult FileDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult defaultResult)
{
    return ResultOf(m_sink.OnFileDragEnter(CurrentKeyState(), POINT{x, y}, EffectOf(defaultResult)));
}

wxDragResult FileDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult defaultResult)
{
    return ResultOf(m_sink.OnFileDragOver(CurrentKeyState(), POINT{x, y}, EffectOf(defaultResult)));
}

void FileDropTarget::OnLeave()
{
    m_sink.OnFileDragLeave();
}

wxDragResult FileDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult defaultResult)
{
    std::vector<std::wstring> paths;
    if (GetData()) {
        const auto* data = static_cast<const wxCustomDataObject*>(GetDataObject());
        if (data->GetData() != nullptr && data->GetSize() > 0)
            paths = Platform::NamesOfUriList(std::string(static_cast<const char*>(data->GetData()), data->GetSize()));
    }
    // A drop that yields no path ends as a leave, so the sink still gets a closing call after its
    // enter.
    if (paths.empty()) {
        m_sink.OnFileDragLeave();
        return wxDragNone;
    }
    return ResultOf(m_sink.OnFileDrop(paths, CurrentKeyState(), POINT{x, y}, EffectOf(defaultResult)));
}

} // namespace QV
