/*
 * Drives the thumbnail control without owning a window: mouse, key, idle and folder events come
 * in, selection changes go to the folder state, and repaints, scroll bars, tips and drags are
 * requested from the host. Arrangement lives in one geometry object whose item count is a cached
 * copy, so handlers refresh it before they hit-test or compute rectangles. Cells are measured
 * first, then the extent, then the offset is clamped against it. Paste, copy and new-image saving
 * work through the services; a created file's name waits in `pendingName` until a folder refresh
 * can select it.
 */
#include "browser/folder_window_impl.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "base/application.h"
#include "base/file.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/status.h"
#include "base/text_format.h"
#include "browser/new_folder.h"
#include "browser/shell_drop_target.h"
#include "formats/image_loader_registry.h"
#include "imaging/image_data_object.h"
#include "imaging/uri_list_data_object.h"
#include "platform/file_handle.h"
#include "platform/file_manager.h"
#include "platform/shell_namespace.h"
#include "platform/string_table.h"
#include "ui/dialogs/image_loader_choice.h"

namespace QV {

namespace {

// How far the pointer may move after a press before it counts as a drag.
constexpr int kDragSlop = 5;
// How far round an item its repaint reaches (its selection frame and shadow).
constexpr int kInvalidateMargin = 3;
// The square round a non-image item's centre that takes drops.
constexpr int kDropIconSide = 32;

// String-table texts of the file operations.
constexpr unsigned kDestinationFileError = 122;    // "The destination file '%s' cannot be opened or created."
constexpr unsigned kNewImageNumbered = 326;        // "New Image %d"
constexpr unsigned kNewImage = 327;                // "New Image"
constexpr UINT kFileErrorStyle = MB_OK | MB_ICONHAND;

// Turns a service pointer that was not supplied into an exception naming it, instead of a null
// dereference deep inside a paste or copy. Callers get a reference and need no further check.
template <typename T>
T& Need(T* service, const char* what)
{
    if (service == nullptr)
        throw std::logic_error(std::string("The thumbnail control's file operations have no ") + what + ".");
    return *service;
}

// Takes the path by value because the stripping edits the string in place; the caller's path stays
// whole.
std::wstring NameOfPath(std::wstring path)
{
    StripToFileName(path);
    return path;
}

RECT Offset(const RECT& rect, int dx, int dy)
{
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// An empty `b` adds nothing. Without that test a zero rectangle would pull the result to the
// origin: {200,100,300,200} joined with {0,0,0,0} would become {0,0,300,200}.
RECT Union(const RECT& a, const RECT& b)
{
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

void FolderWindowSettings::ReadFromApplication()
{
    // All values are copied within one read callback. `lineHeight` is not among them and keeps
    // what was set elsewhere, although the grid's measuring depends on it too.
    g_Application.ReadSettings([this](const ApplicationSettings& read) {
        thumbnail = SIZE{read.ThumbCX, read.ThumbCY};
        annotationLines = read.ViewAnnotations.GetSize();
        zoomThumbnails = read.ZoomThumbnails;
        doubleClickShowsFullScreen = read.DoubleClickShowsFullScreen;
        toolTips = read.ToolTips;
        markers = read.Markers;
        showDescriptions = read.ShowDescriptions;
        viewAnnotations = read.ViewAnnotations;
        viewColumns = read.ViewColumns;
    });
}

// Measuring already asks the state for its folder and count, so the state must hold a folder by
// now. The host is not called here. `coupling` may be null and is tested where it is used.
FolderWindowImpl::FolderWindowImpl(FolderState& state, Coupling* coupling, IFolderWindowHost& host)
    : m_state(state), m_coupling(coupling), m_host(host)
{
    m_geometry.type = kFolderLayoutMatrix;
    Measure();
}

int FolderWindowImpl::GetItemCount()
{
    return m_state.GetFolder()->GetCount();
}

int FolderWindowImpl::GetFocusIndex()
{
    return m_state.GetFolder()->GetFocus();
}

// Sets the cell sizes and the count but neither extent nor offset; callers follow it with an
// extent update where those must change.
void FolderWindowImpl::Measure()
{
    m_geometry.itemCount = GetItemCount();
    // Remembered so that CheckThumbnailSize can tell whether the setting has moved since the cells
    // were last computed.
    m_measuredThumbnail = settings.thumbnail;
    switch (m_geometry.type) {
    case kFolderLayoutNormal:
        m_geometry.cell = MeasureNormalCells(settings.thumbnail, settings.annotationLines, settings.lineHeight);
        break;
    case kFolderLayoutDetail:
        m_geometry.cell = MeasureDetailCells(settings.thumbnail);
        break;
    case kFolderLayoutMatrix:
        // Only this arrangement's cell depends on the count and the client size, so both must be
        // current before the call.
        m_geometry.cell = FitMatrixCells(settings.thumbnail, m_geometry.itemCount, m_geometry.scroll.client);
        break;
    }
}

// The steps depend on each other: cells need the new type, the extent needs the cells, and
// bringing the focus into view needs the extent to clamp against. The offset starts from zero
// because the old one was measured in another arrangement's rows.
void FolderWindowImpl::SetLayout(int type)
{
    m_geometry.type = ToFolderLayoutType(type);
    m_geometry.scroll.offset = POINT{0, 0};
    Measure();
    m_geometry.UpdateExtent(true, settings.thumbnail);
    UpdateShowDescriptions();
    m_host.InvalidateAll();
    EnsureFocusVisible();
    m_state.GetFolder()->ResetLoadProgress();
    ClearHover();
    m_host.UpdateScrollBars();
    m_host.InvalidateAll();
}

void FolderWindowImpl::CheckThumbnailSize()
{
    // Compared before Measure, which overwrites the remembered size; the other way round the two
    // would always be equal and the folder would not be refreshed.
    const bool changed = settings.thumbnail.cx != m_measuredThumbnail.cx ||
                         settings.thumbnail.cy != m_measuredThumbnail.cy;
    Measure();
    if (changed)
        m_state.RefreshFolder(true);
}

void FolderWindowImpl::ArrangeBy(int key)
{
    // Choosing the current key again flips the direction, and a different key starts ascending:
    // key 2 ascending, then 2 again gives descending, then 3 gives ascending.
    const bool ascending = m_state.arrangeBy.load() == key ? !m_state.ascending.load() : true;
    ArrangeByDirection(key, ascending);
}

void FolderWindowImpl::ArrangeByDirection(int key, bool ascending)
{
    // SortFolder takes no arguments, so key and direction have to be in the state before it runs.
    m_state.arrangeBy = key;
    m_state.ascending = ascending;
    m_state.SortFolder();
    if (m_coupling)
        m_coupling->SetProgress(key);
    m_host.InvalidateAll();
}

void FolderWindowImpl::Reset()
{
    m_host.InvalidateAll();
    m_geometry.itemCount = GetItemCount();
    m_geometry.scroll.offset = POINT{0, 0};
    m_geometry.UpdateExtent(true, settings.thumbnail);
    m_state.GetFolder()->ResetLoadProgress();
    ClearHover();
    m_host.UpdateScrollBars();
}

void FolderWindowImpl::OnSize(SIZE client)
{
    // Negative sizes are raised to zero, so the extent and scroll arithmetic work with a client
    // area of at least 0 x 0.
    m_geometry.scroll.client = SIZE{std::max(0, static_cast<int>(client.cx)), std::max(0, static_cast<int>(client.cy))};
    m_geometry.itemCount = GetItemCount();
    // The matrix is left out because its cell is fitted again when the extent is updated.
    if (m_geometry.type != kFolderLayoutMatrix)
        Measure();
    SizeStep();
    m_host.UpdateScrollBars();
    m_host.InvalidateAll();
}

void FolderWindowImpl::SizeStep()
{
    m_geometry.OnSize(settings.thumbnail);
    UpdateShowDescriptions();
}

void FolderWindowImpl::UpdateShowDescriptions()
{
    // The other arrangements leave the flag as it was. HasDescriptions stands last in the
    // condition because it may walk the whole folder; an empty list or a disabled setting spares
    // that.
    if (m_geometry.type == kFolderLayoutDetail)
        m_showDescriptions = m_geometry.itemCount > 0 && settings.showDescriptions && HasDescriptions();
}

bool FolderWindowImpl::HasDescriptions()
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    const int count = folder->GetCount();
    for (int i = 0; i < count; ++i) {
        FolderItemDrawInfo info;
        {
            // The lock is taken per item and released before the description is read, so another
            // thread can use the folder between items. The list may shrink meanwhile, which is why
            // a missing item ends the loop although the count promised more.
            CAutoLock lock(folder->GetLock());
            const RefPtr<FolderItem> item = folder->GetItem(i);
            if (!item)
                break;
            item->GetDrawInfo(info, true);
        }
        if (!info.image.GetDescription().empty())
            return true;
    }
    return false;
}

void FolderWindowImpl::ScrollTo(POINT offset)
{
    const POINT before = m_geometry.scroll.offset;
    m_geometry.SetScrollOffset(offset);
    // The comparison is made after clamping, so scrolling further at an edge causes no repaint.
    if (before.x != m_geometry.scroll.offset.x || before.y != m_geometry.scroll.offset.y) {
        m_host.InvalidateAll();
        m_host.UpdateScrollBars();
    }
}

// The geometry works in layout coordinates, hence the added offset: a click at y 50 with the view
// scrolled by 300 tests y 350.
int FolderWindowImpl::HitTestClient(POINT client) const
{
    return m_geometry.HitTest(
        POINT{client.x + m_geometry.scroll.offset.x, client.y + m_geometry.scroll.offset.y});
}

void FolderWindowImpl::SelectIndex(int index, DWORD keys)
{
    // The folder ignores an index outside its list; the document still fires
    // its events, so the check is made here to keep a key at an edge quiet.
    if (index < 0 || index >= GetItemCount())
        return;
    m_state.Select(index, keys, true);
}

void FolderWindowImpl::OnLButtonDown(POINT client, DWORD keys, POINT screen)
{
    m_host.SetFocusToWindow();
    // DetectTurn treats right and bottom as outside. A press at x 100 gives 95 to 105, so moving 5
    // pixels right begins a drag, while moving left takes 6.
    m_dragStart = RECT{screen.x - kDragSlop, screen.y - kDragSlop, screen.x + kDragSlop, screen.y + kDragSlop};
    m_geometry.itemCount = GetItemCount();
    const int index = HitTestClient(client);
    if (index < 0)
        return;
    // Both facts are read before any selection call, since Select changes them and the decisions
    // further down need the state as it was at the press.
    const bool wasFocused = m_state.GetFocusItem() == index;
    const bool wasSelected = m_state.GetFolder()->IsItemSelected(index);
    // An unselected item is selected at once so that a drag starting now carries it. One already
    // selected is left alone until the drag is settled; selecting it here would reduce a multiple
    // selection before it could be dragged.
    if (!wasSelected)
        m_state.Select(index, keys, true);
    IFolderWindowHost::DragResult result = IFolderWindowHost::DragResult::NoDrag;
    if (m_state.GetFolder()->IsAnySelected())
        result = m_host.DragSelection(screen);
    if (result == IFolderWindowHost::DragResult::Dropped)
        return;
    // A plain click on one of several selected items makes it the only one,
    // unless the press became a drag that dropped them somewhere.
    if (wasSelected)
        m_state.Select(index, keys, true);
    // A click on the item that has the focus moves nothing, yet asks for
    // that item: the image pane may show another file (the picture saved
    // under a new name) or none (after Unload Image), so the focus is told
    // again and the pane follows it. An item the click deselected is not asked for.
    if (wasFocused && m_state.GetFocusItem() == index && m_state.GetFolder()->IsItemSelected(index))
        m_state.FocusChanged.Invoke();
}

void FolderWindowImpl::OnLButtonDblClk(POINT client, DWORD keys)
{
    m_geometry.itemCount = GetItemCount();
    const int index = HitTestClient(client);
    if (index < 0)
        return;
    m_state.Select(index, keys, true);
    // A double click may lead to the full-screen show; the Enter key passes false and opens the
    // item the ordinary way.
    OpenFocusItem(true);
}

void FolderWindowImpl::OnRButtonUp(POINT client, DWORD keys)
{
    m_host.SetFocusToWindow();
    m_geometry.itemCount = GetItemCount();
    const int index = HitTestClient(client);
    // A right click inside the selection keeps all of it for the menu, and one on empty space
    // changes nothing. Either way the menu is shown.
    if (index >= 0 && !m_state.GetFolder()->IsItemSelected(index))
        m_state.Select(index, keys, true);
    m_host.ShowContextMenu(client);
}

void FolderWindowImpl::OnMouseMove(POINT client)
{
    m_geometry.itemCount = GetItemCount();
    SetHoverItem(HitTestClient(client));
}

void FolderWindowImpl::OnMouseLeave()
{
    SetHoverItem(-1);
}

// The order matters because ItemRect includes the zoomed picture only for the item in `m_hover`.
// The old item is invalidated while it still counts as hovered, so the whole zoom area is erased;
// the new one is invalidated after the change, so its own area is covered.
void FolderWindowImpl::SetHoverItem(int index)
{
    if (index == m_hover)
        return;
    if (m_hover >= 0)
        InvalidateItem(m_hover);
    // The tip is switched off and on again when moving between two items, so it does not stay up
    // for the one left behind.
    m_host.ActivateToolTip(false);
    m_hover = index;
    if (m_geometry.type == kFolderLayoutMatrix)
        m_zoom.Start(index);
    if (index >= 0) {
        InvalidateItem(index);
        m_host.ActivateToolTip(true);
    }
}

void FolderWindowImpl::OnXButtonUp(int button)
{
    if (button == 1)
        OnKeyDown(VK_LEFT, 0);
    else if (button == 2)
        OnKeyDown(VK_RIGHT, 0);
}

// Moves are computed as plain index arithmetic and SelectIndex drops what falls outside the list.
// With 5 columns and focus 7, Up gives 2 and Down 12; from 2, Up gives -3 and nothing happens.
// Page keys move one row, like the arrows. Without a focus (-1), Right selects item 0.
void FolderWindowImpl::OnKeyDown(UINT key, DWORD keys)
{
    const int focus = GetFocusIndex();
    const int columns = std::max(1, m_geometry.scroll.columns);
    switch (key) {
    case VK_RETURN:
        // With Ctrl held the key opens nothing, but it is still consumed here.
        if ((keys & MK_CONTROL) == 0)
            OpenFocusItem(false);
        return;
    case VK_PRIOR:
    case VK_UP:
        SelectIndex(focus - columns, keys);
        return;
    case VK_NEXT:
    case VK_DOWN:
        SelectIndex(focus + columns, keys);
        return;
    case VK_END:
        SelectIndex(GetItemCount() - 1, keys);
        return;
    case VK_HOME:
        SelectIndex(0, keys);
        return;
    case VK_LEFT:
        SelectIndex(focus - 1, keys);
        return;
    case VK_RIGHT:
        SelectIndex(focus + 1, keys);
        return;
    default:
        break;
    }
    // Virtual key codes of digits and letters equal their upper-case character codes, so the key
    // can be passed on as a character.
    const bool digit = key >= '0' && key <= '9';
    const bool letter = key >= 'A' && key <= 'Z';
    if ((digit || letter) && (keys & MK_CONTROL) == 0)
        TypeAhead(static_cast<wchar_t>(key));
}

// Looks for a name starting with the key, first behind the focus and then from the top, so
// repeated presses cycle through the matches. With "Ant", "Bee", "Arc" and focus 0, A finds 2, and
// the next A finds 0. If the focused item is the sole match, the second loop finds it again.
void FolderWindowImpl::TypeAhead(wchar_t key)
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    const auto matches = [&](int index) {
        const std::wstring name = folder->GetItemName(index);
        return !name.empty() && std::towupper(name[0]) == std::towupper(key);
    };
    const int count = folder->GetCount();
    const int focus = folder->GetFocus();
    int found = -1;
    for (int i = std::max(0, focus + 1); i < count && found < 0; ++i)
        if (matches(i))
            found = i;
    for (int i = 0; i < count && found < 0; ++i)
        if (matches(i))
            found = i;
    if (found >= 0)
        m_state.Select(found, 0, true);
}

void FolderWindowImpl::OpenFocusItem(bool allowFullScreen)
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    const int focus = folder->GetFocus();
    // The focus can be -1, and the count may have changed since the focus was set, so both ends
    // are checked before the item is queried.
    if (focus < 0 || focus >= folder->GetCount())
        return;
    const DWORD attributes = folder->GetItemAttributes(focus);
    const bool image = folder->IsItemImage(focus);
    // The show starts only for a real image file: folders and links go to the ordinary opening
    // even when they count as images, and so does everything when there is no coupling.
    if (allowFullScreen && settings.doubleClickShowsFullScreen && image && (attributes & SFGAO_FOLDER) == 0 &&
        (attributes & SFGAO_LINK) == 0 && m_coupling) {
        m_coupling->ShowSlideShow(true);
        return;
    }
    m_state.OpenFocusItem();
}

void FolderWindowImpl::OnIdle()
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    // One hold of the folder's lock for the whole folder: a lock taken per item
    // would wait on the worker's hold again and again on every tick.
    for (const int index : folder->AdvanceAnimations())
        InvalidateItem(index);
    const int count = folder->GetCount();
    // The zoom advances in the matrix alone. Animate may first pull its index back into a
    // shortened list, so the index is read after the call.
    if (m_geometry.type == kFolderLayoutMatrix && m_zoom.Animate(count))
        InvalidateItem(m_zoom.index);
    m_state.RefreshIfDue();
}

