#include "mainframe/frame/main_frame.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include <wx/app.h>
#include <wx/bmpcbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "base/application.h"
#include "base/heap_counters.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/search_criteria.h"
#include "base/text_format.h"
#include "base/wx/dialog.h"
#include "base/wx/first_draw.h"
#include "base/wx/keyboard_state.h"
#include "base/wx/window_helpers.h"
#include "browser/decode_and_scale_thread.h"
#include "browser/image_window.h"
#include "browser/wx/folder_ctrl.h"
#include "folder/folder.h"
#include "folder/folder_history.h"
#include "folder/folder_item.h"
#include "folder/shell_menu.h"
#include "imaging/wx/system_appearance.h"
#include "mainframe/acquire/still_image.h"
#include "mainframe/app/settings_trouble.h"
#include "mainframe/bars/command_toolbar.h"
#include "mainframe/bars/rebar_bands.h"
#include "mainframe/bars/search_boxes.h"
#include "mainframe/bars/toolbar_customize_dlg.h"
#include "mainframe/bars/toolbar_drop_down.h"
#include "mainframe/commands/frame_commands.h"
#include "mainframe/commands/view_file_commands.h"
#include "mainframe/views/normal_view.h"
#include "mainframe/views/panel_view.h"
#include "mainframe/views/print_view.h"
#include "mainframe/views/slide_show_view.h"
#include "mainframe/views/test_view.h"
#include "mainframe/views/web_view.h"
#include "platform/string_table.h"
#include "ui/wx/controls/logo_window.h"
#include "ui/wx/controls/skined_status_bar_ctrl.h"
#include "ui/wx/dialogs/accelerator_list_dlg.h"
#include "ui/wx/dialogs/association_dlg.h"
#include "ui/wx/dialogs/view_options.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/shell_menu_popup.h"

CMainFrame* g_MainFrame = nullptr;

namespace {

constexpr UINT kProductNameId = 100;
constexpr UINT kAddressLabelId = 110;
// The address bar's least width.
constexpr int kAddressBarWidth = 200;
constexpr UINT kReadyId = 497;
constexpr UINT kSearchingFolderId = 505;
constexpr UINT kOpenedFolderId = 506;
// The logo band's fixed size.
constexpr int kLogoWidth = 50;
constexpr int kLogoHeight = 20;

const wchar_t* const kSplitterPosValue = L"SplitterPos";
const wchar_t* const kWindowRectValue = L"WindowRect";
const wchar_t* const kDefaultsSection = L"Defaults";

// A frame command that calls one of the frame's operations.
class CommandCall : public QV::ICommand {
public:
    explicit CommandCall(std::function<void()> call) : m_call(std::move(call)) {}
    void Invoke() override { m_call(); }

private:
    std::function<void()> m_call;
};

// The process-wide mark that the main window shows a context menu (the
// image windows keep the mouse cursor then), for the life of one menu.
class ContextMenuShownScope {
public:
    ContextMenuShownScope() { g_ImageWindowFlags.contextMenuShown = true; }
    ~ContextMenuShownScope() { g_ImageWindowFlags.contextMenuShown = false; }
    ContextMenuShownScope(const ContextMenuShownScope&) = delete;
    ContextMenuShownScope& operator=(const ContextMenuShownScope&) = delete;
};

} // namespace

CMainFrame::CMainFrame(std::wstring commandLine, bool autoRun, StateFactory makeState, ContentFactory makeContent)
    : m_commandLine(std::move(commandLine)), m_autoRun(autoRun), m_makeContent(std::move(makeContent)),
      m_timer([this] {
          // Called from the main loop itself, not through the toolkit's
          // events: a failure goes where the events' failures go.
          try {
              Tick();
          } catch (...) {
              wxEvtHandler::WXConsumeException();
          }
      })
{
    m_state = makeState ? makeState(*this) : std::make_unique<ApplicationState>(*this);
    m_decodeAndScale = new QV::RefObj<DecodeAndScaleThread>(*this, m_state->GetWorkerPosts(),
                                                            m_state->GetImageLoaderRegistry(),
                                                            m_state->GetImageLoadingFlag(), m_state->GetWorkerKeepAlive());
    MakeViews();
    RegisterFrameCommands(GetFrameCommandMap(), *this, *m_normalView, *m_webView, *m_testView, *m_printView);
    GetFrameCommandMap().Register<CommandViewSearch>(FrameCommand::SearchAdvanced, m_state->GetFolderState());
    GetFrameCommandMap().Register<CommandAppTest>(FrameCommand::AppTest, *m_state);
    GetFrameCommandMap().Register<CommandCall>(kKeyboardShortcutsCommand, [this] { RunKeyboardShortcuts(); });
    GetFrameCommandMap().Register<CommandCall>(kCustomizeToolbarCommand, [this] { RunToolbarCustomize(); });
    g_ApplicationState = m_state.get();
    g_MainFrame = this;
}

void CMainFrame::MakeViews()
{
    QV::RefPtr<SlideShowView> slideShow = new QV::RefObj<SlideShowView>(*m_state);
    m_slideShowView = slideShow.get();
    auto* print = new QV::RefObj<PrintView>(*m_state);
    m_printView = print;
    m_printJobView = print;
    auto* web = new QV::RefObj<WebView>(*m_state);
    m_webView = web;
    m_galleryView = web;
    auto* test = new QV::RefObj<TestView>();
    m_testView = test;
    m_selfTestView = test;
    if (!m_makeContent) {
        // The program's own content: the browser view with its image pane and
        // thumbnail control beside the folder tree.
        auto* normal = new QV::RefObj<NormalView>(*this, *m_state);
        m_normalView = normal;
        m_browserView = normal;
        m_makeContent = [normal](Coupling&, ApplicationState& state) { return MakeNormalViewContent(state, *normal); };
    } else {
        // A content of the caller's choice: the normal view shows its view pane.
        m_normalView = new QV::RefObj<PanelView>(&NormalView::ShowsBrowserBand,
                                                 [this](wxWindow* parent) { return m_content->CreateViewPane(parent); });
    }
    // The views' command tables, filled once before any view has a window.
    if (m_browserView != nullptr)
        m_browserView->RegisterCommands();
    slideShow->RegisterCommands();
    print->RegisterCommands();
    web->RegisterCommands();
}

