// The browser view over a temporary folder of pictures, under the toolkit.
#include "mainframe/normal_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/splitter.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "ui/wx/rename_dlg.h"
#include "ui/wx/rename_selected_dlg.h"
#include "browser/image_load.h"
#include "browser/wx/folder_ctrl.h"
#include "browser/wx/image_ctrl.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "formats/image_loader_registry.h"
#include "imaging/image.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "mainframe/application_state.h"
#include "base/property_archive_registry.h"
#include "browser/image_scale.h"

namespace {

namespace fs = std::filesystem;

// A main window whose folder questions go to the open folder and which keeps
// the path of every image load asked of it.
class ViewCoupling : public QV::Test::RecordingCoupling {
public:
    // Needs state, which the fixture sets right after building it and before any folder is opened.
    std::wstring GetItemPath(int index) override { return state->GetFolderState().GetFolder()->GetItemPath(index); }
    // Keeps the path and decodes nothing, so the tests see which loads were asked for without
    // waiting for a picture.
    void DecodeAndScale(CImageLoad* request) override { loads.push_back(request->m_path); }

    ApplicationState* state = nullptr;
    std::vector<std::wstring> loads;
};

// Saving as PNG needs the wx image handlers, which the fixture's constructor registers before its
// first call.
void WritePicture(const fs::path& path)
{
    wxImage picture(40, 30);
    picture.SetRGB(wxRect(0, 0, 40, 30), 200, 100, 50);
    ASSERT_TRUE(picture.SaveFile(wxString(path.string()), wxBITMAP_TYPE_PNG));
}

class NormalViewTest : public ::testing::Test {
protected:
    NormalViewTest()
    {
        wxInitAllImageHandlers();
        fs::create_directories(temp.path / "photos");
        for (const char* name : {"a.png", "b.png", "c.png"})
            WritePicture(temp.path / "photos" / name);
        state = std::make_unique<ApplicationState>(
            coupling, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty), temp.Wide("cache.DB3"));
        // The state takes the coupling in its constructor, so the pointer back can only be set
        // afterwards.
        coupling.state = state.get();
        view = new QV::RefObj<NormalView>(coupling, *state);
        // The view's beep becomes a count, which the history test reads.
        view->SetBeep([this] { ++beeps; });
    }
    ~NormalViewTest() override
    {
        if (frame != nullptr)
            frame->Destroy();
        // Destroy only schedules a top-level window for deletion. Yielding here lets it happen
        // while the view and the state, members that go after this body, still exist.
        wxTheApp->Yield(true);
    }

    // Needed only by tests that use the view's window; the history and next-image tests work on
    // the folder state without it.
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
    // The 0 stands for no modifier key, so the click replaces the selection; adding to it takes
    // MK_CONTROL, as in the rename test.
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
    // Declared after the coupling and the state it was built with, so its reference is dropped
    // before either is destroyed.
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
    // Two loads in all: b.png and a.png. The click on c.png while pinned is not made up for later.
    EXPECT_EQ(coupling.loads.size(), 2u);
}

