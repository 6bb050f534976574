// The image pane of the browser's normal view: the image-viewing state's
// picture drawn by the image window, under translucent panels (the welcome
// page while no image is open, the image information, the photo service's
// picture of interest, the button bar with the zoom slider, the navigator),
// pictures dropped from other programs opened with no file behind them, and
// the hovered button's tooltip. The normal view makes it, lays it out and
// forwards its idle time, scale changes and zoom commands. UI thread only.
#pragma once

#include <functional>

#include <wx/dc.h>
#include <wx/dnd.h>
#include <wx/window.h>

#include "browser/frame_image_info.h"
#include "browser/image_overlays.h"
#include "browser/image_window.h"
#include "browser/wx/image_window_wx.h"
#include "ui/frames/frame_group.h"
#include "ui/frames/frame_window_impl.h"
#include "ui/wx/frame_parent.h"
#include "ui/wx/tool_tip_window_impl.h"

class FolderState;
class ImageState;
class PictureOfInterest;

namespace Delegate {
class Event;
}

namespace QV {
class Image;
}

// A drop target for pictures that other programs drag in: the formats the
// program itself offers ("image/png", preferred, then "image/bmp"), read by
// QV::ReadDroppedImage. A drag that offers neither gets the no-drop effect.
class ImageDropTarget : public wxDropTarget {
public:
    ImageDropTarget();

    // A drag that offers a picture is held from entering to leaving; while
    // held, the effect is copy, else none.
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    // Fetches the data and reads it: copy when it was a picture (handed to
    // OnDropImage), none when it could not be had or read.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    bool IsHolding() const { return m_holding; }

protected:
    // The drag under way offers a format this target reads (the toolkit's
    // drag context answers).
    virtual bool IsPictureOffered();
    virtual void OnDropImage(const QV::Image& image) = 0;

private:
    wxDataObjectComposite* m_data;  // owned by wxDropTarget
    bool m_holding = false;
};

// The drop target of an owner T that gives `void OnDropImage(const QV::Image&)`.
template <class T>
class CDropTargetImpl : public ImageDropTarget {
public:
    explicit CDropTargetImpl(T* owner) : m_owner(owner) {}

protected:
    void OnDropImage(const QV::Image& image) override { m_owner->OnDropImage(image); }

private:
    T* m_owner;
};

class CImageCtrl : public wxWindow,
                   public FrameWindowImpl<CImageCtrl>,
                   public ToolTipWindowImpl<CImageCtrl>,
                   public CImageWindowImpl<CImageCtrl> {
public:
    // A double-click toggles between 100 % and Fit.
    static constexpr bool kCycleScaleOnDoubleClick = false;

    // The window, its drop target and panels; subscribes Refresh to
    // `settingsChanged` (the application state's change event, fired when a
    // panel setting is toggled) and the changed-on-disk check to the folder's
    // re-reads (none for null). Scale: 100 %. All outlive the pane.
    CImageCtrl(wxWindow* parent, ImageState& image, FolderState* folder, Delegate::Event& settingsChanged,
               PictureOfInterest& picture);
    ~CImageCtrl() override;

    // Panels updated and laid out, the cursor set, the whole pane repainted
    // (the normal view calls it when it is activated and after scaling).
    void Refresh();
    // Which panels show: see the .cpp.
    void UpdatePanels();
    // The navigator while the image is larger than the pane; the zoom slider's text.
    void UpdateScaleFrames();
    // The pane's client area: background, image, panels, selection.
    void Render(wxDC& dc);
    void OnKeyDown(UINT key);
    // A dropped picture becomes the open image, with no path and no format.
    void OnDropImage(const QV::Image& image);
    // The main window's 50 ms tick: animation, the idle cursor, the panels' fades.
    void OnIdle() { OnTick(); }
    // The hovered panel element's command tooltip; empty when none answers.
    wxString GetToolTipText();

    // Whether the computer is on line (the platform's answer unless replaced).
    void SetConnectedStateSource(std::function<bool()> source) { m_isOnline = std::move(source); }

    // The frame host's side (FrameParent, BindImageWindowEvents).
    WxImageWindowHost& GetImageWindowHost() { return m_host; }
    IFrameParent& GetFrameParent() { return m_parent; }
    // An activate walk, the panels laid out again, a full repaint. Not on
    // screen yet, the control only notes it: while the main window is put
    // together it is resized several times, and its panels' text is measured
    // once, when it first paints.
    void RelayoutFrames();
    bool IsLayoutDue() const { return m_layoutDue; }

private:
    void LayoutFramesNow();

    WxImageWindowHost m_host;
    FrameParent<CImageCtrl> m_parent;
    Delegate::Event& m_settingsChanged;
    std::function<bool()> m_isOnline;
    bool m_layoutDue = false;

public:
    // In the order of the overlay list; the navigator follows them.
    FrameQuorvandale welcome;
    FrameImageInfo info;
    FrameFlickr flickr;
    FrameImageCtrl<CImageCtrl> bar;
};
