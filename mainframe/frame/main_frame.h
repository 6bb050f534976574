// The program's single top-level window: it owns the application state, the
// status bar, the splitter with the folder tree and the active view, the 50 ms
// timer and the long-lived worker threads; it starts and stops the workers,
// keeps its placement and splitter position in the settings, turns the
// workers' posted notifications into repaints and status texts on the UI
// thread, and keeps the title and status bar in step with the open folder.
// Other parts reach it through its Coupling side.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/splitter.h>

#include "base/coupling.h"
#include "base/process_globals.h"
#include "base/referenced.h"
#include "base/wx/window_state_watch.h"
#include "mainframe/app/application_state.h"
#include "mainframe/caption/address_bar.h"
#include "mainframe/caption/skin_window.h"
#include "mainframe/commands/command_frame_base.h"
#include "mainframe/frame/frame_content.h"
#include "mainframe/frame/normal_place_keeper.h"
#include "mainframe/frame/window_placement.h"
#include "mainframe/views/view_switch.h"
#include "platform/internet_state.h"
#include "platform/periodic_timer.h"

class CLogoWindow;
class CSkinedStatusBarCtrl;
class CommandToolbar;
class CPropertyArchiveRegistry;
class NormalView;
class PrintView;
class RebarBands;
class SearchBoxes;
class TestView;
class WebView;
class DecodeAndScaleThread;
class wxContextMenuEvent;
class wxSysColourChangedEvent;