CMainFrame::~CMainFrame()
{
    // Whoever asks from now on finds no frame: the toolkit may delete the
    // window before the application's exit runs.
    if (g_MainFrame == this)
        g_MainFrame = nullptr;
    // The slide-show view is its own window among the children: released
    // first, its window leaves the splitter with it.
    m_slideShowView = nullptr;
    // The child windows (thumbnail control, folder tree) leave the documents'
    // events as they go: they go first, while the application state stands.
    DestroyChildren();
    // A frame whose window never stood still stops what it started.
    StopWorkers();
    for (Delegate::Event* changes : StateChanges())
        changes->Remove(this);
    if (g_ApplicationState == m_state.get())
        g_ApplicationState = nullptr;
    // The documents end with the body: they hold this frame's roles, which
    // must not be reachable while the frame's members and window are taken
    // apart. What observes the documents goes before them.
    m_browserView = nullptr;
    m_printJobView = nullptr;
    m_galleryView = nullptr;
    m_selfTestView = nullptr;
    m_normalView = nullptr;
    m_printView = nullptr;
    m_webView = nullptr;
    m_testView = nullptr;
    m_content.reset();
    m_searchBoxes.reset();
    // Stopped above; a worker that overran its wait keeps what it uses alive.
    m_decodeAndScale = nullptr;
    m_state.reset();
}

bool CMainFrame::CreateMainWindow(const WindowPlacement* placement)
{
    wxPoint position = wxDefaultPosition;
    wxSize size = wxDefaultSize;
    const bool placed = placement != nullptr && placement->HasNormalPosition();
    if (placed) {
        const RECT& r = placement->normalPosition;
        position = wxPoint(r.left, r.top);
        size = wxSize(r.right - r.left, r.bottom - r.top);
        m_place = NormalPlaceKeeper(r);
    }
    // The settings come first: "BlackSkin" decides how the window is made.
    LoadSettings();
    if (!Create(nullptr, wxID_ANY, g_Application.GetString(kProductNameId), position, size,
                SkinFrameStyle(wxDEFAULT_FRAME_STYLE)))
        return false;
    m_managerAnswers = QV::WindowStateWatch::WindowManagerAnswers();
    m_stateWatch = std::make_unique<QV::WindowStateWatch>(
        *this, [this](bool maximized, bool fullScreen, bool iconized) { OnWindowManagerState(maximized, fullScreen, iconized); });
    AttachSkin();
    if (size == wxDefaultSize)
        SetSize(FromDIP(wxSize(1024, 720)));
    CreateParts();
    if (position != wxDefaultPosition)
        QV::KeepPlaceWhenShown(*this, position);
    if (placed && placement->IsMaximized()) {
        // Maximised once it stands at its normal place, the place it comes
        // back to: a window manager told before the window is shown flags it
        // maximised but leaves it at that place and size.
        if (m_managerAnswers) {
            AskMaximized(true);
            QV::WindowStateWatch::MaximizeWhenMapped(*this);
        } else {
            Maximize(true);
        }
    }
    RememberNormalRect();
    Show();
    ApplySplitterPos();
    StartWorkers();
    return true;
}