void FolderWindowImpl::RedrawLoadedThumbnails()
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    const int count = folder->GetCount();
    if (count != m_geometry.itemCount) {
        // Items arrived or went (a search's results come in while it runs):
        // the cells, the extent and the scroll range follow the list.
        m_geometry.itemCount = count;
        m_geometry.UpdateExtent(true, settings.thumbnail);
        m_host.UpdateScrollBars();
        m_host.InvalidateAll();
    }
    // Taken after the count has been brought up to date, because each item's rectangle depends on
    // the current columns and extent.
    for (const int index : folder->TakeChangedItems())
        InvalidateItem(index);
}

// Resets both indices without invalidating the items they named, so it relies on its callers to
// repaint the whole window, which they do in the same pass.
void FolderWindowImpl::ClearHover()
{
    m_hover = -1;
    m_dropTarget = -1;
    // The tip described the item that was under the mouse, which may have
    // moved or gone; the next mouse move finds the item there now.
    m_host.ActivateToolTip(false);
}

void FolderWindowImpl::ScrollBackToTop()
{
    // Written directly, without clamping; zero is the top of the list, and the horizontal offset
    // is kept.
    m_geometry.scroll.offset.y = 0;
}

void FolderWindowImpl::OnFolderChanged()
{
    ScrollBackToTop();
    m_geometry.itemCount = GetItemCount();
    // Grid and detail cells follow from the settings alone and stay valid for another folder; the
    // matrix cell depends on the new count.
    if (m_geometry.type == kFolderLayoutMatrix)
        Measure();
    m_geometry.UpdateExtent(true, settings.thumbnail);
    m_host.InvalidateAll();
    m_host.UpdateScrollBars();
    m_state.GetFolder()->ResetLoadProgress();
    ClearHover();
    const int height = m_geometry.RowExtentHeight();
    // An empty folder keeps the client area as its extent: nothing to scroll.
    if (m_geometry.type != kFolderLayoutDetail && m_geometry.itemCount > 0 && height != m_geometry.scroll.extent.cy) {
        m_geometry.scroll.extent.cy = height;
        m_host.UpdateScrollBars();
    }
    m_host.InvalidateAll();
}

