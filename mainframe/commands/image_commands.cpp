#include "mainframe/commands/image_commands.h"

#include <wx/app.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/application_settings.h"
#include "base/coupling.h"
#include "base/exceptions.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/wait_cursor.h"
#include "base/wx/window_helpers.h"
#include "browser/image_scale.h"
#include "browser/image_state.h"
#include "browser/wx/description_sheet.h"
#include "browser/wx/image_ctrl.h"
#include "folder/folder.h"
#include "folder/folder_state.h"
#include "folder/location_list.h"
#include "folder/shell_menu.h"
#include "imaging/image.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/command.h"
#include "mainframe/commands/filter_commands.h"
#include "mainframe/views/normal_view.h"
#include "mainframe/views/slide_show_view.h"
#include "platform/desktop_background.h"
#include "platform/file_handle.h"
#include "platform/text.h"
#include "ui/wx/dialogs/wall_paper_dlg.h"
#include "ui/wx/shell_menu_popup.h"

namespace {

constexpr UINT kErrorStyle = MB_HELP | MB_ICONHAND;
// The desktop keeps no background settings, or refused them.
constexpr const wchar_t* kWallpaperNotSet =
    L"The wallpaper could not be set: the desktop keeps no background settings that this program can change.";

// ------------------------------------------------ what differs between the views

// The information panel after the description changed.
void UpdateInformation(NormalView& view)
{
    if (CImageCtrl* pane = view.GetImageCtrl())
        pane->info.Update();
}
void UpdateInformation(SlideShowView& view) { view.info.Update(); }

// The panels again after "SlideShowToolBar" was toggled.
void RelayoutToolBar(NormalView& view)
{
    CImageCtrl* pane = view.GetImageCtrl();
    if (pane == nullptr)
        return;
    pane->UpdatePanels();
    pane->wxWindow::Refresh();
    pane->RecalcLayout(true);
}
void RelayoutToolBar(SlideShowView& view)
{
    if (view.GetWindow() != nullptr)
        view.RefreshOverlays();
}

void ShowNextImage(NormalView& view) { view.FocusNextImage(+1); }
void ShowNextImage(SlideShowView& view) { view.ShowNext(); }

// Toggle Scale: the pane alternates 100 % and Fit; the slide show goes from
// a percentage to Fit, from Fit to Down, and from any other rule to 100 %.
int ToggledMode(const NormalView&, int mode) { return mode == ImageScale::Percent ? ImageScale::Fit : ImageScale::Percent; }
int ToggledMode(const SlideShowView&, int mode)
{
    if (mode == ImageScale::Percent)
        return ImageScale::Fit;
    if (mode == ImageScale::Fit)
        return ImageScale::Down;
    return ImageScale::Percent;
}

// ------------------------------------------------ shared steps

bool HasImage(ImageState& state) { return !state.GetImage().Pages.empty(); }

// A playing show stops without leaving it, and a load under way is dropped.
void PauseStep(ImageState& state) { state.StopPlaying(); }

// The open folder's item at exactly that path (the folder's look-up by name
// falls back to a name in another case, another file here); -1 for none.
int IndexOfPath(FolderState& folder, const std::wstring& path)
{
    const QV::RefPtr<QV::Folder> open = folder.GetFolder();
    const int index = open->FindItem(path.substr(path.rfind(L'/') + 1));
    return index != -1 && open->GetItemPath(index) == path ? index : -1;
}

// After a save under another name the list follows the picture: the file
// now shown becomes the one selected item when the open folder holds it
// (read again when the file is new to it), so that the list and the pane
// name the same file, a click on the old file shows that file, and the
// next step starts from the new one. A search's list is not read again.
void SelectSavedFile(ApplicationState& app, const std::wstring& before)
{
    const std::wstring shown = app.GetImageState().GetFilePath();
    if (shown.empty() || shown == before)
        return;
    FolderState& folder = app.GetFolderState();
    int index = IndexOfPath(folder, shown);
    if (index == -1 && !folder.searchActive) {
        std::wstring open = folder.GetFolderPath();
        if (!open.empty() && open.back() != L'/')
            open += L'/';
        if (QV::Platform::FolderOf(shown) != open)
            return;
        folder.RefreshFolder(false);
        index = IndexOfPath(folder, shown);
    }
    if (index != -1)
        folder.Select(index, 0, true);
}

// ------------------------------------------------ the commands

// A bool application setting toggled, then something the view does.
template <class View>
class CommandShowSetting : public CommandBase<View> {
public:
    using After = void (*)(View&);
    CommandShowSetting(View& view, bool ApplicationSettings::*setting, After after)
        : CommandBase<View>(view), m_setting(setting), m_after(after)
    {
    }
    void Invoke() override
    {
        g_Application.ChangeSettings([this](ApplicationSettings& settings) { settings.*m_setting = !(settings.*m_setting); });
        if (m_after != nullptr)
            m_after(this->m_owner);
    }
    bool IsChecked() override { return g_Application.Settings().*m_setting; }

private:
    bool ApplicationSettings::*m_setting;
    After m_after;
};

template <class View>
void RebuildShowList(View& view)
{
    view.GetState().GetImageState().RebuildShowList();
}

template <class View>
class CommandShowDelay : public CommandBase<View> {
public:
    CommandShowDelay(View& view, LONG seconds) : CommandBase<View>(view), m_seconds(seconds) {}
    void Invoke() override
    {
        // The decode worker waits this long between slides.
        g_Application.ChangeSettings([this](ApplicationSettings& settings) { settings.Delay = m_seconds; });
        this->m_owner.Refresh();
    }
    bool IsChecked() override { return g_Application.Settings().Delay == m_seconds; }

private:
    LONG m_seconds;
};

// The base of the commands that need a shown image.
template <class View>
class ImageShownCommand : public CommandBase<View> {
public:
    using CommandBase<View>::CommandBase;
    bool IsEnabled() override { return HasImage(State()); }

protected:
    ImageState& State() { return this->m_owner.GetState().GetImageState(); }
};

template <class View>
class CommandCopy : public ImageShownCommand<View> {
public:
    using ImageShownCommand<View>::ImageShownCommand;
    void Invoke() override { this->State().CopyToClipboard(); }
};

template <class View>
class CommandUnload : public ImageShownCommand<View> {
public:
    using ImageShownCommand<View>::ImageShownCommand;
    // Unsaved edits are never thrown away: the save question comes first, as
    // before another image opens.
    void Invoke() override
    {
        if (this->State().PromptSaveChanges())
            this->State().ClearImage();
    }
};

template <class View>
class CommandEditDescription : public ImageShownCommand<View> {
public:
    using ImageShownCommand<View>::ImageShownCommand;
    void Invoke() override
    {
        if (!HasImage(this->State()))
            return;
        PauseStep(this->State());
        CDescriptionSheet sheet(&this->State());
        if (sheet.DoModal(nullptr) == CDescriptionSheet::IDOK)
            UpdateInformation(this->m_owner);
    }
};

template <class View>
class CommandSetAsWallPaper : public ImageShownCommand<View> {
public:
    using ImageShownCommand<View>::ImageShownCommand;
    void Invoke() override
    {
        ImageState& state = this->State();
        const QV::Image& image = state.GetImage();
        if (image.Pages.empty())
            return;
        CWallPaperDlg dialog(image);
        dialog.Scale = true;
        dialog.KeepAspect = true;
        if (dialog.DoModal(wxTheApp->GetTopWindow()) != CWallPaperDlg::IDOK)
            return;

        const QV::CWaitCursor wait;
        const SIZE size = dialog.GetWallpaperSize();
        QV::Image wallpaper;
        // At its own size the image is written as it is, so that a palette
        // image keeps its palette.
        const RECT bounds = image.GetBoundingRect();
        if (size.cx == bounds.right - bounds.left && size.cy == bounds.bottom - bounds.top)
            wallpaper = image;
        else
            QV::Image::Scale(image, wallpaper, size.cx, size.cy);
        if (wallpaper.Pages.empty())
            return;
        switch (wallpaper.GetFirstPage().GetFormat()) {
        case QV::PixelFormat8Alpha:
        case QV::PixelFormat555:
        case QV::PixelFormat565:
        case QV::PixelFormat32:
        case QV::PixelFormat32Alpha:
            QV::Image::ConvertTo(wallpaper, QV::PixelFormat24);
            break;
        default:
            break;
        }

        const std::wstring path = WallpaperPath();
        std::error_code ignored;
        std::filesystem::create_directories(
            std::filesystem::path(QV::Platform::WideToFileName(QV::Platform::FolderOf(path))), ignored);
        // The program's own name: a link put there is replaced, never written through.
        if (!state.SaveImageToFile(wallpaper, path, L"BMP", nullptr, QV::CFileTemp::LinkAtTarget::Replace)) {
            QV::CMessageBox().ShowFileError(ImageCommand::CannotWriteText, path, state.GetSaveFailure(), kErrorStyle);
            return;
        }
        if (QV::Platform::SetDesktopWallpaper(path, QV::Platform::WallpaperStyle::Centred) !=
            QV::Platform::WallpaperResult::Set)
            QV::CMessageBox().ShowText(kWallpaperNotSet, kErrorStyle);
    }