void CMainFrame::CreateParts()
{
    m_statusBar = new CSkinedStatusBarCtrl(this, QV::MenuIdOfCommand(kStatusBarId));
    m_statusBar->SetState(&m_state->GetFolderState());
    // Under the skinned caption the status bar is laid out with the rest,
    // inside the borders; the toolkit's own place for it is below them.
    if (!IsSkinned())
        SetStatusBar(m_statusBar);
    const ToolbarButton statusButtons[] = {
        {40300, 59, CommandTableRow::DropDown::None, 0},
        {40255, 57, CommandTableRow::DropDown::None, 0},
        {40256, 58, CommandTableRow::DropDown::None, 0},
        {40164, 2, CommandTableRow::DropDown::Arrow, 0},
    };
    m_statusToolbar = new CommandToolbar(m_statusBar, kStatusToolbarId, statusButtons);
    // No sizer places it: it takes the size its buttons need.
    m_statusToolbar->SetSize(m_statusToolbar->GetBestSize());
    m_statusBar->SetMinHeight(m_statusToolbar->GetSize().y);
    // The panes follow the bar's own width, which the frame gives it only
    // after its own size event (a restore from maximised shrinks it then).
    m_statusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        UpdateStatusLayout();
    });
    AddUpdateToolbar(*m_statusToolbar);
    m_statusToolbar->onDestroy = [this](CommandToolbar& gone) { RemoveUpdateToolbar(gone); };
    UpdateStatusLayout();
    SetStatusText(g_Application.GetString(kReadyId));

    // The bar area: the menu bar's band; the frame's window commands are
    // registered before it.
    m_bands = new RebarBands(this);
    RegisterFrameWindowCommands(GetFrameCommandMap(), *this);
    m_bands->AddBand(Band::MenuBar, CreateCommandBar(m_bands));
    m_logo = new CLogoWindow(m_bands, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(kLogoWidth, kLogoHeight)));
    m_bands->AddBandBeside(Band::Logo, m_logo);
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        LoadShortcuts(archive.IsOpen() ? &archive : nullptr);
        m_bands->AddBand(Band::MainToolbar, CreateToolbar(kMainToolbarId, archive));
        m_bands->AddBand(Band::AddressBar, g_Application.GetString(kAddressLabelId), [this](wxWindow* band) {
            wxWindow* address = CreateAddressBar(band);
            address->SetMinSize(wxSize(FromDIP(kAddressBarWidth), -1));
            return address;
        });
        CreateBoxBands();
        m_bands->AddBand(Band::WebToolbar, CreateToolbar(kWebToolbarId, archive));
        m_bands->AddBand(Band::PrintToolbar, CreateToolbar(kPrintToolbarId, archive));
    }
    BindCommandEvents();

    m_content = m_makeContent(*this, *m_state);
    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxSP_LIVE_UPDATE | wxSP_3DSASH | wxCLIP_CHILDREN);
    m_splitter->SetMinimumPaneSize(1);
    // The tree is made when it is first shown: hidden, it would still read
    // every level down to the open folder at start.
    m_treePane = g_Application.Settings().ShowFolders ? MakeTreePane() : nullptr;
    if (m_treePane == nullptr) {
        // No tree yet: the pane shows the workspace colour.
        m_treePane = new wxPanel(m_splitter);
        m_treePane->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
    }
    m_splitter->Initialize(m_treePane);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_bands, 0, wxEXPAND);
    sizer->Add(m_splitter, 1, wxEXPAND);
    if (IsSkinned())
        sizer->Add(m_statusBar, 0, wxEXPAND);
    SetSizer(SkinSizer(sizer));
    ActivateView(*m_normalView);
    // A start for a scanner's event begins an acquisition in the browser view.
    if (auto* browser = dynamic_cast<NormalView*>(m_normalView.get())) {
        struct Launch final : StillImage::IEvents {
            explicit Launch(NormalView& view) : view(view) {}
            bool OnLaunch(const std::wstring&) override
            {
                view.Acquire();
                return true;
            }
            NormalView& view;
        } launch(*browser);
        StillImage::CheckLaunch(launch);
    }

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnMove, this);
    Bind(wxEVT_ICONIZE, &CMainFrame::OnIconize, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    Bind(wxEVT_CONTEXT_MENU, &CMainFrame::OnContextMenu, this);
    Bind(wxEVT_TOOL_DROPDOWN, &CMainFrame::OnToolDropDown, this);
    Bind(wxEVT_MENU, &CMainFrame::OnFolderMenuCommand, this, static_cast<int>(FolderHistory::kBackFirstId),
         static_cast<int>(kLastFolderMenuCommand));
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CMainFrame::OnSysColourChanged, this);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (IsShown())
            UpdateCommandStates();
    });
    m_splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &CMainFrame::OnSashChanged, this);

    m_timer.Start(kTimerMilliseconds);

    m_state->GetFolderState().FolderChanged.Add(this, &CMainFrame::OnFolderOpened);
    m_state->GetFolderState().SelectionChanged.Add(this, &CMainFrame::OnSelectionChanged);
    // The toolkit's idle pass brings the commands' states up to date after
    // its events (input, focus, the workers' posts). What changes outside
    // them (in a tick, through the automation service, in the network) is
    // announced here, and the next tick asks the commands again.
    for (Delegate::Event* changes : StateChanges())
        changes->Add(this, &CMainFrame::OnStateChanged);
    m_networkWatch.emplace([this] { MarkCommandStatesStale(); });
}

void CMainFrame::OnStateChanged() { MarkCommandStatesStale(); }

std::vector<Delegate::Event*> CMainFrame::StateChanges()
{
    FolderState& folder = m_state->GetFolderState();
    ImageState& image = m_state->GetImageState();
    return {&folder.FolderChanged,  &folder.FolderRefreshed, &folder.SelectionChanged, &folder.FocusChanged,
            &folder.SearchStarted,  &image.ImageChanged,     &image.PlayingChanged,    &m_state->m_changeEvent};
}

CommandToolbar* CMainFrame::CreateToolbar(UINT toolbarId, CPropertyArchiveRegistry& archive)
{
    auto* toolbar = new CommandToolbar(m_bands, toolbarId, MakeToolbarButtons(LoadToolbarButtons(archive, toolbarId)));
    toolbar->commandText = [this](UINT id) {
        const std::wstring text = GetCommandText(id);
        return text.substr(0, text.find(L'\t'));
    };
    AddUpdateToolbar(*toolbar);
    toolbar->onDestroy = [this](CommandToolbar& gone) { RemoveUpdateToolbar(gone); };
    return toolbar;
}

void CMainFrame::CreateBoxBands()
{
    m_searchBoxes = std::make_unique<SearchBoxes>(m_bands, m_state->GetFolderState(), g_Application.Settings());
    const struct {
        UINT band;
        CommandToolbar* toolbar;
        UINT label;
    } bands[] = {
        {Band::SearchBox, m_searchBoxes->GetSearchToolbar(), SearchBoxes::kSearchLabelId},
        {Band::DateBoxes, m_searchBoxes->GetDateToolbar(), SearchBoxes::kSearchLabelId},
        {Band::TagBox, m_searchBoxes->GetTagToolbar(), SearchBoxes::kTagLabelId},
    };
    // The boxes share the address bar's row; without one they start a row,
    // so that the main toolbar keeps its own.
    if (m_bands->GetBand(Band::AddressBar) == nullptr)
        m_bands->EndRow();
    for (const auto& [band, toolbar, label] : bands) {
        m_bands->AddBandBeside(band, toolbar, QV::Platform::LoadString(label));
        AddUpdateToolbar(*toolbar);
        toolbar->onDestroy = [this](CommandToolbar& gone) { RemoveUpdateToolbar(gone); };
    }
}

