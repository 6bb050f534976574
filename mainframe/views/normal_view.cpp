/*
 * Shows an image pane and a thumbnail pane side by side in a splitter and carries out the
 * browser's commands on them and on the application state. RegisterBrowserCommands ties command
 * numbers to small functions that look up the view's parts when they run. Activate builds the
 * window on first use and adds the event handlers; from then on a moved focus loads an image, and
 * a changed image makes the pane lay itself out anew. Scale, bar position and layout live in the
 * controls while these exist and in members otherwise, so settings can be read and written without
 * a window.
 */
#include "mainframe/views/normal_view.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <system_error>
#include <utility>

#include <wx/filedlg.h>
#include <wx/splitter.h>
#include <wx/utils.h>

#include "base/coupling.h"
#include "base/item_properties.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/property_archive.h"
#include "base/search_criteria.h"
#include "base/simple_zip.h"
#include "base/wx/browse_for_folder.h"
#include "base/wx/progress_dlg.h"
#include "browser/folder_geometry.h"
#include "browser/wx/folder_ctrl.h"
#include "browser/wx/image_ctrl.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "formats/wx/file_chooser.h"
#include "mainframe/acquire/twain_impl.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/command_table.h"
#include "mainframe/commands/show_task_command.h"
#include "mainframe/commands/view_file_commands.h"
#include "platform/file_handle.h"
#include "platform/format.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "ui/dialogs/rename_settings.h"
#include "ui/wx/dialogs/rename_dlg.h"
#include "ui/wx/dialogs/rename_selected_dlg.h"
#include "ui/wx/dialogs/sort_dlg.h"

namespace {

// "Pin Image": checked while the image pane does not follow the folder focus.
class CommandViewPin : public CommandBase<NormalView> {
public:
    static constexpr UINT kId = 40178;
    using CommandBase<NormalView>::CommandBase;
    void Invoke() override { m_owner.SetPinned(!m_owner.IsPinned()); }
    bool IsChecked() override { return m_owner.IsPinned(); }
};

// A command whose body is a call on the view, with an optional enabled and checked rule.
class ViewCommand : public CommandBase<NormalView> {
public:
    using Rule = std::function<bool(NormalView&)>;
    ViewCommand(NormalView& view, std::function<void(NormalView&)> invoke, Rule enabled = {}, Rule checked = {})
        : CommandBase<NormalView>(view), m_invoke(std::move(invoke)), m_enabled(std::move(enabled)), m_checked(std::move(checked))
    {
    }
    void Invoke() override { m_invoke(m_owner); }
    // A command without an enabled rule is enabled, while one without a checked rule is unchecked.
    // The test for an empty function comes first because calling an empty std::function throws.
    bool IsEnabled() override { return !m_enabled || m_enabled(m_owner); }
    bool IsChecked() override { return m_checked && m_checked(m_owner); }

private:
    std::function<void(NormalView&)> m_invoke;
    Rule m_enabled;
    Rule m_checked;
};

using BoolSetting = bool ApplicationSettings::*;

void ToggleSetting(BoolSetting setting)
{
    // The flip is done inside the callback, on the settings object handed to it, so no value read
    // earlier can be written back by mistake.
    g_Application.ChangeSettings([setting](ApplicationSettings& settings) { settings.*setting = !(settings.*setting); });
}

ViewCommand::Rule IsSettingOn(BoolSetting setting)
{
    // The setting is read each time the rule is asked, not at registration, so the mark follows
    // changes made elsewhere.
    return [setting](NormalView&) { return g_Application.SettingValue(setting); };
}

// The folder's item of the file at `path`; null when it has none.
QV::RefPtr<QV::FolderItem> ItemOfPath(QV::Folder& folder, const std::wstring& path)
{
    // An empty path is answered before the search; otherwise it would match an item whose own path
    // is empty.
    if (path.empty())
        return nullptr;
    // The comparison is exact, so two names that differ only by case are different items. The
    // first match ends the search.
    for (QV::RefPtr<QV::FolderItem>& item : folder.CopyItems())
        if (item->GetFilePath() == path)
            return std::move(item);
    return nullptr;
}

} // namespace

