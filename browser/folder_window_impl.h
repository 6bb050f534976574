// The thumbnail control's decisions without its window: layout and scrolling,
// selection by mouse and keys, type-ahead, hover, what to paint and in which
// order, the periodic refresh check and the repaint of changed items. The window
// (browser/wx) binds events and draws; it reaches the screen through the host.
// The open folder is read under its lock one value at a time and no lock is held
// while calling the folder document or the host.
#pragma once

#include <string>
#include <vector>

#include "base/array_dword.h"
#include "base/coupling.h"
#include "browser/folder_geometry.h"
#include "folder/folder_state.h"
#include "platform/data_object.h"
#include "platform/file_operation.h"
#include "ui/virtual_keys.h"

class ImageLoaderRegistry;

namespace QV {

class CImageDataObject;
class Image;

// What the file operations ask of the clipboard (the toolkit's, in the window).
class IFolderClipboard {
public:
    virtual ~IFolderClipboard() = default;
    // The files the clipboard offers and whether they were cut; false when it
    // offers none.
    virtual bool GetFiles(std::vector<std::wstring>& paths, bool& cut) = 0;
    // The clipboard offers files or a picture, as far as is known without
    // waiting on the clipboard's owner (asked at every update of the commands).
    virtual bool OffersPaste() = 0;
    // The clipboard offers a picture (whether or not it reads).
    virtual bool HasImage() = 0;
    // The picture the clipboard offers; false when there is none that reads.
    virtual bool GetImage(Image& image) = 0;
    // Puts the object on the clipboard with a reference of its own; false
    // when the clipboard could not be had.
    virtual bool SetData(CImageDataObject* object) = 0;
};

// What the file operations work with: the window fills it once it can (the
// registry comes from the main window, which also saves captures through it).
struct FolderFileServices {
    IFolderClipboard* clipboard = nullptr;
    IFileOperationHost* fileHost = nullptr;
    const ImageLoaderRegistry* registry = nullptr;
};

// What the logic asks of the window.
class IFolderWindowHost {
public:
    enum class DragResult { NoDrag, NotDropped, Dropped };

    virtual ~IFolderWindowHost() = default;
    // A rectangle of client coordinates, or everything, must be painted again.
    virtual void InvalidateClient(const RECT& rect) = 0;
    virtual void InvalidateAll() = 0;
    virtual void UpdateScrollBars() = 0;
    virtual void SetFocusToWindow() = 0;
    virtual void ActivateToolTip(bool active) = 0;
    // The drag detection after a left press on a selected or newly selected item.
    virtual DragResult DragSelection(POINT screen) = 0;
    // The item context menu at a point of client coordinates.
    virtual void ShowContextMenu(POINT client) = 0;
    // Where an item's full text goes when drawn (layout coordinates); empty for none.
    virtual RECT FocusTextRect(int index, const RECT& cell) = 0;
};

// The settings the control reads; the window fills them from the archive.
struct FolderWindowSettings {
    SIZE thumbnail{100, 100};
    int annotationLines = 0;
    int lineHeight = 13;
    bool zoomThumbnails = true;
    bool doubleClickShowsFullScreen = false;
    bool toolTips = true;
    bool markers = true;
    bool showDescriptions = true;
    // The property ids shown under each thumbnail and in the detail rows.
    CArrayDWORD viewAnnotations{0};
    CArrayDWORD viewColumns{0, 1, 2, 3};

    // The program's settings ("ThumbCX", "ThumbCY", the annotation list's
    // length, "ZoomThumbnails", "DoubleClickShowsFullScreen", "ToolTips",
    // "Markers"); the line height stays.
    void ReadFromApplication();
};

class FolderWindowImpl {
public:
    // The matrix layout is chosen and measured.
    FolderWindowImpl(FolderState& state, Coupling* coupling, IFolderWindowHost& host);
    FolderWindowImpl(const FolderWindowImpl&) = delete;
    FolderWindowImpl& operator=(const FolderWindowImpl&) = delete;

    FolderWindowSettings settings;

    // 0 grid, 1 detail, 2 matrix; any other value is the matrix.
    void SetLayout(int type);
    FolderLayoutType GetLayoutType() const { return m_geometry.type; }
    const FolderGeometry& Geometry() const { return m_geometry; }
    // Re-measures and reloads every thumbnail when the thumbnail size setting
    // changed since the last measure.
    void CheckThumbnailSize();
    // The key already in force toggles the direction; another sorts ascending.
    void ArrangeBy(int key);
    void ArrangeByDirection(int key, bool ascending);
    // Repaint from the top, the load progress restarted.
    void Reset();

    // The new client size (a minimised window gives 0 x 0).
    void OnSize(SIZE client);
    // A scroll bar or the wheel asked for this offset.
    void ScrollTo(POINT offset);
    // Left press, double click, right release, mouse move and leave, side
    // buttons (1 back, 2 forward), virtual keys; points in client coordinates.
    // A left click that leaves the focus where it was, on the item pressed
    // and selected, fires the folder document's FocusChanged all the same,
    // so that the image pane shows that item's file when it shows another.
    void OnLButtonDown(POINT client, DWORD keys, POINT screen);
    void OnLButtonDblClk(POINT client, DWORD keys);
    void OnRButtonUp(POINT client, DWORD keys);
    void OnMouseMove(POINT client);
    void OnMouseLeave();
    void OnXButtonUp(int button);
    void OnKeyDown(UINT key, DWORD keys);
    // Nothing without a focus; a double click on an image may show it full screen.
    void OpenFocusItem(bool allowFullScreen);

