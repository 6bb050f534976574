// The browser view over a temporary folder of pictures, under the toolkit.
#include "mainframe/views/normal_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/recording_coupling.h"
#include "base/recording_message_box_host.h"
#include "base/recording_status.h"
#include "base/scoped_env.h"
#include "base/search_criteria.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "base/zip_reader.h"
#include "browser/image_load.h"
#include "browser/image_scale.h"
#include "browser/wx/folder_ctrl.h"
#include "browser/wx/image_ctrl.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/location_list.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "imaging/image.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/filter_commands.h"
#include "mainframe/commands/image_commands.h"
#include "mainframe/commands/menu_texts.h"
#include "mainframe/commands/selection_job_commands.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"
#include "tests/base/wx/keys_while_progress.h"
#include "tests/base/wx/shared_clipboard.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"
#include "ui/accelerator_table.h"
#include "ui/wx/dialogs/rename_dlg.h"
#include "ui/wx/dialogs/rename_selected_dlg.h"
#include "ui/wx/dialogs/sort_dlg.h"
#include "ui/wx/menu_command_id.h"

namespace {

namespace fs = std::filesystem;

// A main window that keeps every image load asked of it, and its path.
class ViewCoupling : public QV::Test::RecordingCoupling {
public:
    void DecodeAndScale(CImageLoad* request) override
    {
        loads.push_back(request->m_path);
        requests.emplace_back(request);
    }

    ApplicationState* state = nullptr;
    std::vector<std::wstring> loads;
    std::vector<QV::RefPtr<CImageLoad>> requests;
};

void WritePicture(const fs::path& path)
{
    wxImage picture(40, 30);
    picture.SetRGB(wxRect(0, 0, 40, 30), 200, 100, 50);
    ASSERT_TRUE(picture.SaveFile(wxString(path.string()), wxBITMAP_TYPE_PNG));
}

class NormalViewTest : public ::testing::Test {
protected:
    // `formats`: the formats the view reads and writes with.
    explicit NormalViewTest(ImageLoaderRegistry::Contents formats = ImageLoaderRegistry::Contents::Empty)
    {
        wxInitAllImageHandlers();
        fs::create_directories(temp.path / "photos");
        for (const char* name : {"a.png", "b.png", "c.png"})
            WritePicture(temp.path / "photos" / name);
        state = std::make_unique<ApplicationState>(coupling, std::make_unique<ImageLoaderRegistry>(formats),
                                                   temp.Wide("cache.DB3"));
        coupling.state = state.get();
        // The searches the view starts are recorded, not run.
        state->GetFolderState().AttachWorkers(&coupling);
        view = new QV::RefObj<NormalView>(coupling, *state);
        view->RegisterCommands();
        view->SetBeep([this] { ++beeps; });
    }
    ~NormalViewTest() override
    {
        if (frame != nullptr)
            frame->Destroy();
        wxTheApp->Yield(true);
    }

    void Show()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(800, 500));
        wxWindow* window = view->Activate(frame);
        window->SetSize(frame->GetClientSize());
        frame->Show();
        ASSERT_TRUE(QV::Test::WaitFor([&] { return window->IsShownOnScreen(); }));
    }
    void Open(const char* folder) { ASSERT_TRUE(state->GetFolderState().OpenFolderPath(temp.Wide(folder))); }
    int IndexOf(const std::wstring& name) { return state->GetFolderState().GetFolder()->FindItem(name); }
    void Click(const std::wstring& name) { state->GetFolderState().Select(IndexOf(name), 0, true); }
    // The thumbnail worker marks decoded pictures; the tests mark them themselves.
    void MarkImages()
    {
        QV::RefPtr<QV::Folder> folder = state->GetFolderState().GetFolder();
        for (int i = 0; i < folder->GetCount(); ++i)
            if (!folder->GetItem(i)->IsFolder())
                folder->SetItemFlags(i, 0, QV::FolderItem::Image);
    }
    std::wstring Path(const char* name) { return temp.Wide(name); }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::FakeImageStateWindows windows;
    ViewCoupling coupling;
    std::unique_ptr<ApplicationState> state;
    QV::RefPtr<NormalView> view;
    wxFrame* frame = nullptr;
    int beeps = 0;
};

TEST_F(NormalViewTest, AClickLoadsTheImageUnlessItIsPinned)
{
    Show();
    Open("photos");
    Click(L"b.png");
    EXPECT_EQ(coupling.loads, std::vector<std::wstring>{Path("photos/b.png")});

    view->SetPinned(true);
    Click(L"c.png");
    Click(L"a.png");
    EXPECT_EQ(coupling.loads.size(), 1u) << "pinned: nothing more loads";
    // Turning the pin off loads the item that has the focus now.
    view->SetPinned(false);
    EXPECT_EQ(coupling.loads.back(), Path("photos/a.png"));
    EXPECT_EQ(coupling.loads.size(), 2u);
}

TEST_F(NormalViewTest, TheOpenImageIsNotLoadedAgainButANameDifferingInCaseIs)
{
    WritePicture(temp.path / "photos" / "B.png");
    Show();
    Open("photos");
    state->GetImageState().OpenImage(QV::Test::Landscape(40, 30), Path("photos/b.png"));
    Click(L"b.png");
    EXPECT_TRUE(coupling.loads.empty()) << "the image already open";
    // On Linux "B.png" is another file.
    Click(L"B.png");
    EXPECT_EQ(coupling.loads, std::vector<std::wstring>{Path("photos/B.png")});
}

TEST_F(NormalViewTest, NextImageSkipsFoldersWrapsAndDoesNothingWithoutImages)
{
    fs::create_directories(temp.path / "folders" / "one");
    fs::create_directories(temp.path / "folders" / "two");
    Open("folders");
    state->GetFolderState().Select(0, 0, true);
    view->FocusNextImage(+1);
    EXPECT_EQ(state->GetFolderState().GetFolder()->GetFocus(), 0) << "a folder of folders";

    fs::create_directories(temp.path / "photos" / "sub");
    Open("photos");
    MarkImages();
    Click(L"c.png");
    view->FocusNextImage(+1);  // wraps past the end, over the folder "sub"
    const QV::RefPtr<QV::Folder> folder = state->GetFolderState().GetFolder();
    EXPECT_EQ(folder->GetItemName(folder->GetFocus()), L"a.png");
    EXPECT_EQ(folder->GetSelectedCount(), 1);
    view->FocusNextImage(-1);
    EXPECT_EQ(folder->GetItemName(folder->GetFocus()), L"c.png");
}