void FolderWindowImpl::OnFolderRefreshed()
{
    m_geometry.itemCount = GetItemCount();
    // False keeps the scroll position, merely clamped to the new extent. OnFolderChanged passes
    // true and goes to the top instead, since there the content is another list.
    m_geometry.UpdateExtent(false, settings.thumbnail);
    m_host.InvalidateAll();
    EnsureFocusVisible();
    // The name is cleared only once an item was found and selected. If the refresh came before the
    // new file was listed, the name waits for the next one.
    if (!pendingName.empty() && m_state.SelectItemByName(pendingName))
        pendingName.clear();
    m_state.GetFolder()->ResetLoadProgress();
    ClearHover();
    m_host.InvalidateAll();
    m_host.UpdateScrollBars();
}

void FolderWindowImpl::OnSelectionChanged()
{
    m_host.InvalidateAll();
}

void FolderWindowImpl::OnFocusChanged()
{
    EnsureFocusVisible();
}

void FolderWindowImpl::OnApplicationStateChanged()
{
    m_host.InvalidateAll();
    m_geometry.itemCount = GetItemCount();
    // Settings such as the descriptions can change without a resize, so the size step is run again
    // with the client size already stored.
    SizeStep();
    m_host.UpdateScrollBars();
    m_host.InvalidateAll();
}

