/*
 * Shows a folder's items as a scrollable grid, matrix or detail list and passes the toolkit's
 * events to m_logic, which holds the geometry, layout and hover state that painting reads back. A
 * paint runs through OnPaint, DrawItems, DrawItem and DrawItemGraphic into an off-screen picture;
 * item data is copied under the folder's lock and drawn after it is released. A left press can run
 * a nested event loop that tells a click from a drag, and input arriving meanwhile goes to that
 * detection or waits. A timer drives the idle work and the scrolling during a drag.
 */
#include "browser/wx/folder_ctrl.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "base/application.h"
#include "base/color_helpers.h"
#include "base/wx/system_image_list.h"
#include "base/wx/toolkit_globals.h"
#include "browser/folder_item_annotation.h"
#include "browser/scaled_thumbnails.h"
#include "imaging/image_data_object.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/stretch_blit.h"
#include "imaging/uri_list_data_object.h"
#include "imaging/wx/fade_in.h"
#include "imaging/wx/image_data_object_wx.h"
#include "imaging/wx/image_list_draw.h"
#include "imaging/wx/window_snapshot.h"
#include "imaging/wx/wx_draw_target.h"
#include "platform/text_canvas.h"
#include "platform/tick_count.h"
#include "ui/wx/controls/hot_key_ctrl.h"
#include "ui/wx/frame_window_events.h"
#include "ui/wx/menu_command_id.h"

namespace {

constexpr UINT kTpmRightButton = 0x0002;
// How often the drag detection looks at the clock when no input comes.
constexpr int kDetectTickMilliseconds = 20;

// The selection's drag: the toolkit's drop source, which shows the cursor of
// items moved within their folder when the adapter asks for it.
class FolderDropSource : public wxDropSource {
public:
    FolderDropSource(wxDataObject& data, wxWindow* window, QV::CFolderWindowDropAdapter<CFolderCtrl>& adapter)
        : wxDropSource(data, window), m_window(window), m_adapter(adapter)
    {
    }

    // Returning true tells the toolkit that the cursor is already set, false lets it show its own
    // drag cursor. m_cursorSet remembers whether this object changed the window's cursor, so that
    // it is put back once and not at every call.
    bool GiveFeedback(wxDragResult effect) override
    {
        bool itemsMoveCursor = false;
        m_adapter.GiveFeedback(QV::FileDropTarget::EffectOf(effect), itemsMoveCursor);
        if (itemsMoveCursor && g_ToolkitGlobals.moveItemsCursor.IsOk()) {
            m_window->SetCursor(g_ToolkitGlobals.moveItemsCursor);
            m_cursorSet = true;
            return true;
        }
        // Back to the toolkit's drag cursors once the items are over something else.
        if (m_cursorSet)
            m_window->SetCursor(wxNullCursor);
        m_cursorSet = false;
        return false;
    }

    ~FolderDropSource() override
    {
        // The drag can end while the move cursor is still showing, with no further feedback call
        // to put it back.
        if (m_cursorSet)
            m_window->SetCursor(wxNullCursor);
    }

private:
    wxWindow* m_window;
    bool m_cursorSet = false;
    QV::CFolderWindowDropAdapter<CFolderCtrl>& m_adapter;
};

bool IsEmptyRect(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Rectangles that do not overlap would give negative sizes here; they come back as all zeros,
// which IsEmptyRect recognizes.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return IsEmptyRect(r) ? RECT{0, 0, 0, 0} : r;
}

// The key flags the folder's selection takes.
DWORD KeyFlags(const wxKeyboardState& state)
{
    return (state.ControlDown() ? MK_CONTROL : 0) | (state.ShiftDown() ? MK_SHIFT : 0);
}

POINT ToPoint(const wxPoint& p)
{
    return POINT{p.x, p.y};
}

// The thumbnail into the box round the centre: scaled down to fit, never up.
// The rectangle it took; empty when there was nothing to draw.
RECT DrawFittedThumbnail(QV::CRender& render, const QV::Image& image, int page, POINT centre, SIZE box)
{
    if (image.Pages.empty())
        return RECT{0, 0, 0, 0};
    // A negative page number shows the first page and one past the end shows the last, so a page
    // count that shrank cannot index outside the list.
    const QV::Page& shown = image.Pages[std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0, page)), 0,
                                                               image.Pages.size() - 1)];
    const RECT bounds = image.GetBoundingRect();
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    if (w <= 0 || h <= 0)
        return RECT{0, 0, 0, 0};
    // A page may cover only part of the image's bounds, as animation frames do. Its offset within
    // them is kept in both branches below, so the frames stay in place relative to each other.
    const RECT place = shown.GetRect();
    if (w > box.cx || h > box.cy) {
        // The scale is a fixed-point number in which 4096 stands for 1. An image of 400 x 200 in a
        // box of 100 x 100 gives min(1024, 2048) = 1024, a quarter, and so becomes 100 x 50 with
        // its proportions kept.
        const int factor = std::min(MulDiv(box.cx, 4096, w), MulDiv(box.cy, 4096, h));
        const int sw = MulDiv(place.right - place.left, factor, 4096);
        const int sh = MulDiv(place.bottom - place.top, factor, 4096);
        const int left = centre.x + MulDiv(place.left, factor, 4096) - MulDiv(w, factor, 4096) / 2;
        const int top = centre.y + MulDiv(place.top, factor, 4096) - MulDiv(h, factor, 4096) / 2;
        // A very narrow page can scale down to zero pixels; it is kept at least one pixel wide and
        // high.
        const RECT destination{left, top, left + std::max(1, sw), top + std::max(1, sh)};
        render.StretchPage(RECT{0, 0, shown.GetWidth(), shown.GetHeight()}, destination, shown);
        return destination;
    }
    const int left = centre.x + place.left - w / 2;
    const int top = centre.y + place.top - h / 2;
    render.DrawPage(shown, left, top);
    return RECT{left, top, left + shown.GetWidth(), top + shown.GetHeight()};
}