TEST_F(NormalViewTest, TheHistoryBeepsAtEitherEndAndStays)
{
    fs::create_directories(temp.path / "photos" / "sub");
    // The main window records each folder opened.
    FolderHistory& history = state->GetFolderHistory();
    for (const char* folder : {"photos", "photos/sub"}) {
        Open(folder);
        history.Add(state->GetFolderState().GetFolderItem());
    }
    ASSERT_GE(history.GetCount(), 2);
    const int newest = history.GetCurrent();

    view->BrowseHistory(+1);
    EXPECT_EQ(beeps, 1);
    view->BrowseHistory(-newest);
    EXPECT_EQ(history.GetCurrent(), 0);
    const std::wstring oldest = state->GetFolderState().GetFolderPath();
    view->BrowseHistory(-1);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(history.GetCurrent(), 0);
    EXPECT_EQ(state->GetFolderState().GetFolderPath(), oldest);
}

TEST_F(NormalViewTest, SettingsRoundTripAndAnUnparsableScaleKeepsThePanesScale)
{
    // Nothing stored: the defaults stay.
    {
        CPropertyArchiveRegistry empty(Application::GetSettingsKey(), true);
        view->LoadSettings(&empty);
    }
    EXPECT_EQ(view->GetScaleText(), L"Fit");
    EXPECT_EQ(view->GetSplitPos(), NormalView::kDefaultSplitPos);
    EXPECT_EQ(view->GetFolderLayout(), NormalView::kDefaultFolderLayout);

    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(NormalView::kSection));
        archive.WriteString(L"Scale", L"Huge");
        archive.WriteInt(L"SplitterPos", 3000);
        archive.WriteInt(L"FolderView", 1);
        archive.EndWriteSection();
    }
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        view->LoadSettings(&archive);
    }
    Show();
    // The pane is built at 100 %.
    const std::wstring built = ImageScale(ImageScale::Percent, 100).ToString();
    EXPECT_EQ(view->GetScaleText(), built) << "the pane's scale as built";
    EXPECT_EQ(view->GetFolderLayout(), 1);
    EXPECT_NEAR(view->GetSplitPos(), 3000, 50);

    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        view->SaveSettings(&archive);
    }
    CPropertyArchiveRegistry saved(Application::GetSettingsKey(), false);
    ASSERT_TRUE(saved.StartReadSection(NormalView::kSection));
    int split = 0, layout = 0;
    std::wstring scale;
    EXPECT_TRUE(saved.ReadInt(L"SplitterPos", split));
    EXPECT_TRUE(saved.ReadInt(L"FolderView", layout));
    EXPECT_TRUE(saved.ReadString(L"Scale", scale));
    EXPECT_NEAR(split, 3000, 50);
    EXPECT_EQ(layout, 1);
    EXPECT_EQ(scale, built);
}

TEST(NormalViewAcquiredFile, TheNextFreeNewImageName)
{
    const struct {
        std::vector<std::wstring> names;
        const wchar_t* expected;
    } cases[] = {
        {{}, L"/f/New Image.jpg"},
        {{L"other.jpg"}, L"/f/New Image.jpg"},
        {{L"New Image.jpg"}, L"/f/New Image 1.jpg"},
        {{L"New Image.jpg", L"New Image 7.tif", L"New Image 3.jpg"}, L"/f/New Image 8.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalView::AcquiredFileName(L"/f", L"New Image", c.names, L".jpg"), c.expected);
}

TEST_F(NormalViewTest, AnAcquiredFileIsMovedIntoTheOpenFolderUnderTheNextName)
{
    WritePicture(temp.path / "photos" / "New Image 7.png");
    WritePicture(temp.path / "scan.png");
    Open("photos");
    EXPECT_TRUE(view->NameAcquiredFile(Path("scan.png")));
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "New Image 8.png"));
    EXPECT_FALSE(fs::exists(temp.path / "scan.png"));

    // A file that is not there moves nothing and says so.
    QV::Test::RecordingMessageBoxHost boxes;
    EXPECT_FALSE(view->NameAcquiredFile(Path("gone.png")));
    EXPECT_FALSE(fs::exists(temp.path / "photos" / "New Image 9.png"));
    EXPECT_EQ(boxes.shown.size(), 1u);

    // A folder that went meanwhile: the file stays, and the message says where.
    fs::create_directories(temp.path / "gone");
    Open("gone");
    fs::remove(temp.path / "gone");
    WritePicture(temp.path / "scan.png");
    EXPECT_FALSE(view->NameAcquiredFile(Path("scan.png")));
    EXPECT_TRUE(fs::exists(temp.path / "scan.png"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, L"The acquired image could not be moved into the folder \"" + Path("gone") +
                                       L"\": No such file or directory\n\nIt is kept as \"" + Path("scan.png") + L"\".");
}

} // namespace

namespace {

TEST_F(NormalViewTest, TheSortCommandReversesOnTheSameKeyAndTheLayoutCommandsAreChecked)
{
    Show();
    Open("photos");
    FolderState& folder = state->GetFolderState();
    QV::ICommand* byName = view->GetCommandMap().Find(40303);
    QV::ICommand* bySize = view->GetCommandMap().Find(40304);
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(bySize, nullptr);
    bySize->Invoke();
    EXPECT_EQ(folder.arrangeBy.load(), 2);
    const bool ascending = folder.ascending.load();
    bySize->Invoke();
    EXPECT_EQ(folder.ascending.load(), !ascending) << "the same key again reverses";
    byName->Invoke();
    EXPECT_EQ(folder.arrangeBy.load(), 0);

    QV::ICommand* detail = view->GetCommandMap().Find(40256);
    QV::ICommand* matrix = view->GetCommandMap().Find(40300);
    detail->Invoke();
    EXPECT_TRUE(detail->IsChecked());
    EXPECT_FALSE(matrix->IsChecked());
}

} // namespace

