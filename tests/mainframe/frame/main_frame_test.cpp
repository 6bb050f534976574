/*
 * Runs a real CMainFrame through start, idling, minimising, closing and command-line opening, and
 * checks what it shows and stores. The fixture points the settings and home folders into a
 * temporary folder, then MakeFrame builds the window with an empty loader registry, its own cache
 * file and content that counts idle calls. Tests reach the folder and image state through the
 * frame; those that close over an edited image first install their own answer to the save
 * question. The process-wide stop event is reset before and after each test, so a stop signalled
 * in one is not seen by the next.
 */
#include "mainframe/frame/main_frame.h"
#include "tests/mainframe/program_frame.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/weakref.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "base/search_criteria.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "browser/image_state_windows.h"
#include "browser/slide_show_item.h"
#include "folder/folder.h"
#include "folder/folder_state.h"
#include "formats/image_loader_registry.h"
#include "imaging/image.h"
#include "imaging/render_colors.h"
#include "imaging/wx/system_appearance.h"
#include "mainframe/app/program_start.h"
#include "platform/text.h"
#include "support/test_labels.h"
#include "ui/logo_animation.h"

namespace {

namespace fs = std::filesystem;

// The content the views will make, counted.
class CountingContent final : public FrameContent {
public:
    // The frame has to work with a null tree pane and a null folder control; only the view pane is
    // a window, owned by its wx parent.
    wxWindow* CreateTreePane(wxWindow*) override { return nullptr; }
    wxWindow* CreateViewPane(wxWindow* parent) override { return new wxWindow(parent, wxID_ANY); }
    CFolderCtrl* GetFolderCtrl() override { return nullptr; }
    void OnIdle() override { ++idles; }
    int idles = 0;
};

// Takes the place of the image state's dialogs for as long as it lives. The destructor installs
// null, not the one installed before, so two of these must not be nested.
class AnsweringWindows final : public IImageStateWindows {
public:
    AnsweringWindows() { InstallImageStateWindows(this); }
    ~AnsweringWindows() { InstallImageStateWindows(nullptr); }
    int AskSaveChanges(const QV::Image&, const std::wstring&) override
    {
        ++questions;
        return answer;
    }
    bool ChooseSaveFile(const ImageLoaderRegistry&, const QV::Image&, std::wstring&, std::wstring&, bool&) override
    {
        return false;
    }
    bool CopyImageToClipboard(const QV::Image&) override { return false; }
    // The change runs at once, with no visible transition. It has to be called, or the state
    // change it carries would be lost; the same holds for the body given to KeepFocus.
    void ShowChange(wxWindow*, bool, const std::function<void()>& change) override { change(); }
    void KeepFocus(const std::function<void()>& body) override { body(); }
    std::unique_ptr<Progress> ShowProgress(unsigned) override { return nullptr; }
    int answer = IDCANCEL;
    int questions = 0;
};

class CMainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Also the home folder of each test. The slide show test counts on it holding exactly one
        // file.
        fs::create_directories(temp.path / "photos");
        QV::Test::WriteText(temp.path / "photos" / "a.txt", "text");
        g_StopEvent.Reset();
    }
    void TearDown() override
    {
        // Also reached with a null weak reference, when the test has already closed the frame
        // itself.
        QV::Test::CloseFrame(frame);
        g_StopEvent.Reset();
    }

    // Can be called again in one test once the frame before is closed; frame and content then
    // refer to the new window, and the settings folder stays the same unless the test removes it.
    void MakeFrame(std::wstring commandLine = {})
    {
        const std::wstring cache = temp.Wide("cache.DB3");
        auto* made = new CMainFrame(
            std::move(commandLine), false,
            [cache](Coupling& owner) {
                return std::make_unique<ApplicationState>(
                    owner, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty), cache);
            },
            [this](Coupling&, ApplicationState&) {
                auto made = std::make_unique<CountingContent>();
                // The frame takes the ownership, so this pointer is good only while the frame
                // lives; read the idle count before closing.
                content = made.get();
                return made;
            });
        // Stored before the checks below, so that TearDown still closes a window whose creation
        // failed.
        frame = made;
        ASSERT_TRUE(made->CreateMainWindow(nullptr));
        // Splitter positions are shares of the client width, and a width of zero counts as the
        // middle, so no test may measure before the splitter has a width.
        ASSERT_TRUE(QV::Test::WaitFor([&] { return made->IsShownOnScreen() && made->GetSplitter()->GetClientSize().x > 0; }));
    }

    // A frame whose image holds an edit not saved yet.
    void MakeFrameWithAnEditedImage()
    {
        MakeFrame();
        QV::Image image;
        image.Create(8, 8, QV::PixelFormat24);
        // The image is handed over in memory; no a.jpg exists on disk. Giving it a path first and
        // then replacing it through SetImage leaves the state edited.
        frame->GetState().GetImageState().OpenImage(image, temp.Wide("photos/a.jpg"));
        frame->GetState().GetImageState().SetImage(image, L"Negate");
    }

    // Members are built in this order: the folder first, since both variables take their values
    // from it, then the variables, then the toolkit globals. Destruction runs backwards, so the
    // environment is restored before the folder goes.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv home{"HOME", temp.Native("photos")};
    ToolkitGlobalsScope globals;
    // Turns null by itself when wx deletes the window, which is how the tests see that a close
    // went through.
    wxWeakRef<CMainFrame> frame;
    CountingContent* content = nullptr;
};

