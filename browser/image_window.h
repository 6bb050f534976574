// What makes a window an image window: the image of the image-viewing state
// laid out at the window's zoom, scrolled, a rectangular selection in image
// pixels, the three mouse tools (select, move the selection, drag the image),
// animation frames on the main window's tick, the idle cursor hidden, the
// zoom commands, the wheel and double-clicks, and the question when the shown
// file changed on disk. The window itself is reached through IImageWindowHost
// (the wx side fills it, tests give fakes); what differs between the image
// pane and the slide show comes from the owner T of CImageWindowImpl<T>.
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "browser/image_scale.h"
#include "imaging/image.h"
#include "platform/win_types.h"
#include "ui/frames/frame.h"

class FolderState;
class FrameImageNavigate;
class FrameVisitor;
class ImageState;

namespace QV {
class CRender;
}

// The cursors of the image windows.
enum class ImageCursor {
    Arrow,
    Select,         // the select tool
    MoveSelection,  // over the selection, and moving it
    DragImage,      // over an image that can be dragged
    MoveImage,      // while the image is dragged
};


// What the image window asks of its window.
class IImageWindowHost {
public:
    virtual ~IImageWindowHost() = default;
    virtual void GetClientRect(RECT& rect) = 0;
    // Repaints the rectangle (client coordinates), the whole client area for null.
    virtual void Invalidate(const RECT* rect) = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual void SetFocus() = 0;
    virtual void SetCursor(ImageCursor cursor) = 0;
    // Shows or hides the mouse cursor over the window.
    virtual void ShowCursor(bool show) = 0;
    // The mouse position in client coordinates; false when not known.
    virtual bool GetCursorPos(POINT& point) = 0;
    // The window under the mouse is this one.
    virtual bool IsCursorOver() = 0;
    // Outlines the rectangle so that a second call at the same place takes
    // the outline away again (an XOR focus rectangle).
    virtual void DrawFocusRect(const RECT& rect) = 0;
    // Milliseconds of a clock that only moves forward (wrapping at 2^32).
    virtual DWORD GetTickCount() = 0;
    // A Yes/No question captioned "Quorvandale"; true for Yes.
    virtual bool AskYesNo(const std::wstring& text) = 0;
};

// The rectangle inset by a third of its width left and right and a third of
// its height top and bottom: the rule-of-thirds guide inside an outline.
RECT CenterThirdRect(const RECT& rect);

class CImageWindowBase;

// A mouse tool: from the press that chose it to the release.
class ImageTool {
public:
    explicit ImageTool(CImageWindowBase& window) : window(window) {}
    virtual ~ImageTool() = default;
    virtual void OnMouseDown(const POINT& point) = 0;
    virtual ImageCursor GetCursor() = 0;
    virtual void OnMouseMove(const POINT& point) = 0;
    virtual void OnMouseUp(const POINT& point) = 0;

    CImageWindowBase& window;
    POINT current{};
    POINT start{};
};

// Draws a rubber band; the release makes it the selection.
class ImageToolSelect : public ImageTool {
public:
    using ImageTool::ImageTool;
    void OnMouseDown(const POINT& point) override;
    ImageCursor GetCursor() override { return ImageCursor::Select; }
    void OnMouseMove(const POINT& point) override;
    void OnMouseUp(const POINT& point) override;
};

// Moves the selection's outline with the mouse; the release moves the selection.
class ImageToolMoveSelection : public ImageTool {
public:
    using ImageTool::ImageTool;
    void OnMouseDown(const POINT& point) override;
    ImageCursor GetCursor() override { return ImageCursor::MoveSelection; }
    void OnMouseMove(const POINT& point) override;
    void OnMouseUp(const POINT& point) override;

    RECT outline{};
};

// Scrolls so that the image follows the mouse.
class ImageToolMoveImage : public ImageTool {
public:
    using ImageTool::ImageTool;
    void OnMouseDown(const POINT& point) override;
    ImageCursor GetCursor() override { return ImageCursor::MoveImage; }
    void OnMouseMove(const POINT& point) override;
    void OnMouseUp(const POINT& point) override;

    POINT scrollAtPress{};
};

// The image window's logic; CImageWindowImpl<T> fills the owner's part.
class CImageWindowBase {
public:
    // The cursor hides after this long at rest over the window.
    static constexpr DWORD kCursorIdle = 5000;
    // Frame time that one tick uses up.
    static constexpr int kTickFrameTime = 100;

    // The zoom commands.
    static constexpr int kActualSize = 40094;
    static constexpr int kFitToWindow = 40097;
    static constexpr int kScaleDownToFit = 40101;
    static constexpr int kScaleUpToFit = 40102;
    // The toolbar button whose drop-down opens the navigation popup.
    static constexpr int kNavigate = 40109;

    // All three outlive the window and are not called before OnCreate (they
    // may be members of the owner); `overlayParent` is the owner's frame
    // host, whose overlays include the window's navigator.
    CImageWindowBase(IImageWindowHost& host, ImageState& state, IFrameParent& overlayParent);
    virtual ~CImageWindowBase();
    CImageWindowBase(const CImageWindowBase&) = delete;
    CImageWindowBase& operator=(const CImageWindowBase&) = delete;