namespace {

TEST_F(NormalViewTest, RenameAsksForOneNameOrAPatternForSeveral)
{
    Show();
    Open("photos");
    const struct {
        std::vector<const wchar_t*> selected;
        bool batch;
    } cases[] = {{{L"b.png"}, false}, {{L"a.png", L"c.png"}, true}};
    for (const auto& c : cases) {
        FolderState& folder = state->GetFolderState();
        bool first = true;
        for (const wchar_t* name : c.selected) {
            folder.Select(IndexOf(name), first ? 0 : MK_CONTROL, true);
            first = false;
        }
        std::string shown;
        QV::Test::WhenShown step([&] {
            for (auto* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog != nullptr && dialog->IsModal()) {
                    shown = dynamic_cast<CRenameSelectedDlg*>(dialog) != nullptr ? "batch"
                            : dynamic_cast<CRenameDlg*>(dialog) != nullptr           ? "one"
                                                                                      : "other";
                    dialog->EndModal(wxID_CANCEL);
                }
        });
        QV::ICommand* rename = view->GetCommandMap().Find(40013);
        ASSERT_TRUE(rename->IsEnabled());
        rename->Invoke();
        EXPECT_EQ(shown, c.batch ? "batch" : "one") << c.selected.size() << " selected";
    }
}

// Renamed while the pane shows it, the file keeps its picture, and the status
// and the pane's information panel name it by its new name.
TEST_F(NormalViewTest, TheShownFileRenamedIsShownUnderItsNewName)
{
    Show();
    Open("photos");
    QV::Image picture;
    picture.Create(40, 30, QV::PixelFormat24);
    ImageState& image = state->GetImageState();
    image.OpenImage(picture, temp.Wide("photos/b.png"));
    Click(L"b.png");
    QV::Test::WhenShown step([&] {
        auto* dialog = dynamic_cast<CRenameDlg*>(QV::Test::DialogStep::NewModalDialog({}));
        ASSERT_NE(dialog, nullptr);
        static_cast<wxTextCtrl*>(dialog->FindWindow(CRenameDlg::IDC_NAME))->SetValue("renamed");
        wxCommandEvent ok(wxEVT_BUTTON, CRenameDlg::IDOK);
        dialog->GetEventHandler()->ProcessEvent(ok);
    });
    view->GetCommandMap().Find(40013)->Invoke();
    ASSERT_TRUE(step.HasRun());
    ASSERT_TRUE(fs::exists(temp.path / "photos" / "renamed.png"));
    EXPECT_EQ(image.GetFilePath(), temp.Wide("photos/renamed.png"));
    std::wstring status;
    for (const std::string& call : coupling.Calls())
        if (call.rfind("SetStatusText ", 0) == 0)
            status = QV::Platform::Utf8ToWide(call.substr(14));
    EXPECT_EQ(status.rfind(L"Viewing renamed.png", 0), 0u) << QV::Platform::WideToUtf8(status);
    EXPECT_EQ(view->GetImageCtrl()->info.title.text, L"renamed");
}

} // namespace

namespace {

// Toggles a shared setting back when the test ends.
class SettingRestore {
public:
    explicit SettingRestore(bool ApplicationSettings::*setting)
        : m_setting(setting), m_value(g_Application.SettingValue(setting))
    {
    }
    ~SettingRestore()
    {
        g_Application.ChangeSettings([this](ApplicationSettings& settings) { settings.*m_setting = m_value; });
    }
    SettingRestore(const SettingRestore&) = delete;
    SettingRestore& operator=(const SettingRestore&) = delete;

private:
    bool ApplicationSettings::*m_setting;
    bool m_value;
};

struct ChangeCounter {
    void Changed() { ++count; }
    int count = 0;
};

class NormalViewCommandsTest : public NormalViewTest {
protected:
    using NormalViewTest::NormalViewTest;
    QV::ICommand& Command(UINT id)
    {
        QV::ICommand* command = view->GetCommandMap().Find(id);
        if (command == nullptr)
            throw std::runtime_error("no command " + std::to_string(id));
        return *command;
    }
    void Run(UINT id)
    {
        ASSERT_TRUE(Command(id).IsEnabled()) << id;
        Command(id).Invoke();
    }
    void SelectOnly(const wchar_t* name) { state->GetFolderState().Select(IndexOf(name), 0, true); }
    // The coupling's calls made since `before` were made.
    std::vector<std::string> CallsSince(std::size_t before)
    {
        const std::vector<std::string> calls = coupling.Calls();
        return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(before, calls.size())), calls.end()};
    }
    bool HasItem(const wchar_t* name)
    {
        state->GetFolderState().RefreshFolder(true);
        return IndexOf(name) != -1;
    }
    // A 48 x 32 JPEG picture at the path inside the test's folder.
    void WriteLandscapeJpeg(const char* path)
    {
        wxImage picture(48, 32);
        picture.SetRGB(wxRect(0, 0, 48, 32), 20, 100, 200);
        ASSERT_TRUE(picture.SaveFile(wxString(temp.Native(path)), wxBITMAP_TYPE_JPEG));
    }

    // The picture at the path inside the test's folder, read with loaders of
    // its own: the view's registry is empty, so the jobs edit files without it.
    QV::Image ReadPicture(const char* path)
    {
        const ImageLoaderRegistry formats;
        CLoadAny loader(formats);
        QV::Image image;
        QV::Test::RecordingStatus status;
        EXPECT_TRUE(loader.LoadImageFile(Path(path), image, status)) << path;
        return image;
    }

    // The metadata toolkit the jobs that edit files need, as the program starts it.
    struct XmpToolkit {
        XmpToolkit() { QV::Platform::InitialiseXmpToolkit(); }
        ~XmpToolkit() { QV::Platform::TerminateXmpToolkit(); }
        XmpToolkit(const XmpToolkit&) = delete;
        XmpToolkit& operator=(const XmpToolkit&) = delete;
    };
};

TEST_F(NormalViewCommandsTest, TheSelectionAndFocusCommandsAreEnabledOnlyWithASelectionOrFocus)
{
    Show();
    Open("photos");
    const UINT needSelection[] = {57634, 57635, 40248, 40375, 40318, 40357, 40359, 40059};
    const UINT needFocus[] = {40384, 40336};
    for (UINT id : needSelection)
        EXPECT_FALSE(Command(id).IsEnabled()) << id << " without a selection";
    for (UINT id : needFocus)
        EXPECT_FALSE(Command(id).IsEnabled()) << id << " without a focus";
    SelectOnly(L"b.png");
    for (UINT id : needSelection)
        EXPECT_TRUE(Command(id).IsEnabled()) << id << " with a selection";
    for (UINT id : needFocus)
        EXPECT_TRUE(Command(id).IsEnabled()) << id << " with a focus";

    // Tagging from the tag box needs a tag in it besides.
    for (UINT id : {40348u, 40371u}) {
        coupling.tagText = L"  ";
        EXPECT_FALSE(Command(id).IsEnabled()) << id;
        coupling.tagText = L" Sea ";
        EXPECT_TRUE(Command(id).IsEnabled()) << id;
    }

    // The searches need text in the search box.
    for (UINT id : {40339u, 40340u}) {
        coupling.hasFilterText = false;
        EXPECT_FALSE(Command(id).IsEnabled()) << id;
        coupling.hasFilterText = true;
        EXPECT_TRUE(Command(id).IsEnabled()) << id;
    }
}