TEST_F(CMainFrameTest, AFirstRunHasTheSplitterAtAQuarterAndTheDefaultLocations)
{
    MakeFrame();
    EXPECT_EQ(frame->GetStoredSplitterPos(), CMainFrame::kDefaultSplitterPos);
    const int width = frame->GetSplitter()->GetClientSize().x;
    // Positions count in ten-thousandths of the width, so a quarter is 2500. One pixel is worth
    // 10000 / width, plus one for rounding: at a width of 800 the tolerance is 12 + 1 = 13.
    EXPECT_NEAR(frame->GetSplitterPos(), 2500, 10000 / width + 1);
    EXPECT_GT(frame->GetState().GetLocationList().GetCount(), 0);
    EXPECT_EQ(g_ApplicationState, &frame->GetState());
}

TEST_F(CMainFrameTest, ClosingSavesThePositionsWhichTheNextRunReads)
{
    MakeFrame();
    // Half the width, well away from the default quarter, so that the value read back cannot be
    // mistaken for the default.
    frame->GetSplitter()->SetSashPosition(frame->GetSplitter()->GetClientSize().x / 2);
    const int saved = frame->GetSplitterPos();
    ASSERT_TRUE(QV::Test::CloseFrame(frame));

    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.IsOpen());
    int position = 0;
    ASSERT_TRUE(archive.ReadInt(L"SplitterPos", position));
    EXPECT_EQ(position, saved);
    uint8_t record[64] = {};
    // Goes in as the room in the buffer, 64, and comes out as the length of the stored record, 44.
    DWORD size = sizeof record;
    ASSERT_TRUE(archive.ReadBinary(L"WindowRect", record, size));
    EXPECT_EQ(size, 44u);

    // A second window over the same settings folder stands for the next run.
    MakeFrame();
    EXPECT_EQ(frame->GetStoredSplitterPos(), saved);
}

TEST(CMainFrameSplitter, AZeroOrWidthlessPositionCountsAsTheMiddle)
{
    // 250 of 1000 pixels is 250 * 10000 / 1000 = 2500. A position of 0 gives 5000 instead of a
    // closed pane, and a width of 0 gives 5000 instead of a division by zero.
    EXPECT_EQ(CMainFrame::ProportionalPosition(250, 1000), 2500);
    EXPECT_EQ(CMainFrame::ProportionalPosition(0, 1000), 5000);
    EXPECT_EQ(CMainFrame::ProportionalPosition(250, 0), 5000);
}

TEST_F(CMainFrameTest, TheSearchedFolderShowsInTheStatusTextAndAnEmptyOneIsReady)
{
    MakeFrame();
    frame->PostStatusItem(L"/pictures/2024");
    // A posted item reaches the status text later, through the event loop, hence the wait.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->GetStatusText() == L"Searching Folder /pictures/2024"; }));
    frame->PostStatusItem(L"");
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->GetStatusText() == L"Ready..."; }));
    frame->OnCouplingMessage(CouplingMessage::StatusItem, L"/x");
    // Handed straight to the frame, so the text is checked without a wait: the end of a search has
    // to leave it at ready although a folder was named just before.
    frame->OnCouplingMessage(CouplingMessage::SearchEnded, L"");
    EXPECT_EQ(frame->GetStatusText(), L"Ready...");
}

