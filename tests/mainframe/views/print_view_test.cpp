/*
 * Exercises the print view against a temporary folder tree, a settings home inside that tree and a
 * printer dialog stub that reports no printer, so no test depends on the machine. A fixture builds
 * the application state and the view. The tests then open a folder, send commands through the
 * view's command map and read the outcome from the view's job: page count, current page, grid and
 * cell size. Modal sheets and message boxes are answered or recorded by helpers that must be in
 * place before the command is invoked.
 */
#include "mainframe/views/print_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <wx/combobox.h>
#include <wx/frame.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/recording_coupling.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_state.h"
#include "formats/image_loader_registry.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/print_commands.h"
#include "tests/ui/wx/dialogs/options_sheet_steps.h"
#include "tools/wx/print_options_pages.h"
#include "tools/wx/print_options_sheet.h"

namespace {

namespace fs = std::filesystem;

// A machine without a printer.
class NoPrinter final : public IPrintDialogs {
public:
    bool HasPrinter() override { return false; }
    PrintDialogResult Print(wxWindow*, wxPrintDialogData&, wxPrintout&) override
    {
        return PrintDialogResult::NotPrinted;
    }
    bool PageSetup(wxWindow*, wxPageSetupDialogData&) override { return false; }
};

// Builds the state and a view with its commands registered, but no window. Tests that need one
// call Show first. The two folders are sized around the default 3 x 3 grid: "ten" spills one
// picture onto a second page, "three" fits on one.
class PrintViewTest : public ::testing::Test {
protected:
    PrintViewTest()
    {
        for (const auto& [name, count] : {std::pair{"ten", 10}, std::pair{"three", 3}}) {
            fs::create_directories(temp.path / name);
            for (int i = 0; i < count; ++i)
                QV::Test::WriteText(temp.path / name / ("image" + std::to_string(i) + ".jpg"), "not decoded");
        }
        state = std::make_unique<ApplicationState>(
            coupling, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty), temp.Wide("cache.DB3"));
        // The view is given a reference to the state, so the state has to be built first and
        // outlive it.
        view = new QV::RefObj<PrintView>(*state, std::make_unique<NoPrinter>());
        view->RegisterCommands();
    }
    // This body runs before the members are destroyed, so the events handled by the yield still
    // find the view and the state alive. Destroying a top-level window in wxWidgets only queues
    // its deletion, hence the yield after it.
    ~PrintViewTest() override
    {
        if (frame != nullptr)
            frame->Destroy();
        wxTheApp->Yield(true);
    }

    void Show()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "print", wxDefaultPosition, wxSize(600, 500));
        wxWindow* window = view->Activate(frame);
        EXPECT_EQ(view->GetWindow(), window);
        frame->Show();
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with
        // whatever was set up so far.
        ASSERT_TRUE(QV::Test::WaitFor([&] { return window->IsShownOnScreen(); }));
    }
    // The folder opened with its files taken for pictures (the thumbnail worker's mark).
    void Open(const char* name)
    {
        ASSERT_TRUE(state->GetFolderState().OpenFolderPath(temp.Wide(name)));
        QV::RefPtr<QV::Folder> folder = state->GetFolderState().GetFolder();
        for (int i = 0; i < folder->GetCount(); ++i)
            folder->SetItemFlags(i, 0, QV::FolderItem::Image);
    }
    // The result of Find is dereferenced unchecked, so the id must be one that RegisterCommands
    // put in the map.
    QV::ICommand& Command(UINT id) { return *view->GetCommandMap().Find(id); }
    int CurrentPage() { return view->GetJob().m_currentPreviewPage; }

    // Declaration order matters. The config path is taken from temp, and the view refers to the
    // state, which was handed the coupling. Destruction runs in reverse, so the view reference
    // goes first and the folder on disk last.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::RecordingCoupling coupling;
    std::unique_ptr<ApplicationState> state;
    QV::RefPtr<PrintView> view;
    wxFrame* frame = nullptr;
};

// A change on disk re-reads the open folder on the view's tick once it falls
// due, as the thumbnail control does in the normal view.
TEST_F(PrintViewTest, ItsTickReReadsTheOpenFolderWhenAChangeFallsDue)
{
    FolderState& folders = state->GetFolderState();
    DWORD now = 1000;
    // The lambda holds now by reference, so adding to the variable moves the clock without any
    // waiting. The refresh is scheduled at 1000, the first tick still sees 1000, and the second
    // sees 6000.
    folders.SetTickSource([&now] { return now; });
    Open("three");
    fs::remove(temp.path / "three" / "image1.jpg");
    folders.ScheduleRefresh();
    view->OnIdle();
    EXPECT_EQ(folders.GetFolder()->GetCount(), 3) << "not yet due";
    now += 5000;
    view->OnIdle();
    EXPECT_EQ(folders.GetFolder()->GetCount(), 2);
}

