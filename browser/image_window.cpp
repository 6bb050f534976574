/*
 * Turns window events into changes of zoom, scroll, selection and animation frame, and asks the
 * host to repaint. RecalcLayout derives the displayed size, extent and origin from the client area
 * and the scale, and ScrollTo clamps the scroll to them; the conversions between image and client
 * coordinates read these same fields, so a layout has to come before painting or hit testing. A
 * press picks one tool, which receives the moves until the release clears it. OnCreate makes the
 * folder subscriptions that OnDestroy or the destructor ends. Whether the cursor is shown and Ctrl
 * is down is kept in g_ImageWindowFlags, outside the object.
 */
#include "browser/image_window.h"

#include <algorithm>

#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/wait_cursor.h"
#include "browser/image_overlays.h"
#include "browser/image_state.h"
#include "folder/folder_state.h"
#include "imaging/render.h"
#include "ui/frames/frame_visitor.h"
#include "ui/virtual_keys.h"


namespace {

// Inverted rectangles count as empty too. A click without a drag gives a selection of zero size,
// which therefore means no selection.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The right and bottom edges lie outside, so an empty rectangle contains no point and hit tests
// against a missing selection fail by themselves.
bool Inside(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT Moved(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// An outline and its rule-of-thirds guide, as the tools draw them.
void DrawOutline(IImageWindowHost& host, const RECT& rect)
{
    // Both outlines derive from the one rectangle, so a second call with the same rectangle
    // removes the guide along with the frame.
    host.DrawFocusRect(rect);
    host.DrawFocusRect(CenterThirdRect(rect));
}

// Index wrapped into 0..count - 1, a negative one counting from the end.
int WrapIndex(int index, int count)
{
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0)
        return 0;
    // The remainder keeps the sign of the index: with 5 frames, -1 stays -1 and becomes 4, while 5
    // becomes 0.
    index %= count;
    return index < 0 ? index + count : index;
}

} // namespace

RECT CenterThirdRect(const RECT& rect)
{
    // Integer division leaves the remainder in the middle: a width of 100 gives 33, so the guide
    // runs from 33 to 67.
    const int dx = (rect.right - rect.left) / 3;
    const int dy = (rect.bottom - rect.top) / 3;
    return RECT{rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
}

void ImageToolSelect::OnMouseDown(const POINT& point)
{
    start = point;
    current = POINT{point.x + 1, point.y + 1};
    // Where DrawSelection has the old selection on screen, drawing it once more takes it away
    // before the new band starts.
    const RECT old = window.ImageToClient(window.selection);
    if (!IsEmpty(old))
        DrawOutline(window.GetHost(), old);
    DrawOutline(window.GetHost(), RECT{start.x, start.y, point.x, point.y});
}

void ImageToolSelect::OnMouseMove(const POINT& point)
{
    // The old band must be erased at exactly the corner it was last drawn to, so current is
    // replaced only after both calls.
    DrawOutline(window.GetHost(), RECT{start.x, start.y, current.x, current.y});
    DrawOutline(window.GetHost(), RECT{start.x, start.y, point.x, point.y});
    current = point;
}

void ImageToolSelect::OnMouseUp(const POINT& point)
{
    // The selection is stored in image pixels, so it stays on the same part of the picture when
    // the zoom or scroll changes.
    window.selection = window.ClientToImage(RECT{start.x, start.y, point.x, point.y});
    DrawOutline(window.GetHost(), RECT{start.x, start.y, current.x, current.y});
}

void ImageToolMoveSelection::OnMouseDown(const POINT& point)
{
    start = current = point;
    // Starts as the selection's own outline, so the first move erases the one already painted.
    outline = window.ImageToClient(window.selection);
}

void ImageToolMoveSelection::OnMouseMove(const POINT& point)
{
    // The offset is taken from the press and applied to the unchanged selection, not to the last
    // outline, so rounding does not add up over many moves.
    const RECT moved = Moved(window.ImageToClient(window.selection), point.x - start.x, point.y - start.y);
    DrawOutline(window.GetHost(), outline);
    DrawOutline(window.GetHost(), moved);
    current = point;
    outline = moved;
}

void ImageToolMoveSelection::OnMouseUp(const POINT& point)
{
    // Computed from the release point, which may differ from the last move; the outline erased
    // below is still the last one drawn.
    const RECT moved = Moved(window.ImageToClient(window.selection), point.x - start.x, point.y - start.y);
    window.selection = window.ClientToImage(moved);
    DrawOutline(window.GetHost(), outline);
}

void ImageToolMoveImage::OnMouseDown(const POINT& point)
{
    start = current = point;
    // The moves are measured from this fixed scroll. Adding steps to the live scroll instead would
    // lose the part clamped away at an edge, and the image would slip from under the mouse.
    scrollAtPress = window.scroll;
}

void ImageToolMoveImage::OnMouseMove(const POINT& point)
{
    current = point;
    // Dragging right lowers the scroll: pressed at x 200 with scroll 100, a move to x 230 gives
    // 70. ScrollTo clamps the result.
    window.ScrollTo(scrollAtPress.x + start.x - point.x, scrollAtPress.y + start.y - point.y);
}

void ImageToolMoveImage::OnMouseUp(const POINT& point) { OnMouseMove(point); }

// The tools merely store the reference to this object. The owner's overrides are not usable during
// construction, so the navigator joins the overlays in OnCreate.
CImageWindowBase::CImageWindowBase(IImageWindowHost& host, ImageState& state, IFrameParent& overlayParent)
    : m_host(host),
      m_state(state),
      m_select(*this),
      m_moveSelection(*this),
      m_moveImage(*this),
      m_navigate(std::make_unique<FrameImageNavigate>(&overlayParent, *this))
{
    // The host may be a member of the owner, not built yet: nothing here calls it.
}

CImageWindowBase::~CImageWindowBase()
{
    // Covers a window that goes without OnDestroy, since the events would otherwise call a dead
    // object. After OnDestroy the pointer is null and nothing is removed twice.
    if (m_folder != nullptr) {
        m_folder->FolderRefreshed.Remove(this);
        m_state.ChangeOnDiskFound.Remove(this);
    }
}

const QV::Image& CImageWindowBase::GetShownImage() const
{
    const QV::Image& composite = m_state.GetCompositeImage();
    return composite.Pages.empty() ? m_state.GetImage() : composite;
}

void CImageWindowBase::OnCreate(FolderState* folder)
{
    cursorDeadline = m_host.GetTickCount() + kCursorIdle;
    AddOverlay(*m_navigate);
    // A repeated call drops the earlier subscriptions first, so that this window is not left
    // registered with the previous folder.
    if (m_folder != nullptr) {
        m_folder->FolderRefreshed.Remove(this);
        m_state.ChangeOnDiskFound.Remove(this);
    }
    m_folder = folder;
    // A re-read of the folder looks at the file; a change that only its
    // content shows is found later, off the window's thread.
    if (m_folder != nullptr) {
        // Both subscriptions depend on the folder: with a null one, neither event leads to the
        // question about a changed file.
        m_folder->FolderRefreshed.Add(this, &CImageWindowBase::CheckChangedOnDisk);
        m_state.ChangeOnDiskFound.Add(this, &CImageWindowBase::CheckChangedOnDisk);
    }
}

void CImageWindowBase::OnDestroy()
{
    // The flag outlives this window, so it is set back together with the cursor; otherwise it
    // would go on reporting a hidden one.
    if (!g_ImageWindowFlags.cursorShown) {
        g_ImageWindowFlags.cursorShown = true;
        m_host.ShowCursor(true);
    }
    if (m_folder != nullptr) {
        m_folder->FolderRefreshed.Remove(this);
        m_state.ChangeOnDiskFound.Remove(this);
    }
    m_folder = nullptr;
}

SIZE CImageWindowBase::ShownImageSize() const
{
    if (!HasImage())
        return SIZE{0, 0};
    const RECT bounds = GetShownImage().GetBoundingRect();
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void CImageWindowBase::RecalcLayout(bool centre)
{
    RECT rc{};
    m_host.GetClientRect(rc);
    const SIZE imageSize = ShownImageSize();
    const SIZE area{rc.right - rc.left, rc.bottom - rc.top};
    displayed = ImageScale::GetScaledSize(imageSize, m_scale, area, area);
    extent = SIZE{rc.left + displayed.cx, rc.top + displayed.cy};

    // An axis that fits is centred through the origin; one that does not is pinned to the edge and
    // centred through the scroll. In a client 800 wide, an image displayed 600 wide gets origin
    // 100 and offset 0, one 1000 wide gets origin 0 and offset 100.
    POINT offset{0, 0};
    const int x = (rc.right + rc.left - displayed.cx) / 2;
    if (x < rc.left) {
        origin.x = rc.left;
        offset.x = rc.left - x;
    } else {
        origin.x = x;
    }
    const int y = (rc.bottom + rc.top - displayed.cy) / 2;
    if (y < rc.top) {
        origin.y = rc.top;
        offset.y = rc.top - y;
    } else {
        origin.y = y;
    }
    // Without centring, the old scroll still goes through ScrollTo, because the new extent may
    // allow less of it.
    if (centre)
        ScrollTo(offset.x, offset.y);
    else
        ScrollTo(scroll.x, scroll.y);
}

void CImageWindowBase::ScrollTo(int x, int y)
{
    // An image smaller than the client area has a limit of 0, which holds the scroll at 0.
    const int maxX = std::max(0, static_cast<int>(extent.cx - client.cx));
    const int maxY = std::max(0, static_cast<int>(extent.cy - client.cy));
    scroll.x = x < 0 ? 0 : std::min(x, maxX);
    scroll.y = y < 0 ? 0 : std::min(y, maxY);
    // Repaints even when the scroll did not change; RecalcLayout relies on this to show a new
    // scale.
    m_host.Invalidate(nullptr);
}

void CImageWindowBase::OnSize(int width, int height)
{
    // Must be stored before the layout, since ScrollTo takes its limits from it.
    client = SIZE{width, height};
    // At a fixed percentage the image keeps its size, so the scroll position is kept as well. In
    // the other modes the scale can follow the window, so the view is centred and the scale
    // overlays refreshed.
    const bool percent = m_scale.GetMode() == ImageScale::Percent;
    RecalcLayout(!percent);
    if (!percent)
        UpdateScaleFrames();
}

void CImageWindowBase::SetScalePercent(int percent)
{
    SetScale(ImageScale(ImageScale::Percent,
                        std::clamp(percent, static_cast<int>(ImageScale::kMinPercent),
                                   static_cast<int>(ImageScale::kMaxPercent))));
}

void CImageWindowBase::SetScale(const ImageScale& scale)
{
    m_scale = scale;
    RecalcLayout(true);
    UpdateScaleFrames();
}

int CImageWindowBase::GetEffectivePercent()
{
    RECT rc{};
    m_host.GetClientRect(rc);
    const SIZE imageSize = ShownImageSize();
    return MulDiv(100, ImageScale::GetFitFactor(SIZE{rc.right - rc.left, rc.bottom - rc.top}, m_scale, imageSize, client),
                  ImageScale::kUnity);
}

// The percentage is reset to 100, so returning to Percent shows the actual size and not an earlier
// zoom.
void CImageWindowBase::AfterZoomCommand(int mode) { SetScale(ImageScale(mode, 100)); }

bool CImageWindowBase::OnCommand(int id)
{
    switch (id) {
    case kActualSize:
        AfterZoomCommand(ImageScale::Percent);
        return true;
    case kFitToWindow:
        AfterZoomCommand(m_scale.GetMode() == ImageScale::Fit ? ImageScale::Percent : ImageScale::Fit);
        return true;
    case kScaleDownToFit:
        AfterZoomCommand(ImageScale::Down);
        return true;
    case kScaleUpToFit:
        AfterZoomCommand(ImageScale::Up);
        return true;
    default:
        return false;
    }
}

void CImageWindowBase::OnLButtonDblClk() { AfterZoomCommand(GetDoubleClickMode(m_scale.GetMode())); }

void CImageWindowBase::OnMouseWheel(int delta)
{
    if (g_ImageWindowFlags.controlDown) {
        // Starting from the effective percentage lets the zoom continue from the size on screen
        // when a fitting mode was active: at 40 percent, a delta of 120 gives 46. The mode becomes
        // Percent.
        SetScalePercent(GetEffectivePercent() + delta / 20);
        return;
    }
    // A delta of 120 scrolls by 60 pixels along the longer displayed side; a square image scrolls
    // horizontally.
    const int d = delta / 2;
    if (displayed.cx < displayed.cy)
        ScrollTo(scroll.x, scroll.y + d);
    else
        ScrollTo(scroll.x + d, scroll.y);
}

void CImageWindowBase::OnXButtonUp(int button)
{
    if (button == 1)
        m_state.ShowPrevious();
    else if (button == 2)
        m_state.ShowNext();
}

bool CImageWindowBase::HandleImageKey(UINT key)
{
    switch (key) {
    case QV::VK_PAUSE:
        paused = !paused;
        return true;
    case QV::VK_PRIOR:
    case QV::VK_LEFT:
    case QV::VK_UP:
        m_state.ShowPrevious();
        return true;
    case QV::VK_NEXT:
    case QV::VK_RIGHT:
    case QV::VK_DOWN:
        m_state.ShowNext();
        return true;
    case QV::VK_END:
        m_state.OnEndKey();
        return true;
    case QV::VK_HOME:
        m_state.OnHomeKey();
        return true;
    case QV::VK_OEM_PLUS:
    case QV::VK_ADD:
        StepFrame(1);
        return true;
    case QV::VK_OEM_MINUS:
    case QV::VK_SUBTRACT:
        StepFrame(-1);
        return true;
    default:
        return false;
    }
}

RECT CImageWindowBase::GetActionRect() const
{
    // In image pixels, like the selection itself; without a selection the whole image is acted on.
    if (!IsEmpty(selection))
        return selection;
    if (HasImage())
        return GetShownImage().GetBoundingRect();
    return RECT{0, 0, 0, 0};
}

bool CImageWindowBase::CanPan() const
{
    return HasImage() && (displayed.cx > client.cx || displayed.cy > client.cy);
}

bool CImageWindowBase::CanScroll() const
{
    // True exactly when ScrollTo has a limit above 0 on some axis, so the drag tool is offered
    // only where it can move something.
    return HasImage() && (extent.cx - client.cx >= 1 || extent.cy - client.cy >= 1);
}

RECT CImageWindowBase::ImageToClient(const RECT& r) const
{
    // The empty result makes Inside fail and DrawSelection draw nothing, so callers need no check
    // of their own.
    if (IsEmpty(r) || !HasImage())
        return RECT{};
    const QV::Page page = GetShownImage().GetFirstPage();
    const int w = page.GetWidth();
    const int h = page.GetHeight();
    if (w <= 0 || h <= 0)
        return RECT{};
    // For a page 2000 wide displayed 500 wide at origin 50 and scroll 0, image x 400 becomes 50 +
    // 100 = 150.
    return RECT{origin.x + MulDiv(r.left, displayed.cx, w) - scroll.x, origin.y + MulDiv(r.top, displayed.cy, h) - scroll.y,
                origin.x + MulDiv(r.right, displayed.cx, w) - scroll.x,
                origin.y + MulDiv(r.bottom, displayed.cy, h) - scroll.y};
}

RECT CImageWindowBase::ClientToImage(const RECT& r) const
{
    if (!HasImage())
        return RECT{};
    const QV::Page page = GetShownImage().GetFirstPage();
    const int w = page.GetWidth();
    const int h = page.GetHeight();
    // The inverse of ImageToClient: with the same numbers, client x 150 is 100 into the displayed
    // image and maps back to 400.
    const RECT d = GetDisplayedRect();
    const int dw = d.right - d.left;
    const int dh = d.bottom - d.top;
    if (dw <= 0 || dh <= 0)
        return RECT{};
    return RECT{MulDiv(r.left - d.left, w, dw), MulDiv(r.top - d.top, h, dh), MulDiv(r.right - d.left, w, dw),
                MulDiv(r.bottom - d.top, h, dh)};
}

RECT CImageWindowBase::GetDisplayedRect() const
{
    const int left = origin.x - scroll.x;
    const int top = origin.y - scroll.y;
    return RECT{left, top, left + displayed.cx, top + displayed.cy};
}

RECT CImageWindowBase::PageToClient(const RECT& page) const
{
    const RECT b = GetShownImage().GetBoundingRect();
    // At least 1, because these are the divisors below.
    const int bw = std::max(1, static_cast<int>(b.right - b.left));
    const int bh = std::max(1, static_cast<int>(b.bottom - b.top));
    // Pages are placed relative to the bounding rectangle, so a frame covering part of the canvas
    // keeps its offset: with bounds 400 wide displayed at 200, a page from 100 to 300 starts 50 in
    // and is 100 wide.
    const int left = MulDiv(page.left - b.left, displayed.cx, bw) + origin.x - scroll.x;
    const int top = MulDiv(page.top - b.top, displayed.cy, bh) + origin.y - scroll.y;
    return RECT{left, top, left + MulDiv(page.right - page.left, displayed.cx, bw),
                top + MulDiv(page.bottom - page.top, displayed.cy, bh)};
}

int CImageWindowBase::AnimationFrames() const
{
    const QV::Image& shown = GetShownImage();
    const int count = static_cast<int>(shown.Pages.size());
    if ((m_state.GetImage().Flags & QV::ImageFlagAnimated) == 0 || count < 2)
        return 0;
    return count;
}

void CImageWindowBase::RenderImage(QV::CRender& target)
{
    if (!HasImage())
        return;
    const QV::Image& shown = GetShownImage();
    std::size_t index = 0;
    // The composited frames do not carry the animation flag: the current image does.
    const int count = AnimationFrames();
    if (count >= 2) {
        // The index may stem from an earlier image with more frames, so it is wrapped before use:
        // 9 becomes 1 when there are 4 frames.
        frameIndex = WrapIndex(frameIndex, count);
        index = static_cast<std::size_t>(frameIndex);
    }
    const QV::Page& page = shown.Pages[index];
    page.Render(target.GetSurface(), PageToClient(page.GetRect()));
}

void CImageWindowBase::DrawSelection()
{
    // Drawn by XOR, so it belongs on a freshly painted image; a second call without a repaint
    // removes the outline.
    const RECT r = ImageToClient(selection);
    if (!IsEmpty(r))
        DrawOutline(m_host, r);
}

void CImageWindowBase::OnMouseMove(const POINT& point)
{
    cursorDeadline = m_host.GetTickCount() + kCursorIdle;
    if (!g_ImageWindowFlags.cursorShown) {
        g_ImageWindowFlags.cursorShown = true;
        m_host.ShowCursor(true);
    }
    // During a drag the tool's cursor stays, whatever lies under the mouse. The overlays below are
    // told of the move in either case.
    if (activeTool != nullptr)
        activeTool->OnMouseMove(point);
    else
        UpdateCursorAt(point);
    FrameVisitorMouseMove move(point);
    VisitOverlays(move);
}

void CImageWindowBase::OnLButtonDown(const POINT& point)
{
    m_host.SetFocus();
    bool handled = false;
    FrameVisitorMouseLeftButtonDown down(point, handled);
    // Overlays get the press first, and one that handles it keeps a tool from starting underneath.
    VisitOverlays(down);
    if (handled)
        return;
    ImageTool* tool = HitTestTool(point);
    if (tool == nullptr)
        return;
    activeTool = tool;
    m_host.SetCursor(tool->GetCursor());
    tool->OnMouseDown(point);
    // With the capture, moves and the release still arrive when the mouse leaves the window, so
    // the drag can end properly.
    m_host.SetCapture();
}

bool CImageWindowBase::OnLButtonUp(const POINT& point)
{
    const bool hadTool = activeTool != nullptr;
    if (hadTool) {
        ImageTool* tool = activeTool;
        tool->OnMouseUp(point);
        // Cleared before the capture is released, so that an event caused by the release no longer
        // reaches the tool.
        activeTool = nullptr;
        m_host.Invalidate(nullptr);
        m_host.ReleaseCapture();
        UpdateCursorAt(point);
    }
    m_state.UpdateStatusText();
    return hadTool;
}

ImageTool* CImageWindowBase::HitTestTool(const POINT& point)
{
    if (!HasImage())
        return nullptr;
    // The order decides: the selection can be moved even on an image that scrolls, and elsewhere
    // on such an image Ctrl is needed to draw a new selection. UpdateCursorAt tests in the same
    // order and has to change along with this.
    if (Inside(ImageToClient(selection), point))
        return &m_moveSelection;
    if (!g_ImageWindowFlags.controlDown && CanScroll())
        return &m_moveImage;
    return &m_select;
}

void CImageWindowBase::UpdateCursorAt(const POINT& point)
{
    if (IsOverOverlay(point))
        return;
    if (Inside(ImageToClient(selection), point))
        m_host.SetCursor(ImageCursor::MoveSelection);
    else if (!g_ImageWindowFlags.controlDown && CanScroll())
        m_host.SetCursor(ImageCursor::DragImage);
    else
        m_host.SetCursor(ImageCursor::Arrow);
}

void CImageWindowBase::UpdateCursor()
{
    POINT point{};
    if (m_host.GetCursorPos(point))
        UpdateCursorAt(point);
}

void CImageWindowBase::OnTick()
{
    if (!paused) {
        const int count = AnimationFrames();
        if (count >= 2) {
            // With a delay of 250 the remainder goes 150, 50, -50, so the frame changes on the
            // third tick. A delay of 0 changes it on the next tick.
            frameTimeLeft -= kTickFrameTime;
            if (frameTimeLeft < 1) {
                frameIndex = WrapIndex(frameIndex + 1, count);
                // Read after the index has moved on, as the delay belongs to the frame now shown.
                frameTimeLeft = static_cast<int>(GetShownImage().Pages[static_cast<std::size_t>(frameIndex)]->FrameDelay);
                const RECT shown = GetDisplayedRect();
                m_host.Invalidate(&shown);
            }
        }
    }
    const DWORD now = m_host.GetTickCount();
    // While the mouse is elsewhere the deadline keeps moving, so the cursor gets its full idle
    // time on coming back.
    if (!m_host.IsCursorOver())
        cursorDeadline = now + kCursorIdle;
    // Compared as a difference, so that the clock's wrap does not hide the cursor.
    const bool show = static_cast<int32_t>(now - cursorDeadline) < 0 || g_ImageWindowFlags.contextMenuShown;
    // The host is called only when the state changes, not on each tick.
    if (show != g_ImageWindowFlags.cursorShown) {
        g_ImageWindowFlags.cursorShown = show;
        m_host.ShowCursor(show);
    }
    FrameVisitorTimer timer;
    VisitOverlays(timer);
}

void CImageWindowBase::StepFrame(int delta)
{
    const int count = AnimationFrames();
    if (count < 2)
        return;
    // Otherwise the next ticks would move on from the frame just chosen. The Pause key starts the
    // animation again.
    paused = true;
    frameIndex = WrapIndex(frameIndex + delta, count);
    const RECT shown = GetDisplayedRect();
    m_host.Invalidate(&shown);
}

void CImageWindowBase::CheckChangedOnDisk()
{
    QV::CWaitCursor wait;
    switch (m_state.TakeChangeOnDisk()) {
    case ImageState::DiskChange::Unchanged:
        return;
    case ImageState::DiskChange::Own:
        // The program changed the file itself (a turn of the selection): the
        // window shows what is there now without a question, unless that
        // would drop an edit not saved yet.
        if (!m_state.IsEdited())
            m_state.Reload();
        return;
    case ImageState::DiskChange::Other:
        break;
    }
    std::wstring name = m_state.GetFilePath();
    // Shortens the string in place, which is why it works on a local copy of the path.
    QV::StripToFileName(name);
    // With edits not saved, what each answer does to them, and to the other
    // program's change at the next save.
    std::wstring text = L"Image '" + name + L"' has changed on disk.\nDo you want to reload it?";
    if (m_state.IsEdited())
        text += L"\n\nYes shows the file as it is now: the changes not saved (" + m_state.GetChangeList() +
                L") are lost. No keeps the picture shown here with its changes; saving it then writes it over the "
                L"file. If neither changed the picture itself, the descriptions (EXIF, IPTC, XMP) that only the other "
                L"program changed are kept.";
    // After No the picture in memory stays as it is, with its edits.
    if (m_host.AskYesNo(text))
        m_state.Reload();
}