// The matrix's square crop: the centred square of the page stretched into
// the centred square of the box, or the page unscaled when it fits. False
// for an empty page.
bool PlaceCroppedThumbnail(const QV::Page& page, POINT centre, SIZE box, const RECT& visible, RECT& source,
                           RECT& destination)
{
    const int w = page.GetWidth();
    const int h = page.GetHeight();
    if (w <= 0 || h <= 0)
        return false;
    // One pixel inside the visible area on each side. The destination is fitted to it below, which
    // matters when the zoom makes a thumbnail larger than its cell at the window's edge.
    const RECT inside{visible.left + 1, visible.top + 1, visible.right - 1, visible.bottom - 1};
    source = RECT{0, 0, w, h};
    destination = RECT{centre.x - w / 2, centre.y - h / 2, centre.x - w / 2 + w, centre.y - h / 2 + h};
    // Larger than the box both ways: a 300 x 200 page in a 96 x 96 box gives side 200, the source
    // from 50 to 250 across and 0 to 200 down, and a 96 x 96 destination.
    if (w > box.cx && h > box.cy) {
        const int side = std::min(w, h);
        source = RECT{(w - side) / 2, (h - side) / 2, (w - side) / 2 + side, (h - side) / 2 + side};
        const int target = std::min(box.cx, box.cy);
        destination = RECT{centre.x - target / 2, centre.y - target / 2, centre.x - target / 2 + target,
                           centre.y - target / 2 + target};
    } else if (w > box.cx || h > box.cy) {
        // Larger one way only: the middle part, unscaled.
        const int cw = std::min(w, static_cast<int>(box.cx));
        // A 300 x 80 page in a 96 x 96 box gives cw 96 and ch 80: the source runs from 102 to 198
        // across and the full height down. Source and destination have equal sizes, so nothing is
        // scaled.
        const int ch = std::min(h, static_cast<int>(box.cy));
        source = RECT{(w - cw) / 2, (h - ch) / 2, (w - cw) / 2 + cw, (h - ch) / 2 + ch};
        destination = RECT{centre.x - cw / 2, centre.y - ch / 2, centre.x - cw / 2 + cw, centre.y - ch / 2 + ch};
    }
    destination = QV::MoveRectInside(destination, inside);
    return true;
}

// The matrix's square crop of the thumbnail's first page. With the scaled
// thumbnails, the picture scaled for an earlier paint is copied when the part
// and size are the same.
void DrawCroppedThumbnail(QV::CRender& render, const QV::Image& image, POINT centre, SIZE box, const RECT& visible,
                          QV::ScaledThumbnails* scaled, const void* item)
{
    if (image.Pages.empty())
        return;
    const QV::Page& page = image.Pages.front();
    RECT source{};
    RECT destination{};
    if (!PlaceCroppedThumbnail(page, centre, box, visible, source, destination))
        return;
    if (scaled == nullptr) {
        render.StretchPage(source, destination, page);
        return;
    }
    const SIZE size{destination.right - destination.left, destination.bottom - destination.top};
    // The item's address, the part, the size and the arithmetic together identify a kept picture.
    // PrepareMatrixThumbnails works out the same values through PlaceCroppedThumbnail; if the two
    // callers passed different arguments, the prepared pictures would not be found here.
    const QV::ScaledPagePart& part = scaled->Get(item, page, source, size, QV::CurrentPixelArithmetic());
    QV::DrawScaledPagePart(part, destination.left, destination.top, render.GetSurface());
}

}  // namespace

CFolderCtrl::CFolderCtrl(wxWindow* parent, Coupling* coupling, FolderState& state)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxHSCROLL | wxWANTS_CHARS | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_coupling(coupling),
      m_state(state),
      m_logic(state, coupling, *this),
      m_timer(this),
      m_tickSource([] { return QV::Platform::GetTickCount(); })
{
    // The logic reaches the clipboard and the file operations through these pointers to members,
    // so it must not use them beyond the control's lifetime.
    m_logic.services.clipboard = &m_clipboard;
    m_logic.services.fileHost = &m_fileHost;
    // SetDropTarget hands ownership to the window; m_fileDropTarget is a plain pointer to it and
    // must not be deleted here.
    m_fileDropTarget = new QV::FileDropTarget(*this);
    SetDropTarget(m_fileDropTarget);
    // The toolkit then erases nothing before a paint, which avoids flicker but obliges OnPaint to
    // fill its whole update area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_logic.settings.lineHeight = QV::MeasureStartupTextHeight();
    ReadSettings();
    Bind(wxEVT_PAINT, &CFolderCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CFolderCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CFolderCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CFolderCtrl::OnLeftDClick, this);
    Bind(wxEVT_LEFT_UP, &CFolderCtrl::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CFolderCtrl::OnRightDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CFolderCtrl::OnCaptureLost, this);
    Bind(wxEVT_RIGHT_UP, &CFolderCtrl::OnRightUp, this);
    // The toolkit asks for a context menu as the right button goes down; the
    // control shows its menu as the button comes up (after the selection
    // follows the click), so only a request from the keyboard goes on to the
    // main window.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent& event) {
        // The toolkit reports the default position when the request came from the keyboard. A
        // request made with the mouse stops here because it is not skipped.
        if (event.GetPosition() == wxDefaultPosition)
            event.Skip();
    });
    Bind(wxEVT_MOTION, &CFolderCtrl::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CFolderCtrl::OnLeave, this);
    Bind(wxEVT_AUX1_UP, &CFolderCtrl::OnAuxUp, this);
    Bind(wxEVT_AUX2_UP, &CFolderCtrl::OnAuxUp, this);
    Bind(wxEVT_MOUSEWHEEL, &CFolderCtrl::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CFolderCtrl::OnKeyDown, this);
    for (const auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                            wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                            wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CFolderCtrl::OnScroll, this);
    Bind(wxEVT_TIMER, &CFolderCtrl::OnTimer, this);
    // After the control's own mouse handlers: the frames see each event first.
    BindFrameWindowEvents(*this);
    m_state.FolderChanged.Add(this, &CFolderCtrl::FolderChanged);
    m_state.FolderRefreshed.Add(this, &CFolderCtrl::FolderRefreshed);
    m_state.SelectionChanged.Add(this, &CFolderCtrl::SelectionChanged);
    m_state.FocusChanged.Add(this, &CFolderCtrl::FocusChanged);
    // A search starts its list afresh: scrolled back, laid out again, repainted.
    m_state.SearchStarted.Add(this, &CFolderCtrl::Reset);
    // The logic is told the client size before the layout is chosen, so the first layout has a
    // real area to work with.
    const wxSize client = GetClientSize();
    m_logic.OnSize(SIZE{client.x, client.y});
    m_logic.SetLayout(QV::kFolderLayoutMatrix);  // nothing shown yet: no fade
    m_timer.Start(kTickMilliseconds);
}