TEST_F(PrintViewTest, PagingStopsAtBothEndsWithItsCommandsDisabledThere)
{
    Show();
    Open("ten");
    // Open marks the files as pictures only after the folder has been opened, so the layout is
    // asked for again here to count all ten.
    Command(PrintCommand::Apply).Invoke();
    ASSERT_EQ(view->GetJob().GetLastPageCount(), 2) << "10 pictures at 3 x 3";
    QV::ICommand& back = Command(PrintCommand::PreviewBack);
    QV::ICommand& forward = Command(PrintCommand::PreviewForward);
    EXPECT_FALSE(back.IsEnabled());
    EXPECT_TRUE(forward.IsEnabled());
    // Invoke is called directly although the command reports itself disabled. This shows that the
    // paging itself stops at page 1, not just the enabled state; the same is done at page 2 below.
    back.Invoke();
    EXPECT_EQ(CurrentPage(), 1);

    forward.Invoke();
    EXPECT_EQ(CurrentPage(), 2);
    EXPECT_TRUE(back.IsEnabled());
    EXPECT_FALSE(forward.IsEnabled());
    forward.Invoke();
    EXPECT_EQ(CurrentPage(), 2);
    for (UINT id : {PrintCommand::Print, PrintCommand::PageSetup, PrintCommand::Options,
                    PrintCommand::SaveContactSheet, PrintCommand::Apply})
        EXPECT_TRUE(Command(id).IsEnabled()) << id;
    for (UINT id : {PrintCommand::Print, PrintCommand::PageSetup, PrintCommand::Options, PrintCommand::PreviewBack,
                    PrintCommand::PreviewForward, PrintCommand::SaveContactSheet, PrintCommand::Apply})
        EXPECT_FALSE(Command(id).IsChecked()) << id;
}

TEST_F(PrintViewTest, AnotherFolderIsLaidOutAtOnceEvenWhileTheViewIsHidden)
{
    Show();
    Open("ten");
    Command(PrintCommand::Apply).Invoke();
    Command(PrintCommand::PreviewForward).Invoke();
    ASSERT_EQ(CurrentPage(), 2);
    // The view is left on page 2 on purpose: "three" has a single page, so the current page has to
    // come back to 1. No Apply follows, so the layout must come from opening the folder.
    view->Deactivate();
    Open("three");
    EXPECT_EQ(view->GetJob().GetLastPageCount(), 1);
    EXPECT_EQ(CurrentPage(), 1) << "no page past the last";
    EXPECT_FALSE(Command(PrintCommand::PreviewForward).IsEnabled());
}

TEST_F(PrintViewTest, WithoutAPrinterPrintAndPageSetupShowTheErrorAndThePreviewStays)
{
    Show();
    Open("ten");
    Command(PrintCommand::Apply).Invoke();
    const RECT page = view->GetJob().GetPageRect();
    QV::Test::RecordingMessageBoxHost boxes;
    Command(PrintCommand::Print).Invoke();
    Command(PrintCommand::PageSetup).Invoke();
    // One box for each command. The text is compared only over its first 23 characters, the length
    // of the expected prefix.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text.substr(0, 23), L"Print operation failed,");
    EXPECT_EQ(view->GetJob().GetPageRect().right, page.right);
    EXPECT_GT(view->GetJob().GetPageRect().bottom, view->GetJob().GetPageRect().right) << "the default sheet, upright";
}

