// The browser's thumbnail pane: a window that draws the open folder's items
// itself (grid, detail rows or packed matrix), only the visible cells, through
// the renderer. The decisions are FolderWindowImpl's; this window binds the
// toolkit's events to them, keeps the scroll bars and paints. The folder is
// read under its lock one value at a time; no lock is held while drawing.
// It hosts overlay frames (it makes none itself) and shows the hovered item's
// information as its one tooltip.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/imaglist.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "base/coupling.h"
#include "base/wx/file_operation_host_wx.h"
#include "browser/folder_window_drop_adapter.h"
#include "browser/folder_window_impl.h"
#include "browser/scaled_thumbnails.h"
#include "browser/wx/file_drop_target.h"
#include "browser/wx/folder_clipboard_wx.h"
#include "folder/folder_item.h"
#include "folder/folder_state.h"
#include "ui/frames/frame_window_impl.h"
#include "ui/wx/frame_parent.h"
#include "ui/wx/menu_resource_wx.h"
#include "ui/wx/tool_tip_window_impl.h"

namespace QV {
class CRender;
}

class wxDataObject;
class wxGUIEventLoop;

class CFolderCtrl : public wxWindow,
                    public FrameWindowImpl<CFolderCtrl>,
                    public ToolTipWindowImpl<CFolderCtrl>,
                    private QV::IFolderWindowHost,
                    public QV::IFileDropSink {
public:
    using TickSource = std::function<DWORD()>;
    // Runs the drag of the selection; the toolkit's drop source unless a test
    // puts something else in.
    using DragDropFunction = std::function<wxDragResult(wxDataObject& data)>;

    // The idle work's period.
    static constexpr int kTickMilliseconds = 50;

    // Subscribes to the folder document's events; the matrix layout.
    CFolderCtrl(wxWindow* parent, Coupling* coupling, FolderState& state);
    ~CFolderCtrl() override;

    QV::FolderWindowImpl& Logic() { return m_logic; }
    QV::CFolderWindowDropAdapter<CFolderCtrl>& DropAdapter() { return m_dropAdapter; }

    // The formats new images are saved in (the main window's registry); the
    // file operations fail loudly without it.
    void SetImageLoaderRegistry(const ImageLoaderRegistry* registry) { m_logic.services.registry = registry; }
    // The commands on the open folder (see FolderWindowImpl).
    bool Paste() { return m_logic.Paste(); }
    bool CanPaste() { return m_logic.CanPaste(); }
    HRESULT CopyToClipboard(bool cut) { return m_logic.CopyToClipboard(cut); }
    bool InvokeShellVerb(const std::wstring& verb, bool onFolder) { return m_logic.InvokeShellVerb(verb, onFolder); }
    bool SaveNewImage(const QV::Image& image) { return m_logic.SaveNewImage(image); }
    bool NewFolder() { return m_logic.NewFolder(); }
    void FocusNextUnselected() { m_logic.FocusNextUnselected(); }
    std::wstring GetArchiveName() { return m_logic.GetArchiveName(); }

    // The item menu shown on a right click (its first popup).
    static constexpr UINT kItemMenuResource = 179;
    // Which of the menu's commands show a check; none unless the main
    // window tells.
    QV::CheckableCommand checkableCommand;

    // For tests: the drag detection's clock and the drag itself.
    void SetTickSource(TickSource source) { m_tickSource = std::move(source); }
    void SetDragDropFunction(DragDropFunction function) { m_dragDrop = std::move(function); }
    QV::FileDropTarget* GetFileDropTarget() { return m_fileDropTarget; }

    // What the toolkit's drop target hands over (IFileDropSink).
    DWORD OnFileDragEnter(DWORD keyState, POINT client, DWORD allowed) override;
    DWORD OnFileDragOver(DWORD keyState, POINT client, DWORD allowed) override;
    void OnFileDragLeave() override;
    DWORD OnFileDrop(const std::vector<std::wstring>& paths, DWORD keyState, POINT client, DWORD allowed) override;
    // These three fade the new picture in over the old one.
    void SetLayout(int type);
    // Reads the settings again; a new thumbnail size reloads the thumbnails.
    void CheckThumbnailSize();
    void ArrangeBy(int key);
    void ArrangeByDirection(int key, bool ascending);
    void Reset();
    // The frame calls these after the workers' notifications.
    void RedrawLoadedThumbnails() { m_logic.RedrawLoadedThumbnails(); }
    void UpdateScrollBars() override;
    void OnIdle() { m_logic.OnIdle(); }
    // One tick of the control's clock: while shown, the idle work and a
    // drag's scrolling near the edges. The control's own timer calls it until
    // the owner takes over with its clock of the same period (one wake-up and
    // one idle pass of the toolkit fewer per tick).
    void Tick();
    void StopOwnClock() { m_timer.Stop(); }

    // The frame host's side: the frames' parent, and its re-layout (the
    // layout's size step, the scroll bars, a full repaint).
    IFrameParent& GetFrameParent() { return m_frameParent; }
    void RelayoutFrames();
    // Switched off whenever the hovered item changes and on again over an
    // item, whose information it then shows when the "ToolTips" setting is on.
    void ActivateToolTip(bool active) override;

    // What one paint drew, for tests: the items in drawing order.
    const std::vector<int>& LastPainted() const { return m_lastPainted; }
    int PaintCount() const { return m_paintCount; }
    // An item's picture in its cell (client coordinates) as the current layout
    // draws it: the thumbnail (an animation's current page, a folder's preview
    // moved clear of its icon) and, without one or for a folder, the icon. The
    // rectangle a fitted thumbnail took (empty for the matrix's crop or none).
    // The matrix keeps the item's thumbnail as scaled for its cell and copies
    // it at the next paint; without the item it is scaled as it is drawn.
    RECT DrawItemGraphic(QV::CRender& render, const QV::FolderItemDrawInfo& info, int index, const RECT& cell,
                         const QV::FolderItem* item = nullptr);
    // The matrix thumbnails scaled for their cells (for tests and benchmarks).
    QV::ScaledThumbnails& ScaledMatrixThumbnails() { return m_scaledThumbnails; }

private:
    // IFolderWindowHost
    void InvalidateClient(const RECT& rect) override;
    void InvalidateAll() override;
    void SetFocusToWindow() override;
    DragResult DragSelection(POINT screen) override;
    void ShowContextMenu(POINT client) override;
    RECT FocusTextRect(int index, const RECT& cell) override;

    using DetectInputKind = QV::CFolderWindowDropAdapter<CFolderCtrl>::DetectInput;
    // Runs the detection loop after a left press; true when a drag starts.
    bool DetectDrag();
    // One input of the running detection; ends its loop when it is over.
    void DetectInput(DetectInputKind input, POINT screen);
    // While a left press is handled: input goes to the running detection,
    // and waits (deferred) once the detection has ended, as it would wait in
    // the queue. False when no press is being handled.
    bool TakenByDetection(wxEvent& event, DetectInputKind input);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnAuxUp(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnTimer(wxTimerEvent& event);

    // The hovered item's information; empty with the tips off or no hover.
    wxString ItemToolTipText();
    void ReadSettings();
    // The program's folder (0) and item (1) icons at 16 or 32 pixels, for
    // items that have no type icon yet; null without the toolkit's icons.
    const wxImageList* OwnIcons(bool small);
    void DrawItems(QV::CRender& render, const RECT& update);
    // Scales the matrix thumbnails of the items about to be painted that have
    // no picture for their cells yet, on several threads, before they are drawn.
    void PrepareMatrixThumbnails(SIZE box);
    void DrawItem(QV::CRender& render, int index);
    void FolderChanged();
    void FolderRefreshed();
    void SelectionChanged() { m_logic.OnSelectionChanged(); }
    void FocusChanged() { m_logic.OnFocusChanged(); }

    Coupling* m_coupling;
    FolderState& m_state;
    FrameParent<CFolderCtrl> m_frameParent{this};
    QV::FolderWindowImpl m_logic;
    wxTimer m_timer;
    std::vector<int> m_lastPainted;
    int m_paintCount = 0;
    std::unique_ptr<wxImageList> m_ownIcons[2];
    QV::ScaledThumbnails m_scaledThumbnails;
    // The matrix cell box the kept thumbnails were scaled for.
    SIZE m_scaledBox{0, 0};
    QV::FolderClipboardWx m_clipboard;
    QV::FileOperationHostWx m_fileHost;
    QV::CFolderWindowDropAdapter<CFolderCtrl> m_dropAdapter{*this};
    QV::FileDropTarget* m_fileDropTarget = nullptr;  // owned by the window
    TickSource m_tickSource;
    DragDropFunction m_dragDrop;
    // The detection's own loop while it runs; null otherwise.
    wxGUIEventLoop* m_detectLoop = nullptr;
    bool m_pressing = false;
    std::vector<std::unique_ptr<wxEvent>> m_deferred;
};