CFolderCtrl::~CFolderCtrl()
{
    // m_state is only referenced and may live on after the control. A subscription left behind
    // would call into a destroyed object, so each one added in the constructor is removed here.
    m_timer.Stop();
    m_state.FolderChanged.Remove(this);
    m_state.FolderRefreshed.Remove(this);
    m_state.SelectionChanged.Remove(this);
    m_state.FocusChanged.Remove(this);
    m_state.SearchStarted.Remove(this);
}

void CFolderCtrl::ReadSettings()
{
    m_logic.settings.ReadFromApplication();
}

// Builds the program's own icon list on first use, one list per size. While the global icons are
// not loaded it returns null and keeps nothing, so a later call tries again.
const wxImageList* CFolderCtrl::OwnIcons(bool small)
{
    std::unique_ptr<wxImageList>& list = m_ownIcons[small ? 0 : 1];
    if (!list) {
        if (!g_ToolkitGlobals.folderIcon.IsOk() || !g_ToolkitGlobals.itemIcon.IsOk())
            return nullptr;
        const int side = small ? 16 : 32;
        list = std::make_unique<wxImageList>(side, side, true, 2);
        // The order fixes the indices: the folder icon is 0 and the item icon 1, as
        // DrawItemGraphic expects.
        for (const wxIcon* icon : {&g_ToolkitGlobals.folderIcon, &g_ToolkitGlobals.itemIcon}) {
            wxBitmap bitmap;
            bitmap.CopyFromIcon(*icon);
            // The list takes pictures of one size only, so an icon of another size is rescaled to
            // fit it.
            if (bitmap.GetWidth() != side || bitmap.GetHeight() != side)
                bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(side, side, wxIMAGE_QUALITY_HIGH));
            list->Add(bitmap);
        }
    }
    return list.get();
}

void CFolderCtrl::SetLayout(int type)
{
    // The snapshot has to be taken before the layout changes, since the fade starts from the old
    // appearance. The two arranging methods follow the same order.
    QV::WindowSnapshot snapshot(*this);
    m_logic.SetLayout(type);
    QV::FadeIn(snapshot);
}

void CFolderCtrl::ArrangeBy(int key)
{
    QV::WindowSnapshot snapshot(*this);
    m_logic.ArrangeBy(key);
    QV::FadeIn(snapshot);
}

void CFolderCtrl::ArrangeByDirection(int key, bool ascending)
{
    QV::WindowSnapshot snapshot(*this);
    m_logic.ArrangeByDirection(key, ascending);
    QV::FadeIn(snapshot);
}

void CFolderCtrl::CheckThumbnailSize()
{
    // The settings are read again first, so that the logic checks the thumbnail size against the
    // current values.
    ReadSettings();
    m_logic.CheckThumbnailSize();
}

void CFolderCtrl::UpdateScrollBars()
{
    const QV::FolderScrollState& scroll = m_logic.Geometry().scroll;
    // The toolkit's bars start at 0: a centred grid's negative offset shows as 0.
    const auto bar = [this](int orientation, int position, int page, int extent) {
        // A range of zero hides the bar. With a client height of 600 and an extent of 500
        // everything fits and no bar is shown; with an extent of 900 the thumb covers 600 of 900.
        if (page >= extent)
            SetScrollbar(orientation, 0, 0, 0);
        else
            SetScrollbar(orientation, std::max(0, position), page, extent);
    };
    bar(wxHORIZONTAL, scroll.offset.x, scroll.client.cx, scroll.extent.cx);
    bar(wxVERTICAL, scroll.offset.y, scroll.client.cy, scroll.extent.cy);
}

void CFolderCtrl::InvalidateClient(const RECT& rect)
{
    // The background is not erased, because OnPaint fills the update area itself.
    RefreshRect(wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), false);
}

void CFolderCtrl::InvalidateAll()
{
    Refresh(false);
}

void CFolderCtrl::SetFocusToWindow()
{
    SetFocus();
}

void CFolderCtrl::ActivateToolTip(bool active)
{
    // The base class switches the tip window; the text is then set again, because the hovered item
    // may have changed while tips were off.
    ToolTipWindowImpl<CFolderCtrl>::ActivateToolTip(active);
    if (active)
        UpdateToolTip(ItemToolTipText());
}

wxString CFolderCtrl::ItemToolTipText()
{
    // Empty when tips are switched off or no item is under the pointer. OnMotion relies on that to
    // leave the frames' own tip alone.
    const int hover = m_logic.GetHoverIndex();
    if (!m_logic.settings.toolTips || hover < 0)
        return wxString();
    return wxString(m_state.GetFolder()->GetItemInfoTip(hover));
}

void CFolderCtrl::RelayoutFrames()
{
    const wxSize client = GetClientSize();
    // The logic recomputes its geometry first, because UpdateScrollBars reads the extent and
    // offset from it.
    m_logic.OnSize(SIZE{client.x, client.y});
    UpdateScrollBars();
    LayoutFrames();
    Refresh(false);
}