TEST_F(NormalViewTest, TheOpenImageIsNotLoadedAgainButANameDifferingInCaseIs)
{
    WritePicture(temp.path / "photos" / "B.png");
    Show();
    Open("photos");
    // Put into the image state directly, so no load is recorded and the list is still empty when
    // the click comes.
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
    // Both items are folders, so there is nothing to move to and the focus must stay at 0.
    state->GetFolderState().Select(0, 0, true);
    view->FocusNextImage(+1);
    EXPECT_EQ(state->GetFolderState().GetFolder()->GetFocus(), 0) << "a folder of folders";

    fs::create_directories(temp.path / "photos" / "sub");
    Open("photos");
    // Nothing in this fixture decodes thumbnails, so the pictures have to be marked before the
    // view is asked for the next image.
    MarkImages();
    Click(L"c.png");
    view->FocusNextImage(+1);  // wraps past the end, over the folder "sub"
    const QV::RefPtr<QV::Folder> folder = state->GetFolderState().GetFolder();
    EXPECT_EQ(folder->GetItemName(folder->GetFocus()), L"a.png");
    // The selection moves along with the focus; c.png does not stay selected.
    EXPECT_EQ(folder->GetSelectedCount(), 1);
    // Going back from the first image wraps the other way, to the last.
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
        // No main window runs here, so the test has to add each opened folder itself.
        history.Add(state->GetFolderState().GetFolderItem());
    }
    ASSERT_GE(history.GetCount(), 2);
    const int newest = history.GetCurrent();

    // Already at the newest entry, so one step forward beeps.
    view->BrowseHistory(+1);
    EXPECT_EQ(beeps, 1);
    // Goes back to index 0 in a single move, whatever the number of entries. It must not beep: the
    // count is still 1 before the next step and 2 after it.
    view->BrowseHistory(-newest);
    EXPECT_EQ(history.GetCurrent(), 0);
    const std::wstring oldest = state->GetFolderState().GetFolderPath();
    view->BrowseHistory(-1);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(history.GetCurrent(), 0);
    // The failed step must leave both the place in the history and the open folder unchanged.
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
        // Not a scale that can be parsed, while the other two values are valid: one bad value must
        // not spoil the rest.
        archive.WriteString(L"Scale", L"Huge");
        archive.WriteInt(L"SplitterPos", 3000);
        archive.WriteInt(L"FolderView", 1);
        archive.EndWriteSection();
    }
    {
        // Opened only after the writing archive has gone out of scope, so it reads finished
        // settings.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        view->LoadSettings(&archive);
    }
    // The settings are loaded before the panes exist, so the split and layout checked below must
    // survive the building of the window.
    Show();
    // The pane is built at 100 %.
    const std::wstring built = ImageScale(ImageScale::Percent, 100).ToString();
    EXPECT_EQ(view->GetScaleText(), built) << "the pane's scale as built";
    EXPECT_EQ(view->GetFolderLayout(), 1);
    // 3000 is 30 % of the width. A tolerance of 50 is half a percent, about 4 pixels in a window
    // 800 wide, as the sash stands on whole pixels.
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
    // What gets saved is the scale in use, so the unparsable text is replaced in the settings.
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
    // The number is one more than the highest in use, whatever the extension: with 7.tif and 3.jpg
    // there the next is 8, and the gaps are not filled. The bare name counts as taken too, and
    // leads to 1.
    for (const auto& c : cases)
        EXPECT_EQ(NormalView::AcquiredFileName(L"/f", L"New Image", c.names, L".jpg"), c.expected);
}

TEST_F(NormalViewTest, AnAcquiredFileIsMovedIntoTheOpenFolderUnderTheNextName)
{
    WritePicture(temp.path / "photos" / "New Image 7.png");
    WritePicture(temp.path / "scan.png");
    Open("photos");
    // The extension comes from the acquired file. The picture numbered 7 is in the folder before
    // it is opened, so the new one becomes 8.
    EXPECT_TRUE(view->NameAcquiredFile(Path("scan.png")));
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "New Image 8.png"));
    // A move, not a copy: the source must be gone.
    EXPECT_FALSE(fs::exists(temp.path / "scan.png"));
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
    // Read after the first press, since the test only needs the direction to turn round and not
    // which one a new key starts with.
    const bool ascending = folder.ascending.load();
    bySize->Invoke();
    EXPECT_EQ(folder.ascending.load(), !ascending) << "the same key again reverses";
    byName->Invoke();
    EXPECT_EQ(folder.arrangeBy.load(), 0);

    // The two layouts exclude each other: choosing one has to take the check mark off the other.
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
            // The first click drops the selection left by the case before; the later ones add to
            // it.
            folder.Select(IndexOf(name), first ? 0 : MK_CONTROL, true);
            first = false;
        }
        std::string shown;
        // Set up before the command runs, because Invoke does not return while the modal dialog is
        // open. The step runs from the dialog's own event loop, notes its type and ends it.
        QV::Test::WhenShown step([&] {
            for (auto* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog != nullptr && dialog->IsModal()) {
                    shown = dynamic_cast<CRenameSelectedDlg*>(dialog) != nullptr ? "batch"
                            : dynamic_cast<CRenameDlg*>(dialog) != nullptr           ? "one"
                                                                                      : "other";
                    // Cancelling renames nothing, so the files keep the names the next case looks
                    // for.
                    dialog->EndModal(wxID_CANCEL);
                }
        });
        QV::ICommand* rename = view->GetCommandMap().Find(40013);
        ASSERT_TRUE(rename->IsEnabled());
        rename->Invoke();
        // Stays empty if no modal dialog came up, which fails both cases.
        EXPECT_EQ(shown, c.batch ? "batch" : "one") << c.selected.size() << " selected";
    }
}

} // namespace