void RegisterBrowserCommands(CommandMap& map, NormalView& view)
{
    map.Register<CommandViewPin>(CommandViewPin::kId, view);
    // Fetches the folder state through the view at the time of the call. The commands capture this
    // helper by value, because they run long after this function has returned.
    const auto folder = [](NormalView& v) -> FolderState& { return v.GetState().GetFolderState(); };
    // The arrange keys: the current key again reverses the order. The menus
    // mark the key the folder is arranged by.
    for (const auto& [id, key] : {std::pair<UINT, int>{40303, 0}, {40305, 1}, {40304, 2}, {40306, 3}, {40378, 17}})
        map.Register<ViewCommand>(
            id, view,
            [key](NormalView& v) {
                // The control exists only while the view has its window, so each command looks it
                // up anew and does nothing without one. The key is captured by value: the command
                // made for 40305 keeps key 1 after the loop has moved on.
                if (CFolderCtrl* control = v.GetFolderCtrl())
                    control->ArrangeBy(key);
            },
            ViewCommand::Rule{}, [folder, key](NormalView& v) { return folder(v).arrangeBy.load() == key; });
    for (const auto& [id, type] : {std::pair<UINT, int>{40255, 0}, {40256, 1}, {40300, 2}})
        map.Register<ViewCommand>(
            id, view,
            [type](NormalView& v) {
                // Setting a layout needs the control, but the mark does not: GetFolderLayout falls
                // back on the remembered layout while there is no control.
                if (CFolderCtrl* control = v.GetFolderCtrl())
                    control->SetLayout(type);
            },
            ViewCommand::Rule{}, [type](NormalView& v) { return v.GetFolderLayout() == type; });
    map.Register<ViewCommand>(40006, view, [](NormalView& v) { v.BrowseHistory(-1); },
                              [](NormalView& v) { return v.GetState().GetFolderHistory().GetCurrent() > 0; });
    map.Register<ViewCommand>(40008, view, [](NormalView& v) { v.BrowseHistory(+1); }, [](NormalView& v) {
        const FolderHistory& history = v.GetState().GetFolderHistory();
        // The last index is the count less one: with three entries, forward is enabled at 0 and 1
        // and disabled at 2. BrowseHistory checks the same range again.
        return history.GetCurrent() < history.GetCount() - 1;
    });
    map.Register<ViewCommand>(40012, view, [folder](NormalView& v) { folder(v).OpenParentFolder(); },
                              [](NormalView& v) { return !v.IsFolderRoot(); });
    map.Register<ViewCommand>(57642, view, [folder](NormalView& v) { folder(v).SelectAll(); });
    map.Register<ViewCommand>(40035, view, [folder](NormalView& v) { folder(v).InvertSelection(); });
    map.Register<ViewCommand>(40046, view, [folder](NormalView& v) { folder(v).SelectImages(); },
                              [folder](NormalView& v) { return folder(v).HasImages(); });
    map.Register<ViewCommand>(40347, view, [folder](NormalView& v) { folder(v).SelectTagged(v.GetTagText()); },
                              [](NormalView& v) { return !v.GetTagText().empty(); });
    map.Register<ViewCommand>(57601, view, [folder](NormalView& v) { folder(v).OpenFocusItem(); },
                              [](NormalView& v) { return v.HasFocusItem(); });
    map.Register<ViewCommand>(40142, view, [](NormalView& v) { v.FocusNextImage(+1); });
    map.Register<ViewCommand>(40147, view, [](NormalView& v) { v.FocusNextImage(-1); });
    // "Refresh" and "Search Clear": a search listing ends as the folder is read again.
    for (UINT id : {40180u, 40341u})
        map.Register<ViewCommand>(id, view, [folder](NormalView& v) {
            folder(v).StopLoading();
            folder(v).RefreshFolder(true);
        });
    // Several selected items go through the batch rename; otherwise the focused item is renamed.
    map.Register<ViewCommand>(
        40013, view,
        [](NormalView& v) {
            // The rule is asked again here, so that a call of Invoke without a look at IsEnabled
            // renames nothing.
            if (!v.CanRename())
                return;
            // This reference is used to the end, so the renaming and what follows it work on the
            // same folder even if another one is opened while a dialog is up.
            QV::RefPtr<QV::Folder> open = v.GetFolder();
            // The shown file may be among the renamed ones: the image follows
            // its item to the new name.
            ImageState& image = v.GetState().GetImageState();
            // Path and item are both taken before the renaming. Afterwards the old path no longer
            // finds the item, whereas the item held here can tell its new path.
            const std::wstring shownPath = image.GetFilePath();
            const QV::RefPtr<QV::FolderItem> shown = ItemOfPath(*open, shownPath);
            if (open->GetSelectedCount() > 1) {
                QV::RenameSettings settings;
                RenameSelectedFiles(settings, *open, v.GetSplitter());
            } else if (v.HasFocusItem() && RenameFocusedItem(*open, v.GetSplitter())) {
                open->UpdateAnySelected();
            }
            // This also runs after a cancelled dialog; the item then still has its old path and
            // OnFileRenamed gets the same path twice. It is skipped when the shown image is not an
            // item of this folder.
            if (shown) {
                image.OnFileRenamed(shownPath, shown->GetFilePath());
                // The pane's information panel names the file too.
                if (CImageCtrl* pane = v.GetImageCtrl())
                    pane->Refresh();
            }
        },
        [](NormalView& v) { return v.CanRename(); });
    // The file manager shows the properties; without one the user is told.
    map.Register<ViewCommand>(
        40059, view,
        [](NormalView& v) { QV::ShowItemProperties(v.GetDescription()); },
        [](NormalView& v) { return v.CanShowProperties(); });
    map.Register<ViewCommand>(40074, view,
                              [folder](NormalView& v) { v.GetState().GetLocationList().Add(folder(v).GetFolderItem()); });

    // What the thumbnail control does on the open folder.
    const auto onControl = [](auto action) {
        // Wraps an action on the thumbnail control as a command body. The control is fetched when
        // the command runs, since it comes and goes with the view's window; without one the
        // command does nothing.
        return [action](NormalView& v) {
            if (CFolderCtrl* control = v.GetFolderCtrl())
                action(*control);
        };
    };
    map.Register<ViewCommand>(40010, view, onControl([](CFolderCtrl& c) { c.NewFolder(); }));
    // The flag is what separates this command from the next: false goes with the CanCopy rule,
    // true with CanMove.
    map.Register<ViewCommand>(57634, view, onControl([](CFolderCtrl& c) { c.CopyToClipboard(false); }),
                              [](NormalView& v) { return v.CanCopy(); });
    map.Register<ViewCommand>(57635, view, onControl([](CFolderCtrl& c) { c.CopyToClipboard(true); }),
                              [](NormalView& v) { return v.CanMove(); });
    map.Register<ViewCommand>(57637, view, onControl([](CFolderCtrl& c) { c.Paste(); }), [](NormalView& v) {
        CFolderCtrl* control = v.GetFolderCtrl();
        // Without a control there is nothing to paste into, so the command is disabled rather than
        // left to do nothing.
        return control != nullptr && control->CanPaste();
    });
    map.Register<ViewCommand>(40248, view, [](NormalView& v) { v.ZipSelection(); },
                              [](NormalView& v) { return v.GetFolder()->IsAnySelected(); });
    map.Register<ViewCommand>(40307, view, [](NormalView& v) { v.ArrangeMore(); });
    map.Register<ViewCommand>(40377, view, [folder](NormalView& v) { folder(v).SelectImagesOnFlickr(); },
                              [folder](NormalView& v) { return folder(v).HasImages(); });
    map.Register<ViewCommand>(40384, view, [](NormalView& v) { v.OpenWithFocusItem(); },
                              [](NormalView& v) { return v.HasFocusItem(); });
    map.Register<ViewCommand>(40336, view, [](NormalView& v) { v.OpenContainingFolder(); },
                              [](NormalView& v) { return v.HasFocusItem(); });
    // The Go To drop-down's own button: its menu does the work.
    map.Register<CommandAlwaysEnable>(40054);
    map.Register<ViewCommand>(40075, view, [](NormalView& v) { v.GoToNewLocation(); });
    map.Register<ViewCommand>(40145, view, [](NormalView& v) { v.GetCoupling().ShowSlideShow(false); });

    // Scanning and screen capture.
    map.Register<ViewCommand>(40050, view, [](NormalView& v) { v.Acquire(); });
    map.Register<ViewCommand>(40051, view, [](NormalView& v) { v.AcquireNative(); });
    map.Register<ViewCommand>(40060, view, [](NormalView& v) { v.SelectTwainSource(); });
    // The start and stop commands have opposite rules on the same flag, so exactly one of them is
    // enabled at any time.
    map.Register<ViewCommand>(40016, view, [](NormalView& v) { v.StartScreenCapture(); },
                              [](NormalView& v) { return !v.IsCaptureArmed(); });
    map.Register<ViewCommand>(40015, view, [](NormalView& v) { v.StopScreenCapture(); },
                              [](NormalView& v) { return v.IsCaptureArmed(); });

    // Searches with the search bar's filter: of the pictures folder (1) or of the open folder (0).
    for (const auto& [id, mode] : {std::pair<UINT, DWORD>{40339, 1}, {40340, 0}})
        map.Register<ViewCommand>(
            id, view, [folder, mode](NormalView& v) { folder(v).Search(mode, v.GetSearchFilter()); },
            [](NormalView& v) { return v.GetCoupling().HasFilterText(); });
    // Looks for pictures in the open folder (mode 0) with criteria of its own. The search bar is
    // not read, so unlike the two searches above this one has no rule about filter text.
    map.Register<ViewCommand>(40419, view, [folder](NormalView& v) {
        QV::SearchCriteria images;
        images.OnlyShowImages = true;
        folder(v).Search(0, images);
    });

    // The search bar shows the date boxes or the search box.
    for (const auto& [id, byDate] : {std::pair<UINT, bool>{40350, true}, {40352, false}})
        map.Register<ViewCommand>(
            id, view,
            [byDate](NormalView& v) {
                // The setting has to change before the bands are updated, because ShowsBrowserBand
                // reads it to choose between the date boxes and the search box.
                g_Application.ChangeSettings([byDate](ApplicationSettings& settings) { settings.SearchByDate = byDate; });
                v.GetCoupling().UpdateBands();
            },
            ViewCommand::Rule{},
            [byDate](NormalView&) { return g_Application.SettingValue(&ApplicationSettings::SearchByDate) == byDate; });
    map.Register<ViewCommand>(40354, view, [](NormalView&) { ToggleSetting(&ApplicationSettings::AutoSelectTaggedImages); },
                              ViewCommand::Rule{}, IsSettingOn(&ApplicationSettings::AutoSelectTaggedImages));
    // The panels' tasks: every observer of the application state updates.
    for (const auto& [id, setting] : {std::pair<UINT, BoolSetting>{40168, &ApplicationSettings::ShowDescription},
                                      {CommandShowTask::kAdvancedImageDetails, &ApplicationSettings::ShowAdvancedImageDetails}})
        map.Register<CommandShowTask>(id, view.GetState(), setting);
    // The thumbnail control's options: only this view shows them again.
    for (const auto& [id, setting] : {std::pair<UINT, BoolSetting>{40431, &ApplicationSettings::ShowDescriptions},
                                      {40432, &ApplicationSettings::Hidden},
                                      {40433, &ApplicationSettings::Markers},
                                      {40434, &ApplicationSettings::ToolTips},
                                      {40435, &ApplicationSettings::ShortDates},
                                      {40436, &ApplicationSettings::ZoomThumbnails}})
        map.Register<ViewCommand>(
            id, view,
            [setting](NormalView& v) {
                // The setting changes first, so that the refresh already works with the new value.
                ToggleSetting(setting);
                v.Refresh();
            },
            ViewCommand::Rule{}, IsSettingOn(setting));
}