TEST_F(NormalViewCommandsTest, CopyThenPasteMakesTheFileInAnotherFolder)
{
    const QV::Test::SharedClipboardLock clipboardLock;
    fs::create_directories(temp.path / "other");
    Show();
    Open("photos");
    SelectOnly(L"a.png");
    Run(57634);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Command(57637).IsEnabled(); })) << "a copied file offered";
    // Text on the clipboard is nothing to paste into a folder.
    {
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        wxTheClipboard->SetData(new wxTextDataObject("some text"));
    }
    EXPECT_TRUE(QV::Test::WaitFor([&] { return !Command(57637).IsEnabled(); })) << "text offered";
    SelectOnly(L"b.png");
    Run(57634);
    Open("other");
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Command(57637).IsEnabled(); })) << "the copied file offered";
    Run(57637);
    EXPECT_TRUE(fs::exists(temp.path / "other" / "b.png"));
    EXPECT_FALSE(fs::exists(temp.path / "other" / "a.png")) << "the clipboard's latest files";
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "b.png")) << "copied, not moved";
}

TEST_F(NormalViewCommandsTest, NewFolderAppearsInTheOpenFolder)
{
    Show();
    Open("photos");
    Run(40010);
    EXPECT_TRUE(fs::is_directory(temp.path / "photos" / "New Folder"));
    EXPECT_TRUE(HasItem(L"New Folder"));
    Run(40010);
    EXPECT_TRUE(fs::is_directory(temp.path / "photos" / "New Folder 1")) << "the next free name";
}

TEST_F(NormalViewCommandsTest, MoreSortsByTheKeyAndDirectionChosenInTheDialog)
{
    Show();
    Open("photos");
    FolderState& folder = state->GetFolderState();
    ASSERT_TRUE(folder.ascending.load());
    QV::Test::WhenShown step([&] {
        for (auto* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CSortDlg*>(top); dialog != nullptr && dialog->IsModal()) {
                auto& choice = QV::Test::ControlOf<wxChoice>(*dialog, CSortDlg::IDC_SORT_BY);
                choice.SetStringSelection("File Size");
                QV::Test::Toggle(*dialog, CSortDlg::IDC_ASCENDING);
                QV::Test::Press(*dialog, CSortDlg::IDOK);
            }
    });
    Run(40307);
    EXPECT_TRUE(step.HasRun());
    EXPECT_EQ(folder.arrangeBy.load(), 2);
    EXPECT_FALSE(folder.ascending.load());
}

TEST_F(NormalViewCommandsTest, TheToggleCommandsFlipTheirSettings)
{
    Show();
    ChangeCounter changes;
    state->m_changeEvent.Add(&changes, &ChangeCounter::Changed);
    const struct {
        UINT id;
        bool ApplicationSettings::*setting;
        bool firesChange;  // the panels' tasks tell every observer
    } cases[] = {
        {40431, &ApplicationSettings::ShowDescriptions, false}, {40432, &ApplicationSettings::Hidden, false},
        {40433, &ApplicationSettings::Markers, false},          {40434, &ApplicationSettings::ToolTips, false},
        {40435, &ApplicationSettings::ShortDates, false},       {40436, &ApplicationSettings::ZoomThumbnails, false},
        {40354, &ApplicationSettings::AutoSelectTaggedImages, false},
        {40168, &ApplicationSettings::ShowDescription, true},   {40402, &ApplicationSettings::ShowAdvancedImageDetails, true},
        // The photo service's panel needs nothing from the service to be hidden.
        {40313, &ApplicationSettings::ShowFlickrPicOfInterest, true},
    };
    for (const auto& c : cases) {
        SettingRestore restore(c.setting);
        const bool before = g_Application.SettingValue(c.setting);
        const int changesBefore = changes.count;
        Run(c.id);
        EXPECT_EQ(g_Application.SettingValue(c.setting), !before) << c.id;
        EXPECT_EQ(Command(c.id).IsChecked(), !before) << c.id;
        EXPECT_EQ(changes.count - changesBefore, c.firesChange ? 1 : 0) << c.id;
        Run(c.id);
        EXPECT_EQ(g_Application.SettingValue(c.setting), before) << c.id;
    }
    state->m_changeEvent.Remove(&changes);

    // Search by date or by text: set, not toggled, and the bars change.
    SettingRestore restore(&ApplicationSettings::SearchByDate);
    for (const auto& [id, byDate] : {std::pair<UINT, bool>{40350, true}, {40350, true}, {40352, false}}) {
        const std::size_t before = coupling.Calls().size();
        Run(id);
        EXPECT_EQ(g_Application.SettingValue(&ApplicationSettings::SearchByDate), byDate) << id;
        EXPECT_TRUE(Command(id).IsChecked()) << id;
        EXPECT_FALSE(Command(id == 40350 ? 40352 : 40350).IsChecked()) << id;
        EXPECT_EQ(CallsSince(before), std::vector<std::string>{"UpdateBands"}) << id;
    }
}

TEST_F(NormalViewCommandsTest, TheSearchesHandTheirCriteriaToTheWorker)
{
    Show();
    Open("photos");
    coupling.hasFilterText = true;
    coupling.searchFilter = QV::SearchCriteria(L"cat");
    const struct {
        UINT id;
        const char* started;
    } cases[] = {
        {40340, "StartDecodeThumbs 0 cat"},  // the open folder
        {40339, "StartDecodeThumbs 1 cat"},  // the pictures folder
        {40419, "StartDecodeThumbs 0 "},     // images in sub-folders: no text
    };
    for (const auto& c : cases) {
        const std::size_t before = coupling.Calls().size();
        Run(c.id);
        const std::vector<std::string> calls = CallsSince(before);
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.started), calls.end()) << c.id;
    }
}