    // $XDG_DATA_HOME/Quorvandale/Quorvandale_<user>.bmp: a file in the
    // temporary folder would be gone after a restart.
    static std::wstring WallpaperPath()
    {
        return QV::Platform::GetUserDataFolder() + L"/Quorvandale/Quorvandale_" + QV::Platform::GetUserLogonName() +
               L".bmp";
    }
};

template <class View>
class CommandScale : public CommandBase<View> {
public:
    CommandScale(View& view, const wchar_t* text)
        : CommandBase<View>(view), m_text(text), m_foldedText(QV::Platform::FoldCase(m_text))
    {
    }
    void Invoke() override
    {
        CImageWindowBase* window = FilterImageWindow(this->m_owner);
        if (window == nullptr)
            return;
        ImageScale scale = window->GetScale();
        if (scale.Parse(m_text))
            window->SetScale(scale);
    }
    // The view's scale text (the browser view's stored text before its pane
    // exists), in any letter case.
    bool IsChecked() override
    {
        // Asked after every tick: folded again only when the scale changed.
        std::wstring scale = this->m_owner.GetScaleText();
        if (scale != m_lastScale) {
            m_lastChecked = QV::Platform::FoldCase(scale) == m_foldedText;
            m_lastScale = std::move(scale);
        }
        return m_lastChecked;
    }

private:
    std::wstring m_text;
    std::wstring m_foldedText;
    // The scale last asked about and the answer for it.
    std::optional<std::wstring> m_lastScale;
    bool m_lastChecked = false;
};

template <class View>
class CommandScaleToggle : public CommandBase<View> {
public:
    using CommandBase<View>::CommandBase;
    void Invoke() override
    {
        CImageWindowBase* window = FilterImageWindow(this->m_owner);
        if (window == nullptr)
            return;
        window->SetScale(ImageScale(ToggledMode(this->m_owner, window->GetScale().GetMode()), 100));
    }
};

template <class View>
class CommandUndo : public ImageShownCommand<View> {
public:
    using ImageShownCommand<View>::ImageShownCommand;
    void Invoke() override
    {
        PauseStep(this->State());
        try {
            this->State().Undo();
        } catch (const QV::invalid_file& error) {
            // The record stays; the user is told instead of the program ending.
            QV::CMessageBox().ShowException(error);
        }
    }
    bool IsEnabled() override { return !this->State().GetUndoArray().empty(); }
};

template <class View>
class CommandSave : public ImageShownCommand<View> {
public:
    using ImageShownCommand<View>::ImageShownCommand;
    void Invoke() override
    {
        const QV::FocusGuard focus;
        PauseStep(this->State());
        // An image whose format is not written is saved under another name.
        const std::wstring before = this->State().GetFilePath();
        if (this->State().Save())
            SelectSavedFile(this->m_owner.GetState(), before);
    }
};

template <class View>
class CommandSaveMoveNext : public ImageShownCommand<View> {
public:
    using ImageShownCommand<View>::ImageShownCommand;
    void Invoke() override
    {
        bool saved = false;
        {
            const QV::FocusGuard focus;
            saved = this->State().Save();
        }
        if (saved)
            ShowNextImage(this->m_owner);
    }
};

template <class View>
class CommandSaveAs : public ImageShownCommand<View> {
public:
    using ImageShownCommand<View>::ImageShownCommand;
    void Invoke() override
    {
        const QV::FocusGuard focus;
        const std::wstring before = this->State().GetFilePath();
        if (this->State().SaveAs())
            SelectSavedFile(this->m_owner.GetState(), before);
    }
};

// The Copy To and Move To menus of the location list, centred on the view's
// window; the chosen entry reaches the main window as its command.
template <class View>
class LocationPopupCommand : public CommandBase<View> {
public:
    LocationPopupCommand(View& view, bool move) : CommandBase<View>(view), m_move(move) {}
    void Invoke() override
    {
        if (!IsEnabled())
            return;
        View& view = this->m_owner;
        PauseStep(view.GetState().GetImageState());
        wxWindow* window = view.GetWindow();
        if (window == nullptr)
            return;
        QV::CShellMenu menu;
        const LocationList& locations = view.GetState().GetLocationList();
        if (m_move)
            locations.BuildMoveToMenu(menu);
        else
            locations.BuildCopyToMenu(menu);
        QV::ShellMenuPopup popup(menu);
        const wxSize size = window->GetClientSize();
        const wxPoint centre = window->ClientToScreen(wxPoint(size.GetWidth() / 2, size.GetHeight() / 2));
        view.GetState().GetCommandHost().TrackPopupMenu(&popup.GetMenu(), ImageCommand::kPopupCentred, centre.x, centre.y);
    }
    // Those of the view's own copy and move: the browser view's selection
    // allows it; the slide show shows a file.
    bool IsEnabled() override { return m_move ? this->m_owner.CanMove() : this->m_owner.CanCopy(); }

private:
    bool m_move;
};

template <class View>
class CommandCopyToPopup : public LocationPopupCommand<View> {
public:
    explicit CommandCopyToPopup(View& view) : LocationPopupCommand<View>(view, false) {}
};

template <class View>
class CommandMoveToPopup : public LocationPopupCommand<View> {
public:
    explicit CommandMoveToPopup(View& view) : LocationPopupCommand<View>(view, true) {}
};

template <class View>
class CommandMoveToClear : public CommandBase<View> {
public:
    using CommandBase<View>::CommandBase;
    void Invoke() override { this->m_owner.GetState().GetLocationList().Clear(); }
};

} // namespace