namespace {

// Names of the values in the view's settings section. LoadSettings and SaveSettings share them, so
// after a change of name here the value stored under the old one is no longer found.
const wchar_t* const kScaleValue = L"Scale";
const wchar_t* const kViewSplitterPosValue = L"SplitterPos";
const wchar_t* const kFolderViewValue = L"FolderView";

std::filesystem::path ToPath(const std::wstring& path) { return std::filesystem::path(QV::Platform::WideToFileName(path)); }

} // namespace

// No window is made here; that waits for Activate. The state must outlive the view, whose
// destructor still reaches into it.
NormalView::NormalView(Coupling& coupling, ApplicationState& state) : m_coupling(coupling), m_state(state) {}

NormalView::~NormalView()
{
    if (m_subscribed) {
        FolderState& folder = m_state.GetFolderState();
        folder.FolderChanged.Remove(this);
        folder.FolderRefreshed.Remove(this);
        folder.SelectionChanged.Remove(this);
        folder.FocusChanged.Remove(this);
        m_state.GetImageState().ImageChanged.Remove(this);
    }
    // The window belongs to its parent; it no longer calls back into the view.
    if (m_window != nullptr)
        m_window->Unbind(wxEVT_DESTROY, &NormalView::OnDestroyEvent, this);
}

// The long branch runs when there is no window, which is the case at first and after
// OnDestroyEvent; later calls only refresh, show and focus what is there. The caller gets the
// splitter, while GetWindow gives the image pane.
wxWindow* NormalView::Activate(wxWindow* parent)
{
    if (m_window == nullptr) {
        // The parent window owns the splitter, and the splitter owns both panes. The pointers kept
        // here own nothing, so the view must not delete through them; OnDestroyEvent sets them to
        // null.
        m_window = new wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(),
                                        wxSP_LIVE_UPDATE | wxSP_3DSASH | wxCLIP_CHILDREN);
        // A pane is never collapsed: the bar stays between the two.
        m_window->SetMinimumPaneSize(1);
        m_folderCtrl = new CFolderCtrl(m_window, &m_coupling, m_state.GetFolderState());
        m_folderCtrl->checkableCommand = IsCheckableCommand;
        m_folderCtrl->SetImageLoaderRegistry(&m_state.GetImageLoaderRegistry());
        // The remembered layout comes from LoadSettings or from the window that was destroyed
        // before.
        m_folderCtrl->SetLayout(m_folderLayout);
        // The main window's tick drives it (OnIdle).
        m_folderCtrl->StopOwnClock();
        m_imageCtrl = new CImageCtrl(m_window, m_state.GetImageState(), &m_state.GetFolderState(), m_state.m_changeEvent,
                                     m_state.GetPictureOfInterest());
        FolderState& folder = m_state.GetFolderState();
        folder.FolderChanged.Add(this, &NormalView::OnFolderChanged);
        folder.FolderRefreshed.Add(this, &NormalView::OnFolderRefreshed);
        folder.SelectionChanged.Add(this, &NormalView::OnSelectionChanged);
        folder.FocusChanged.Add(this, &NormalView::OnFocusChanged);
        m_state.GetImageState().ImageChanged.Add(this, &NormalView::OnImageChanged);
        m_subscribed = true;
        // The image pane is on the left, so the sash position is that pane's width in pixels.
        m_window->SplitVertically(m_imageCtrl, m_folderCtrl);
        ApplySplitPos();
        // The bar keeps its share of the width as the view is resized.
        m_window->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            ApplySplitPos();
            // Skip passes the event on to the splitter's own size handling.
            event.Skip();
        });
        m_window->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& event) {
            // Turns the dragged position into a share of the width: 300 pixels of 1200 give a
            // quarter of kSplitScale. The product is taken in 64 bits so that it cannot overflow
            // an int, and a width of zero is kept out of the division.
            const int width = m_window->GetClientSize().x;
            if (width > 0)
                m_splitPos = static_cast<int>(static_cast<long long>(event.GetSashPosition()) * kSplitScale / width);
            event.Skip();
        });
        // A double click on the bar puts it back in the middle.
        m_window->Bind(wxEVT_SPLITTER_DOUBLECLICKED, [this](wxSplitterEvent& event) {
            // The veto cancels the splitter's own answer to the double click, leaving only the
            // move to the middle.
            event.Veto();
            m_splitPos = kDefaultSplitPos;
            ApplySplitPos();
        });
        m_window->Bind(wxEVT_DESTROY, &NormalView::OnDestroyEvent, this);
        // The parser reads any text as a percentage; a stored text that names
        // neither a mode nor a number leaves the pane's scale as built.
        ImageScale scale = m_imageCtrl->GetScale();
        // Without this test a text such as "abc" would be taken for a percentage: it parses in
        // Percent mode but has no digit, so it is passed over. A named mode needs no digit, as its
        // mode is not Percent. Parsing works on a copy, so a refused text leaves the pane
        // untouched.
        const bool hasNumber = m_scaleText.find_first_of(L"0123456789") != std::wstring::npos;
        if (scale.Parse(m_scaleText) && (hasNumber || scale.GetMode() != ImageScale::Percent)) {
            m_imageCtrl->SetScale(scale);
            m_imageCtrl->RecalcLayout(true);
            m_imageCtrl->UpdateScaleFrames();
        }
        // The folder may have been opened before the handlers were added, so both are called once
        // by hand. The order matters: OnFolderChanged sets the selection's attributes to zero, and
        // OnSelectionChanged then fills them from the folder.
        OnFolderChanged();
        OnSelectionChanged();
    }
    // From here on the steps run at every activation, not just the first. The focus is set after
    // Show and goes to the thumbnails, so that typed keys reach them.
    m_imageCtrl->info.Update();
    m_imageCtrl->Refresh();
    m_window->Show();
    m_folderCtrl->SetFocus();
    return m_window;
}