class CMainFrame : public wxFrame,
                   public QV::Skin::WindowImpl<CMainFrame>,
                   public CAddressBar<CMainFrame>,
                   public Coupling,
                   public CommandFrameBase<CMainFrame>,
                   private IViewSwitchHost {
public:
    static constexpr int kTimerMilliseconds = 50;
    // The splitter's position in ten-thousandths of its width.
    static constexpr int kDefaultSplitterPos = 2500;
    static constexpr int kFallbackSplitterPos = 5000;
    static constexpr int kSplitterScale = 10000;
    static constexpr int kStatusBarId = 59393;
    // How long the closing window waits for each worker (milliseconds).
    static constexpr uint32_t kDecodeAndScaleStopWait = 20000;
    static constexpr uint32_t kFolderWorkerStopWait = 30000;

    // The context menus by window (each shows its first popup): the image
    // pane's, the slide show's and the bar area's; the thumbnail control's is
    // CFolderCtrl::kItemMenuResource.
    static constexpr UINT kImagePaneMenu = 564;
    static constexpr UINT kSlideShowMenu = 106;
    static constexpr UINT kBarsMenu = 108;

    using StateFactory = std::function<std::unique_ptr<ApplicationState>(Coupling&)>;
    using ContentFactory = std::function<std::unique_ptr<FrameContent>(Coupling&, ApplicationState&)>;

    // Builds the application state (publishing it in g_ApplicationState) and
    // the "Decode And Scale" worker, and publishes itself in g_MainFrame; no
    // window yet. The factories default to
    // the program's state and content.
    CMainFrame(std::wstring commandLine, bool autoRun, StateFactory makeState = {}, ContentFactory makeContent = {});
    ~CMainFrame() override;

    // Loads the settings, then creates the window (at the placement's normal
    // rectangle when it has one, else at the default position; without system
    // decorations, under its own caption, when "BlackSkin" is on) and its
    // parts, starts the timer and the workers, and shows it. False when the
    // window cannot be made.
    bool CreateMainWindow(const WindowPlacement* placement);
    // Opens what the command line names, else the default folder.
    void OpenCommandLinePath();

    // Settings: "SplitterPos", the views' sections, the location list,
    // "WindowRect" and the application's "Defaults".
    void LoadSettings();
    void SaveSettings();
    // The splitter's current position (kFallbackSplitterPos when it has no
    // width or is at 0).
    int GetSplitterPos() const;
    // A sash position over a width in ten-thousandths; kFallbackSplitterPos
    // for no width or a position of 0.
    static int ProportionalPosition(int sash, int width);
    // What the 50 ms timer does: only while the window is shown and not
    // minimised, the Control key's state, the logo, the active view's idle slot, and then the
    // commands' states when something they read may have changed since they
    // were last asked (the toolbars follow what the tick changed).
    void Tick();
    // The 50 ms timer runs: from the window's creation to its shut-down,
    // except while the window is minimised.
    bool IsTicking() const { return m_timer.IsRunning(); }
    int GetStoredSplitterPos() const { return m_splitterPos; }
    // The place stored at close: the window's normal place as the window
    // manager last confirmed it, and whether it comes back maximised (a full
    // screen window: whether it was maximised before).
    WindowPlacement GetPlacement() const;
    // Maximising and restoring wait for the window manager's answer before
    // the window's places count as normal ones again.
    void Maximize(bool maximize = true) override;
    // "%s - Quorvandale"; a skinned caption shows it at once.
    void SetTitle(const std::wstring& displayName);
    // Lays the four parts of the status bar out.
    void UpdateStatusLayout();

    // Called once the window is shut (after the close was accepted, before
    // the window goes): the start-up code releases the module lock here.
    void SetOnDestroyed(std::function<void()> onDestroyed) { m_onDestroyed = std::move(onDestroyed); }
    // The waits of StopWorkers (tests shorten them).
    void SetStopWaits(uint32_t decodeAndScale, uint32_t folderWorkers)
    {
        m_decodeAndScaleWait = decodeAndScale;
        m_folderWorkerWait = folderWorkers;
    }

    ApplicationState& GetState() { return *m_state; }
    CSkinedStatusBarCtrl* GetStatusBarCtrl() { return m_statusBar; }
    wxSplitterWindow* GetSplitter() { return m_splitter; }
    FrameContent& GetContent() { return *m_content; }
    bool IsFullScreenMode() const override { return m_fullScreen; }
    RebarBands* GetBands() { return m_bands; }
    // The search, date and tag boxes with their toolbars.
    SearchBoxes& GetSearchBoxes() { return *m_searchBoxes; }
    CLogoWindow* GetLogo() { return m_logo; }
    // The status bar's toolbar of the thumbnail layouts and arrangements.
    CommandToolbar* GetStatusToolbar() { return m_statusToolbar; }
    // A toolbar button's drop-down: the folder menu or options pop-up of
    // `command` at the screen point; false for a command without one.
    bool ShowToolDropDown(UINT command, const wxPoint& at);
    // An entry of the folder menus (the toolbar's arrows, the image views'
    // Copy To and Move To menus): 5000 + n steps n back in the folder
    // history, 5100 + n n forward; 5200 + i copies and 5300 + i moves the
    // active view's files (the selection, the slide show's image) to entry i
    // of the location list; 5400 + i opens entry i. False for another id.
    static constexpr UINT kLastFolderMenuCommand = 5499;
    bool RunFolderMenuCommand(UINT id);
    // The keyboard-shortcut command: the list dialog over the frame's table;
    // on OK the new table is stored in "Keys", translates keys and shows in
    // the menus.
    static constexpr UINT kKeyboardShortcutsCommand = 40169;
    void RunKeyboardShortcuts();
    // The toolbar command: customises the main toolbar the active view shows.
    static constexpr UINT kCustomizeToolbarCommand = 40167;
    void RunToolbarCustomize();
    // The main toolbar 100, the web toolbar 30012 or the print toolbar 30006; null for another id.
    CommandToolbar* GetToolbar(UINT toolbarId);

    // The views: the one shown in the splitter's right pane, and the switch
    // to another (which re-applies the bands and command states in any case).
    void ActivateView(ViewBase& view) { m_viewSwitch.ActivateView(view); }
    ViewBase* GetActiveView() const { return m_viewSwitch.GetActiveView(); }
    CommandMap* GetActiveCommandMap() const { return m_viewSwitch.GetActiveCommandMap(); }
    ViewBase& GetNormalView() { return *m_normalView; }
    // The browser view; null when a content of the caller's choice stands in.
    NormalView* GetBrowserView() const { return m_browserView; }
    ViewBase& GetSlideShowView() { return *m_slideShowView; }
    ViewBase& GetPrintView() { return *m_printView; }
    ViewBase& GetWebView() { return *m_webView; }
    ViewBase& GetTestView() { return *m_testView; }

    // What the frame's commands call.
    ImageState& GetImageState() { return m_state->GetImageState(); }
    DecodeThumbsThread& GetDecodeThumbsThread() { return m_state->GetFolderWorkers().GetDecodeThumbsThread(); }
    // The options sheet over the window; IDOK (1) or IDCANCEL (2).
    int RunViewOptions();
    void RunFileAssociation();
    // The system colours or the options changed: the drawing colours, then
    // every view that has a window.
    void OnSettingChange();
    // Closes the window once the running command has returned.
    void PostClose();
    // Recomputes the command states: toolbars take theirs at once.
    void UpdateCommandStates() override { CommandFrameBase<CMainFrame>::UpdateCommandStates(); }
    // The worker threads: started by CreateMainWindow, stopped as the window
    // closes. True when every worker ended within its wait.
    void StartWorkers();
    bool StopWorkers();
    // The message handlers (the posts arrive here on the UI thread).
    void OnCouplingMessage(UINT message, const std::wstring& path);
    void OnImageLoaded(CImageLoad* request);
    // The status bar's first part; the memory part follows.
    std::wstring GetStatusText() const;

    // Coupling
    std::wstring GetTagText() override;
    wxWindow* GetViewWindow() override;
    QV::SearchCriteria GetSearchFilter() override;
    bool HasFilterText() override;
    bool SetFullScreen(bool fullScreen) override;
    void RefreshView(bool filesMoved) override;
    void ExecuteCommand(UINT id) override;
    void SetStatusText(const std::wstring& text) override;
    void SetPendingFlag() override;
    void DecodeAndScale(CImageLoad* request) override;
    void ShowSlideShowView() override;
    void PostImageLoaded(CImageLoad* request) override;
    void PostSearchProgress() override;
    void PostSearchEnded() override;
    void PostStatusItem(const std::wstring& path) override;
    void PostThumbnailProgress() override;
    void PostThumbnailsEnded() override;
    void PostDatesTakenRead() override;
    void ShowSlideShow(bool fullScreenOnly) override;
    void SetProgress(int value) override;
    int TrackPopupMenu(wxMenu* menu, UINT flags, int x, int y) override;
    void UpdateStatus() override;
    void UpdateBands() override;

private:
    // IViewSwitchHost
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void LockWindowUpdate() override { Freeze(); }
    void UnlockWindowUpdate() override { Thaw(); }
    wxWindow* GetViewParent() override { return m_splitter; }
    void PlaceViewWindow(wxWindow* viewWindow) override;
    std::vector<UINT> GetBandIds() override;
    void ShowBand(UINT bandId, bool show) override;
    void ShowStatusBar(bool show) override;
    void ShowFolderPane(bool show) override;
    void UpdateLayout(bool resizeBars) override;

    void MakeViews();
    // A main toolbar with its stored arrangement or its default buttons; its
    // buttons follow the command states.
    CommandToolbar* CreateToolbar(UINT toolbarId, CPropertyArchiveRegistry& archive);
    // The search, date and tag boxes' bands, beside the band before them.
    void CreateBoxBands();
    void CreateParts();
    void ApplySplitterPos();
    // The content's tree pane, made once (null when the content has none).
    wxWindow* MakeTreePane();
    void Shutdown();
    void RefreshThumbnails();
    void RefreshStatusBar();
    void SortSearchResults();
    void UpdateMemoryPart();
    void PostMessage(UINT message, std::wstring path = {});
    void OnFolderOpened();
    void OnSelectionChanged();
    // The documents' events after which the commands' states are asked again.
    std::vector<Delegate::Event*> StateChanges();
    // What those events call: a member of the frame's own class, so that a
    // delegate of the frame is called on the frame itself (a base's member
    // would be called on the base's part of it, which the sanitizer's type
    // check then takes for a whole frame and refuses).
    void OnStateChanged();

    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    // Minimised, nothing of the window can be seen: the timer stops until
    // the window is restored.
    void OnIconize(wxIconizeEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // The menu of the window the request came from, at its point (a request
    // from the keyboard: at the window's centre); others go on unhandled.
    void OnContextMenu(wxContextMenuEvent& event);
    // The context menu for a window; 0 for none.
    UINT ContextMenuOf(wxWindow* window);
    // A toolbar button's arrow: its folder menu or options pop-up at the pointer.
    void OnToolDropDown(wxCommandEvent& event);
    void OnFolderMenuCommand(wxCommandEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnSashChanged(wxSplitterEvent& event);
    void RememberNormalRect();
    // Tells the place keeper a state the program asked for: the window
    // manager's answer follows, or, without one, the toolkit made it at once.
    void AskFullScreen(bool on);
    void AskMaximized(bool on);
    void OnWindowManagerState(bool maximized, bool fullScreen, bool iconized);

    std::wstring m_commandLine;
    bool m_autoRun;
    std::unique_ptr<ApplicationState> m_state;
    ContentFactory m_makeContent;
    std::unique_ptr<FrameContent> m_content;
    QV::RefPtr<QV::RefObj<DecodeAndScaleThread>> m_decodeAndScale;
    CSkinedStatusBarCtrl* m_statusBar = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    RebarBands* m_bands = nullptr;
    CLogoWindow* m_logo = nullptr;
    std::unique_ptr<SearchBoxes> m_searchBoxes;
    CommandToolbar* m_statusToolbar = nullptr;
    ViewSwitch m_viewSwitch{*this, g_Application.Settings()};
    QV::RefPtr<ViewBase> m_normalView;
    // The normal view when it is the browser view (the program's own content), else null.
    NormalView* m_browserView = nullptr;
    QV::RefPtr<ViewBase> m_slideShowView;
    QV::RefPtr<ViewBase> m_printView;
    // The print view as itself, for its settings.
    PrintView* m_printJobView = nullptr;
    QV::RefPtr<ViewBase> m_webView;
    QV::RefPtr<ViewBase> m_testView;
    // The web and test views as themselves, for their settings.
    WebView* m_galleryView = nullptr;
    TestView* m_selfTestView = nullptr;
    wxWindow* m_treePane = nullptr;
    // Whether the content was asked for its tree (m_treePane stands in until then).
    bool m_treePaneMade = false;
    wxWindow* m_viewPane = nullptr;
    QV::Platform::PeriodicTimer m_timer;
    std::optional<QV::Platform::NetworkChangeWatch> m_networkWatch;
    int m_splitterPos = kDefaultSplitterPos;
    bool m_fullScreen = false;
    bool m_workersStarted = false;
    bool m_shutDown = false;
    bool m_minimised = false;
    // The window's normal place, from the places the window manager confirmed.
    NormalPlaceKeeper m_place;
    std::unique_ptr<QV::WindowStateWatch> m_stateWatch;
    // A window manager answers the requests for full screen and maximised.
    bool m_managerAnswers = false;
    // Where the window stood (and whether maximised) before full screen.
    WindowPlacement m_beforeFullScreen;
    std::wstring m_statusText;
    uint32_t m_decodeAndScaleWait = kDecodeAndScaleStopWait;
    uint32_t m_folderWorkerWait = kFolderWorkerStopWait;
    std::function<void()> m_onDestroyed;
};

// The main frame while it exists, else null: published by its constructor,
// cleared by its destructor. UI thread only.
extern CMainFrame* g_MainFrame;