template <class View>
void RegisterImageCommands(CommandMap& map, View& view)
{
    using namespace ImageCommand;
    map.Register<CommandShowSetting<View>>(ShowToolBar, view, &ApplicationSettings::SlideShowToolBar,
                                           [](View& v) { RelayoutToolBar(v); });
    map.Register<CommandShowSetting<View>>(ShowEffects, view, &ApplicationSettings::UseEffects, nullptr);
    map.Register<CommandShowSetting<View>>(RecurseSubFolders, view, &ApplicationSettings::RecursSubFolders,
                                           &RebuildShowList<View>);
    map.Register<CommandShowSetting<View>>(Repeat, view, &ApplicationSettings::Repeat, nullptr);
    map.Register<CommandShowSetting<View>>(Shuffle, view, &ApplicationSettings::Shuffle, &RebuildShowList<View>);
    for (const auto& [id, seconds] : {std::pair<UINT, LONG>{NoDelay, 0}, {Delay10, 10}, {Delay1, 1}, {Delay2, 2},
                                      {Delay30, 30}, {Delay5, 5}})
        map.Register<CommandShowDelay<View>>(id, view, seconds);
    map.Register<CommandCopy<View>>(Copy, view);
    map.Register<CommandEditDescription<View>>(EditDescription, view);
    map.Register<CommandSetAsWallPaper<View>>(SetAsWallPaper, view);
    map.Register<CommandUnload<View>>(Unload, view);
    for (const auto& [id, text] : {std::pair<UINT, const wchar_t*>{Scale100, L"100%"}, {Scale200, L"200%"},
                                   {Scale50, L"50%"}, {ScaleDown, L"Down"}, {ScaleFit, L"Fit"}, {ScaleFill, L"Fill"},
                                   {ScaleUp, L"Up"}})
        map.Register<CommandScale<View>>(id, view, text);
    map.Register<CommandScaleToggle<View>>(ScaleToggle, view);
    map.Register<CommandUndo<View>>(Undo, view);
    map.Register<CommandSave<View>>(Save, view);
    map.Register<CommandSaveMoveNext<View>>(SaveMoveNext, view);
    map.Register<CommandSaveAs<View>>(SaveAs, view);
    for (const UINT id : {CopyToLocation, CopyTo})
        map.Register<CommandCopyToPopup<View>>(id, view);
    for (const UINT id : {MoveToLocation, MoveTo})
        map.Register<CommandMoveToPopup<View>>(id, view);
    map.Register<CommandMoveToClear<View>>(ClearLocations, view);
}

template void RegisterImageCommands<NormalView>(CommandMap&, NormalView&);
template void RegisterImageCommands<SlideShowView>(CommandMap&, SlideShowView&);