// Runs when the splitter goes, usually with its parent, while the view itself lives on. The state
// held by the controls is moved into members, and the pointers are cleared last, so that every
// method testing them sees that the window is gone.
void NormalView::OnDestroyEvent(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events are passed up from child windows, so the panes' events arrive here too. Only
    // the splitter's own one ends the window.
    if (event.GetEventObject() != m_window)
        return;
    if (m_subscribed) {
        FolderState& folder = m_state.GetFolderState();
        folder.FolderChanged.Remove(this);
        folder.FolderRefreshed.Remove(this);
        folder.SelectionChanged.Remove(this);
        folder.FocusChanged.Remove(this);
        m_subscribed = false;
    }
    // The hot key does not outlive the window it reports to, nor does the
    // scanner's manager.
    StopScreenCapture();
    if (m_twain)
        m_twain->OnViewDestroyed();
    // The three getters can still read the controls because the pointers are cleared only
    // afterwards. From then on the same getters return these members, which is how SaveSettings
    // and the next Activate get the last state.
    m_scaleText = GetScaleText();
    m_splitPos = GetSplitPos();
    m_folderLayout = GetFolderLayout();
    m_window = nullptr;
    m_imageCtrl = nullptr;
    m_folderCtrl = nullptr;
}

// Places the bar from the stored share: with a share of half, a width of 1000 puts it at 500. The
// share itself is not changed here, so the rounding of one resize does not add to that of the
// next. Before the split, or while the width is zero, nothing happens and a later size event does
// the work.
void NormalView::ApplySplitPos()
{
    if (m_window == nullptr || !m_window->IsSplit())
        return;
    const int width = m_window->GetClientSize().x;
    if (width <= 0)
        return;
    m_window->SetSashPosition(static_cast<int>(static_cast<long long>(width) * m_splitPos / kSplitScale));
}

// The window is hidden, not destroyed. The view's handlers therefore go on running, and a moved
// focus can still load an image while another view is shown.
void NormalView::Deactivate()
{
    if (m_window != nullptr)
        m_window->Hide();
}

void NormalView::OnIdle()
{
    // Idle calls may come before the first activation or after the window has gone, so each pane
    // is tested.
    if (m_imageCtrl != nullptr)
        m_imageCtrl->OnIdle();
    // The thumbnail control's animation and due refresh.
    if (m_folderCtrl != nullptr)
        m_folderCtrl->Tick();
}