void CMainFrame::RunKeyboardShortcuts()
{
    CAcceleratorListDlg dialog;
    dialog.m_table = GetShortcuts();
    for (const auto& [name, id] : GetNameTable().GetNames()) {
        const CommandTableRow* row = FindCommandRow(id);
        dialog.m_commands[static_cast<int>(id)] = {name, row != nullptr ? row->image : -1, static_cast<int>(id)};
    }
    if (dialog.DoModal(this) != CAcceleratorListDlg::IDOK)
        return;
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        // Named as the dialog lists them: a command in no menu is left out.
        const auto nameOf = [&dialog](WORD id) -> std::optional<std::wstring> {
            const auto found = dialog.m_commands.find(id);
            return found != dialog.m_commands.end() ? std::optional(found->second.name) : std::nullopt;
        };
        if (!dialog.m_table.WriteKeys(archive, nameOf))
            wxLogError("The keyboard shortcuts could not be stored in the settings.");
    }
    SetShortcuts(dialog.m_table);
}

void CMainFrame::OnToolDropDown(wxCommandEvent& event)
{
    // The menu opens below the button's left edge, else at the pointer.
    const UINT command = QV::CommandOfMenuId(event.GetId()) & 0xFFFF;
    wxPoint at = wxGetMousePosition();
    if (const auto* toolbar = dynamic_cast<const CommandToolbar*>(event.GetEventObject()))
        if (const std::optional<wxRect> button = toolbar->GetButtonScreenRect(command))
            at = button->GetBottomLeft() + wxPoint(0, 1);
    if (!ShowToolDropDown(command, at))
        event.Skip();
}

void CMainFrame::OnFolderMenuCommand(wxCommandEvent& event)
{
    if (!RunFolderMenuCommand(QV::CommandOfMenuId(event.GetId())))
        event.Skip();
}

bool CMainFrame::RunFolderMenuCommand(UINT id)
{
    // Each kind of entry has a block of a hundred ids, the entry's index (or
    // step) added to the block's first.
    constexpr UINT kBlock = 100;
    const auto in = [id](UINT first) { return id >= first && id < first + kBlock; };
    const int offset = static_cast<int>(id % kBlock);
    if (in(FolderHistory::kBackFirstId) || in(FolderHistory::kForwardFirstId)) {
        if (m_browserView != nullptr)
            m_browserView->BrowseHistory(in(FolderHistory::kBackFirstId) ? -offset : offset);
        return true;
    }
    if (in(LocationList::kGoToFirstId)) {
        if (m_browserView != nullptr)
            m_browserView->GoToLocation(offset);
        return true;
    }
    const bool copy = in(LocationList::kCopyToFirstId);
    if (!copy && !in(LocationList::kMoveToFirstId))
        return false;
    // The active view's files: the browser view's selection, the slide
    // show's image.
    ViewBase* view = GetActiveView();
    if (view == nullptr)
        return true;
    const std::vector<std::wstring> files = view->GetDescription();
    if (files.empty())
        return true;
    IFileOperationHost& host = view == m_slideShowView.get() ? static_cast<SlideShowView&>(*m_slideShowView).GetFileOperationHost()
                               : m_browserView != nullptr    ? m_browserView->GetFileOperationHost()
                                                             : DefaultFileOperationHost();
    LocationList& locations = m_state->GetLocationList();
    if (copy)
        locations.CopyTo(offset, files, host);
    else
        locations.MoveTo(offset, files, host);
    return true;
}

bool CMainFrame::ShowToolDropDown(UINT command, const wxPoint& at)
{
    QV::CShellMenu folders;
    if (BuildFolderDropDown(command, m_state->GetFolderHistory(), m_state->GetLocationList(), folders)) {
        if (!folders.IsEmpty()) {
            QV::ShellMenuPopup popup(folders);
            popup.Track(*this, at.x, at.y);
        }
        return true;
    }
    const std::optional<int> index = OptionsDropDownIndex(command);
    if (!index)
        return false;
    const QV::Platform::MenuResource options = QV::Platform::LoadMenuResource(kDropDownOptionsMenu);
    if (*index < static_cast<int>(options.size()) && options[static_cast<std::size_t>(*index)].IsPopup()) {
        std::unique_ptr<wxMenu> menu = QV::MakeMenu(options[static_cast<std::size_t>(*index)].items, IsCheckableCommand);
        TrackPopupMenuWithStates(menu.get(), 0, at.x, at.y);
    }
    return true;
}

void CMainFrame::RunToolbarCustomize()
{
    const std::pair<UINT, UINT> toolbars[] = {
        {Band::MainToolbar, kMainToolbarId}, {Band::WebToolbar, kWebToolbarId}, {Band::PrintToolbar, kPrintToolbarId}};
    for (const auto& [band, toolbarId] : toolbars) {
        CommandToolbar* toolbar = GetToolbar(toolbarId);
        if (toolbar == nullptr || !m_bands->IsBandShown(band))
            continue;
        ToolbarCustomizeDlg dialog(this, *toolbar, [this](UINT id) { return GetCommandText(id); },
                                   [this] { MarkAllCommandStates(); });
        dialog.ShowModal();
        Layout();
        return;
    }
}

CommandToolbar* CMainFrame::GetToolbar(UINT toolbarId)
{
    for (UINT band : {Band::MainToolbar, Band::WebToolbar, Band::PrintToolbar})
        if (auto* toolbar = dynamic_cast<CommandToolbar*>(m_bands != nullptr ? m_bands->GetBand(band) : nullptr))
            if (toolbar->GetToolbarId() == toolbarId)
                return toolbar;
    return nullptr;
}

void CMainFrame::StartWorkers()
{
    if (m_workersStarted)
        return;
    m_workersStarted = true;
    m_decodeAndScale->Start();
    m_state->GetFolderWorkers().StartWorkers();
    // The picture panel re-reads the picture of interest on this thread. A
    // post still queued when the window goes is dropped with the window. It
    // fetches its first picture at once, which loads the network module and
    // asks the network: that waits until the window has first been drawn, so
    // as not to hold up the picture the user waits for at start.
    QV::CallAfterFirstDraw(*this, [this] {
        if (m_workersStarted)
            m_state->StartFlickrThread([this](Delegate::Event& change) { CallAfter([&change] { change.Invoke(); }); });
    });
}