    // The owner's part.
    // Refreshes the owner's scale overlays after the scale changed.
    virtual void UpdateScaleFrames() = 0;
    // The owner's key handler.
    virtual void OnOwnerKeyDown(UINT key) = 0;
    // A walk over the owner's top-level overlays.
    virtual void VisitOverlays(FrameVisitor& visitor) = 0;
    // The point lies in a visible top-level overlay.
    virtual bool IsOverOverlay(const POINT& point) = 0;
    // The mode a double-click switches to from `mode`.
    virtual int GetDoubleClickMode(int mode) const = 0;
    // Appends a top-level overlay to the owner's list.
    virtual void AddOverlay(Frame& frame) = 0;

    // Window events. The window came up: the navigator joins the owner's
    // overlays; subscribes to the folder document's re-reads (null: none)
    // until the window goes.
    void OnCreate(FolderState* folder);
    // The window goes: the cursor is shown again, the subscription ends.
    void OnDestroy();
    void OnSize(int width, int height);
    // The zoom commands; false for any other command.
    bool OnCommand(int id);
    void OnMouseMove(const POINT& point);
    void OnLButtonDown(const POINT& point);
    // True when a tool was active.
    bool OnLButtonUp(const POINT& point);
    void OnLButtonDblClk();
    void OnMouseWheel(int delta);
    // Button 1 steps back, 2 forward.
    void OnXButtonUp(int button);
    void OnMouseLeave() { UpdateCursorAt(POINT{-1, -1}); }
    void OnKeyDown(UINT key) { OnOwnerKeyDown(key); }
    // The keys both owners map alike; false for others.
    bool HandleImageKey(UINT key);

    void RecalcLayout(bool centre);
    void ScrollTo(int x, int y);
    void SetScalePercent(int percent);
    // Sets the mode and percent, lays out centred and refreshes the scale overlays.
    void SetScale(const ImageScale& scale);
    int GetEffectivePercent();
    std::wstring GetScaleText() const { return m_scale.ToString(); }
    const ImageScale& GetScale() const { return m_scale; }
    RECT GetActionRect() const;
    bool CanPan() const;
    bool CanScroll() const;
    RECT ImageToClient(const RECT& rect) const;
    RECT ClientToImage(const RECT& rect) const;
    // The page rectangle of the shown image in client coordinates.
    RECT PageToClient(const RECT& page) const;
    // The displayed image on screen: origin - scroll, plus the displayed size.
    RECT GetDisplayedRect() const;
    void RenderImage(QV::CRender& target);
    void DrawSelection();
    void OnTick();
    void UpdateCursor();
    void UpdateCursorAt(const POINT& point);
    void StepFrame(int delta);
    void CheckChangedOnDisk();
    ImageTool* HitTestTool(const POINT& point);

    // The composited image when it has pages, else the current image.
    const QV::Image& GetShownImage() const;
    bool HasImage() const { return !GetShownImage().Pages.empty(); }

    IImageWindowHost& GetHost() { return m_host; }
    // The navigator; the owner decides when it is visible.
    FrameImageNavigate& GetNavigator() { return *m_navigate; }
    ImageState& GetImageState() { return m_state; }

    bool paused = false;
    DWORD cursorDeadline = 0;
    POINT origin{};
    SIZE displayed{1, 1};
    POINT scroll{};
    SIZE client{};
    SIZE extent{};
    RECT selection{};
    int frameIndex = 0;
    int frameTimeLeft = 0;
    ImageTool* activeTool = nullptr;

protected:
    ImageScale m_scale;

private:
    // The shown image's bounding size, 0 x 0 without an image.
    SIZE ShownImageSize() const;
    // The animated shown image's page count, 0 when it is not animated or has one page.
    int AnimationFrames() const;
    void AfterZoomCommand(int mode);

    IImageWindowHost& m_host;
    ImageState& m_state;
    ImageToolSelect m_select;
    ImageToolMoveSelection m_moveSelection;
    ImageToolMoveImage m_moveImage;
    std::unique_ptr<FrameImageNavigate> m_navigate;
    FolderState* m_folder = nullptr;
};

// The owner T gives: `void UpdateScaleFrames()`, `void OnKeyDown(UINT)`,
// and, as a FrameWindowImpl<T>, its list of top-level overlays, and `static constexpr bool kCycleScaleOnDoubleClick`
// (the slide show cycles Percent, Fit, Down; the pane toggles Percent and Fit).
template <class T>
class CImageWindowImpl : public CImageWindowBase {
public:
    using CImageWindowBase::CImageWindowBase;

    void UpdateScaleFrames() override { Owner().UpdateScaleFrames(); }
    void OnOwnerKeyDown(UINT key) override { Owner().OnKeyDown(key); }
    void VisitOverlays(FrameVisitor& visitor) override { Owner().VisitFrames(visitor); }
    bool IsOverOverlay(const POINT& point) override
    {
        for (const Frame* frame : Owner().GetFrames())
            if (frame->visible && QV::PtInRect(frame->rect, point))
                return true;
        return false;
    }
    void AddOverlay(Frame& frame) override { Owner().AddFrame(frame); }
    int GetDoubleClickMode(int mode) const override
    {
        if constexpr (T::kCycleScaleOnDoubleClick) {
            if (mode == ImageScale::Percent)
                return ImageScale::Fit;
            if (mode == ImageScale::Fit)
                return ImageScale::Down;
            return ImageScale::Percent;
        } else {
            return mode == ImageScale::Percent ? ImageScale::Fit : ImageScale::Percent;
        }
    }

private:
    T& Owner() { return *static_cast<T*>(this); }
};