bool NormalView::ShowsBand(UINT bandId)
{
    return ShowsBrowserBand(bandId);
}

bool NormalView::ShowsBrowserBand(UINT bandId)
{
    // The address setting governs four bands. The date boxes and the search box exclude each
    // other: with ShowAddress and SearchByDate both on, DateBoxes gives true and SearchBox false;
    // with ShowAddress off, both give false. A band not named here stays hidden.
    const ApplicationSettings& settings = g_Application.Settings();
    switch (bandId) {
    case Band::MenuBar:
    case Band::MainToolbar:
    case Band::Logo:
        return true;
    case Band::AddressBar:
    case Band::TagBox:
        return settings.ShowAddress;
    case Band::DateBoxes:
        return settings.ShowAddress && settings.SearchByDate;
    case Band::SearchBox:
        return settings.ShowAddress && !settings.SearchByDate;
    default:
        return false;
    }
}

void NormalView::Refresh()
{
    if (m_window == nullptr)
        return;
    m_imageCtrl->Refresh();
    m_folderCtrl->CheckThumbnailSize();
    m_folderCtrl->SetLayout(GetFolderLayout());
    // The qualified name calls the wxWindow repaint itself, whatever CFolderCtrl or a class
    // between them declares as Refresh.
    m_folderCtrl->wxWindow::Refresh();
}

void NormalView::SetScale(bool centre)
{
    if (m_imageCtrl == nullptr)
        return;
    // Scroll position and selection refer to the layout about to be replaced, so they are cleared
    // before RecalcLayout works out the new one. The panel, the repaint and the status text
    // follow, as they show its outcome.
    m_imageCtrl->scroll = POINT{0, 0};
    m_imageCtrl->selection = RECT{};
    m_imageCtrl->RecalcLayout(centre);
    m_imageCtrl->info.Update();
    m_imageCtrl->Refresh();
    m_state.GetImageState().UpdateStatusText();
}

void NormalView::OnImageChanged() { SetScale(m_state.GetImageState().IsScaleWanted()); }

// This is the image pane and not the splitter returned by Activate. It is null before the first
// activation and after the window has been destroyed.
wxWindow* NormalView::GetWindow() { return m_imageCtrl; }

// The argument is not looked at: the folder state gets true whatever the caller passes.
void NormalView::RefreshFolder(bool /*filesMoved*/) { m_state.GetFolderState().RefreshFolder(true); }

// These are the paths of the selected items, not of the focused one; the properties command hands
// them on.
std::vector<std::wstring> NormalView::GetDescription() { return GetFolder()->GetSelectedPathsText(); }

void NormalView::LoadSettings(QV::IPropertyArchive* archive)
{
    // Without an archive or a section the present values stay. The return comes before
    // EndReadSection because no section was started.
    if (archive == nullptr || !archive->StartReadSection(kSection))
        return;
    std::wstring scale;
    if (archive->ReadString(kScaleValue, scale))
        m_scaleText = scale;
    int value = 0;
    // A stored number outside the range is moved to the nearer end: -5 becomes 0, and anything
    // above kSplitScale becomes kSplitScale.
    if (archive->ReadInt(kViewSplitterPosValue, value))
        m_splitPos = std::clamp(value, 0, kSplitScale);
    if (archive->ReadInt(kFolderViewValue, value))
        m_folderLayout = static_cast<int>(QV::ToFolderLayoutType(value));
    archive->EndReadSection();
    // Of the three values only the bar's position reaches a window that already exists. Scale and
    // layout are handed to the panes when Activate builds them, so settings should be loaded
    // before the first activation.
    ApplySplitPos();
}

void NormalView::SaveSettings(QV::IPropertyArchive* archive)
{
    if (archive == nullptr || !archive->StartWriteSection(kSection))
        return;
    // The getters read the live controls if there are any and the remembered members if not, so
    // saving works before the first activation and after the window is gone.
    archive->WriteInt(kViewSplitterPosValue, GetSplitPos());
    archive->WriteString(kScaleValue, GetScaleText());
    archive->WriteInt(kFolderViewValue, GetFolderLayout());
    archive->EndWriteSection();
}

std::wstring NormalView::GetFolderPath() { return m_state.GetFolderState().GetFolderPath(); }

QV::RefPtr<QV::Folder> NormalView::GetFolder() { return m_state.GetFolderState().GetFolder(); }

QV::SearchCriteria NormalView::GetSearchFilter() { return m_coupling.GetSearchFilter(); }

std::wstring NormalView::GetTagText() { return m_coupling.GetTagText(); }

std::wstring NormalView::GetScaleText() const
{
    return m_imageCtrl != nullptr ? m_imageCtrl->GetScaleText() : m_scaleText;
}

int NormalView::GetSplitPos() const
{
    // The reverse of ApplySplitPos: a bar at 250 in a width of 1000 gives a quarter of
    // kSplitScale. When there is no split or no width to measure, the remembered share is the
    // answer.
    if (m_window == nullptr || !m_window->IsSplit())
        return m_splitPos;
    const int width = m_window->GetClientSize().x;
    if (width <= 0)
        return m_splitPos;
    return static_cast<int>(static_cast<long long>(m_window->GetSashPosition()) * kSplitScale / width);
}

int NormalView::GetFolderLayout() const
{
    return m_folderCtrl != nullptr ? static_cast<int>(m_folderCtrl->Logic().GetLayoutType()) : m_folderLayout;
}

bool NormalView::HasSelectionAttribute(DWORD attribute) const
{
    QV::RefPtr<QV::Folder> folder = m_state.GetFolderState().GetFolder();
    // The folder is asked whether anything is selected, because the attributes are only as fresh
    // as the last OnSelectionChanged. One common bit is enough: a mask of 3 matches attributes of
    // 1.
    return folder->IsAnySelected() && (m_selectionAttributes & attribute) != 0;
}

bool NormalView::HasFocusItem() { return GetFolder()->GetFocus() != -1; }

void NormalView::SetPinned(bool pinned)
{
    // The flag has to be stored before the call below, since OnFocusChanged returns at once while
    // the view is pinned. Unpinning thus catches up with a focus that moved in the meantime.
    m_pinned = pinned;
    if (!pinned)
        OnFocusChanged();
}