void FolderWindowImpl::EnsureFocusVisible()
{
    const int focus = GetFocusIndex();
    m_geometry.itemCount = GetItemCount();
    // The focus and the count come from two separate calls, so the index is tested against the
    // count before a rectangle is computed from it.
    if (focus < 0 || focus >= m_geometry.itemCount)
        return;
    const POINT before = m_geometry.scroll.offset;
    // A moved offset shifts every item on screen, hence the full repaint. The scroll bars are
    // updated in either case.
    m_geometry.EnsureVisible(ItemRect(focus));
    if (before.x != m_geometry.scroll.offset.x || before.y != m_geometry.scroll.offset.y)
        m_host.InvalidateAll();
    m_host.UpdateScrollBars();
}

// Gives the area an item may draw on, in layout coordinates, which can exceed its cell: the
// focused grid item's text can run past it, and the hovered matrix picture is shown zoomed.
// Invalidating and scrolling into view both use it, so anything drawn outside the cell has to be
// included here.
RECT FolderWindowImpl::ItemRect(int index)
{
    const RECT cell = m_geometry.CellRect(index);
    switch (m_geometry.type) {
    case kFolderLayoutNormal:
        return index == GetFocusIndex() ? Union(cell, m_host.FocusTextRect(index, cell)) : cell;
    case kFolderLayoutDetail:
        return m_geometry.DetailRowRect(index);
    case kFolderLayoutMatrix:
        break;
    }
    const RefPtr<Folder> folder = m_state.GetFolder();
    if (index != m_hover || !settings.zoomThumbnails || !folder->IsItemImage(index) ||
        (folder->GetItemAttributes(index) & SFGAO_FOLDER) != 0)
        return cell;
    // The size is taken from the differences, as the bounds need not start at zero. The visible
    // area is built in layout coordinates to match the cell.
    const RECT bounds = folder->GetItemBounds(index);
    const POINT offset = m_geometry.scroll.offset;
    const RECT visible{offset.x, offset.y, offset.x + m_geometry.scroll.client.cx,
                       offset.y + m_geometry.scroll.client.cy};
    return Union(cell, MatrixZoomRect(cell, SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top}, visible));
}