    // The idle work: animated thumbnails, the zoom, the due refresh.
    void OnIdle();
    // Repaints only the items flagged changed by the workers and clears their
    // flags; a list that grew or shrank is laid out again first.
    void RedrawLoadedThumbnails();

    // The folder document's events and the application state's change.
    void OnFolderChanged();
    void OnFolderRefreshed();
    void OnSelectionChanged();
    void OnFocusChanged();
    void OnApplicationStateChanged();

    // The items to paint for an update rectangle (client coordinates), in
    // order: the rest, then the focused, then the hovered item. The first
    // becomes the folder's scan position. Empty for an empty folder.
    std::vector<int> ItemsToPaint(const RECT& update);
    // An item's full rectangle in layout coordinates (with the focused item's
    // text and the hovered matrix thumbnail's zoom).
    RECT ItemRect(int index);
    // The cell of an index in client coordinates.
    RECT ClientCell(int index) const { return m_geometry.CellToClient(m_geometry.CellRect(index)); }
    void InvalidateItem(int index);
    int HitTestClient(POINT client) const;

    int GetItemCount();
    int GetFocusIndex();
    int GetHoverIndex() const { return m_hover; }
    int GetDropTargetIndex() const { return m_dropTarget; }
    int GetZoom() const { return m_zoom.zoom; }
    // The detail rows have a description column: the setting is on and some
    // item has a description. Decided at every size step.
    bool ShowsDescriptions() const { return m_showDescriptions; }
    // Some item of the folder has a description (each read under the lock).
    bool HasDescriptions();
    // The name to select after the next refresh (file operations set it).
    std::wstring pendingName;

    // File operations on the open folder. Each throws std::logic_error when
    // the service it needs was not filled in.
    FolderFileServices services;
    // Files on the clipboard (or no picture) go into the folder, copied or
    // moved as they were copied or cut; else the picture becomes a new image
    // file. True when something was pasted.
    bool Paste();
    // The clipboard offers files or a picture: what Paste can take.
    bool CanPaste();
    // The selection onto the clipboard, announced as a cut or a copy, with
    // the focused image's picture when it is one. The folder's failure when
    // nothing is selected (the clipboard is then left alone).
    HRESULT CopyToClipboard(bool cut);
    // "paste" (the clipboard's files into the folder) and "properties" (the
    // file manager's properties of the folder, or of the selection when
    // `onFolder` is false and there is one). False for any other verb or when
    // nothing was done.
    bool InvokeShellVerb(const std::wstring& verb, bool onFolder);
    // Saves the image as "New Image.<ext>" (or the first free "New Image N")
    // in the format and with the options chosen for captures; never replaces a
    // file, also not one made meanwhile. The name is selected after the next
    // refresh. False, after an error box, when it could not be written.
    bool SaveNewImage(const Image& image);
    // Makes "New Folder" (or the first free "New Folder N", N up to 99) and
    // selects it after the next refresh; an error box when none can be made.
    bool NewFolder();
    // After a deletion: the first unselected item after the focus becomes
    // the only selected item; nothing changes when there is none.
    void FocusNextUnselected();
    // The selected item's name when exactly one is selected, else the
    // folder's, without its extension.
    std::wstring GetArchiveName();

    // Drag and drop. The item that a drop would go to (-1 for none), drawn
    // highlighted; the old and the new item are repainted.
    void SetDropTargetIndex(int index);
    // The item under a point of client coordinates that takes drops: within
    // its picture (an image's thumbnail bounds, else a 32 x 32 square, centred
    // in the cell) and a drop target; else -1.
    int DropCandidateAt(POINT client);
    // Scrolls one line while a drag hovers within half a thumbnail of the top
    // or bottom edge; true when it scrolled.
    bool AutoScroll(POINT client);
    // The selected items move to `index` of the list (the files stay).
    void MoveSelectedTo(int index);
    FolderState& State() { return m_state; }
    // The press point +- the drag slop, in screen coordinates.
    const RECT& DragStartRect() const { return m_dragStart; }
    // The control is dragging its own selection out.
    bool draggingOut = false;

private:
    void Measure();
    // The layout's size step and the description column's decision.
    void SizeStep();
    void UpdateShowDescriptions();
    void SetHoverItem(int index);
    void SelectIndex(int index, DWORD keys);
    void TypeAhead(wchar_t key);
    void EnsureFocusVisible();
    void ClearHover();
    void ScrollBackToTop();

    FolderState& m_state;
    Coupling* m_coupling;
    IFolderWindowHost& m_host;
    FolderGeometry m_geometry;
    SIZE m_measuredThumbnail{0, 0};
    FolderZoom m_zoom;
    int m_hover = -1;
    int m_dropTarget = -1;
    bool m_showDescriptions = false;
    RECT m_dragStart{0, 0, 0, 0};
};

}  // namespace QV