void NormalView::OnFolderChanged()
{
    // The attributes belonged to the selection in the previous folder. An empty folder item marks
    // the root.
    m_selectionAttributes = 0;
    m_folderIsRoot = m_state.GetFolderState().GetFolderItem().IsEmpty();
    // With true, a shown file that still exists on disk must also be an item of the new folder to
    // stay.
    LetGoOfImageOutsideFolder(true);
}

void NormalView::OnFolderRefreshed() { LetGoOfImageOutsideFolder(false); }

void NormalView::LetGoOfImageOutsideFolder(bool otherFolder)
{
    // The pane shows only what the open folder holds: a picture of the folder
    // opened before, one moved away, or one another program deleted would
    // stay on screen, and the next slide show would begin with it. A file
    // saved elsewhere stays until another folder opens. A show's own list
    // (its sub-folders' pictures too) is the show's business, and an edit not
    // saved yet stays on screen.
    ImageState& image = m_state.GetImageState();
    const std::wstring shown = image.GetFilePath();
    if (shown.empty() || image.IsEdited() || image.IsListMode() || m_state.GetFolderState().searchActive)
        return;
    // On a refresh, a file still on disk stays without a look at the folder's items. After a
    // change of folder this shortcut is skipped and the item list alone decides.
    if (!otherFolder && QV::Platform::PathExists(shown))
        return;
    if (ItemOfPath(*GetFolder(), shown).IsNull())
        image.ClearImage();
}

// Worked out once per change of selection and kept, so that HasSelectionAttribute only has to test
// bits.
void NormalView::OnSelectionChanged() { m_selectionAttributes = GetFolder()->GetSelectedAttributes(); }

void NormalView::OnFocusChanged()
{
    if (m_pinned)
        return;
    QV::RefPtr<QV::Folder> folder = GetFolder();
    int focus = -1;
    std::wstring path;
    {
        // Focus and path are read under one lock, so that the path belongs to that index. The lock
        // is released before the image is loaded.
        QV::CAutoLock lock(folder->GetLock());
        focus = folder->GetFocus();
        if (focus != -1)
            path = folder->GetItemPath(focus);
    }
    // With no focused item, or one without a path, the image shown so far stays.
    if (focus == -1 || path.empty())
        return;
    // Linux names differ by case: only the same name is the image already open.
    ImageState& image = m_state.GetImageState();
    if (path != image.GetFilePath())
        image.LoadItem(focus);
}

void NormalView::BrowseHistory(int delta)
{
    FolderHistory& history = m_state.GetFolderHistory();
    const int index = history.GetCurrent() + delta;
    // A step beyond either end gives a sound and leaves the history alone: from entry 0, a delta
    // of -1 leads to -1 and is refused. If m_beep is set, it takes the place of the toolkit's
    // bell.
    if (index < 0 || index >= history.GetCount()) {
        if (m_beep)
            m_beep();
        else
            wxBell();
        return;
    }
    QV::CShellItem item;
    if (history.Step(delta, item))
        m_state.GetFolderState().OpenFolder(item);
}

void NormalView::GoToLocation(int index)
{
    QV::CShellItem item;
    // If the list refuses the index, no folder is opened.
    if (m_state.GetLocationList().Use(index, item))
        m_state.GetFolderState().OpenFolder(item);
}

void NormalView::FocusNextImage(int delta)
{
    QV::RefPtr<QV::Folder> folder = GetFolder();
    int found = -1;
    {
        QV::CAutoLock lock(folder->GetLock());
        const int count = folder->GetCount();
        // Without a focus the index is -1 and becomes 0. The upper bound is kept at 0 or more
        // because std::clamp needs its bounds in order even for an empty folder, for which the
        // loop does not run at all.
        int f = std::clamp(folder->GetFocus(), 0, std::max(count - 1, 0));
        for (int i = 0; i < count; ++i) {
            // The step comes before the test, so the starting item is tried last, after a full
            // round. In a folder of five, +1 from item 4 gives 5 and wraps to 0, while -1 from
            // item 0 wraps to 4. After as many tries as there are items the search ends without a
            // find.
            f += delta;
            if (f < 0)
                f = count - 1;
            else if (f >= count)
                f = 0;
            if (folder->IsItemImage(f)) {
                found = f;
                break;
            }
        }
    }
    // The selection is made after the lock is released; if the folder has no image, the focus
    // stays where it is.
    if (found != -1)
        m_state.GetFolderState().Select(found, 0, true);
}

namespace {

// The three places are filled in this order: the folder, the system's reason, and the path where
// the file remains.
constexpr const wchar_t* kAcquiredFileKeptText =
    L"The acquired image could not be moved into the folder \"%s\": %s\n\nIt is kept as \"%s\".";

} // namespace

std::wstring NormalView::AcquiredFileName(const std::wstring& folder, const std::wstring& base,
                                          const std::vector<std::wstring>& names, const std::wstring& extension)
{
    // Picks the number after the largest one in use and does not fill gaps. With the base "Image",
    // the names "Image.jpg" and "Image 3.png" count as 0 and 3, so the result is "Image 4" plus
    // the extension. With no such name the file gets no number at all. Extensions are not
    // compared, so files of all types share one count.
    bool any = false;
    long long largest = -1;
    for (const std::wstring& name : names) {
        // Only the beginning has to match, with case respected. A longer word such as "Images.jpg"
        // therefore counts too, with the number 0.
        if (name.compare(0, base.size(), base) != 0)
            continue;
        any = true;
        // The number after the base text and its space; none counts as 0.
        long long number = 0;
        std::size_t at = base.size();
        while (at < name.size() && name[at] == L' ')
            ++at;
        // Reading stops once the number has reached 1000000000, so a long row of digits cannot
        // overflow: the largest value possible is 9999999999, which fits a long long.
        while (at < name.size() && name[at] >= L'0' && name[at] <= L'9' && number < 1000000000)
            number = number * 10 + (name[at++] - L'0');
        largest = std::max(largest, number);
    }
    const long long next = any ? largest + 1 : 0;
    std::wstring result = folder + L"/" + base;
    if (next > 0)
        result += L" " + std::to_wstring(next);
    return result + extension;
}