bool CMainFrame::StopWorkers()
{
    if (!m_workersStarted)
        return true;
    m_workersStarted = false;
    g_StopEvent.Set();
    m_decodeAndScale->Stop();
    const bool imageWorkerEnded = m_decodeAndScale->WaitForEnd(m_decodeAndScaleWait);
    const bool folderWorkersEnded = m_state->GetFolderWorkers().StopWorkers(m_folderWorkerWait);
    const bool flickrEnded = m_state->StopFlickrThread(m_folderWorkerWait);
    // A worker that overran its wait reaches nothing of the window when it ends.
    m_state->DetachWorkers();
    return imageWorkerEnded && folderWorkersEnded && flickrEnded;
}

void CMainFrame::OpenCommandLinePath()
{
    FolderState& folder = m_state->GetFolderState();
    bool opened = false;
    if (!m_commandLine.empty()) {
        std::wstring path = m_commandLine;
        if (path.front() == L'"')
            path.erase(std::remove(path.begin(), path.end(), L'"'), path.end());
        std::error_code error;
        const std::filesystem::path native(path);
        if (std::filesystem::is_directory(native, error)) {
            opened = folder.OpenFolderPath(path);
        } else {
            const std::wstring name = native.filename().wstring();
            const std::wstring parent = native.parent_path().wstring();
            if (!parent.empty() && folder.OpenFolderPath(parent)) {
                opened = true;
                folder.SelectItemByName(name);
            }
        }
    }
    if (!opened)
        folder.OpenDefaultFolder();
}

void CMainFrame::LoadSettings()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (!archive.IsOpen()) {
        m_state->GetLocationList().AddSpecialFolders();
    } else {
        int position = m_splitterPos;
        if (archive.ReadInt(kSplitterPosValue, position))
            m_splitterPos = position;
        m_state->GetLocationList().Load(&archive);
        if (m_browserView != nullptr)
            m_browserView->LoadSettings(&archive);
        m_printJobView->LoadSettings(&archive);
        m_galleryView->LoadSettings(&archive);
        m_selfTestView->LoadSettings(&archive);
        if (archive.StartReadSection(kDefaultsSection))
            g_Application.ChangeSettings([&archive](ApplicationSettings& settings) { settings.Read(&archive); });
    }
    QV::RefreshRenderColors();
}

void CMainFrame::SaveSettings()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    archive.WriteInt(kSplitterPosValue, GetSplitterPos());
    m_state->GetFolderState().SaveDefaultFolder(&archive);
    m_state->GetLocationList().Save(&archive);
    if (m_browserView != nullptr)
        m_browserView->SaveSettings(&archive);
    m_printJobView->SaveSettings(&archive);
    m_galleryView->SaveSettings(&archive);
    m_selfTestView->SaveSettings(&archive);
    const WindowPlacement::Record record = GetPlacement().ToRecord();
    archive.WriteBinary(kWindowRectValue, record.data(), static_cast<DWORD>(record.size()));
    if (archive.StartWriteSection(kDefaultsSection))
        g_Application.Settings().Write(&archive);
}

int CMainFrame::GetSplitterPos() const
{
    if (m_splitter == nullptr || !m_splitter->IsSplit())
        return m_splitterPos;
    return ProportionalPosition(m_splitter->GetSashPosition(), m_splitter->GetClientSize().x);
}

int CMainFrame::ProportionalPosition(int sash, int width)
{
    if (width <= 0)
        return kFallbackSplitterPos;
    const int position = static_cast<int>(static_cast<long long>(sash) * kSplitterScale / width);
    return position <= 0 ? kFallbackSplitterPos : position;
}

void CMainFrame::ApplySplitterPos()
{
    if (m_splitter == nullptr || !m_splitter->IsSplit())
        return;
    const int width = m_splitter->GetClientSize().x;
    if (width > 0)
        m_splitter->SetSashPosition(static_cast<int>(static_cast<long long>(width) * m_splitterPos / kSplitterScale));
    m_splitter->SetSashGravity(static_cast<double>(m_splitterPos) / kSplitterScale);
}

void CMainFrame::OnSashChanged(wxSplitterEvent& event)
{
    event.Skip();
    const int width = m_splitter->GetClientSize().x;
    if (width > 0 && event.GetSashPosition() > 0) {
        m_splitterPos = static_cast<int>(static_cast<long long>(event.GetSashPosition()) * kSplitterScale / width);
        m_splitter->SetSashGravity(static_cast<double>(m_splitterPos) / kSplitterScale);
    }
}

WindowPlacement CMainFrame::GetPlacement() const
{
    WindowPlacement placement;
    const bool maximized = m_fullScreen ? m_beforeFullScreen.IsMaximized() : m_place.IsMaximized();
    placement.showCmd = IsIconized() ? WindowPlacement::kShowMinimized
                        : maximized  ? WindowPlacement::kShowMaximized
                                     : WindowPlacement::kShowNormal;
    placement.normalPosition = m_place.GetNormal();
    return placement;
}

void CMainFrame::RememberNormalRect()
{
    // Without a window manager the toolkit makes full screen itself and
    // tells no state; with one, the keeper knows from its answers.
    if (!m_managerAnswers && m_fullScreen)
        return;
    const wxRect rect = QV::GetScreenRect(*this);
    m_place.OnPlace(RECT{rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1});
}

void CMainFrame::OnWindowManagerState(bool maximized, bool fullScreen, bool iconized)
{
    m_place.OnState(WindowShowState{maximized, fullScreen || (!m_managerAnswers && m_fullScreen), iconized});
}