TEST_F(NormalViewCommandsTest, GoToNewLocationOpensAndRecordsThePickedFolder)
{
    fs::create_directories(temp.path / "photos" / "sub");
    Open("photos");
    std::vector<std::wstring> startedAt;
    std::optional<std::wstring> answer = Path("photos/sub");
    view->SetFolderPicker([&](const std::wstring& initial) {
        startedAt.push_back(initial);
        return answer;
    });
    Run(40075);
    EXPECT_EQ(state->GetFolderState().GetFolderPath(), Path("photos/sub"));
    LocationList& locations = state->GetLocationList();
    ASSERT_EQ(locations.GetCount(), 1);
    std::wstring recorded;
    EXPECT_TRUE(locations.GetMostRecent().GetPath(recorded));
    EXPECT_EQ(recorded, Path("photos/sub"));

    // Cancelled: nothing opened or recorded; the picker started at the most recent location.
    Open("photos");
    answer.reset();
    Run(40075);
    EXPECT_EQ(state->GetFolderState().GetFolderPath(), Path("photos"));
    EXPECT_EQ(locations.GetCount(), 1);
    ASSERT_EQ(startedAt.size(), 2u);
    EXPECT_FALSE(startedAt[0].empty()) << "the documents folder";
    EXPECT_EQ(startedAt[1], Path("photos/sub"));
}

TEST_F(NormalViewCommandsTest, OpenContainingFolderAndOpenWithTakeTheFocusedItem)
{
    fs::create_directories(temp.path / "photos" / "sub");
    WritePicture(temp.path / "photos" / "sub" / "deep.png");
    Open("photos/sub");
    SelectOnly(L"deep.png");
    std::vector<std::wstring> asked;
    view->SetApplicationChooser([&](wxWindow*, const std::wstring& path) {
        asked.push_back(path);
        return std::optional<std::string>();
    });
    Run(40384);
    EXPECT_EQ(asked, std::vector<std::wstring>{Path("photos/sub/deep.png")});

    // A search lists items of sub-folders in the searched folder.
    QV::RefPtr<QV::Folder> sub = new QV::RefObj<QV::Folder>();
    ASSERT_TRUE(sub->OpenPath(Path("photos/sub")));
    Open("photos");
    QV::RefPtr<QV::FolderItem> found;
    {
        QV::CAutoLock lock(sub->GetLock());
        found = sub->GetItem(sub->FindItem(L"deep.png"));
    }
    state->GetFolderState().GetFolder()->AddItem(found);
    SelectOnly(L"deep.png");
    Run(40336);
    EXPECT_EQ(state->GetFolderState().GetFolderPath(), Path("photos/sub")) << "the folder that holds the item";
}

TEST_F(NormalViewCommandsTest, ZipPutsTheSelectionIntoTheNamedArchiveAndReportsWhatCouldNotGoIn)
{
    QV::Test::RecordingMessageBoxHost boxes;
    fs::create_directories(temp.path / "photos" / "sub");
    WritePicture(temp.path / "photos" / "sub" / "deep.png");
    Show();
    Open("photos");
    SelectOnly(L"a.png");
    state->GetFolderState().Select(IndexOf(L"sub"), MK_CONTROL, true);
    std::vector<std::wstring> offered;
    view->SetArchivePathChooser([&](const std::wstring& name) {
        offered.push_back(name);
        return std::optional<std::wstring>(Path("out"));
    });
    Run(40248);
    EXPECT_EQ(offered, std::vector<std::wstring>{L"photos"}) << "two selected: the folder's name";
    std::vector<std::string> names;
    for (const QV::Test::ZipEntry& entry : QV::Test::ReadZip(temp.Native("out.zip")))
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "sub/deep.png"}));
    EXPECT_TRUE(boxes.shown.empty());

    // A selected file gone from the disk: string 139.
    SelectOnly(L"b.png");
    fs::remove(temp.path / "photos" / "b.png");
    Run(40248);
    EXPECT_EQ(offered.back(), L"b") << "one selected: its name";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Failed to zip all files");

    // An archive that cannot be made: the same.
    view->SetArchivePathChooser([&](const std::wstring&) { return std::optional<std::wstring>(Path("none/out")); });
    SelectOnly(L"a.png");
    Run(40248);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, L"Failed to zip all files");
    EXPECT_FALSE(fs::exists(temp.path / "none"));
}

TEST_F(NormalViewCommandsTest, TheSelectionIsTurnedAndTaggedFromTheTagBox)
{
    QV::Test::RecordingMessageBoxHost boxes;
    const XmpToolkit xmp;
    WriteLandscapeJpeg("photos/d.jpg");
    Show();
    Open("photos");
    SelectOnly(L"d.jpg");
    Run(40359);
    coupling.tagText = L" Holiday ";
    Run(40348);

    const QV::Image image = ReadPicture("photos/d.jpg");
    const RECT bounds = image.GetBoundingRect();
    EXPECT_EQ(bounds.right - bounds.left, 32);
    EXPECT_EQ(bounds.bottom - bounds.top, 48);
    EXPECT_EQ(CPropertyServerIPTC(image).GetSubject(), L"Holiday") << "trimmed";
    EXPECT_TRUE(boxes.shown.empty());
}

// The turns of the shown picture (R, L) and of the selected files (Shift+R,
// Shift+L) over a 48 x 32 JPEG, blue with a red block at its top left, on
// whole blocks of the JPEG's. The view reads and writes with the program's
// formats, so that the picture shown can be saved and read again.
class NormalViewTurnsTest : public NormalViewCommandsTest {
protected:
    NormalViewTurnsTest() : NormalViewCommandsTest(ImageLoaderRegistry::Contents::BuiltIn) {}

