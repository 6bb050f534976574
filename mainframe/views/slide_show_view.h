// The slide-show view: one image over the whole window on black, with the
// image information panel and the slide-show control bar drawn over it and
// the navigator while the image is larger than the window. The image window
// (scrolling, zoom, tools, animation, the idle cursor) and the panels' hosting
// are the members it shares with the image pane; this view differs in its
// double-click (100 %, Fit, Down, 100 %), its black painting, its panels'
// layout (its own, on a resize: a panel that appears does not move the
// others) and its tooltip text.
//
// The view is its own window, made on the first activation as a child of the
// frame's view parent: the frame releases its reference to the view before
// its children are destroyed (deleting the window takes it off its parent).
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include <wx/dc.h>
#include <wx/power.h>
#include <wx/window.h>

#include "base/browse_for_folder.h"
#include "browser/frame_image_info.h"
#include "browser/image_overlays.h"
#include "browser/image_window.h"
#include "browser/wx/image_window_wx.h"
#include "mainframe/views/view_base.h"
#include "ui/frames/frame_window_impl.h"
#include "ui/wx/frame_parent.h"
#include "ui/wx/tool_tip_window_impl.h"

class ApplicationState;
class IFileOperationHost;

class SlideShowView : public wxWindow,
                      public ViewBase,
                      public CImageWindowImpl<SlideShowView>,
                      public FrameWindowImpl<SlideShowView>,
                      public ToolTipWindowImpl<SlideShowView> {
public:
    // A double-click steps 100 %, Fit, Down and back to 100 %.
    static constexpr bool kCycleScaleOnDoubleClick = true;
    // The page keys of the slide show beyond the image window's own (the
    // keypad's plus and minus and the main keyboard's '=' and '-' keys).
    static constexpr UINT kNextPageKeys[] = {43, 61};
    static constexpr UINT kPreviousPageKeys[] = {45, 95};
    // The scale of a new view and of every show that starts: shrunk to fit,
    // never enlarged.
    static inline const ImageScale kShowScale{ImageScale::Down, 100};

    // The state outlives the view. No window yet.
    explicit SlideShowView(ApplicationState& state);
    ~SlideShowView() override;

    // ViewBase
    // Makes the window on first use (scale Down at 100 %, laid out centred,
    // RefreshOverlays subscribed to the state's change event), shows it,
    // refreshes it, makes the frame full screen (remembering whether it was),
    // holds the screen saver and display power saving off and gives the
    // window the keyboard focus.
    wxWindow* Activate(wxWindow* parent) override;
    // Stops playing and ends the show, lets the screen saver and power saving
    // back, puts the frame back as it was before the activation, hides the window.
    void Deactivate() override;
    bool CanActivate() override { return true; }
    // The image window's periodic step: animation, idle cursor, the panels' fades.
    void OnIdle() override;
    // No band of the bar area stands in the slide show.
    bool ShowsBand(UINT) override { return false; }
    // RefreshOverlays, then a full repaint.
    void Refresh() override;
    // Scrolled home, no selection, laid out again (centred with the flag), the panels refreshed.
    void SetScale(bool centre) override;
    wxWindow* GetWindow() override { return m_created ? this : nullptr; }
    // The open image's path (none while the image has no file).
    std::vector<std::wstring> GetDescription() override;
    // With `filesMoved` the same as "Next Image".
    void RefreshFolder(bool filesMoved) override;

    // Fills the view's map once, before the view has a window: its own
    // commands, then those of both image views (view_command_tables.h).
    void RegisterCommands();

    // What the file commands use (view_file_commands.h); they act on the
    // shown file. The show stops and the load under way is dropped first;
    // after a delete the show goes on to the next image.
    void InterruptImage() { StopPlaying(); }
    IFileOperationHost& GetFileOperationHost();
    QV::FolderPicker GetFolderPicker();
    void OnFilesDeleted() { ShowNext(); }
    // A file is shown.
    bool CanDelete() { return !GetDescription().empty(); }
    bool CanMove() { return CanDelete(); }
    bool CanCopy() { return CanDelete(); }
    // For tests: another host and picker (null and empty go back to the dialogs).
    void SetFileOperationHost(IFileOperationHost* host) { m_fileHost = host; }
    void SetFolderPicker(QV::FolderPicker picker) { m_picker = std::move(picker); }
    // "Next Image", "Previous Image": stop playing, then one step.
    void ShowNext();
    void ShowPrevious();
    // The load under way and any late result dropped, the show no longer playing.
    void StopPlaying();
    // Whether the screen saver and display power saving are held off now.
    bool HoldsPowerBlocker() const { return m_powerBlocker != nullptr; }
    ApplicationState& GetState() { return m_state; }

    // The information panel from the image, the panels' visibility, their
    // layout and painting, the image laid out, the cursor.
    void RefreshOverlays();
    // The image state recalculated its image: lay it out again.
    void OnImageChanged();
    // A show that starts playing fits its pictures again (kShowScale); the
    // panels follow the playing state.
    void OnPlayingChanged();
    // The information panel while the image has pages and "ShowInformation"
    // is on; the bar while it has pages and "SlideShowToolBar" is on; an
    // activate walk; the navigator.
    void UpdateFrames();
    // The navigator while the image is larger than the window; the zoom slider's text.
    void UpdateScaleFrame();
    void UpdateScaleFrames() { UpdateScaleFrame(); }
    // Black, the image, the panels, the selection.
    void Render(wxDC& dc);
    // The image window's keys, and the slide show's own page keys.
    void OnKeyDown(UINT key);
    // The hovered element's string (its whole text), else the default's.
    wxString GetToolTipText(unsigned defaultId = 0);

    // The frame host's side (FrameParent, BindImageWindowEvents).
    WxImageWindowHost& GetImageWindowHost() { return m_host; }
    IFrameParent& GetFrameParent() { return m_parent; }
    // Only an activate walk: the view lays its panels out itself.
    void RelayoutFrames();

private:
    void LayoutPanels();

    WxImageWindowHost m_host;
    FrameParent<SlideShowView> m_parent;
    ApplicationState& m_state;
    bool m_created = false;
    // Whether the frame was full screen before the activation.
    bool m_wasFullScreen = false;
    // The desktop's inhibit, released with the object on deactivation, so
    // that the earlier screen-saver and power state comes back by itself.
    std::unique_ptr<wxPowerResourceBlocker> m_powerBlocker;
    IFileOperationHost* m_fileHost = nullptr;
    QV::FolderPicker m_picker;

public:
    // In drawing order; the navigator follows them.
    FrameImageInfo info;
    FrameSlideshow<SlideShowView> toolbar;
};