void CMainFrame::AskFullScreen(bool on)
{
    if (m_managerAnswers)
        m_place.AskFullScreen(on);
}

void CMainFrame::AskMaximized(bool on)
{
    if (m_managerAnswers)
        m_place.AskMaximized(on);
}

void CMainFrame::Maximize(bool maximize)
{
    AskMaximized(maximize);
    wxFrame::Maximize(maximize);
    if (!m_managerAnswers)
        OnWindowManagerState(IsMaximized(), m_fullScreen, IsIconized());
}

void CMainFrame::SetTitle(const std::wstring& displayName)
{
    wxFrame::SetTitle(QV::Format(L"%s - %s", displayName, std::wstring(g_Application.GetString(kProductNameId))));
    RedrawNonClient();
}

void CMainFrame::UpdateStatusLayout()
{
    if (m_statusBar == nullptr)
        return;
    // Parts end at b - 360 (texts), b - 300 (memory) and b (thumbnailing and
    // progress); the last holds the status bar's toolbar.
    const int w = m_statusBar->GetClientSize().x;
    const int toolbarRight = m_statusToolbar != nullptr ? m_statusToolbar->GetSize().x : 0;
    const int b = std::max(w - toolbarRight - 20, 360);
    const int widths[4] = {b - 360, 60, 300, std::max(w - b, 20)};
    m_statusBar->SetFieldsCount(4, widths);
    wxRect part;
    if (m_statusToolbar != nullptr && m_statusBar->GetFieldRect(3, part))
        m_statusToolbar->Move(part.x + 2, part.y + (part.height - m_statusToolbar->GetSize().y) / 2);
}

std::wstring CMainFrame::GetStatusText() const { return m_statusText; }

void CMainFrame::SetStatusText(const std::wstring& text)
{
    m_statusText = text;
    if (m_statusBar == nullptr)
        return;
    m_statusBar->SetStatusText(text, 0);
    UpdateMemoryPart();
}

void CMainFrame::UpdateMemoryPart()
{
    if (m_statusBar == nullptr)
        return;
    const int64_t bytes = QV::ImageHeapBytes.load() + QV::TempBufferBytes.load();
    m_statusBar->SetStatusText(QV::FormatFileSize(static_cast<uint64_t>(std::max<int64_t>(bytes, 0))), 1);
}

void CMainFrame::RefreshThumbnails()
{
    if (CFolderCtrl* control = m_content ? m_content->GetFolderCtrl() : nullptr) {
        control->RedrawLoadedThumbnails();
        control->UpdateScrollBars();
    }
}

void CMainFrame::RefreshStatusBar()
{
    if (m_statusBar == nullptr)
        return;
    m_statusBar->RefreshSummary();
    UpdateMemoryPart();
}

void CMainFrame::SortSearchResults()
{
    // The search lists its finds in the order the folders are walked; they
    // stand in the folder's order as they arrive.
    m_state->GetFolderState().SortFolder();
    if (CFolderCtrl* control = m_content ? m_content->GetFolderCtrl() : nullptr)
        control->Refresh(false);
}

void CMainFrame::OnCouplingMessage(UINT message, const std::wstring& path)
{
    switch (message) {
    case CouplingMessage::ThumbnailProgress:
    case CouplingMessage::SearchProgress:
        if (message == CouplingMessage::SearchProgress)
            SortSearchResults();
        if (m_logo != nullptr)
            m_logo->ThumbnailingStarted();
        if (m_statusBar != nullptr)
            m_statusBar->SetBusy(true);
        RefreshThumbnails();
        RefreshStatusBar();
        break;
    case CouplingMessage::ThumbnailsEnded:
    case CouplingMessage::SearchEnded:
        if (message == CouplingMessage::SearchEnded)
            SortSearchResults();
        if (m_logo != nullptr)
            m_logo->ThumbnailingEnded();
        if (m_statusBar != nullptr)
            m_statusBar->SetBusy(false);
        RefreshThumbnails();
        RefreshStatusBar();
        if (message == CouplingMessage::SearchEnded)
            SetStatusText(g_Application.GetString(kReadyId));
        break;
    case CouplingMessage::DatesTakenRead:
        m_state->GetFolderState().DatesTakenRead();
        if (CFolderCtrl* control = m_content ? m_content->GetFolderCtrl() : nullptr)
            control->Refresh(false);
        break;
    case CouplingMessage::StatusItem:
        RefreshThumbnails();
        SetStatusText(path.empty() ? std::wstring(g_Application.GetString(kReadyId))
                                   : QV::Format(g_Application.GetString(kSearchingFolderId), path));
        break;
    default:
        break;
    }
}

void CMainFrame::OnImageLoaded(CImageLoad* request)
{
    if (request != nullptr)
        m_state->GetImageState().OnImageLoaded(*request);
}

void CMainFrame::PostMessage(UINT message, std::wstring path)
{
    CallAfter([this, message, path = std::move(path)] { OnCouplingMessage(message, path); });
}

void CMainFrame::OnFolderOpened()
{
    QV::RefPtr<QV::Folder> folder = m_state->GetFolderState().GetFolder();
    if (!folder)
        return;
    std::wstring path = m_state->GetFolderState().GetFolderPath();
    const std::wstring name = folder->GetName();
    if (path.empty())
        path = name;
    SetStatusText(QV::Format(g_Application.GetString(kOpenedFolderId), path));
    SetTitle(name);
    SetCurrent(path, QV::GetLocationIcon(m_state->GetFolderState().GetFolderItem()));
    m_state->GetFolderHistory().Add(m_state->GetFolderState().GetFolderItem());
    // A list of the last folder's images has no place in this one.
    m_state->GetImageState().ResetShowList();
    RefreshStatusBar();
}