    void WriteCornerJpeg(const char* path)
    {
        wxImage picture(48, 32);
        picture.SetRGB(wxRect(0, 0, 48, 32), 20, 100, 200);
        picture.SetRGB(wxRect(0, 0, 16, 16), 220, 30, 30);
        ASSERT_TRUE(picture.SaveFile(wxString(temp.Native(path)), wxBITMAP_TYPE_JPEG));
    }
    // How far the picture is turned clockwise from how it was written, by
    // where its red block is: 0, 90, 180 or 270; -1 for anything else.
    static int TurnOf(const QV::Image& image)
    {
        if (image.Pages.empty())
            return -1;
        const QV::Page page = image.GetFirstPage();
        const int width = page.GetWidth();
        const int height = page.GetHeight();
        const auto red = [&](int x, int y) { return page.GetRow(y)[3 * x + 2] > 150; };
        const bool landscape = width == 48 && height == 32;
        const bool portrait = width == 32 && height == 48;
        struct Corner {
            int x, y, turn;
            bool landscape;
        };
        const Corner corners[] = {{4, 4, 0, true}, {width - 5, 4, 90, false}, {width - 5, height - 5, 180, true},
                                  {4, height - 5, 270, false}};
        int turn = -1;
        for (const Corner& corner : corners) {
            if (!red(corner.x, corner.y))
                continue;
            if (turn != -1 || (corner.landscape ? !landscape : !portrait))
                return -1;
            turn = corner.turn;
        }
        return turn;
    }
    int FileTurn() { return TurnOf(ReadPicture("photos/d.jpg")); }
    int PictureTurn() { return TurnOf(state->GetImageState().GetImage()); }
    // d.jpg written afresh, selected alone and shown without edits.
    void ShowFreshPicture()
    {
        WriteCornerJpeg("photos/d.jpg");
        Open("photos");
        SelectOnly(L"d.jpg");
        state->GetImageState().OpenImage(ReadPicture("photos/d.jpg"), Path("photos/d.jpg"));
    }
    // The main window's keys give the program's shortcuts, and its commands
    // reach the view, as the main frame routes them; each command the main
    // window is asked for is recorded.
    void RouteMainWindowCommands()
    {
        frame->SetAcceleratorTable(MakeWxAcceleratorTable(QV::AcceleratorTable::Default().GetEntries()));
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            const UINT command = QV::CommandOfMenuId(event.GetId()) & 0xFFFF;
            askedOfMainWindow.push_back(command);
            Run(command);
        });
    }

    std::vector<UINT> askedOfMainWindow;
};

// Shift+R and Shift+L pressed while the selection is turned: the main window
// waits meanwhile, and each key is a turn of its own, made after the one
// running, in the order pressed, by the running command itself.
TEST_F(NormalViewTurnsTest, TurnsOfTheSelectionAskedForWhileOneRunsAreAllMadeInOrder)
{
    QV::Test::RecordingMessageBoxHost boxes;
    const XmpToolkit xmp;
    Show();
    RouteMainWindowCommands();
    ShowFreshPicture();
    // The file as each turn starts, which shows the order they are made in
    // (the end alone would not: quarter turns reach it in any order).
    std::vector<int> fileAtEachTurn;
    {
        // Right, then left twice: one left turn in all.
        QV::Test::KeysWhileProgress keys(*frame, {{{GDK_KEY_L, GDK_SHIFT_MASK}}, {{GDK_KEY_L, GDK_SHIFT_MASK}}});
        keys.onShown = [&] { fileAtEachTurn.push_back(FileTurn()); };
        Run(SelectionJobCommand::RotateRight);
        EXPECT_EQ(keys.shown, 3u) << "one progress window a turn";
    }
    EXPECT_EQ(fileAtEachTurn, (std::vector<int>{0, 90, 0}));
    EXPECT_EQ(FileTurn(), 270);
    EXPECT_EQ(PictureTurn(), 270) << "the picture shows what the turns left";
    EXPECT_TRUE(askedOfMainWindow.empty()) << "turns of the running kind are made by the running command";
    EXPECT_TRUE(boxes.shown.empty());
}

// A turn of the shown picture (R) and one of the selected files (Shift+R),
// each pressed while the other runs: both are made, in the order pressed, the
// one on the picture shown, the other on the file. The other kind's turn is
// asked of the main window, as its key would have been, and made there at
// once, ahead of the keys pressed after it; one of the running kind is made
// by the running command. A turn of the file finds the picture's edits saved
// (the save question, answered here), and the picture then shows what it
// left; a turn that is cancelled drops those pressed after it.
TEST_F(NormalViewTurnsTest, TurnsOfTheImageAndOfTheSelectionAskedForWhileTheOtherRunsAreBothMade)
{
    const QV::Test::QueuedKey shiftR{GDK_KEY_R, GDK_SHIFT_MASK};
    const QV::Test::QueuedKey r{GDK_KEY_r};
    struct Case {
        const char* name;
        UINT first;
        std::vector<QV::Test::QueuedKey> whileTurning;
        int answer;  // to the save question
        std::vector<UINT> asked;
        std::size_t progressWindows;
        int file;
        int picture;
        bool edited;
    };
    const Case cases[] = {
        {"R, then Shift+R", FilterCommand::RotateRight, {shiftR}, IDYES, {SelectionJobCommand::RotateRight}, 2, 180, 180,
         false},
        {"Shift+R, then R", SelectionJobCommand::RotateRight, {r}, IDYES, {FilterCommand::RotateRight}, 2, 90, 180, true},
        {"R, then Shift+R and R", FilterCommand::RotateRight, {shiftR, r}, IDYES, {SelectionJobCommand::RotateRight}, 3,
         180, 270, true},
        {"R, then Shift+R and R, the save question cancelled", FilterCommand::RotateRight, {shiftR, r}, IDCANCEL,
         {SelectionJobCommand::RotateRight}, 1, 0, 90, true},
        {"Shift+R, then R and Shift+R", SelectionJobCommand::RotateRight, {r, shiftR}, IDNO,
         {FilterCommand::RotateRight}, 3, 180, 180, false},
    };
    QV::Test::RecordingMessageBoxHost boxes;
    const XmpToolkit xmp;
    Show();
    RouteMainWindowCommands();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFreshPicture();
        askedOfMainWindow.clear();
        windows.answer = c.answer;
        {
            const QV::Test::KeysWhileProgress keys(*frame, {c.whileTurning});
            Run(c.first);
            EXPECT_EQ(keys.shown, c.progressWindows) << "one progress window a turn made";
        }
        EXPECT_EQ(askedOfMainWindow, c.asked);
        EXPECT_EQ(FileTurn(), c.file);
        EXPECT_EQ(PictureTurn(), c.picture);
        EXPECT_EQ(state->GetImageState().IsEdited(), c.edited);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// R, then Shift+R, then S: the turn of the file on disk finds the picture
// turned and not saved. The save question comes first, so that neither turn
// silently undoes the other: Yes (or "AutoSave") saves the turned picture and
// the file is turned again; No drops the picture's turn and the file is
// turned once; Cancel leaves the file, and S then saves the picture's turn.
// The picture shows what the file holds after the turn; S saves what it shows.
TEST_F(NormalViewTurnsTest, ATurnOfTheShownFileWhileThePictureHasEditsAsksFirst)
{
    struct Case {
        const char* name;
        int answer;
        bool autoSave;
        std::size_t questions;
        int file;  // after Shift+R
        bool edited;
        int saved;  // after S
    };
    const Case cases[] = {
        {"Yes", IDYES, false, 1, 180, false, 180},
        {"No", IDNO, false, 1, 90, false, 90},
        {"Cancel", IDCANCEL, false, 1, 0, true, 90},
        {"AutoSave", IDCANCEL, true, 0, 180, false, 180},
    };
    QV::Test::RecordingMessageBoxHost boxes;
    const XmpToolkit xmp;
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.AutoSave = c.autoSave; });
        ShowFreshPicture();
        windows.questions.clear();
        windows.answer = c.answer;
        Run(FilterCommand::RotateRight);
        Run(SelectionJobCommand::RotateRight);
        ASSERT_EQ(windows.questions.size(), c.questions);
        if (c.questions != 0) {
            EXPECT_NE(windows.questions[0].find(L"'d.jpg'"), std::wstring::npos);
            EXPECT_NE(windows.questions[0].find(L"Changes: Rotate Right."), std::wstring::npos);
        }
        EXPECT_EQ(FileTurn(), c.file);
        EXPECT_EQ(state->GetImageState().IsEdited(), c.edited);
        EXPECT_EQ(PictureTurn(), c.edited ? 90 : c.file) << "the picture shows the file unless it keeps its edits";
        if (state->GetImageState().IsEdited())
            Run(ImageCommand::Save);
        EXPECT_EQ(FileTurn(), c.saved);
    }
    g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.AutoSave = false; });
    EXPECT_TRUE(boxes.shown.empty());
}