// A negative index stands for no item and is ignored, so callers can pass an old or new index
// untested. With offset y 300, a cell at {0,400,100,500} becomes {0,100,100,200} in client
// coordinates and {-3,97,103,203} with the margin.
void FolderWindowImpl::InvalidateItem(int index)
{
    if (index < 0)
        return;
    RECT rect = Offset(ItemRect(index), -m_geometry.scroll.offset.x, -m_geometry.scroll.offset.y);
    rect.left -= kInvalidateMargin;
    rect.top -= kInvalidateMargin;
    rect.right += kInvalidateMargin;
    rect.bottom += kInvalidateMargin;
    m_host.InvalidateClient(rect);
}

std::vector<int> FolderWindowImpl::ItemsToPaint(const RECT& update)
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    m_geometry.itemCount = folder->GetCount();
    if (m_geometry.itemCount <= 0)
        return {};
    const POINT offset = m_geometry.scroll.offset;
    // IndexAt yields the nearest item even for a point in a gap or past the end, so both ends are
    // valid once the list is known not to be empty.
    const int first = m_geometry.IndexAt(POINT{update.left + offset.x, update.top + offset.y});
    const int last = m_geometry.IndexAt(POINT{update.right + offset.x, update.bottom + offset.y});
    // Tells the folder which item is first on screen.
    folder->SetScanPosition(first);
    const int focus = folder->GetFocus();
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(last - first + 1));
    // The focused and hovered items are held back because they can reach over their neighbours and
    // must be painted on top. For items 0 to 5 with focus 2 and hover 4 the order is 0, 1, 3, 5,
    // 2, 4; an item that is both appears once.
    for (int i = first; i <= last; ++i)
        if (i != focus && i != m_hover)
            order.push_back(i);
    if (focus >= first && focus <= last)
        order.push_back(focus);
    if (m_hover >= first && m_hover <= last && m_hover != focus)
        order.push_back(m_hover);
    return order;
}