// A search lists what it finds in the order it walks the folders, the open
// folder's own files before those of its sub-folders; the list stands in the
// folder's sort order all the same.
TEST_F(CMainFrameTest, SearchResultsStandInTheFoldersSortOrder)
{
    fs::create_directories(temp.path / "found" / "b");
    QV::Test::WriteText(temp.path / "found" / "c.txt", "c");
    // The walk meets c.txt first and b/a.txt second; the expected list has them the other way
    // round, so plain walking order fails.
    QV::Test::WriteText(temp.path / "found" / "b" / "a.txt", "a");
    MakeFrame();
    FolderState& folder = frame->GetState().GetFolderState();
    ASSERT_TRUE(folder.OpenFolderPath(temp.Wide("found")));
    folder.Search(FolderState::SearchOpenFolder, QV::SearchCriteria(L"txt"));
    const std::vector<std::wstring> expected{temp.Wide("found/b/a.txt"), temp.Wide("found/c.txt")};
    std::vector<std::wstring> listed;
    const bool sorted = QV::Test::WaitFor([&] {
        // Fetched anew on each poll, and held by reference while its items are read, in case the
        // state changes to another folder meanwhile.
        QV::RefPtr<QV::Folder> open = folder.GetFolder();
        listed.clear();
        for (int i = 0; i < open->GetCount(); ++i)
            listed.push_back(open->GetItemPath(i));
        // The order alone is not enough: the search must also have ended, or a later result could
        // still change the list.
        return !folder.searching && listed == expected;
    });
    EXPECT_TRUE(sorted) << QV::Platform::WideToUtf8(listed.empty() ? L"nothing found" : listed.front());
}
// Names the same suite and test as the TEST_F above; a rename has to change both.
QV_TEST_STARTS_THREADS(CMainFrameTest, SearchResultsStandInTheFoldersSortOrder);

TEST_F(CMainFrameTest, TheTimerIdlesWhileTheWindowIsHidden)
{
    MakeFrame();
    frame->Hide();
    const int before = content->idles;
    // Called by hand, so the count does not depend on when the real timer fires.
    frame->Tick();
    frame->Tick();
    EXPECT_EQ(content->idles, before);
    frame->Show();
    frame->Tick();
    EXPECT_EQ(content->idles, before + 1);
}

// The window manager's word that the window was minimised or restored.
void SendIconize(CMainFrame& frame, bool iconized)
{
    wxIconizeEvent event(frame.GetId(), iconized);
    event.SetEventObject(&frame);
    // Handled before the call returns, so callers can check the frame straight after.
    frame.ProcessWindowEvent(event);
}

TEST_F(CMainFrameTest, MinimisedTheTimerStopsAndTheLogoDoesNotMove)
{
    MakeFrame();
    ASSERT_NE(frame->GetLogo(), nullptr);
    // One animation shared by the whole process, so its step may start anywhere; the test only
    // compares it with an earlier reading.
    const QV::LogoAnimation& logo = QV::LogoAnimation::Shared();
    ASSERT_TRUE(frame->IsTicking());

    SendIconize(*frame, true);
    EXPECT_FALSE(frame->IsTicking());
    const int idles = content->idles;
    const int step = logo.GetCycleStep();
    // The stopped timer would not make this call. Tick itself must also leave the logo and the
    // content alone while the window is minimised.
    frame->Tick();
    EXPECT_EQ(logo.GetCycleStep(), step) << "a minimised window's logo moved";
    EXPECT_EQ(content->idles, idles);

    SendIconize(*frame, false);
    EXPECT_TRUE(frame->IsTicking());
    frame->Tick();
    EXPECT_NE(logo.GetCycleStep(), step) << "the restored window's logo stands still";
    EXPECT_EQ(content->idles, idles + 1);
}

TEST_F(CMainFrameTest, ClosingWithAnEditedImageAsksAndCancelKeepsTheWindow)
{
    AnsweringWindows windows;
    MakeFrameWithAnEditedImage();
    ASSERT_TRUE(frame->GetState().GetImageState().IsEdited());

    windows.answer = IDCANCEL;
    // The argument false lets the close handler refuse, and Close then returns false. With true
    // the answer could not keep the window.
    EXPECT_FALSE(frame->Close(false));
    EXPECT_EQ(windows.questions, 1);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());

    // No gives the edit up and lets the close go on; it is asked again because the cancelled close
    // left the image edited.
    windows.answer = IDNO;
    EXPECT_TRUE(frame->Close(false));
    EXPECT_EQ(windows.questions, 2);
    // wx deletes a closed top-level window later, from the event loop, so the weak reference
    // clears only after a wait.
    EXPECT_TRUE(QV::Test::WaitFor([&] { return !frame; }));
}

// An error that nothing caught ends the program, but the edited image is
// offered for saving and the run's settings are kept first.
TEST_F(CMainFrameTest, BeforeAnUncaughtErrorEndsTheProgramTheEditIsOfferedAndTheSettingsSaved)
{
    AnsweringWindows windows;
    MakeFrameWithAnEditedImage();
    frame->GetSplitter()->SetSashPosition(frame->GetSplitter()->GetClientSize().x / 2);
    const int splitter = frame->GetSplitterPos();

    windows.answer = IDNO;
    KeepWorkBeforeEnding(frame.get());
    EXPECT_EQ(windows.questions, 1);
    // The frame is still open here, so the stored position comes from KeepWorkBeforeEnding and not
    // from closing.
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.IsOpen());
    int position = 0;
    ASSERT_TRUE(archive.ReadInt(L"SplitterPos", position));
    EXPECT_EQ(position, splitter);

    // Nothing to keep without a frame.
    KeepWorkBeforeEnding(nullptr);
    EXPECT_EQ(windows.questions, 1);
}