bool NormalView::NameAcquiredFile(const std::wstring& path)
{
    const std::wstring folder = GetFolderPath();
    const std::wstring base = QV::Platform::LoadString(kNewImageStringId);
    const std::size_t slash = path.rfind(L'/');
    const std::size_t dot = path.rfind(L'.');
    // The dot counts only behind the last slash: "/tmp/scan.bmp" gives ".bmp", while
    // "/tmp/a.b/scan" gives no extension, since its dot belongs to the folder.
    const std::wstring extension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) ? path.substr(dot) : L"";
    std::vector<std::wstring> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives no entries instead of throwing.
    // The name without a number is then tried, and the move reports what is wrong.
    for (const auto& entry : std::filesystem::directory_iterator(ToPath(folder), error))
        names.push_back(QV::Platform::FileNameToWide(entry.path().filename().native()));
    const std::wstring target = AcquiredFileName(folder, base, names, extension);
    // A file that took the name meanwhile is kept: the move then fails.
    if (QV::Platform::MoveFileNoReplace(path, target))
        return true;
    // errno is saved at once, before the calls that build the message can change it.
    const int failure = errno;
    QV::CMessageBox().ShowText(QV::Platform::FormatString(kAcquiredFileKeptText, folder,
                                                          QV::Platform::SystemErrorText(failure), path),
                               MB_OK | MB_ICONEXCLAMATION);
    return false;
}

namespace {

// Made with the program's other seams, so that the start-up check lists them.
QV::Seam<NormalView::Hook> g_selectTwainSource{"SelectTwainSource"};
QV::Seam<NormalView::Hook> g_acquireNative{"AcquireNative"};
QV::Seam<NormalView::Hook> g_acquire{"Acquire"};
QV::Seam<NormalView::StartCaptureHook> g_startScreenCapture{"StartScreenCapture"};
QV::Seam<NormalView::Hook> g_stopScreenCapture{"StopScreenCapture"};

// Runs a hook of the acquisition side; a trace line when nothing filled it.
template <class Result>
Result RunHook(const QV::Seam<std::function<Result(NormalView&)>>& seam, NormalView& view, const char* what)
{
    if (const auto hook = seam.Get())
        return hook(view);
    std::fprintf(stderr, "%s is not available: nothing filled its hook\n", what);
    // Gives an empty result of the hook's type, and the form is valid for void too. For screen
    // capture it leaves m_captureArmed false.
    return Result();
}

} // namespace

QV::Seam<NormalView::Hook>& NormalView::SelectTwainSourceHook() { return g_selectTwainSource; }

QV::Seam<NormalView::Hook>& NormalView::AcquireNativeHook() { return g_acquireNative; }

QV::Seam<NormalView::Hook>& NormalView::AcquireHook() { return g_acquire; }

QV::Seam<NormalView::StartCaptureHook>& NormalView::StartScreenCaptureHook() { return g_startScreenCapture; }

QV::Seam<NormalView::Hook>& NormalView::StopScreenCaptureHook() { return g_stopScreenCapture; }

void NormalView::SelectTwainSource() { RunHook(SelectTwainSourceHook(), *this, "Scanner source selection"); }

void NormalView::AcquireNative() { RunHook(AcquireNativeHook(), *this, "Scanner acquisition by file"); }

void NormalView::Acquire() { RunHook(AcquireHook(), *this, "Scanner acquisition"); }

void NormalView::StartScreenCapture()
{
    // Starting twice has no effect, so the hook runs once for each arming. The view counts as
    // armed only if the hook says so.
    if (m_captureArmed)
        return;
    m_captureArmed = RunHook(StartScreenCaptureHook(), *this, "Screen capture");
}

void NormalView::StopScreenCapture()
{
    if (!m_captureArmed)
        return;
    // The flag is cleared before the hook runs, so that a second stop coming from inside the hook
    // returns at once. With nothing armed, as often when the window is destroyed, the hook is not
    // called.
    m_captureArmed = false;
    RunHook(StopScreenCaptureHook(), *this, "Screen capture");
}

CTwainImpl<NormalView>& NormalView::GetTwain()
{
    // Made on first demand. OnDestroyEvent tests the member itself and does not call this method,
    // so closing the window does not create one just to end it.
    if (!m_twain)
        m_twain = std::make_unique<CTwainImpl<NormalView>>(*this);
    return *m_twain;
}

std::optional<QV::CursorPicture> NormalView::GetCursorOfWindowUnderMouse()
{
    QV::CursorPicture picture;
    // A failed query becomes an empty optional, so the caller never gets a picture that was not
    // filled in.
    if (!QV::GetCursorPicture(picture))
        return std::nullopt;
    return picture;
}

void NormalView::OpenContainingFolder()
{
    QV::RefPtr<QV::Folder> folder = GetFolder();
    QV::CShellItem parent;
    {
        QV::CAutoLock lock(folder->GetLock());
        // Item and location are read under one lock, and the location is kept in a local, so
        // opening the folder happens after the lock is released.
        const QV::RefPtr<QV::FolderItem> item = folder->GetItem(folder->GetFocus());
        if (item.IsNull())
            return;
        parent = item->GetAbsoluteItem();
    }
    // Dropping the last id turns the item's own location into that of the folder holding it:
    // "Pictures/Trip/a.jpg" becomes "Pictures/Trip". If there is no id to drop, nothing is opened.
    if (parent.RemoveLastId())
        m_state.GetFolderState().OpenFolder(parent);
}

void NormalView::OpenWithFocusItem()
{
    QV::RefPtr<QV::Folder> folder = GetFolder();
    std::wstring path;
    {
        QV::CAutoLock lock(folder->GetLock());
        const int focus = folder->GetFocus();
        if (focus == -1)
            return;
        // The path is taken out under the lock, which is then released, so the folder is not
        // locked while the user chooses an application.
        path = folder->GetItemPath(focus);
    }
    if (!path.empty())
        QV::OpenWith(m_window, path, m_applicationChooser ? m_applicationChooser : QV::AppChooserDialog());
}