bool FolderWindowImpl::Paste()
{
    IFolderClipboard& clipboard = Need(services.clipboard, "clipboard");
    std::vector<std::wstring> files;
    bool cut = false;
    // Files win over a picture offered beside them.
    if (clipboard.GetFiles(files, cut) || !clipboard.HasImage())
        return InvokeShellVerb(L"paste", true);
    Image image;
    return clipboard.GetImage(image) && SaveNewImage(image);
}

bool FolderWindowImpl::CanPaste()
{
    IFolderClipboard& clipboard = Need(services.clipboard, "clipboard");
    return clipboard.OffersPaste();
}

HRESULT FolderWindowImpl::CopyToClipboard(bool cut)
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    std::string uris;
    // A failure returns before the clipboard is touched, so its previous content survives.
    const HRESULT result = folder->GetUIObjectOfSelected(uris);
    if (FAILED(result))
        return result;
    IFolderClipboard& clipboard = Need(services.clipboard, "clipboard");
    // Both objects are created with a reference held here. The list's is released once the wrapper
    // has it, the wrapper's once the clipboard has it; neither pointer may be used after its
    // Release.
    CUriListDataObject* files = CUriListDataObject::CreateInstance(std::move(uris));
    CImageDataObject* wrapper = CImageDataObject::CreateInstance();
    wrapper->SetInnerDataObject(files);
    files->Release();
    wrapper->SetDropEffect(cut);
    {
        // The lock keeps the list steady between asking for the focus and using that item. The
        // addresses cover the whole selection, but a picture is offered for the focused image
        // alone.
        CAutoLock lock(folder->GetLock());
        const RefPtr<FolderItem> focused = folder->GetItem(folder->GetFocus());
        if (focused && focused->IsImage())
            wrapper->SetItem(focused->GetAbsoluteItem());
    }
    clipboard.SetData(wrapper);
    wrapper->Release();
    return result;
}