void CMainFrame::OnSelectionChanged() { RefreshStatusBar(); }

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !m_state->GetImageState().QuerySaveChanges()) {
        event.Veto();
        return;
    }
    Shutdown();
    Destroy();
}

void CMainFrame::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_timer.Stop();
    StopWorkers();
    SaveSettings();
    // Settings that could not be saved just now are told while the window stands.
    TellWaitingSettingsTrouble();
    if (m_onDestroyed)
        m_onDestroyed();
}

void CMainFrame::OnIconize(wxIconizeEvent& event)
{
    event.Skip();
    m_minimised = event.IsIconized();
    if (m_minimised)
        m_timer.Stop();
    else if (!m_shutDown && !m_timer.IsRunning())
        m_timer.Start(kTimerMilliseconds);
}

void CMainFrame::Tick()
{
    if (!IsShown() || m_minimised)
        return;
    // The Control key as the image windows see it.
    const bool controlDown = QV::IsControlKeyDown();
    if (controlDown != g_ImageWindowFlags.controlDown) {
        g_ImageWindowFlags.controlDown = controlDown;
        m_state->m_changeEvent.Invoke();
    }
    if (m_logo != nullptr)
        m_logo->Animate();
    m_content->OnIdle();
    if (ViewBase* view = GetActiveView())
        view->OnIdle();
    // The toolkit's idle pass does not follow the ticks of this clock; a
    // settled window asks none of its commands.
    UpdateStaleCommandStates();
}

void CMainFrame::OnSize(wxSizeEvent& event)
{
    event.Skip();
    RememberNormalRect();
}

void CMainFrame::OnMove(wxMoveEvent& event)
{
    event.Skip();
    RememberNormalRect();
}

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    // The active view has the first go at a key, unless a menu of the bar is open.
    const QuorvandaleCommandBarCtrl* menuBar = GetCommandBar();
    ViewBase* view = GetActiveView();
    if ((menuBar == nullptr || !menuBar->IsMenuActive()) && view != nullptr && view->PreTranslateMessage(event))
        return;
    if (event.GetKeyCode() == WXK_ESCAPE && m_fullScreen) {
        if (GetActiveView() == m_slideShowView.get())
            ActivateView(*m_normalView);
        SetFullScreen(false);
        return;
    }
    event.Skip();
}

void CMainFrame::OnContextMenu(wxContextMenuEvent& event)
{
    const QuorvandaleCommandBarCtrl* menuBar = GetCommandBar();
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    const UINT menuId = menuBar != nullptr && !menuBar->IsMenuActive() ? ContextMenuOf(window) : 0;
    if (menuId == 0) {
        event.Skip();
        return;
    }
    const QV::Platform::MenuResource resource = QV::Platform::LoadMenuResource(menuId);
    if (resource.empty() || !resource.front().IsPopup()) {
        event.Skip();
        return;
    }
    wxPoint at = event.GetPosition();
    if (at == wxDefaultPosition) {
        const wxSize size = window->GetClientSize();
        at = window->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    }
    const std::unique_ptr<wxMenu> menu = QV::MakeMenu(resource.front().items, IsCheckableCommand);
    const ContextMenuShownScope shown;
    TrackPopupMenu(menu.get(), TPM_RIGHTBUTTON, at.x, at.y);
}

UINT CMainFrame::ContextMenuOf(wxWindow* window)
{
    // The window the toolkit reports the request in is the window under the
    // point (and the only one known where positions are not global).
    const auto within = [window](wxWindow* area) { return window != nullptr && area != nullptr && area->IsDescendant(window); };
    if (within(m_normalView->GetWindow()))
        return kImagePaneMenu;
    if (within(m_slideShowView->GetWindow()))
        return kSlideShowMenu;
    if (within(m_content ? m_content->GetFolderCtrl() : nullptr))
        return CFolderCtrl::kItemMenuResource;
    if (within(m_bands))
        return kBarsMenu;
    return 0;
}

void CMainFrame::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    event.Skip();
    OnSettingChange();
}

void CMainFrame::OnSettingChange()
{
    QV::RefreshRenderColors();
    m_normalView->Refresh();
    RefreshViewsWithWindows({m_slideShowView.get(), m_printView.get(), m_webView.get(), m_testView.get()});
    Refresh();
}

int CMainFrame::RunViewOptions()
{
    // The workers read these settings meanwhile: the sheet edits a copy,
    // committed in one step under the settings lock.
    ApplicationSettings edited = g_Application.Settings();
    CViewOptions sheet(edited, m_state->GetThumbnailCache(), m_state->GetImageLoaderRegistry());
    const int result = sheet.Run(this);
    // A cancelled sheet keeps only the page it was left on.
    g_Application.ChangeSettings([&edited, result](ApplicationSettings& settings) {
        if (result == IDOK)
            settings = edited;
        else
            settings.Page = edited.Page;
    });
    return result;
}

void CMainFrame::RunFileAssociation()
{
    CAssociationDlg dialog(m_state->GetImageLoaderRegistry());
    // Over the window the user works in (a dialog of the frame's), else the frame.
    wxWindow* parent = QV::DialogParent(nullptr);
    dialog.DoModal(parent != nullptr ? parent : this);
}

void CMainFrame::PostClose()
{
    CallAfter([this] { Close(); });
}

void CMainFrame::BeginWaitCursor() { wxBeginBusyCursor(); }

void CMainFrame::EndWaitCursor() { wxEndBusyCursor(); }

void CMainFrame::PlaceViewWindow(wxWindow* viewWindow)
{
    wxWindow* previous = m_viewPane;
    m_viewPane = viewWindow;
    if (previous != nullptr && (m_splitter->GetWindow1() == previous || m_splitter->GetWindow2() == previous)) {
        m_splitter->ReplaceWindow(previous, viewWindow);
    } else {
        m_splitter->SplitVertically(m_treePane, viewWindow);
        ApplySplitterPos();
    }
    m_splitter->UpdateSize();
}