struct PathCase {
    const char* name;
    std::string commandLine;  // with "<temp>" for the test's folder
    std::string folder;       // the folder that opens, under the test's folder; empty for the default folder
    std::wstring focused;     // the item then focused, empty for none
};

TEST_F(CMainFrameTest, TheCommandLineOpensAFolderAFilesFolderWithTheFileOrTheDefaultFolder)
{
    fs::create_directories(temp.path / "album");
    QV::Test::WriteText(temp.path / "album" / "a.txt", "text");
    QV::Test::WriteText(temp.path / "album" / "b.txt", "text");
    const PathCase cases[] = {
        {"a folder", "<temp>/album", "album", L""},
        {"a file in double quotes", "\"<temp>/album/b.txt\"", "album", L"b.txt"},
        {"nothing there", "<temp>/gone/c.txt", "", L""},
        {"no path", "", "", L""},
    };
    for (const PathCase& c : cases) {
        std::string line = c.commandLine;
        // The temporary path is known only at run time, so it replaces the six characters of the
        // mark. The case without a path has no mark and stays empty.
        if (const auto at = line.find("<temp>"); at != std::string::npos)
            line.replace(at, 6, temp.path.string());
        // A first run each time: no default folder saved by the case before.
        fs::remove_all(temp.path / "config");
        MakeFrame(QV::Platform::Utf8ToWide(line));
        frame->OpenCommandLinePath();
        FolderState& folder = frame->GetState().GetFolderState();
        std::wstring expected = temp.Wide(c.folder);
        // Reading index 0 of an empty std::string is defined and gives the null character, so this
        // picks the cases that expect the default folder.
        if (c.folder[0] == '\0') {
            // A second state works out the default folder under the same environment, so the test
            // does not fix which folder that is.
            FolderState fresh;
            fresh.OpenDefaultFolder();
            expected = fresh.GetFolderPath();
        }
        // Compared as paths, so a doubled separator makes no difference.
        EXPECT_EQ(fs::path(folder.GetFolderPath()), fs::path(expected)) << c.name;
        if (!c.focused.empty()) {
            QV::RefPtr<QV::Folder> open = folder.GetFolder();
            ASSERT_TRUE(open) << c.name;
            const int focus = open->GetFocus();
            // A negative focus means no item has it and is compared as an empty name, which then
            // fails with the case's name.
            EXPECT_EQ(focus >= 0 ? open->GetItemName(focus) : std::wstring(), c.focused) << c.name;
        }
        // Each case needs its window gone before the next MakeFrame overwrites the weak reference.
        ASSERT_TRUE(QV::Test::CloseFrame(frame)) << c.name;
    }
}

TEST_F(CMainFrameTest, OpeningAnotherFolderDropsTheSlideShowList)
{
    fs::create_directories(temp.path / "album");
    QV::Test::WriteText(temp.path / "album" / "b.txt", "text");
    MakeFrame();
    FolderState& folder = frame->GetState().GetFolderState();
    ASSERT_TRUE(folder.OpenFolderPath(temp.Wide("photos")));
    ImageState& image = frame->GetState().GetImageState();
    image.StartSlideShow();
    // Stopping ends the playing but keeps list mode and the list, which is the state the next
    // folder has to clear.
    image.StopPlaying();
    ASSERT_TRUE(image.IsListMode());
    ASSERT_EQ(image.GetShowList().size(), 1u);

    ASSERT_TRUE(folder.OpenFolderPath(temp.Wide("album")));
    EXPECT_FALSE(image.IsListMode());
    EXPECT_EQ(image.GetListPosition(), -1);
    EXPECT_TRUE(image.GetShowList().empty());
    // Not built any more: asked for, the list is the new folder's.
    image.EnsureShowList();
    ASSERT_EQ(image.GetShowList().size(), 1u);
    EXPECT_EQ(fs::path(image.GetShowList()[0]->m_path).filename(), "b.txt");
}

TEST_F(CMainFrameTest, ADesktopColourChangeRefreshesTheDrawingColours)
{
    MakeFrame();
    QV::RefreshRenderColors();
    const COLORREF desktop = QV::RenderColors.Window;
    // Flipping all 24 colour bits gives a value that differs from the desktop's whatever that is:
    // white, 0x00FFFFFF, becomes 0. Only a real refresh can bring the old value back.
    QV::RenderColors.Window = desktop ^ 0x00FFFFFF;
    wxSysColourChangedEvent event;
    frame->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(QV::RenderColors.Window, desktop);
}

} // namespace