// A job over the selection that leaves the shown file alone asks nothing and
// keeps the picture's edits.
TEST_F(NormalViewTurnsTest, ATurnOfOtherFilesLeavesThePicturesEditsAlone)
{
    QV::Test::RecordingMessageBoxHost boxes;
    const XmpToolkit xmp;
    Show();
    WriteCornerJpeg("photos/e.jpg");
    ShowFreshPicture();
    Run(FilterCommand::RotateRight);
    SelectOnly(L"e.jpg");
    windows.questions.clear();
    Run(SelectionJobCommand::RotateRight);
    EXPECT_TRUE(windows.questions.empty());
    EXPECT_EQ(TurnOf(ReadPicture("photos/e.jpg")), 90);
    EXPECT_TRUE(state->GetImageState().IsEdited());
    EXPECT_EQ(PictureTurn(), 90);
    EXPECT_EQ(FileTurn(), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

// A turn over a selection that fails on some files says so once at the end,
// naming each file and why; the files it could turn are turned.
TEST_F(NormalViewCommandsTest, AJobOverTheSelectionTellsInOneBoxWhichFilesItLeftAndWhy)
{
    QV::Test::RecordingMessageBoxHost boxes;
    const XmpToolkit xmp;
    WriteLandscapeJpeg("photos/d.jpg");
    Show();
    Open("photos");
    // The view's own registry is empty: the PNGs cannot be read and turned.
    state->GetFolderState().SelectAll();
    Run(40359);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"3 of 4 files could not be changed and are as they were:\n\n"
                                   L"Could not open 'a.png' as an image.\n"
                                   L"Could not open 'b.png' as an image.\n"
                                   L"Could not open 'c.png' as an image.");
    const QV::Image image = ReadPicture("photos/d.jpg");
    EXPECT_EQ(image.GetBoundingRect().right, 32) << "turned";
}

// Answers the desktop's save dialog once it shows `folder`: reads the offered
// name and accepts it. One that never shows the folder is cancelled after the
// wait limit, so that the test reports instead of hanging.
struct SaveDialogAnswer {
    explicit SaveDialogAnswer(std::string folder) : folder(std::move(folder)) {}

    std::string folder;
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + QV::Test::kWaitLimit;
    std::string offered;
    bool accepted = false;
    bool answered = false;

    static gboolean Look(gpointer self)
    {
        auto& answer = *static_cast<SaveDialogAnswer*>(self);
        GList* windows = gtk_window_list_toplevels();
        bool done = false;
        for (GList* window = windows; window != nullptr && !done; window = window->next) {
            if (!GTK_IS_FILE_CHOOSER_DIALOG(window->data) || !gtk_widget_get_mapped(GTK_WIDGET(window->data)))
                continue;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(window->data);
            gchar* current = gtk_file_chooser_get_current_folder(chooser);
            // The chooser sets its folder asynchronously and ignores an earlier accept.
            if (current != nullptr && answer.folder == current) {
                gchar* name = gtk_file_chooser_get_current_name(chooser);
                answer.offered = name != nullptr ? name : "";
                g_free(name);
                answer.accepted = true;
                gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_ACCEPT);
                done = true;
            } else if (std::chrono::steady_clock::now() > answer.end) {
                gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_CANCEL);
                done = true;
            }
            g_free(current);
        }
        g_list_free(windows);
        answer.answered = done;
        return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }
};

TEST_F(NormalViewCommandsTest, TheArchivesSaveDialogOffersTheItemsNameInTheOpenFolder)
{
    Show();
    Open("photos");
    SelectOnly(L"a.png");
    SaveDialogAnswer answer{temp.Native("photos")};
    const guint source = g_timeout_add(10, SaveDialogAnswer::Look, &answer);
    Run(40248);
    if (!answer.answered)
        g_source_remove(source);
    ASSERT_TRUE(answer.accepted) << "the dialog never showed the open folder";
    EXPECT_EQ(answer.offered, "a.zip");
    const std::vector<QV::Test::ZipEntry> entries = QV::Test::ReadZip(temp.Native("photos/a.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.png");
}

TEST_F(NormalViewCommandsTest, CaptureAndScanningGoToTheirHooksAndTheWindowsEndStopsTheCapture)
{
    std::vector<std::string> calls;
    bool armed = false;
    const QV::Seam<NormalView::StartCaptureHook>::Scoped start(NormalView::StartScreenCaptureHook(), [&](NormalView&) {
        calls.push_back("start");
        return armed;
    });
    const QV::Seam<NormalView::Hook>::Scoped stop(NormalView::StopScreenCaptureHook(),
                                                  [&](NormalView&) { calls.push_back("stop"); });
    const QV::Seam<NormalView::Hook>::Scoped acquire(NormalView::AcquireHook(),
                                                     [&](NormalView&) { calls.push_back("acquire"); });
    Show();
    Run(40050);
    // A refused start leaves no capture running.
    Run(40016);
    EXPECT_FALSE(view->IsCaptureArmed());
    armed = true;
    Run(40016);
    EXPECT_TRUE(view->IsCaptureArmed());
    EXPECT_FALSE(Command(40016).IsEnabled());
    EXPECT_TRUE(Command(40015).IsEnabled());
    Run(40015);
    EXPECT_FALSE(Command(40015).IsEnabled());
    Run(40016);
    frame->Destroy();
    frame = nullptr;
    wxTheApp->Yield(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"acquire", "start", "start", "stop", "start", "stop"}));
    EXPECT_FALSE(view->IsCaptureArmed());
}