// Handles "properties" and "paste" and answers false for any other verb. `onFolder` makes the open
// folder the object even when items are selected.
bool FolderWindowImpl::InvokeShellVerb(const std::wstring& verb, bool onFolder)
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    const bool onItems = !onFolder && folder->IsAnySelected();
    if (verb == L"properties") {
        const std::vector<std::wstring> names = onItems ? folder->GetSelectedPathsText()
                                                        : std::vector<std::wstring>{folder->GetPath()};
        return SUCCEEDED(Platform::ShowItemProperties(names));
    }
    if (verb != L"paste")
        return false;
    IFolderClipboard& clipboard = Need(services.clipboard, "clipboard");
    IFileOperationHost& host = Need(services.fileHost, "file operation host");
    std::vector<std::wstring> files;
    bool cut = false;
    if (!clipboard.GetFiles(files, cut))
        return false;
    std::wstring destination = folder->GetPath();
    if (onItems) {
        // Pasted onto the selection: into the one selected folder, else nowhere.
        const std::vector<std::wstring> selected = folder->GetSelectedPathsText();
        const int focus = folder->GetFocus();
        // The path comes from the selection but the attributes from the focus. Requiring exactly
        // one selected item, and the focus to be it, makes sure both describe the same folder.
        if (selected.size() != 1 || (folder->GetItemAttributes(focus) & SFGAO_FOLDER) == 0 ||
            !folder->IsItemSelected(focus))
            return false;
        destination = selected.front();
    }
    // Cut files are moved and copied ones are copied; an effect of none means nothing was done and
    // counts as failure.
    return ShellDropTarget(destination).Drop(files, cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY, host) != DROPEFFECT_NONE;
}

bool FolderWindowImpl::SaveNewImage(const Image& image)
{
    if (image.Pages.empty())
        return false;
    const ImageLoaderRegistry& registry = Need(services.registry, "image loader registry");
    // The format chosen for captures (a key or an extension), JPEG by default,
    // with the options kept for it there.
    ImageLoaderChoice choice(registry);
    choice.ReadSavedKey();
    const IImageLoaderFactory* wanted = registry.FindByKey(choice.GetSavedKey().empty() ? L"JPG" : choice.GetSavedKey());
    choice.FillLoaderList();
    const std::vector<ImageLoaderChoice::Entry>& entries = choice.GetEntries();
    // EnsureLoader takes a position in the choice's own list, so the wanted factory is searched
    // there. If no entry matches, the choice keeps its current one.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].factory == wanted)
            choice.EnsureLoader(static_cast<int>(i));
    IImageLoaderFactory* factory = choice.GetCurrentFactory();
    IImageLoader* writer = choice.GetLoader();
    const std::wstring folderPath = m_state.GetFolder()->GetPath();
    // Extensions are written in lower case, as files on this desktop carry them.
    const std::wstring extension = AsciiLowerCase(factory != nullptr ? factory->GetDefaultExtension() : std::wstring(L"jpg"));
    // The plain name counts as the first, so numbering starts at 2: "New Image.jpg", "New Image
    // 2.jpg", "New Image 3.jpg". The counter is shared by the search below and the later renaming,
    // which therefore continues instead of trying the same numbers again.
    int counter = 2;
    const auto numbered = [&] {
        return CombinePath(folderPath, FormatResourceString(kNewImageNumbered, counter++) + L"." + extension);
    };
    // Without a folder path the bare name serves just the error message; the search loop is
    // skipped and the save ends below.
    std::wstring path = folderPath.empty() ? Platform::LoadString(kNewImage) + L"." + extension
                                           : CombinePath(folderPath, Platform::LoadString(kNewImage) + L"." + extension);
    while (!folderPath.empty() && Platform::PathExists(path))
        path = numbered();
    CFileTemp stream;
    // OpenWrite stands last, so no file is opened when the folder path, the factory or the writer
    // is missing.
    if (folderPath.empty() || factory == nullptr || writer == nullptr || !stream.OpenWrite(path)) {
        CMessageBox().ShowFileError(kDestinationFileError, path, Platform::GetLastError(), kFileErrorStyle);
        return false;
    }
    // A file given the same name meanwhile is kept: the next number is taken.
    stream.SetNoReplace([&](std::wstring& target) {
        // Ends the renaming after 65535 numbers, so it cannot go on forever; returning false
        // offers no further name.
        if (counter > 0xFFFF)
            return false;
        target = numbered();
        return true;
    });
    bool written = false;
    // An exception from the writer is treated like a refused write, so the output is aborted and
    // the user told in one place.
    try {
        written = writer->Write(extension, stream, image, g_NullStatus);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        // A write the system refused (a full disk) is the reason.
        const int error = stream.GetWriteError() != 0 ? stream.GetWriteError() : Platform::GetLastError();
        stream.Abort();
        CMessageBox().ShowFileError(kDestinationFileError, path, error, kFileErrorStyle);
        return false;
    }
    if (!stream.Close(&g_NullStatus)) {
        // The target path is asked for again because closing may have moved on to another number,
        // and the message should name the file that failed.
        CMessageBox().ShowFileError(kDestinationFileError, stream.GetTargetPath(), Platform::GetLastError(),
                                    kFileErrorStyle);
        return false;
    }
    // Uses the final target, not `path`, for the same reason: selecting by the first name could
    // pick the file that was already there.
    pendingName = NameOfPath(stream.GetTargetPath());
    return true;
}