// Runs the whole drag of the selected items and returns when it is over. NoDrag means that no drag
// took place, either because the press turned out to be a click or because the selection could not
// be given as a list of URIs; the other two results tell whether a target took the items.
QV::IFolderWindowHost::DragResult CFolderCtrl::DragSelection(POINT)
{
    if (!DetectDrag())
        return DragResult::NoDrag;
    std::string uris;
    if (FAILED(m_state.GetFolder()->GetUIObjectOfSelected(uris)))
        return DragResult::NoDrag;
    QV::CUriListDataObject* files = QV::CUriListDataObject::CreateInstance(std::move(uris));
    QV::CImageDataObject* wrapper = QV::CImageDataObject::CreateInstance();
    wrapper->SetInnerDataObject(files);
    // The local reference is given up as soon as the wrapper has the object, and the wrapper's own
    // reference likewise once CImageDataObjectWx has it. Neither pointer may be used after its
    // Release.
    files->Release();
    // Announced as a copy: a file manager that takes the drop copies unless told otherwise.
    wrapper->SetDropEffect(false);
    QV::CImageDataObjectWx data(wrapper);
    wrapper->Release();
    // The drag blocks here while events are still delivered, so calls can reach m_logic before it
    // ends. The flag is set for exactly that time and marks the drag as the control's own.
    m_logic.draggingOut = true;
    wxDragResult result = wxDragNone;
    // When m_dragDrop is set it stands in for the toolkit's drag and supplies the result itself.
    if (m_dragDrop) {
        result = m_dragDrop(data);
    } else {
        FolderDropSource source(data, this, m_dropAdapter);
        result = source.DoDragDrop(wxDrag_AllowMove);
    }
    m_logic.draggingOut = false;
    // A cancelled drag, an error and a refusal by the target all count as not dropped.
    const bool dropped = result == wxDragCopy || result == wxDragMove || result == wxDragLink;
    return dropped ? DragResult::Dropped : DragResult::NotDropped;
}

// Decides whether a left press becomes a drag by running a nested event loop inside the press
// handler. While m_detectLoop is set, the mouse and key handlers feed their input through
// TakenByDetection to DetectInput, which asks the adapter and ends the loop once it has decided.
// The timer supplies turns without input, so a press held still can be decided too.
bool CFolderCtrl::DetectDrag()
{
    using Input = DetectInputKind;
    m_dropAdapter.BeginDetect(MK_LBUTTON, m_tickSource());
    // With the mouse captured, moves and the release still arrive when the pointer leaves the
    // window.
    if (!HasCapture())
        CaptureMouse();
    wxGUIEventLoop loop;
    m_detectLoop = &loop;
    // Looks at the clock when no input comes: a held press starts the drag.
    wxTimer clock;
    clock.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DetectInput(Input::None, POINT{0, 0}); });
    clock.Start(kDetectTickMilliseconds);
    // An input that came with the press itself (a hold past the delay) ends it at once.
    DetectInput(Input::None, POINT{0, 0});
    // The turn above may already have decided and cleared m_detectLoop. The loop must not be run
    // then, because nothing would be left to end it.
    if (m_detectLoop != nullptr)
        loop.Run();
    clock.Stop();
    m_detectLoop = nullptr;
    // The capture may have been lost during the loop, and releasing one that is not held is an
    // error in the toolkit.
    if (HasCapture())
        ReleaseMouse();
    return m_dropAdapter.IsDragStarted();
}

void CFolderCtrl::DetectInput(DetectInputKind input, POINT screen)
{
    // Once a decision has been made, a late timer tick or capture loss has no effect.
    if (m_detectLoop == nullptr)
        return;
    if (m_dropAdapter.DetectTurn(input, screen, m_tickSource())) {
        // The first turn comes before the loop runs, and a loop that is not running cannot be told
        // to exit. Clearing the pointer is enough then, since DetectDrag checks it before calling
        // Run.
        if (m_detectLoop->IsRunning())
            m_detectLoop->Exit();
        m_detectLoop = nullptr;
    }
}

DWORD CFolderCtrl::OnFileDragEnter(DWORD keyState, POINT client, DWORD allowed)
{
    m_dropAdapter.DragEnter(keyState, client, allowed);
    return allowed;
}

DWORD CFolderCtrl::OnFileDragOver(DWORD keyState, POINT client, DWORD allowed)
{
    m_dropAdapter.DragOver(keyState, client, allowed);
    return allowed;
}

void CFolderCtrl::OnFileDragLeave()
{
    m_dropAdapter.DragLeave();
}

DWORD CFolderCtrl::OnFileDrop(const std::vector<std::wstring>& paths, DWORD keyState, POINT client, DWORD allowed)
{
    // The folder watcher re-reads the folder afterwards; the dropped files show then.
    m_dropAdapter.Drop(paths, keyState, client, allowed, *m_logic.services.fileHost);
    return allowed;
}

void CFolderCtrl::ShowContextMenu(POINT client)
{
    // The menu is tracked by the coupling, so without one no menu is shown.
    if (m_coupling == nullptr)
        return;
    const QV::Platform::MenuResource resource = QV::Platform::LoadMenuResource(kItemMenuResource);
    if (resource.empty() || !resource.front().IsPopup())
        return;
    const std::unique_ptr<wxMenu> menu = QV::MakeMenu(resource.front().items, checkableCommand);
    const wxPoint screen = ClientToScreen(wxPoint(client.x, client.y));
    // TrackPopupMenu takes screen coordinates. The menu is destroyed when this method returns, so
    // its pointer must not be kept.
    m_coupling->TrackPopupMenu(menu.get(), kTpmRightButton, screen.x, screen.y);
}