std::vector<UINT> CMainFrame::GetBandIds() { return m_bands != nullptr ? m_bands->GetBandIds() : std::vector<UINT>(); }

void CMainFrame::ShowBand(UINT bandId, bool show)
{
    if (m_bands != nullptr)
        m_bands->ShowBand(bandId, show);
}

void CMainFrame::ShowStatusBar(bool show)
{
    if (m_statusBar != nullptr)
        m_statusBar->Show(show);
}

wxWindow* CMainFrame::MakeTreePane()
{
    m_treePaneMade = true;
    return m_content->CreateTreePane(m_splitter);
}

void CMainFrame::ShowFolderPane(bool show)
{
    if (m_splitter == nullptr || m_viewPane == nullptr)
        return;
    if (show && !m_splitter->IsSplit()) {
        if (!m_treePaneMade) {
            if (wxWindow* tree = MakeTreePane()) {
                m_treePane->Destroy();
                m_treePane = tree;
            }
        }
        m_treePane->Show();
        m_splitter->SplitVertically(m_treePane, m_viewPane);
        ApplySplitterPos();
    } else if (!show && m_splitter->IsSplit()) {
        m_splitter->Unsplit(m_treePane);
    }
}

void CMainFrame::UpdateLayout(bool)
{
    if (m_bands != nullptr)
        m_bands->Layout();
    Layout();
    UpdateStatusLayout();
}

// Coupling

std::wstring CMainFrame::GetTagText() { return m_searchBoxes != nullptr ? m_searchBoxes->GetTagText() : std::wstring(); }

wxWindow* CMainFrame::GetViewWindow()
{
    ViewBase* view = GetActiveView();
    wxWindow* window = view != nullptr ? view->GetWindow() : nullptr;
    return window != nullptr ? window : this;
}

QV::SearchCriteria CMainFrame::GetSearchFilter()
{
    return m_searchBoxes != nullptr ? m_searchBoxes->GetSearchFilter() : QV::SearchCriteria(std::wstring());
}

bool CMainFrame::HasFilterText() { return m_searchBoxes != nullptr && m_searchBoxes->HasFilterText(); }

bool CMainFrame::SetFullScreen(bool fullScreen)
{
    const bool previous = m_fullScreen;
    if (fullScreen == previous)
        return previous;
    wxWindowUpdateLocker lock(this);
    if (fullScreen)
        m_beforeFullScreen = GetPlacement();
    AskFullScreen(fullScreen);
    m_fullScreen = fullScreen;
    // The skinned caption and borders, like a system frame, are not part of a full screen.
    SetSkinFullScreen(fullScreen);
    ShowFullScreen(fullScreen, wxFULLSCREEN_ALL);
    if (!m_managerAnswers)
        OnWindowManagerState(IsMaximized(), fullScreen, IsIconized());
    if (!fullScreen) {
        // The placement taken before gives back exactly what was there. A
        // framed window is put back by the window manager (or the toolkit,
        // without one): a size set now, while the toolkit still counts no
        // frame around the window, would grow it by the frame.
        const RECT& r = m_beforeFullScreen.normalPosition;
        if (m_beforeFullScreen.HasNormalPosition() && IsSkinned())
            SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (m_beforeFullScreen.IsMaximized())
            Maximize(true);
    }
    UpdateBands();
    return previous;
}

void CMainFrame::RefreshView(bool filesMoved)
{
    if (ViewBase* view = GetActiveView())
        view->RefreshFolder(filesMoved);
}

void CMainFrame::ExecuteCommand(UINT id) { GetCommandRouter().ExecuteCommand(id); }

void CMainFrame::SetPendingFlag() { m_decodeAndScale->SetPendingFlag(); }

void CMainFrame::DecodeAndScale(CImageLoad* request) { m_decodeAndScale->Request(request); }

void CMainFrame::ShowSlideShowView() { ActivateView(*m_slideShowView); }

void CMainFrame::PostImageLoaded(CImageLoad* request)
{
    // The message owns the poster's reference: released after the handler,
    // or with the message when the window went first.
    QV::RefPtr<CImageLoad> held = QV::RefPtr<CImageLoad>::Attach(request);
    CallAfter([this, held = std::move(held)] { OnImageLoaded(held.get()); });
}

void CMainFrame::PostSearchProgress() { PostMessage(CouplingMessage::SearchProgress); }

void CMainFrame::PostSearchEnded() { PostMessage(CouplingMessage::SearchEnded); }

void CMainFrame::PostStatusItem(const std::wstring& path) { PostMessage(CouplingMessage::StatusItem, path); }

void CMainFrame::PostThumbnailProgress() { PostMessage(CouplingMessage::ThumbnailProgress); }

void CMainFrame::PostThumbnailsEnded() { PostMessage(CouplingMessage::ThumbnailsEnded); }

void CMainFrame::PostDatesTakenRead() { PostMessage(CouplingMessage::DatesTakenRead); }

void CMainFrame::ShowSlideShow(bool fullScreenOnly)
{
    ShowSlideShowView();
    // A show already playing goes on as it is.
    if (!fullScreenOnly)
        m_state->GetImageState().StartSlideShow();
}

void CMainFrame::SetProgress(int)
{
    if (m_statusBar != nullptr)
        m_statusBar->RefreshSummary();
    UpdateMemoryPart();
}

int CMainFrame::TrackPopupMenu(wxMenu* menu, UINT flags, int x, int y)
{
    return TrackPopupMenuWithStates(menu, flags, x, y);
}

void CMainFrame::UpdateStatus() { m_state->GetImageState().UpdateStatusText(); }

void CMainFrame::UpdateBands() { m_viewSwitch.UpdateBands(); }