// The new folder is not selected here; its name is left for the refresh that lists it. A failure
// leaves an earlier pending name untouched.
bool FolderWindowImpl::NewFolder()
{
    std::wstring name;
    if (!CreateNewFolder(m_state.GetFolder()->GetPath(), name))
        return false;
    pendingName = name;
    return true;
}

void FolderWindowImpl::FocusNextUnselected()
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    const int count = folder->GetCount();
    const int focus = folder->GetFocus();
    // Searches forward without wrapping. With focus 3 and items 4 and 5 selected, 6 gets the
    // selection; with nothing unselected behind the focus, the call below the loop runs.
    for (int i = focus < 0 ? 0 : focus + 1; i < count; ++i) {
        if (!folder->IsItemSelected(i)) {
            m_state.Select(i, 0, true);
            return;
        }
    }
    // An index outside the list changes nothing but fires the events.
    m_state.Select(-1, 0, true);
    m_host.InvalidateAll();
}

std::wstring FolderWindowImpl::GetArchiveName()
{
    const RefPtr<Folder> folder = m_state.GetFolder();
    std::wstring name;
    if (folder->GetSelectedCount() == 1) {
        const int count = folder->GetCount();
        // The count of one was taken in an earlier call, so the loop tests the items itself and
        // stops at the first name; if none is selected any more, the name stays empty.
        for (int i = 0; i < count && name.empty(); ++i)
            if (folder->IsItemSelected(i))
                name = folder->GetItemName(i);
    } else {
        name = folder->GetName();
    }
    // A name that is all extension (".photos") keeps it: an archive needs a name.
    const std::size_t dot = name.rfind(L'.');
    // Cuts at the last dot: "photo.jpg" gives "photo" and "a.tar.gz" gives "a.tar".
    if (dot != std::wstring::npos && dot > 0)
        name.erase(dot);
    return name;
}

// Both the old and the new item are repainted, so the mark leaves one and appears on the other.
// Negative values, including the drop adapter's -2 for no target yet, are stored but repaint
// nothing.
void FolderWindowImpl::SetDropTargetIndex(int index)
{
    if (index == m_dropTarget)
        return;
    InvalidateItem(m_dropTarget);
    m_dropTarget = index;
    InvalidateItem(m_dropTarget);
}

// Accepts a drop on the picture itself, not on the whole cell: a point in the cell's margin or
// text yields -1, which the drop adapter treats as the open folder.
int FolderWindowImpl::DropCandidateAt(POINT client)
{
    m_geometry.itemCount = GetItemCount();
    const int index = HitTestClient(client);
    if (index < 0)
        return -1;
    const RefPtr<Folder> folder = m_state.GetFolder();
    SIZE box{kDropIconSide, kDropIconSide};
    if (folder->IsItemImage(index)) {
        const RECT bounds = folder->GetItemBounds(index);
        box = SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
    }
    const RECT cell = m_geometry.CellRect(index);
    // The centre the picture is drawn round.
    const POINT centre{cell.left + m_geometry.cell.halfWidth, cell.top + m_geometry.cell.halfHeight};
    const POINT at{client.x + m_geometry.scroll.offset.x, client.y + m_geometry.scroll.offset.y};
    // The far edges are the near ones plus the full size, so odd sizes lose no pixel: width 33
    // round 100 gives 84 to 117.
    const RECT picture{centre.x - box.cx / 2, centre.y - box.cy / 2, centre.x - box.cx / 2 + box.cx,
                       centre.y - box.cy / 2 + box.cy};
    if (at.x < picture.left || at.x >= picture.right || at.y < picture.top || at.y >= picture.bottom)
        return -1;
    return folder->IsNotDropTarget(index) ? -1 : index;
}

void FolderWindowImpl::MoveSelectedTo(int index)
{
    m_state.GetFolder()->MoveSelected(index);
    m_host.InvalidateAll();
}

// Scrolls one line step while the pointer is within half a thumbnail of the top or bottom. With a
// thumbnail height of 96 and a client height of 600, that is above 48 or below 552. Returns true
// only if the offset was asked to change.
bool FolderWindowImpl::AutoScroll(POINT client)
{
    const FolderScrollState& scroll = m_geometry.scroll;
    if (scroll.extent.cy <= scroll.client.cy)
        return false;
    const int margin = settings.thumbnail.cy / 2;
    int y = scroll.offset.y;
    if (client.y < margin)
        y = std::max(0, y - static_cast<int>(scroll.lineStep.cy));
    else if (client.y > scroll.client.cy - margin)
        y = std::min(static_cast<int>(scroll.extent.cy - scroll.client.cy), y + static_cast<int>(scroll.lineStep.cy));
    if (y == scroll.offset.y)
        return false;
    ScrollTo(POINT{scroll.offset.x, y});
    return true;
}

}  // namespace QV