// Works out where DrawItem puts the focused item's wrapped text in the grid, using the same width,
// style and top edge. If one of them changes, the other has to follow, or the rectangle no longer
// matches what is painted. An item without text gives an empty rectangle.
RECT CFolderCtrl::FocusTextRect(int index, const RECT& cell)
{
    std::wstring text;
    {
        const QV::RefPtr<QV::Folder> folder = m_state.GetFolder();
        QV::CAutoLock lock(folder->GetLock());
        const QV::RefPtr<QV::FolderItem> item = folder->GetItem(index);
        if (item)
            item->GetPropertyLines(m_logic.settings.viewAnnotations, text);
    }
    if (text.empty())
        return RECT{0, 0, 0, 0};
    // Measured on a one-pixel picture: the fonts are those of every paint.
    QV::CRender measure;
    if (!measure.Create(RECT{0, 0, 1, 1}, nullptr))
        return RECT{0, 0, 0, 0};
    // Two pixels of margin on each side, as in DrawItem. In a cell from 100 to 220 the text may be
    // 116 wide; if it measures 80, it starts at 100 + (120 - 80) / 2 = 120.
    const int width = cell.right - cell.left - 4;
    const RECT box = measure.MeasureText(RECT{0, 0, std::max(1, width), 10000}, text, 0,
                                         DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    const int textWidth = box.right - box.left;
    const int left = cell.left + (cell.right - cell.left - textWidth) / 2;
    const int top = cell.bottom - m_logic.Geometry().cell.textHeight - 2;
    return RECT{left, top, left + textWidth, top + (box.bottom - box.top)};
}

void CFolderCtrl::OnPaint(wxPaintEvent&)
{
    // The toolkit needs a paint DC in every paint handler, even when nothing is drawn, or the area
    // stays marked for repainting.
    wxPaintDC dc(this);
    ++m_paintCount;
    QV::WxDrawTarget target(dc);
    QV::CRender render;
    if (!render.CreateFromClipBox(target))
        return;
    // The off-screen picture covers just the area to repaint. It is filled completely first,
    // because no erased background lies under it.
    const RECT update = render.GetRect();
    render.Fill(&update, QV::RenderColors.Background);
    DrawItems(render, update);
    render.BlitToTarget();
}

void CFolderCtrl::FolderChanged()
{
    // Kept pictures are found by item address, and a new item could be given the address of an old
    // one. They are dropped before the logic turns to the new folder.
    m_scaledThumbnails.Clear();
    m_logic.OnFolderChanged();
}

void CFolderCtrl::FolderRefreshed()
{
    // Items may have gone: their kept pictures with them.
    m_scaledThumbnails.Clear();
    m_logic.OnFolderRefreshed();
}

void CFolderCtrl::Reset()
{
    m_scaledThumbnails.Clear();
    m_logic.Reset();
}

// Paints the items that touch the update area. In the matrix, missing scaled thumbnails are
// prepared together before the items are drawn one by one; an empty list gives a message across
// the whole client area instead.
void CFolderCtrl::DrawItems(QV::CRender& render, const RECT& update)
{
    // The kept thumbnails serve the matrix's cells of one size only.
    const QV::FolderCellSize& cell = m_logic.Geometry().cell;
    // The other layouts have a box of zero, so leaving the matrix also drops the kept pictures,
    // and the test further down skips the preparation.
    const SIZE box = m_logic.GetLayoutType() == QV::kFolderLayoutMatrix ? SIZE{cell.boxWidth, cell.boxHeight}
                                                                         : SIZE{0, 0};
    if (box.cx != m_scaledBox.cx || box.cy != m_scaledBox.cy) {
        m_scaledThumbnails.Clear();
        m_scaledBox = box;
    }
    // Kept as a member because PrepareMatrixThumbnails goes through the same indices.
    m_lastPainted = m_logic.ItemsToPaint(update);
    if (m_lastPainted.empty()) {
        const wxSize client = GetClientSize();
        // A filter can hide every item of a folder that has some.
        const bool filtered = m_coupling != nullptr && m_coupling->HasFilterText();
        render.DrawText(RECT{0, 0, client.x, client.y},
                        filtered ? L"No files match the current filter" : L"Empty Folder", 0,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE, QV::RenderColors.BackgroundText);
        return;
    }
    if (box.cx > 0 && box.cy > 0)
        PrepareMatrixThumbnails(box);
    for (const int index : m_lastPainted)
        DrawItem(render, index);
}

// Works in two steps: under the folder's lock it collects the thumbnails that have no kept picture
// of the needed part and size, then it has them scaled with the lock released.
// DrawCroppedThumbnail picks up the results.
void CFolderCtrl::PrepareMatrixThumbnails(SIZE box)
{
    const QV::FolderCellSize& size = m_logic.Geometry().cell;
    const wxSize client = GetClientSize();
    const RECT visible{0, 0, client.x, client.y};
    // The hovered thumbnail may be zooming: it is scaled as it is drawn.
    const int hover = m_logic.settings.zoomThumbnails ? m_logic.GetHoverIndex() : -1;
    const QV::PixelArithmetic arithmetic = QV::CurrentPixelArithmetic();
    std::vector<QV::ScaledThumbnails::Wanted> wanted;
    const QV::RefPtr<QV::Folder> folder = m_state.GetFolder();
    {
        QV::CAutoLock lock(folder->GetLock());
        for (const int index : m_lastPainted) {
            const QV::RefPtr<QV::FolderItem> held = folder->GetItem(index);
            // The list can have changed since the indices were computed, so an index may have no
            // item any more.
            if (!held || index == hover)
                continue;
            // Read through a const item: one without a thumbnail gets no empty image made.
            const QV::FolderItem& item = *held;
            // What DrawItemGraphic crops: the first page of a still image's thumbnail.
            const QV::Image& image = *item.m_image;
            const bool animated = (image.Flags & QV::ImageFlagAnimated) != 0 && image.Pages.size() >= 2;
            // These conditions must match the choice of the cropped drawing in DrawItemGraphic;
            // otherwise pictures would be scaled that no paint uses.
            if (image.Pages.empty() || !(item.IsImage() || item.IsFolderPreview()) || item.IsFolder() || animated)
                continue;
            const RECT cell = m_logic.ClientCell(index);
            const POINT centre{cell.left + size.halfWidth, cell.top + size.halfHeight};
            const QV::Page& page = image.Pages.front();
            RECT source{};
            RECT destination{};
            if (!PlaceCroppedThumbnail(page, centre, box, visible, source, destination))
                continue;
            const SIZE scaled{destination.right - destination.left, destination.bottom - destination.top};
            // A repaint of thumbnails scaled before only looks them up.
            if (!m_scaledThumbnails.Holds(&item, page, source, scaled, arithmetic))
                wanted.push_back(QV::ScaledThumbnails::Wanted{&item, page, source, scaled, arithmetic});
        }
    }
    // Scaled outside the folder's lock: the thumbnail worker goes on meanwhile.
    m_scaledThumbnails.Prepare(wanted);
}

// Draws one item in layers: the selection fill, the graphic, the text over it and last the
// annotation box. What it needs from the item is copied first under the folder's lock, so the
// drawing itself does not hold the lock.
void CFolderCtrl::DrawItem(QV::CRender& render, int index)
{
    const QV::RefPtr<QV::Folder> folder = m_state.GetFolder();
    QV::FolderItemDrawInfo info;
    std::wstring name;
    std::wstring lines;
    std::vector<std::wstring> values;
    DWORD flags = 0;
    const QV::FolderLayoutType type = m_logic.GetLayoutType();
    const QV::FolderItem* key = nullptr;
    {
        QV::CAutoLock lock(folder->GetLock());
        const QV::RefPtr<QV::FolderItem> item = folder->GetItem(index);
        if (!item)
            return;  // the list shrank since it was counted
        // The address serves only as the key to the kept thumbnails. The reference to the item
        // ends with this block, so the pointer must not be dereferenced afterwards.
        key = item.get();
        item->GetDrawInfo(info, true);
        name = item->GetDisplayName();
        flags = item->GetFlags();
        if (type == QV::kFolderLayoutNormal)
            item->GetPropertyLines(m_logic.settings.viewAnnotations, lines);
        else if (type == QV::kFolderLayoutDetail)
            item->GetPropertyTexts(m_logic.settings.viewColumns, values);
    }
    const int focus = folder->GetFocus();
    const QV::FolderGeometry& geometry = m_logic.Geometry();
    const RECT cell = m_logic.ClientCell(index);
    const QV::SharedColors& colors = QV::RenderColors;
    const bool selected = (flags & QV::FolderItem::Selected) != 0;
    const bool focused = index == focus;
    COLORREF text = colors.BackgroundText;
    COLORREF back = colors.Background;
    // The whole item: the focused item's name, drawn whole, may reach below
    // its cell, over the next row, which its box then covers.
    const RECT whole = geometry.CellToClient(m_logic.ItemRect(index));
    if (index == m_logic.GetDropTargetIndex() || selected) {
        // A drop target takes precedence over the selection and gets a contrasting shade of the
        // highlight. A focused selected item gets the plain highlight, and other selected items a
        // mix with the background. Focus without selection gives no fill.
        const COLORREF fill = index == m_logic.GetDropTargetIndex() ? QV::ContrastColor(colors.Highlight, 32)
                              : focused                           ? colors.Highlight
                                                                  : QV::AverageColor(colors.Background, colors.Highlight);
        render.Fill(&whole, fill);
        text = colors.HighlightText;
        back = colors.Highlight;
    } else if (whole.bottom > cell.bottom) {
        // Only the part below the cell needs clearing, since OnPaint has already filled the cell
        // with the background.
        const RECT below{whole.left, cell.bottom, whole.right, whole.bottom};
        render.Fill(&below, back);
    }
    const QV::FolderCellSize& size = geometry.cell;
    // The rectangle is empty for icons and for the matrix's crops, so the blending under the
    // grid's text applies only to fitted thumbnails.
    const RECT picture = DrawItemGraphic(render, info, index, cell, key);
    // The name: under the thumbnail in the grid, beside it in the detail rows,
    // at the bottom of large matrix cells for everything but images.
    if (geometry.type == QV::kFolderLayoutNormal) {
        // The box of a focused item is 10000 high, the height FocusTextRect measures with. For a
        // cell bottom of 150 and a text height of 30 it runs from 118 to 10118; other items stop
        // at the cell's bottom and end in an ellipsis.
        if (!lines.empty()) {
            // The focused item's text is drawn whole, below its cell if need be.
            const RECT box{cell.left + 2, cell.bottom - size.textHeight - 2, cell.right - 2,
                           focused ? cell.bottom - size.textHeight + 9998 : cell.bottom};
            // Where the text lies over the thumbnail, the picture is blended towards the
            // background colour to keep the text readable.
            const RECT over = Intersect(box, picture);
            if (!IsEmptyRect(over))
                render.BlendColor(&over, back);
            const int style = focused ? DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL
                                      : DT_CENTER | DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS;
            render.DrawText(box, lines, 0, style, text);
        }
    } else if (geometry.type == QV::kFolderLayoutDetail) {
        // "Label:" right-aligned in a column as wide as the widest, the value after it.
        RECT area{cell.left + size.cellWidth + 2, cell.top + 2, cell.right, cell.bottom};
        const std::wstring description = info.image.GetDescription();
        if (m_logic.ShowsDescriptions()) {
            // The description takes the right half of the text area.
            const int middle = (area.left + area.right) / 2;
            // The area is halved even when this item has no description, so that the columns line
            // up from row to row.
            area.right = middle;
            if (!description.empty())
                render.DrawText(RECT{middle + 4, cell.top + 2, cell.right, cell.bottom}, description, 0,
                                DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL, text);
        }
        const QV::CArrayDWORD& columns = m_logic.settings.viewColumns;
        std::vector<std::wstring> labels;
        int labelWidth = 0;
        for (int k = 0; k < columns.GetSize(); ++k) {
            // The low 16 bits of a column entry select the column; the upper bits are masked off
            // here.
            labels.push_back(Application::GetColumnName(static_cast<int>(columns[k] & 0xFFFF)) + L":");
            const RECT measured = render.MeasureText(area, labels.back(), 0, DT_RIGHT | DT_SINGLELINE);
            labelWidth = std::max(labelWidth, static_cast<int>(measured.right - measured.left));
        }
        // Four pixels separate label and value. If the widest label measures 60, labels end 60
        // pixels from the left of the area and values start at 64.
        labelWidth += 4;
        const int line = m_logic.settings.lineHeight;
        for (std::size_t k = 0; k < labels.size(); ++k) {
            const int top = area.top + static_cast<int>(k) * line;
            render.DrawText(RECT{area.left, top, area.left + labelWidth - 4, top + line}, labels[k], 0,
                            DT_RIGHT | DT_SINGLELINE, text);
            // An item may supply fewer values than there are columns; the label is then drawn with
            // nothing after it.
            if (k < values.size())
                render.DrawText(RECT{area.left + labelWidth, top, area.right, top + line}, values[k], 0,
                                DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS, text);
        }
    } else if (QV::MatrixShowsName(cell, info.isImage)) {
        // A band one text line high plus two pixels. It is blended whatever lies under it, because
        // DrawItemGraphic reports no rectangle for a crop.
        const RECT box{cell.left, cell.bottom - m_logic.settings.lineHeight - 2, cell.right, cell.bottom};
        render.BlendColor(&box, back);
        render.DrawText(box, name, 0, DT_CENTER | DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS, text);
    }
    // The annotation box at the top-right of cells large enough to read it.
    const RECT area{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    if (QV::ShowsAnnotationBox(geometry.type, cell, m_logic.settings.markers) && QV::HasItemAnnotation(info)) {
        const std::wstring annotation = QV::FormatItemAnnotation(info);
        if (!annotation.empty()) {
            const int style = DT_RIGHT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
            // Only the measured size is used; the box is then moved to the right edge. With the
            // area's right at 148 and a width of 30 the text lies from 118 to 148 and its frame
            // from 116 to 150, the cell's edge.
            RECT box = render.MeasureText(area, annotation, 1, style);
            const int width = box.right - box.left;
            box.right = area.right;
            box.left = area.right - width;
            RECT frame{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
            render.BlendColor(&frame, back);
            render.DrawText(box, annotation, 1, style, QV::ContrastColor(text, 32));
        }
    }
}

// Draws the thumbnail, the icon or, for a folder with a preview, both. Still images in the matrix
// are cropped to the box; animations, folder previews and the other layouts are fitted whole. It
// returns the rectangle of a fitted thumbnail and an empty one otherwise.
RECT CFolderCtrl::DrawItemGraphic(QV::CRender& render, const QV::FolderItemDrawInfo& info, int index,
                                  const RECT& cell, const QV::FolderItem* item)
{
    const QV::FolderGeometry& geometry = m_logic.Geometry();
    const QV::FolderCellSize& size = geometry.cell;
    const POINT centre{cell.left + size.halfWidth, cell.top + size.halfHeight};
    RECT picture{0, 0, 0, 0};
    const bool drawsThumbnail = !info.image.Pages.empty() && (info.isImage || info.isFolderPreview);
    if (drawsThumbnail) {
        // Only an animation steps through its pages; other images show their first.
        const bool animated = (info.image.Flags & QV::ImageFlagAnimated) != 0 && info.image.Pages.size() >= 2;
        if (geometry.type == QV::kFolderLayoutMatrix && !info.isFolder && !animated) {
            // The hovered thumbnail grows towards its full size as the zoom runs.
            SIZE box{size.boxWidth, size.boxHeight};
            if (index == m_logic.GetHoverIndex() && m_logic.settings.zoomThumbnails) {
                const RECT bounds = info.image.GetBoundingRect();
                const int zoom = m_logic.GetZoom();
                // The zoom is a percentage of the way from the box to the thumbnail's full size: a
                // box of 96, a thumbnail 256 wide and a zoom of 50 give 96 + 160 * 50 / 100 = 176.
                // A thumbnail smaller than the box leaves it unchanged, as does a zoom of 0, so
                // the kept picture is used then.
                box.cx += std::max(0, static_cast<int>(bounds.right - bounds.left) - box.cx) * zoom / 100;
                box.cy += std::max(0, static_cast<int>(bounds.bottom - bounds.top) - box.cy) * zoom / 100;
            }
            const wxSize client = GetClientSize();
            // The zooming thumbnail changes size at every tick: scaled as it is drawn.
            const bool zoomed = box.cx != size.boxWidth || box.cy != size.boxHeight;
            DrawCroppedThumbnail(render, info.image, centre, box, RECT{0, 0, client.x, client.y},
                                 zoomed || item == nullptr ? nullptr : &m_scaledThumbnails, item);
        } else {
            // A folder's preview sits right of and below its icon.
            const POINT at = info.isFolder ? POINT{centre.x + 10, centre.y + 4} : centre;
            picture = DrawFittedThumbnail(render, info.image, animated ? info.currentPage : 0, at,
                                          SIZE{size.boxWidth, size.boxHeight});
        }
    }
    // A folder gets its icon even when it has a preview. The icon comes after the preview, so it
    // lies on top where the two overlap.
    if (!drawsThumbnail || info.isFolder) {
        const bool small = QV::FolderIconSize(size) == 16;
        const int half = QV::FolderIconSize(size) / 2;
        // A folder's preview leaves its icon at the top-left.
        const int x = centre.x - half - (info.isFolderPreview ? 10 : 0);
        const int y = centre.y - half - (info.isFolderPreview ? 4 : 0);
        // An index of zero or more refers to the system's image list, a negative one to the
        // program's own icons. When the list in question is not available, no icon is drawn.
        if (info.iconIndex >= 0) {
            if (const wxImageList* icons = QV::GetSystemImageList(small))
                QV::DrawImageListImage(*icons, info.iconIndex, render, x, y);
        } else if (const wxImageList* own = OwnIcons(small)) {
            QV::DrawImageListImage(*own, info.isFolder ? 0 : 1, render, x, y);
        }
    }
    return picture;
}

void CFolderCtrl::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    m_logic.OnSize(SIZE{client.x, client.y});
    // Skipping lets the toolkit's own handling of the size follow.
    event.Skip();
}

void CFolderCtrl::OnLeftDown(wxMouseEvent& event)
{
    if (TakenByDetection(event, DetectInputKind::LButtonDown))
        return;
    const wxPoint screen = ClientToScreen(event.GetPosition());
    // The logic may start a drag from inside this call, which runs a nested event loop. While
    // m_pressing is set, TakenByDetection claims the input that arrives, so no handler enters the
    // logic a second time in the middle of the press.
    m_pressing = true;
    m_logic.OnLButtonDown(ToPoint(event.GetPosition()), KeyFlags(event), ToPoint(screen));
    m_pressing = false;
    // What came after the detection ended waited for the press to be handled.
    for (std::unique_ptr<wxEvent>& waiting : m_deferred)
        GetEventHandler()->QueueEvent(waiting.release());
    // The events have been released to the queue, so only empty pointers are left. They are queued
    // rather than handled directly and so arrive in their order after this handler.
    m_deferred.clear();
}

void CFolderCtrl::OnLeftDClick(wxMouseEvent& event)
{
    // The second press of a double click counts as a plain button press for the detection.
    if (TakenByDetection(event, DetectInputKind::LButtonDown))
        return;
    m_logic.OnLButtonDblClk(ToPoint(event.GetPosition()), KeyFlags(event));
}

void CFolderCtrl::OnRightUp(wxMouseEvent& event)
{
    if (TakenByDetection(event, DetectInputKind::RButtonUp))
        return;
    m_logic.OnRButtonUp(ToPoint(event.GetPosition()), KeyFlags(event));
}

void CFolderCtrl::OnLeftUp(wxMouseEvent& event)
{
    if (TakenByDetection(event, DetectInputKind::LButtonUp))
        return;
    event.Skip();
}

void CFolderCtrl::OnRightDown(wxMouseEvent& event)
{
    if (TakenByDetection(event, DetectInputKind::RButtonDown))
        return;
    event.Skip();
}

void CFolderCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The toolkit requires this event to be handled by a window that captures the mouse. It
    // carries no position, so the point is zero.
    DetectInput(DetectInputKind::CaptureLost, POINT{0, 0});
}

// Sorts an input event by the state of the press. Without a press the caller handles it as usual;
// while the detection is undecided it is passed on as an input; after the decision, with the press
// still being handled, a copy is kept until OnLeftDown is done. True means that the caller must
// leave the event alone.
bool CFolderCtrl::TakenByDetection(wxEvent& event, DetectInputKind input)
{
    if (!m_pressing)
        return false;
    if (m_detectLoop == nullptr) {
        // The toolkit's event lives only as long as its handler, so a copy is kept.
        m_deferred.emplace_back(event.Clone());
        return true;
    }
    POINT screen{0, 0};
    // Only mouse events have a position; a key leaves the point at zero.
    if (const auto* mouse = dynamic_cast<const wxMouseEvent*>(&event))
        screen = ToPoint(ClientToScreen(mouse->GetPosition()));
    DetectInput(input, screen);
    return true;
}

void CFolderCtrl::OnMotion(wxMouseEvent& event)
{
    if (TakenByDetection(event, DetectInputKind::MouseMove))
        return;
    m_logic.OnMouseMove(ToPoint(event.GetPosition()));
    // The frames' walk ran first and set their tip (none over an item): the
    // hovered item's tip is the control's own.
    const wxString tip = ItemToolTipText();
    if (!tip.empty())
        UpdateToolTip(tip);
    event.Skip();
}

void CFolderCtrl::OnLeave(wxMouseEvent& event)
{
    m_logic.OnMouseLeave();
    event.Skip();
}

void CFolderCtrl::OnAuxUp(wxMouseEvent& event)
{
    // The side buttons have no input kind of their own and count as a mouse move at their
    // position, as does the wheel.
    if (TakenByDetection(event, DetectInputKind::MouseMove))
        return;
    m_logic.OnXButtonUp(event.GetButton() == wxMOUSE_BTN_AUX1 ? 1 : 2);
}

void CFolderCtrl::OnWheel(wxMouseEvent& event)
{
    if (TakenByDetection(event, DetectInputKind::MouseMove))
        return;
    const QV::FolderScrollState& scroll = m_logic.Geometry().scroll;
    // A full notch gives three lines of a third of a cell each. With a cell height of 150, one
    // notch away from the user gives 3 * 50 and moves the offset up by 150. The lower limit of 1
    // on the delta prevents a division by zero.
    const int lines = event.GetWheelRotation() / std::max(1, event.GetWheelDelta()) * 3;
    const int step = std::max(1, m_logic.Geometry().cell.cellHeight / 3);
    m_logic.ScrollTo(POINT{scroll.offset.x, scroll.offset.y - lines * step});
}

void CFolderCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (TakenByDetection(event, event.GetKeyCode() == WXK_ESCAPE ? DetectInputKind::Escape : DetectInputKind::None))
        return;
    const int code = event.GetKeyCode();
    // Enter on the number pad is treated as the ordinary Return key.
    const UINT key = code == WXK_NUMPAD_ENTER ? UINT{QV::VK_RETURN} : QV::VirtualKeyFromWx(code);
    // Other keys (Tab, Delete, the function keys) go on to the frame's shortcuts.
    const bool handled = key == QV::VK_RETURN || (key >= QV::VK_PRIOR && key <= QV::VK_DOWN) ||
                         (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
    if (!handled) {
        event.Skip();
        return;
    }
    // The event is not skipped, so keys the folder handles do not also reach the frame's
    // shortcuts.
    m_logic.OnKeyDown(key, KeyFlags(event));
}

void CFolderCtrl::OnScroll(wxScrollWinEvent& event)
{
    const QV::FolderScrollState& scroll = m_logic.Geometry().scroll;
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    // The new position is not limited here: a line up at offset 0 gives a negative value, and the
    // bottom is the full extent rather than the last page. ScrollTo receives these values as they
    // are.
    int position = vertical ? scroll.offset.y : scroll.offset.x;
    const int line = vertical ? scroll.lineStep.cy : scroll.lineStep.cx;
    const int page = vertical ? scroll.client.cy : scroll.client.cx;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        position = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        position = vertical ? scroll.extent.cy : scroll.extent.cx;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        position -= line;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        position += line;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        position -= page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        position += page;
    else
        position = event.GetPosition();
    // One event scrolls one direction, so the other offset is passed back unchanged.
    m_logic.ScrollTo(vertical ? POINT{scroll.offset.x, position} : POINT{position, scroll.offset.y});
}

void CFolderCtrl::OnTimer(wxTimerEvent&)
{
    Tick();
}

void CFolderCtrl::Tick()
{
    // Hidden behind the slide show or another view, the control neither
    // animates nor refreshes its folder; a refresh due waits for its return.
    if (!IsShownOnScreen())
        return;
    m_logic.OnIdle();
    // The timer event carries no position, so the pointer is read directly. The scrolling can
    // therefore go on while the pointer rests in one place during a drag.
    if (m_dropAdapter.IsDragOver())
        m_dropAdapter.AutoScroll(ToPoint(ScreenToClient(wxGetMousePosition())));
}
