// The skinned caption of a top-level window on the toolkit: with the setting
// "BlackSkin" on when the window is made, the frame has no system decorations
// and draws its own 28-pixel caption (background, icon, title, minimise,
// maximise or restore and close buttons with hover and pressed states) and
// black borders around what its sizer lays out. The window manager still moves
// and sizes it: a drag on the caption or a border starts its move or resize
// (platform/wx/window_drag.h), a double click on the caption maximises or
// restores. The caption's size rule becomes the frame's largest size. With
// the setting off the frame keeps its system decorations and none of this
// runs. The decisions are QV::Skin::Caption's (mainframe/caption/skin_caption.h).
// UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "imaging/page.h"
#include "mainframe/caption/skin_caption.h"

class wxActivateEvent;
class wxFrame;
class wxImageList;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;
class wxSizer;
class wxSizerItem;

namespace QV::Skin {

class WindowImplBase {
public:
    WindowImplBase();
    virtual ~WindowImplBase();
    WindowImplBase(const WindowImplBase&) = delete;
    WindowImplBase& operator=(const WindowImplBase&) = delete;

    // Reads "BlackSkin" and answers the style to make the frame with: the
    // style itself when off; without the system's caption and border when
    // on. Call once, before the frame's Create.
    long SkinFrameStyle(long style);
    bool IsSkinned() const { return m_skinned; }
    // True while the caption and borders show (skinned, not full screen).
    bool IsSkinShown() const { return m_skinned && !m_fullScreen; }

    // After the frame's Create: the caption's bitmap, the paint and mouse
    // handlers. Nothing when not skinned.
    void AttachSkin(wxFrame& frame);
    // The frame's sizer: the content inside the caption and the borders when
    // skinned, else the content itself.
    wxSizer* SkinSizer(wxSizer* content);
    // Full screen hides the caption and borders and lifts the size limit;
    // leaving it brings them back. Lays the frame out again.
    void SetSkinFullScreen(bool fullScreen);
    // The caption and borders drawn again (the title or the state changed).
    void RedrawNonClient();

    Caption& GetCaption() { return m_caption; }
    const Page& GetCaptionBackground() const { return m_background; }
    // The frame's size, style bits and maximised state for the caption.
    WindowState GetSkinWindowState() const;
    // The frame's own parts into a renderer in window coordinates: the client
    // area's face colour, then the caption and borders, then the icon.
    void PaintSkin(CRender& render);
    // What a caption button's release asks: minimise, maximise, restore, close.
    void RunSysCommand(UINT command);

private:
    void ApplySkinLayout();
    void OnSkinPaint(wxPaintEvent& event);
    void OnSkinMouse(wxMouseEvent& event);
    void OnSkinSize(wxSizeEvent& event);
    void OnSkinActivate(wxActivateEvent& event);
    void SetHitCursor(int hit);

    wxFrame* m_frame = nullptr;
    bool m_skinned = false;
    bool m_fullScreen = false;
    Caption m_caption;
    Page m_background;
    wxSizerItem* m_captionSpace = nullptr;
    wxSizerItem* m_content = nullptr;
    std::unique_ptr<wxImageList> m_icon;
    int m_cursorHit = HTNOWHERE;
    // A press on the caption that becomes a move once the pointer goes past
    // the drag distance (a click, or a double click, is not a move).
    bool m_moveArmed = false;
    POINT m_moveStart{};
};

// The owner T is the wxFrame that derives from it.
template <class T>
class WindowImpl : public WindowImplBase {
public:
    void AttachSkin() { WindowImplBase::AttachSkin(static_cast<T&>(*this)); }
};

} // namespace QV::Skin
