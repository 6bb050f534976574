// The toolkit's drop target for a window that takes files: it turns the
// toolkit's drag calls into the drop calls of an IFileDropSink (client points,
// the key state and the effects as the drop logic knows them) and reads the
// dropped "text/uri-list" into paths. Used by the thumbnail control and the
// folder tree.
#pragma once

#include <string>
#include <vector>

#include <wx/dnd.h>

#include "platform/data_object.h"
#include "platform/win_types.h"

namespace QV {

class IFileDropSink {
public:
    virtual ~IFileDropSink() = default;
    // `allowed`: the effects the drag offers; each answers the effect a drop
    // would have there.
    virtual DWORD OnFileDragEnter(DWORD keyState, POINT client, DWORD allowed) = 0;
    virtual DWORD OnFileDragOver(DWORD keyState, POINT client, DWORD allowed) = 0;
    virtual void OnFileDragLeave() = 0;
    // The effect that was carried out.
    virtual DWORD OnFileDrop(const std::vector<std::wstring>& paths, DWORD keyState, POINT client, DWORD allowed) = 0;
};

class FileDropTarget : public wxDropTarget {
public:
    explicit FileDropTarget(IFileDropSink& sink);

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult defaultResult) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult defaultResult) override;
    void OnLeave() override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult defaultResult) override;

    static DWORD EffectOf(wxDragResult result);
    static wxDragResult ResultOf(DWORD effect);
    // MK_SHIFT, MK_CONTROL, MK_LBUTTON and MK_RBUTTON as they are now.
    static DWORD CurrentKeyState();

private:
    IFileDropSink& m_sink;
};

} // namespace QV