TEST_F(PrintViewTest, TheOptionsAreKeptInTheirSectionAndNoneStoredMeansNoAnnotations)
{
    {
        // Each archive lives in its own block, so it is closed before the next one is opened on
        // the same key.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        view->LoadSettings(&archive);
    }
    EXPECT_EQ(view->GetJob().Annotations.GetSize(), 0) << "nothing stored yet";
    EXPECT_EQ(view->GetJob().Columns, 3);

    view->GetJob().Columns = 5;
    view->GetJob().Annotations = {1, 2, 3};
    view->GetJob().Footer = L"Größe";
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        view->SaveSettings(&archive);
    }
    // A second view has its own job, so the values found in it below can only have come through
    // the stored settings.
    QV::RefPtr<PrintView> next = new QV::RefObj<PrintView>(*state, std::make_unique<NoPrinter>());
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        ASSERT_TRUE(archive.StartReadSection(L"PrintOptions"));
        std::wstring annotations;
        EXPECT_TRUE(archive.ReadString(L"Annotations", annotations));
        // Every number is followed by a dash, the last one included. Reading the raw string pins
        // the stored format, which a round trip through LoadSettings alone would not.
        EXPECT_EQ(annotations, L"1-2-3-");
    }
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        next->LoadSettings(&archive);
    }
    EXPECT_EQ(next->GetJob().Columns, 5);
    EXPECT_EQ(next->GetJob().Annotations, (QV::CArrayDWORD{1, 2, 3}));
    EXPECT_EQ(next->GetJob().Footer, L"Größe");
}

TEST_F(PrintViewTest, TheOptionsSheetEditsTheJobAndThePreviewFollows)
{
    Show();
    Open("ten");
    Command(PrintCommand::Apply).Invoke();
    ASSERT_EQ(view->GetJob().GetLastPageCount(), 2);
    // The step is armed before the command because a modal sheet blocks Invoke until it is closed.
    // HasRun is checked afterwards, since without it a sheet that never appeared would go
    // unnoticed.
    QV::Test::WhenShown shown([] {
        auto* sheet = dynamic_cast<CPrintOptionsSheet*>(QV::Test::DialogStep::NewModalDialog({}));
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(1);
        QV::Test::PressButton(*sheet, IDOK);
    });
    view->GetJob().PrintOnePerPage = true;  // as the layout page would set it
    Command(PrintCommand::Options).Invoke();
    EXPECT_TRUE(shown.HasRun());
    // One picture to a page turns ten pictures into ten pages, where the 3 x 3 grid gave two.
    EXPECT_EQ(view->GetJob().GetLastPageCount(), 10) << "laid out again after the sheet";
    EXPECT_EQ(g_Application.Settings().PrintOptionsPage, 1u) << "the page shown last";
}

TEST_F(PrintViewTest, AGridWithoutRoomForThePicturesIsRefusedAndTheLayoutStays)
{
    Show();
    Open("ten");
    Command(PrintCommand::Apply).Invoke();
    const SIZE cell = view->GetJob().GetCellSize();
    QV::Test::RecordingMessageBoxHost boxes;
    QV::Test::WhenShown shown([] {
        auto* sheet = dynamic_cast<CPrintOptionsSheet*>(QV::Test::DialogStep::NewModalDialog({}));
        ASSERT_NE(sheet, nullptr);
        auto* rows = QV::Test::PageControl<wxComboBox>(*sheet, 0, CPrintOptionsLayout::IDC_ROWS);
        ASSERT_NE(rows, nullptr);
        // With 3 columns kept, this asks for 3 x 300 cells on one page, which leaves each row too
        // little height.
        rows->SetValue("300");
        QV::Test::PressButton(*sheet, IDOK);
    });
    Command(PrintCommand::Options).Invoke();
    EXPECT_TRUE(shown.HasRun());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              L"A page has no room for 3 x 300 pictures: each would be too small to print. The layout stays at 3 x 3.");
    EXPECT_EQ(view->GetJob().Rows, 3);
    // The height is compared because the row count is what was changed; an unchanged value shows
    // that the refused grid left no trace in the layout.
    EXPECT_EQ(view->GetJob().GetCellSize().cy, cell.cy);
    EXPECT_EQ(view->GetJob().GetLastPageCount(), 2);
}

TEST_F(PrintViewTest, SaveContactSheetRunsTheInstalledToolOverTheViewsJob)
{
    Show();
    Open("three");
    CPrintFolder* given = nullptr;
    wxWindow* owner = nullptr;
    // The installed tool outlives the command and captures locals by reference, so it is removed
    // again before they go out of scope.
    InstallSaveContactSheet([&](wxWindow* parent, CPrintFolder& job) {
        owner = parent;
        given = &job;
    });
    Command(PrintCommand::SaveContactSheet).Invoke();
    InstallSaveContactSheet(nullptr);
    // Comparing addresses proves that the tool works on the view's own job and not on a copy. The
    // parent it receives is the frame, not the window that Activate returned.
    EXPECT_EQ(given, &view->GetJob());
    EXPECT_EQ(owner, frame);
}

} // namespace