void NormalView::GoToNewLocation()
{
    LocationList& locations = m_state.GetLocationList();
    QV::CShellItem chosen = PickerStartFolder(locations);
    // The item works both ways: it carries the start folder in and the chosen folder out. A
    // cancelled dialog leaves the location list and the open folder as they are.
    if (!QV::BrowseForFolder(chosen, GetFolderPicker()))
        return;
    // A place without a file-system path is not a location to go to.
    std::wstring path;
    if (!chosen.GetPath(path))
        return;
    locations.Add(chosen);
    m_state.GetFolderState().OpenFolder(chosen);
}

void NormalView::ArrangeMore()
{
    if (m_folderCtrl == nullptr)
        return;
    FolderState& folder = m_state.GetFolderState();
    CSortDlg::Run(m_window, folder.arrangeBy.load(), folder.ascending.load(), [this](int32_t key, bool ascending) {
        // The pane is tested again because this runs from the dialog, and the window may have been
        // destroyed after the test above.
        if (m_folderCtrl != nullptr)
            m_folderCtrl->ArrangeByDirection(key, ascending);
    });
}

namespace {

constexpr UINT kZipFailedText = 139;
constexpr UINT kAllFilesText = 336;
constexpr UINT kZipFilesText = 571;
constexpr UINT kZippingTitle = 572;

// The save dialog for the archive, offering `name`.zip in `folder`; nothing for Cancel.
std::optional<std::wstring> AskArchivePath(wxWindow* owner, const std::wstring& folder, const std::wstring& name)
{
    // Descriptions and patterns alternate between the bars; the archive type is first and so is
    // the one preselected.
    const std::wstring filter = QV::Platform::FormatString(L"%s (*.zip)|*.zip|%s (*.*)|*.*",
                                                           QV::Platform::LoadString(kZipFilesText),
                                                           QV::Platform::LoadString(kAllFilesText));
    wxFileDialog dialog(owner, wxEmptyString, folder, name + L".zip", filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return QV::GetChooserPath(dialog);
}

} // namespace

// Asks for a path, packs the selected items under a progress window, and returns true only if the
// items were added and the archive was closed properly. Cancelling returns false without a
// message, whereas a failure shows one.
bool NormalView::ZipSelection()
{
    if (m_folderCtrl == nullptr)
        return false;
    const std::wstring offered = m_folderCtrl->GetArchiveName();
    // A chooser set on the view replaces the dialog. Both are offered the same name, and both may
    // decline, which ends the command.
    std::optional<std::wstring> path = m_archivePathChooser ? m_archivePathChooser(offered)
                                                                     : AskArchivePath(m_window, GetFolderPath(), offered);
    if (!path || path->empty())
        return false;
    // A name typed without an extension gets the archive's.
    const std::size_t slash = path->rfind(L'/');
    // The search for a dot starts at the last slash, so one in a folder's name does not count:
    // "/home/a.b/photos" becomes "/home/a.b/photos.zip", while "photos.tar" keeps its ending.
    if (path->find(L'.', slash == std::wstring::npos ? 0 : slash) == std::wstring::npos)
        *path += L".zip";
    CProgressDlg progress(CProgressDlg::IDD_PROGRESS);
    progress.CreateWithTitleId(m_window != nullptr ? wxGetTopLevelParent(m_window) : nullptr, kZippingTitle);
    QV::RefPtr<QV::Folder> folder = GetFolder();
    wxBusyCursor wait;
    QV::CSimpleZip zip;
    // An archive that cannot be created (no such folder, no right to write
    // there) holds none of the files: that is reported like any failure.
    if (!zip.Open(*path)) {
        QV::CMessageBox().Show(kZipFailedText, MB_ICONHAND | MB_HELP);
        return false;
    }
    bool added = false;
    try {
        added = folder->ZipSelected(zip, progress);
    } catch (const std::runtime_error& error) {
        // The exception ends here as a line in the progress window, and `added` stays false. The
        // archive is still closed below, and the failure is then reported in the usual way.
        progress.SetItemError(QV::Platform::Utf8ToWide(error.what()));
    }
    // An archive whose directory could not be written is damaged: not done either.
    const bool closed = zip.Close();
    // One message covers both failures, so the user is told once even if adding and closing both
    // went wrong.
    if (!added || !closed)
        QV::CMessageBox().Show(kZipFailedText, MB_ICONHAND | MB_HELP);
    return added && closed;
}

void NormalView::InterruptImage()
{
    // The load under way and any result on its way are dropped, and the show stops playing.
    m_state.GetImageState().StopPlaying();
}

IFileOperationHost& NormalView::GetFileOperationHost()
{
    // A host set on the view takes precedence over the program's default one.
    return m_fileHost != nullptr ? *m_fileHost : DefaultFileOperationHost();
}

// A picker set on the view likewise replaces the folder dialog, which would have the view's window
// as its owner.
QV::FolderPicker NormalView::GetFolderPicker() { return m_picker ? m_picker : QV::DirDialogPicker(m_window); }

void NormalView::OnFilesDeleted()
{
    // The focus moves first, while the list still holds the deleted items and their selection; the
    // refresh below takes them out.
    if (m_folderCtrl != nullptr)
        m_folderCtrl->FocusNextUnselected();
    // The deleted items leave the list now, not when the folder's watch
    // notices: a slide show started at once must not show one of them. A
    // search's findings are not re-read (that would end the listing).
    FolderState& folder = m_state.GetFolderState();
    if (!folder.searchActive)
        folder.RefreshFolder(false);
    // A pane showing a deleted file shows nothing until the next item (when
    // the focus went to one) arrives; an edit not saved yet stays on screen.
    ImageState& image = m_state.GetImageState();
    // The path is read only now, because moving the focus may already have made OnFocusChanged
    // load another picture. That one exists on disk and is left alone.
    const std::wstring shown = image.GetFilePath();
    if (!shown.empty() && !image.IsEdited() && !QV::Platform::PathExists(shown))
        image.ClearImage();
}