TEST_F(NormalViewCommandsTest, PlaySlideShowAsksTheFrameToShowAndPlay)
{
    const std::size_t before = coupling.Calls().size();
    Run(40145);
    EXPECT_EQ(CallsSince(before), std::vector<std::string>{"ShowSlideShow 0"});
}

// The browser view over the program's formats, whose loads are read and handed
// back as the worker would, and whose thumbnails are clicked through the
// thumbnail control's own handlers.
class NormalViewShownFileTest : public NormalViewCommandsTest {
protected:
    NormalViewShownFileTest() : NormalViewCommandsTest(ImageLoaderRegistry::Contents::BuiltIn) {}

    void Show()
    {
        NormalViewCommandsTest::Show();
        // The press's drag detection on a clock that stands still, and no
        // drag through the display's drag and drop: a click stays a click.
        CFolderCtrl* control = view->GetFolderCtrl();
        control->SetTickSource([] { return DWORD{5000}; });
        control->SetDragDropFunction([](wxDataObject&) { return wxDragNone; });
        // The press takes the mouse, which only a window on screen can.
        ASSERT_TRUE(QV::Test::WaitFor([&] { return control->IsShownOnScreen() && control->PaintCount() > 0; }));
    }
    // A press and a release on the item's thumbnail; false when the view
    // asked for no load after it.
    bool ClickThumbnail(const std::wstring& name)
    {
        CFolderCtrl* control = view->GetFolderCtrl();
        const RECT cell = control->Logic().ClientCell(IndexOf(name));
        const wxPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        const std::size_t before = coupling.loads.size();
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            auto* mouse = new wxMouseEvent(type);
            mouse->SetPosition(at);
            mouse->SetEventObject(control);
            control->GetEventHandler()->QueueEvent(mouse);
        }
        return QV::Test::WaitFor([&] { return coupling.loads.size() > before; }, std::chrono::seconds(5));
    }
    // The newest load asked for, read and handed to the image document, as
    // the worker would.
    void DeliverLoad()
    {
        ASSERT_FALSE(coupling.requests.empty());
        const QV::RefPtr<CImageLoad> request = coupling.requests.back();
        CLoadAny loader(state->GetImageLoaderRegistry());
        QV::Test::RecordingStatus status;
        ASSERT_TRUE(request->Load(loader, status));
        state->GetImageState().OnImageLoaded(*request);
    }
    std::wstring Shown() { return state->GetImageState().GetFilePath(); }
    std::wstring Focused()
    {
        const QV::RefPtr<QV::Folder> folder = state->GetFolderState().GetFolder();
        return folder->GetItemPath(folder->GetFocus());
    }
};

// Save As PNG of a JPEG: the list selects the PNG now shown, a click on the
// JPEG shows the JPEG, and a tag saved then goes into the JPEG.
TEST_F(NormalViewShownFileTest, AfterSaveAsTheListSelectsTheNewFileAndAClickOnTheOldShowsIt)
{
    QV::Test::RecordingMessageBoxHost boxes;
    const XmpToolkit xmp;
    WriteLandscapeJpeg("photos/d.jpg");
    Show();
    Open("photos");
    ASSERT_TRUE(ClickThumbnail(L"d.jpg"));
    DeliverLoad();
    ASSERT_EQ(Shown(), Path("photos/d.jpg"));

    windows.chosenPath = Path("photos/d.png");
    windows.chosenKey = L"PNG";
    const std::size_t loads = coupling.loads.size();
    Run(ImageCommand::SaveAs);
    ASSERT_EQ(Shown(), Path("photos/d.png"));
    EXPECT_EQ(Focused(), Path("photos/d.png")) << "the list selects the file shown";
    EXPECT_EQ(state->GetFolderState().GetFolder()->GetSelectedCount(), 1);
    EXPECT_EQ(coupling.loads.size(), loads) << "the picture shown is not read again";

    ASSERT_TRUE(ClickThumbnail(L"d.jpg"));
    EXPECT_EQ(coupling.loads.back(), Path("photos/d.jpg"));
    DeliverLoad();
    ASSERT_EQ(Shown(), Path("photos/d.jpg"));

    QV::Image tagged = state->GetImageState().GetImage().Clone();
    CPropertyServerIPTC server(tagged);
    server.SetSubject(L"Holiday");
    server.CopyToImage(tagged);
    state->GetImageState().SetImage(tagged, L"Description");
    Run(ImageCommand::Save);
    EXPECT_EQ(CPropertyServerIPTC(ReadPicture("photos/d.jpg")).GetSubject(), L"Holiday");
    EXPECT_EQ(CPropertyServerIPTC(ReadPicture("photos/d.png")).GetSubject(), L"");
    EXPECT_TRUE(boxes.shown.empty());
}

// The selected thumbnail whose file the pane does not show (none after
// Unload Image, or the picture saved into another folder) shows its file
// when clicked.
TEST_F(NormalViewShownFileTest, AClickOnTheSelectedThumbnailShowsItsFileWhateverThePaneShows)
{
    QV::Test::RecordingMessageBoxHost boxes;
    const XmpToolkit xmp;
    fs::create_directories(temp.path / "single");
    fs::create_directories(temp.path / "elsewhere");
    WritePicture(temp.path / "single" / "only.png");
    Show();
    Open("single");
    ASSERT_TRUE(ClickThumbnail(L"only.png"));
    DeliverLoad();
    ASSERT_EQ(Shown(), Path("single/only.png"));
    const struct {
        const char* name;
        std::function<void()> away;
    } cases[] = {
        {"Unload Image", [&] { Run(ImageCommand::Unload); }},
        {"Save As into another folder",
         [&] {
             windows.chosenPath = Path("elsewhere/copy.png");
             windows.chosenKey = L"PNG";
             Run(ImageCommand::SaveAs);
         }},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        step.away();
        ASSERT_NE(Shown(), Path("single/only.png"));
        ASSERT_EQ(Focused(), Path("single/only.png"));
        ASSERT_TRUE(ClickThumbnail(L"only.png"));
        EXPECT_EQ(coupling.loads.back(), Path("single/only.png"));
        DeliverLoad();
        EXPECT_EQ(Shown(), Path("single/only.png"));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
