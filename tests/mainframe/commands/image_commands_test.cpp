// The image commands of the browser view and the slide show, under the toolkit.
#include "mainframe/commands/image_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/tool_output.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "browser/image_scale.h"
#include "browser/wx/description_sheet.h"
#include "browser/wx/image_ctrl.h"
#include "formats/bmp/load_bmp.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/load_any.h"
#include "formats/png/load_png.h"
#include "imaging/image.h"
#include "imaging/meta_data.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/slide_show_commands.h"
#include "mainframe/views/normal_view.h"
#include "mainframe/views/slide_show_view.h"
#include "platform/desktop_background.h"
#include "platform/file_handle.h"
#include "platform/xmp_toolkit.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "ui/wx/dialogs/wall_paper_dlg.h"

namespace {

namespace fs = std::filesystem;
using QV::Test::WaitFor;

// The formats the commands save in, with the program's own loaders.
std::unique_ptr<ImageLoaderRegistry> SavingRegistry()
{
    // The registry starts empty, so the three factories below are the whole set of formats. GIF,
    // which a later test names as its picture's loader, is not among them.
    auto registry = std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty);
    registry->Register(std::make_unique<ImageLoaderFactory<CLoadJpg>>());
    registry->Register(std::make_unique<ImageLoaderFactory<CLoadBmp>>());
    registry->Register(std::make_unique<ImageLoaderFactory<CLoadPng>>());
    return registry;
}

// Both views over one application state, in one frame; their windows exist
// once Show has run.
class ImageCommandsTest : public ::testing::Test {
protected:
    // The description sheet reads the image's XMP through the toolkit, which
    // the program starts with the Application and an earlier suite may have ended.
    static void SetUpTestSuite() { QV::Platform::InitialiseXmpToolkit(); }
    // Runs once after the suite's last test, not after each test. WallpaperCommandTest inherits
    // the pair, so that suite starts and ends the toolkit for itself.
    static void TearDownTestSuite() { QV::Platform::TerminateXmpToolkit(); }

    // The settings are process-wide. They are copied here, before the body switches UseEffects
    // off, so that the destructor can put back what the process had.
    ImageCommandsTest() : m_saved(g_Application.Settings())
    {
        // wxImage can encode a JPEG only once its handler is registered; OpenJpeg depends on that.
        wxInitAllImageHandlers();
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.UseEffects = false; });
        // The state takes ownership of the registry and keeps its cache file in the temporary
        // folder. It must exist before the two views, which are built on it.
        state = std::make_unique<ApplicationState>(coupling, SavingRegistry(), temp.Wide("cache.DB3"));
        // Commands are registered without any window, so tests that check only command states or
        // settings need not call Show.
        normal = new QV::RefObj<NormalView>(coupling, *state);
        normal->RegisterCommands();
        slide = new QV::RefObj<SlideShowView>(*state);
        slide->RegisterCommands();
    }
    // This body runs before the members are destroyed, so the views and the frame are let go while
    // the state, the coupling and the temporary folder are still there.
    ~ImageCommandsTest() override
    {
        // The main window's order: the slide show (its own window) goes first;
        // the browser view's windows use the view, which outlives them.
        slide = nullptr;
        // Deleting a wxWindow deletes its children too. In a test that never called Show the
        // pointer is null and the delete does nothing.
        delete frame;
        normal = nullptr;
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
        // The store is process-wide as well. WallpaperCommandTest sets it, and clearing it here
        // keeps its temporary paths from reaching the next test.
        QV::Platform::SetDesktopSettingsStore({});
    }

    // Puts both views into one 800 x 600 frame. The browser pane is given the frame's client size
    // by hand, since no sizer does it here.
    void Show()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxDefaultPosition, wxSize(800, 600));
        normal->Activate(frame)->SetSize(frame->GetClientSize());
        slide->Activate(frame);
        frame->Show();
        // Windows get their place and size through events, so the wait goes on until both views
        // are on screen and wider than 100 pixels.
        ASSERT_TRUE(WaitFor([&] {
            return slide->IsShownOnScreen() && normal->GetImageCtrl()->IsShownOnScreen() &&
                   normal->GetImageCtrl()->client.cx > 100 && slide->client.cx > 100;
        }));
    }

    // Looks up a command in one view's map. An unknown id fails the test but still yields a usable
    // object, so a caller can chain IsEnabled or Invoke without a null check.
    QV::ICommand& Command(ViewBase& view, UINT id)
    {
        QV::ICommand* command = view.GetCommandMap().Find(id);
        EXPECT_NE(command, nullptr) << id;
        // Static because the function returns a reference, which has to stay valid after the call.
        static CommandAlwaysEnable none;
        return command != nullptr ? *command : none;
    }

    // Both views work on this one image state; a change made through one view's command is visible
    // to the other's.
    ImageState& Document() { return state->GetImageState(); }

    // A JPEG written by the toolkit's own encoder, read by the program (which
    // keeps the file's bytes with the image).
    void OpenJpeg(const std::string& name)
    {
        // The size comes back in the PNG test, which expects 48x32 from the converted file.
        wxImage picture(48, 32);
        picture.SetRGB(wxRect(0, 0, 48, 32), 30, 160, 90);
        ASSERT_TRUE(picture.SaveFile(wxString(temp.Native(name)), wxBITMAP_TYPE_JPEG));
        QV::Image image;
        CLoadAny loader(state->GetImageLoaderRegistry());
        ASSERT_TRUE(loader.LoadImageFile(temp.Wide(name), image, QV::g_NullStatus));
        // A precondition for the callers: the test of the save options checks when these kept
        // bytes are dropped, which means nothing if they were never there.
        ASSERT_TRUE(image.HasMetaData(QV::MetaDataJpegFile));
        Document().OpenImage(image, temp.Wide(name));
    }

    // The order of the members matters. The folder comes first because later initialisers ask it
    // for paths, and it is destroyed last, after the environment variable has been put back.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::FakeImageStateWindows windows;
    QV::Test::RecordingMessageBoxHost boxes;
    // The state and the browser view are constructed with the coupling, so it is declared ahead of
    // them and outlives them.
    QV::Test::ImageStateCoupling coupling;
    std::unique_ptr<ApplicationState> state;
    QV::RefPtr<NormalView> normal;
    QV::RefPtr<SlideShowView> slide;
    wxFrame* frame = nullptr;

private:
    ApplicationSettings m_saved;
};

// Beyond the lookup, this shows that the views share one state: a single OpenImage enables Save in
// the slide show and lets the browser view copy.
TEST_F(ImageCommandsTest, BothViewsCarryTheSameImageCommands)
{
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (ViewBase* view : {static_cast<ViewBase*>(normal.get()), static_cast<ViewBase*>(slide.get())})
        for (UINT id : {ImageCommand::ShowToolBar, ImageCommand::NoDelay, ImageCommand::Delay2, ImageCommand::Copy,
                        ImageCommand::EditDescription, ImageCommand::SetAsWallPaper, ImageCommand::Unload,
                        ImageCommand::ScaleFill, ImageCommand::ScaleToggle, ImageCommand::Undo, ImageCommand::Save,
                        ImageCommand::SaveMoveNext, ImageCommand::SaveAs})
            EXPECT_NE(view->GetCommandMap().Find(id), nullptr) << id;
    // Without an image the commands on it are off; the options are not.
    EXPECT_FALSE(Command(*slide, ImageCommand::Save).IsEnabled());
    EXPECT_FALSE(Command(*normal, ImageCommand::Copy).IsEnabled());
    EXPECT_TRUE(Command(*normal, ImageCommand::ScaleToggle).IsEnabled());
    // The pixels are handed over directly, so no file has to exist at this path.
    Document().OpenImage(QV::Test::Landscape(60, 40), L"/pictures/lake.jpg");
    EXPECT_TRUE(Command(*slide, ImageCommand::Save).IsEnabled());
    EXPECT_FALSE(Command(*slide, ImageCommand::Undo).IsEnabled()) << "nothing to undo";
    Command(*normal, ImageCommand::Copy).Invoke();
    // The fake windows keep what was copied; a width of 60 identifies the picture opened above.
    EXPECT_EQ(windows.clipboard.GetFirstPage().GetWidth(), 60);
}

TEST_F(ImageCommandsTest, SlideShowOptionsToggleTheirSettingsAndTheDelaysAreExclusive)
{
    // Pointers to members let one loop pair each command with the setting it should flip.
    const std::pair<UINT, bool ApplicationSettings::*> options[] = {
        {ImageCommand::ShowToolBar, &ApplicationSettings::SlideShowToolBar},
        {ImageCommand::ShowEffects, &ApplicationSettings::UseEffects},
        {ImageCommand::RecurseSubFolders, &ApplicationSettings::RecursSubFolders},
        {ImageCommand::Repeat, &ApplicationSettings::Repeat},
        {ImageCommand::Shuffle, &ApplicationSettings::Shuffle},
    };
    for (ViewBase* view : {static_cast<ViewBase*>(normal.get()), static_cast<ViewBase*>(slide.get())})
        for (const auto& [id, setting] : options) {
            // The value is read anew in every round. Effects start as false, the browser view
            // turns them to true and the slide show back to false, so each view is seen flipping
            // the setting in its own direction.
            const bool before = g_Application.Settings().*setting;
            EXPECT_EQ(Command(*view, id).IsChecked(), before) << id;
            Command(*view, id).Invoke();
            EXPECT_EQ(g_Application.Settings().*setting, !before) << id;
            EXPECT_EQ(Command(*view, id).IsChecked(), !before) << id;
        }

    const std::pair<UINT, LONG> delays[] = {{ImageCommand::NoDelay, 0}, {ImageCommand::Delay1, 1},
                                            {ImageCommand::Delay2, 2},  {ImageCommand::Delay5, 5},
                                            {ImageCommand::Delay10, 10}, {ImageCommand::Delay30, 30}};
    for (const auto& [id, seconds] : delays) {
        // Invoked in the slide show but checked in the browser view, so the check mark has to come
        // from the shared setting and not from the view that ran the command.
        Command(*slide, id).Invoke();
        EXPECT_EQ(g_Application.Settings().Delay, seconds);
        // After Delay5, for example, the setting is 5 and of the six commands only Delay5 may be
        // checked.
        for (const auto& [other, ignored] : delays)
            EXPECT_EQ(Command(*normal, other).IsChecked(), other == id) << other << " after " << id;
    }
}

TEST_F(ImageCommandsTest, TheSlideShowToolBarFollowsItsSettingAtOnce)
{
    // Set before the windows are made, so the test starts from a visible tool bar whatever the
    // saved settings say.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.SlideShowToolBar = true; });
    Show();
    Document().OpenImage(QV::Test::Landscape(600, 400), L"/pictures/small.jpg");
    ASSERT_TRUE(slide->toolbar.visible);
    Command(*slide, ImageCommand::ShowToolBar).Invoke();
    EXPECT_FALSE(slide->toolbar.visible);
    EXPECT_TRUE(slide->info.visible);
    // The setting goes true, false, true, false over this test. Had the browser view's command not
    // flipped the same setting, the slide show's last call would bring the tool bar back instead
    // of hiding it.
    Command(*normal, ImageCommand::ShowToolBar).Invoke();
    EXPECT_TRUE(g_Application.Settings().SlideShowToolBar);
    Command(*slide, ImageCommand::ShowToolBar).Invoke();
    EXPECT_FALSE(slide->toolbar.visible);
}

// Shuffling or walking the sub-folders changes what the show holds: the list
// is made again at once.
TEST_F(ImageCommandsTest, ShuffleAndSubFoldersMakeTheShowListAgain)
{
    // The files are real but hold plain text: the show list is made from paths, and this test
    // looks only at the list.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QV::Test::WriteText(temp.Native(name), "not decoded here");
        coupling.itemPaths.push_back(temp.Wide(name));
    }
    coupling.focusItem = 0;
    Document().SetFolderSource(&coupling);
    // Shuffle starts off so that the command below switches it on. The fixed random source makes
    // the shuffled order the same on every run.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Shuffle = false; });
    Document().SetRandomSource([] { return 0; });
    // Play makes the show list; Pause follows at once, so that no running show changes it while
    // the test compares items.
    Command(*slide, SlideShowCommand::Play).Invoke();
    Command(*slide, SlideShowCommand::Pause).Invoke();
    ASSERT_EQ(Document().GetShowList().size(), 3u);
    for (const UINT id : {ImageCommand::Shuffle, ImageCommand::RecurseSubFolders}) {
        // The address stands for the old list. After Invoke it is only compared and not
        // dereferenced, because the item may have gone together with its list.
        const CSlideShowItem* first = Document().GetShowList().front().get();
        Command(*slide, id).Invoke();
        ASSERT_EQ(Document().GetShowList().size(), 3u) << id;
        EXPECT_NE(Document().GetShowList().front().get(), first) << "a new list " << id;
    }
}

// The browser view swaps between Fit and 100 %, while the slide show goes round three modes: Down,
// 100 %, Fit. A start outside the round, such as Fill or Up, leads to 100 % in one step.
TEST_F(ImageCommandsTest, ToggleScaleFollowsEachViewsRule)
{
    Show();
    Document().OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    // Each row holds a start scale and the mode expected after each toggle in turn, so the length
    // of the list is the number of toggles.
    const struct {
        ViewBase* view;
        CImageWindowBase* window;
        ImageScale start;
        std::vector<int> modes;
    } cases[] = {
        {normal.get(), normal->GetImageCtrl(), ImageScale(ImageScale::Fit, 100),
         {ImageScale::Percent, ImageScale::Fit, ImageScale::Percent}},
        {normal.get(), normal->GetImageCtrl(), ImageScale(ImageScale::Fill, 100), {ImageScale::Percent}},
        {slide.get(), slide.get(), ImageScale(ImageScale::Fit, 100),
         {ImageScale::Down, ImageScale::Percent, ImageScale::Fit, ImageScale::Down}},
        {slide.get(), slide.get(), ImageScale(ImageScale::Up, 100), {ImageScale::Percent}},
        // Any percentage toggles to Fit, and back to 100 %.
        {slide.get(), slide.get(), ImageScale(ImageScale::Percent, 250), {ImageScale::Fit}},
        {normal.get(), normal->GetImageCtrl(), ImageScale(ImageScale::Percent, 50),
         {ImageScale::Fit, ImageScale::Percent}},
    };
    for (const auto& c : cases) {
        // The start is set on the window itself, past the commands, so each row is independent of
        // where the row before it ended.
        c.window->SetScale(c.start);
        for (std::size_t i = 0; i < c.modes.size(); ++i) {
            Command(*c.view, ImageCommand::ScaleToggle).Invoke();
            EXPECT_EQ(c.window->GetScale().GetMode(), c.modes[i]) << "step " << i << " from " << c.start.ToString().size();
            // The percentage is back at 100 after every step, also in the fitted modes: from 250 %
            // the first toggle gives Fit with 100, so the old 250 cannot return with the next one.
            EXPECT_EQ(c.window->GetScale().GetPercent(), 100);
        }
    }
}

TEST_F(ImageCommandsTest, ScaleCommandsSetTheScaleAndAreCheckedWhateverTheCaseOfTheText)
{
    // The browser view's stored scale before its pane exists, in other letters.
    {
        // Opened for writing in a block of its own, so that this archive is closed before the next
        // one reads the same key.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(NormalView::kSection));
        archive.WriteString(L"Scale", L"fILL");
        archive.EndWriteSection();
    }
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        // Loaded while the view has no window yet. The view must hold the scale itself, and the
        // two checks below read it from there.
        normal->LoadSettings(&archive);
    }
    EXPECT_TRUE(Command(*normal, ImageCommand::ScaleFill).IsChecked());
    EXPECT_FALSE(Command(*normal, ImageCommand::ScaleFit).IsChecked());

    Show();
    Document().OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    // Three entries share the mode Percent and differ only in the number, so a check mark that
    // compared modes alone would fail here. No two neighbours are equal, which means every Invoke
    // has to change the scale.
    const std::pair<UINT, ImageScale> scales[] = {
        {ImageCommand::Scale200, ImageScale(ImageScale::Percent, 200)},
        {ImageCommand::Scale50, ImageScale(ImageScale::Percent, 50)},
        {ImageCommand::ScaleDown, ImageScale(ImageScale::Down, 100)},
        {ImageCommand::Scale100, ImageScale(ImageScale::Percent, 100)},
        {ImageCommand::ScaleFill, ImageScale(ImageScale::Fill, 100)},
        {ImageCommand::ScaleUp, ImageScale(ImageScale::Up, 100)},
        {ImageCommand::ScaleFit, ImageScale(ImageScale::Fit, 100)},
    };
    for (ViewBase* view : {static_cast<ViewBase*>(normal.get()), static_cast<ViewBase*>(slide.get())}) {
        // The browser view draws in a child control, whereas the slide show view is itself the
        // image window.
        CImageWindowBase* window =
            view == normal.get() ? static_cast<CImageWindowBase*>(normal->GetImageCtrl()) : slide.get();
        for (const auto& [id, scale] : scales) {
            Command(*view, id).Invoke();
            EXPECT_EQ(window->GetScale(), scale) << id;
            // After Scale50, for instance, Scale200 and Scale100 must be unchecked although all
            // three are percentages.
            for (const auto& [other, ignored] : scales)
                EXPECT_EQ(Command(*view, other).IsChecked(), other == id) << other << " after " << id;
        }
    }
}

// The same command runs twice over: declined it leaves the document and the position alone, and
// accepted it saves under a new format and then steps.
TEST_F(ImageCommandsTest, SaveAndMoveNextOnAFormatThatCannotBeWrittenMovesNothingWhenTheUserDeclines)
{
    const std::wstring original = temp.Wide("a.gif");
    coupling.itemPaths = {original, temp.Wide("b.gif"), temp.Wide("c.gif")};
    coupling.focusItem = 0;
    Document().SetFolderSource(&coupling);
    QV::Image picture = QV::Test::Landscape(60, 40);
    // The command goes by the loader's name, and no loader of this name is registered. That leads
    // to the question about another format.
    picture.LoaderName = L"GraphicsInterchangeFormat";
    Document().OpenImage(picture, original);
    boxes.answer = IDCANCEL;
    // Setting up the folder and the image may already have made requests, so later checks compare
    // with this count and not with zero.
    const std::size_t before = coupling.requests.size();
    for (ViewBase* view : {static_cast<ViewBase*>(normal.get()), static_cast<ViewBase*>(slide.get())}) {
        Command(*view, ImageCommand::SaveMoveNext).Invoke();
        ASSERT_FALSE(boxes.shown.empty()) << "the user is asked to save in another format";
        EXPECT_EQ(coupling.requests.size(), before) << "nothing moves";
        // Declining ends the command before the save dialog would open.
        EXPECT_EQ(windows.saveDialogs, 0);
        EXPECT_EQ(Document().GetFilePath(), original);
    }

    // Saved in another format instead, the slide show steps on.
    boxes.answer = IDOK;
    // What the fake save dialog hands back: the path to write and the key of the chosen format.
    windows.chosenPath = temp.Wide("a.png");
    windows.chosenKey = L"PNG";
    Command(*slide, ImageCommand::SaveMoveNext).Invoke();
    EXPECT_EQ(windows.saveDialogs, 1);
    EXPECT_TRUE(fs::exists(temp.path / "a.png"));
    ASSERT_GT(coupling.requests.size(), before);
    // The newest request asks for one step forward, and it comes only after the file was written.
    EXPECT_EQ(coupling.requests.back()->m_step, +1);
}

TEST_F(ImageCommandsTest, SaveAsPngFromAJpegWritesAPng)
{
    OpenJpeg("photo.jpg");
    windows.chosenPath = temp.Wide("photo.png");
    windows.chosenKey = L"PNG";
    Command(*normal, ImageCommand::SaveAs).Invoke();
    // PNG is a registered format, so the conversion needs no question and reports no error.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Document().GetFilePath(), temp.Wide("photo.png"));
    // An outside program reads the file, so the result does not rest on the program's own PNG
    // loader. Without that program the test is skipped, but only after the checks above have run.
    const std::optional<std::string> format = QV::Test::ToolOutput("identify -format '%m %wx%h' '" + temp.Native("photo.png") + "'");
    if (!format)
        GTEST_SKIP() << "ImageMagick is not installed";
    EXPECT_EQ(*format, "PNG 48x32");
}

// Options the user confirmed in the save dialog are used: the copy of the
// original file is dropped so that the image is encoded with them; it stays
// when the user confirmed none.
TEST_F(ImageCommandsTest, SaveAsWithConfirmedOptionsEncodesTheImageAnew)
{
    OpenJpeg("photo.jpg");
    windows.chosenKey = L"JPG";
    // The order counts. The save without confirmed options leaves the kept bytes with the
    // document, and the second save drops them; turned round, the plain save would have no bytes
    // left to keep.
    for (const bool confirmed : {false, true}) {
        windows.confirmOptions = confirmed;
        const std::string name = confirmed ? "options.jpg" : "plain.jpg";
        windows.chosenPath = temp.Wide(name);
        Command(*slide, ImageCommand::SaveAs).Invoke();
        EXPECT_EQ(Document().GetFilePath(), temp.Wide(name));
        // Expected true after plain.jpg and false after options.jpg.
        EXPECT_EQ(Document().GetImage().HasMetaData(QV::MetaDataJpegFile), !confirmed);
        const std::optional<std::string> format = QV::Test::ToolOutput("identify -format '%m' '" + temp.Native(name) + "'");
        // A missing tool leaves out only this check; the rest of the loop still counts, so nothing
        // is skipped.
        if (format) {
            EXPECT_EQ(*format, "JPEG");
        }
    }
}

// An undo record that cannot be read any more is reported; the program goes
// on with the image and the record as they were.
TEST_F(ImageCommandsTest, UndoOfADamagedRecordIsReportedAndKeepsTheImage)
{
    Document().OpenImage(QV::Test::Landscape(60, 40), L"/pictures/lake.jpg");
    // Replacing the image stores the 60 x 40 picture as one undo record and leaves the 30 x 20 one
    // shown.
    Document().SetImage(QV::Test::Landscape(30, 20), L"Crop");
    ASSERT_EQ(Document().GetUndoArray().size(), 1u);
    EXPECT_TRUE(Command(*normal, ImageCommand::Undo).IsEnabled());
    const QV::Blob& snapshot = Document().GetUndoArray()[0]->GetSnapshot();
    // XOR with a value other than zero changes the byte whatever it was, so the record is certain
    // to be damaged.
    snapshot.Data()[snapshot.Size() - 1] ^= 0x5A;  // the stream's checksum
    boxes.answer = IDOK;
    EXPECT_NO_THROW(Command(*slide, ImageCommand::Undo).Invoke());
    ASSERT_EQ(boxes.shown.size(), 2u) << "the question, then the error";
    // Still 30, the width after the crop; a successful undo would have given 60.
    EXPECT_EQ(Document().GetImage().GetFirstPage().GetWidth(), 30);
    // The record is not taken off the list when reading it fails.
    EXPECT_EQ(Document().GetUndoArray().size(), 1u);
    EXPECT_TRUE(Document().IsEdited());
}

// Unloading an edited image asks the save question first: Cancel keeps the
// image and its edits, No unloads it.
TEST_F(ImageCommandsTest, UnloadOfAnEditedImageAsksFirst)
{
    // Set here because the value otherwise comes from the process's settings; each round below
    // counts on exactly one question.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.AutoSave = false; });
    for (const int answer : {IDCANCEL, IDNO}) {
        SCOPED_TRACE(answer);
        // Each round starts from a newly edited image, since Cancel leaves one open and No leaves
        // none.
        Document().OpenImage(QV::Test::Landscape(60, 40), L"/pictures/lake.jpg");
        Document().SetImage(QV::Test::Landscape(30, 20), L"Crop");
        // Cleared after the new image is in place, so that only the question asked by Unload is
        // counted.
        windows.questions.clear();
        windows.answer = answer;
        Command(*normal, ImageCommand::Unload).Invoke();
        EXPECT_EQ(windows.questions.size(), 1u);
        // Cancel leaves pages and the edited mark; No leaves neither.
        EXPECT_EQ(Document().GetImage().Pages.empty(), answer != IDCANCEL);
        EXPECT_EQ(Document().IsEdited(), answer == IDCANCEL);
    }
}

// The sheet edits the shown image's description: OK puts the new text on the
// information panel of the view that ran it, Cancel keeps the old one, and a
// playing show stops first.
TEST_F(ImageCommandsTest, EditDescriptionRunsTheSheetAndItsAnswerReachesTheViewsPanel)
{
    Show();
    for (ViewBase* view : {static_cast<ViewBase*>(normal.get()), static_cast<ViewBase*>(slide.get())})
        EXPECT_FALSE(Command(*view, ImageCommand::EditDescription).IsEnabled()) << "no image";
    OpenJpeg("harbour.jpg");
    // The folder needs at least one picture, or StartSlideShow would have nothing to play.
    coupling.itemPaths = {temp.Wide("harbour.jpg")};
    Document().SetFolderSource(&coupling);

    // The rows build on each other: the third cancels its text and expects "Nets drying", the one
    // the second row stored.
    const struct {
        ViewBase* view;
        const FrameImageInfo* panel;
        const char* typed;
        int button;
        const wchar_t* shown;
    } cases[] = {
        {normal.get(), &normal->GetImageCtrl()->info, "Boats at rest", CDescriptionSheet::IDOK, L"Boats at rest"},
        {slide.get(), &slide->info, "Nets drying", CDescriptionSheet::IDOK, L"Nets drying"},
        {slide.get(), &slide->info, "Not kept", CDescriptionSheet::IDCANCEL, L"Nets drying"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QV::ICommand& edit = Command(*c.view, ImageCommand::EditDescription);
        ASSERT_TRUE(edit.IsEnabled());
        Document().StartSlideShow();
        ASSERT_TRUE(Document().IsPlaying());
        bool stoppedFirst = false;
        // Registered before Invoke, because the sheet is modal and Invoke returns only when it has
        // closed. The lambda plays the user while the sheet is open.
        QV::Test::WhenShown shown([&] {
            // Read before the sheet is touched, so it tells whether the show had stopped by the
            // time the sheet appeared.
            stoppedFirst = !Document().IsPlaying();
            CDescriptionSheet* sheet = nullptr;
            // The list also holds the frame and other top-level windows; the cast together with
            // IsModal picks out the sheet that is running.
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* found = dynamic_cast<CDescriptionSheet*>(window); found != nullptr && found->IsModal())
                    sheet = found;
            ASSERT_NE(sheet, nullptr);
            auto& page = *sheet->GetMainPage();
            page.GetEdit(page.IDC_DESCRIPTION)->SetValue(c.typed);
            // A click sent straight to the button's handler, which ends the modal loop and lets
            // Invoke return.
            wxCommandEvent click(wxEVT_BUTTON, c.button);
            click.SetEventObject(sheet->FindWindow(c.button));
            sheet->FindWindow(c.button)->GetEventHandler()->ProcessEvent(click);
        });
        edit.Invoke();
        // Had the sheet never opened, the checks inside the lambda would not have run at all; this
        // line catches that.
        EXPECT_TRUE(shown.HasRun());
        EXPECT_TRUE(stoppedFirst) << "the show stops before the sheet";
        EXPECT_EQ(Document().GetDescription(), c.shown);
        EXPECT_EQ(c.panel->description.text, c.shown);
        Document().StopSlideShow();
    }
    // Two rows answer OK and one Cancel, so a third record would mean that Cancel changed the
    // image.
    EXPECT_EQ(Document().GetUndoArray().size(), 2u) << "one record for each OK";
}

// Sends the desktop's settings and the program's data folder into the temporary folder, so that
// running the tests leaves the real desktop background as it is.
class WallpaperCommandTest : public ImageCommandsTest {
protected:
    WallpaperCommandTest()
    {
        // Only the folder is made, not the file. The tests can then tell from the file's existence
        // whether any setting was written.
        fs::create_directories(keyFile.parent_path());
        QV::Platform::SetDesktopSettingsStore({keyFile.string(), {}});
    }

    // Runs "Set As Wallpaper" in `view`, answering the dialog with OK and the
    // image at its own size.
    void SetAsWallpaper(ViewBase& view)
    {
        QV::Test::WhenShown shown([] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CWallPaperDlg*>(window); dialog != nullptr && dialog->IsModal()) {
                    auto* scale = dynamic_cast<wxCheckBox*>(dialog->FindWindow(CWallPaperDlg::IDC_SCALE));
                    ASSERT_NE(scale, nullptr);
                    // SetValue changes the box without sending an event, so the dialog would not
                    // notice; the toggle event is therefore sent by hand.
                    scale->SetValue(false);
                    wxCommandEvent toggled(wxEVT_CHECKBOX, CWallPaperDlg::IDC_SCALE);
                    toggled.SetEventObject(scale);
                    dialog->GetEventHandler()->ProcessEvent(toggled);
                    wxCommandEvent ok(wxEVT_BUTTON, CWallPaperDlg::IDOK);
                    dialog->GetEventHandler()->ProcessEvent(ok);
                }
        });
        Command(view, ImageCommand::SetAsWallPaper).Invoke();
        EXPECT_TRUE(shown.HasRun());
    }
    // Reads the setting back with the desktop's own tool. If the tool is absent the returned
    // sentence matches no expected value, so the test fails and is not skipped.
    std::string Setting(const char* key)
    {
        return QV::Test::ToolOutput("GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME='" + temp.Native("desktop") +
                       "' gsettings get org.gnome.desktop.background " + key)
            .value_or("gsettings is not installed");
    }

    QV::Test::ScopedEnv dataHome{"XDG_DATA_HOME", temp.Native("data")};
    // GLib's keyfile backend looks for glib-2.0/settings/keyfile below XDG_CONFIG_HOME. Setting
    // points that variable at "desktop", so both sides meet in this file.
    fs::path keyFile = temp.path / "desktop" / "glib-2.0" / "settings" / "keyfile";
    // The name is made from the user's logon name: for a user "ann" it ends in "_ann.bmp". It
    // follows XDG_DATA_HOME, which the member above redirects.
    std::string wallpaper =
        temp.Native("data") + "/Quorvandale/Quorvandale_" + QV::Platform::WideToFileName(QV::Platform::GetUserLogonName()) + ".bmp";
};

TEST_F(WallpaperCommandTest, ATrueColourImageBecomesA24BitBitmapAndAPaletteImageStaysAsItIs)
{
    QV::Image trueColour;
    QV::Page page = trueColour.CreatePage(RECT{0, 0, 64, 48}, QV::PixelFormat32);
    // The lowest byte runs from 0x80 to 0xBF over the 64 columns, so the sum never carries into
    // the next colour.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<uint32_t*>(page.GetRow(y))[x] = 0x00204080u + static_cast<uint32_t>(x);
    QV::Image palette;
    QV::Page indexed = palette.CreatePage(RECT{0, 0, 40, 30}, QV::PixelFormat8);
    // Repeats the index in all three colour bytes, a grey ramp: entry 2 becomes 0x020202.
    for (int i = 0; i < 256; ++i)
        indexed.GetPalette()[i] = static_cast<uint32_t>(i * 0x010101);
    // The largest index is 39 * 6 = 234, which still fits a byte.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            indexed.GetRow(y)[x] = static_cast<uint8_t>(x * 6);

    const struct {
        QV::Image* image;
        ViewBase* view;
        std::string header;
    } cases[] = {{&trueColour, normal.get(), "64 x 48 x 24"}, {&palette, slide.get(), "40 x 30 x 8"}};
    for (const auto& c : cases) {
        Document().OpenImage(*c.image, L"/pictures/picture.bmp");
        SetAsWallpaper(*c.view);
        EXPECT_TRUE(boxes.shown.empty());
        ASSERT_TRUE(fs::exists(wallpaper));
        const std::optional<std::string> kind = QV::Test::ToolOutput("file -b '" + wallpaper + "'");
        if (!kind)
            GTEST_SKIP() << "file is not installed";
        EXPECT_NE(kind->find(c.header), std::string::npos) << *kind;
    }
    // The tool prints strings in single quotes, so the expected values carry them too.
    const std::string uri = "'file://" + wallpaper + "'";
    EXPECT_EQ(Setting("picture-uri"), uri);
    EXPECT_EQ(Setting("picture-uri-dark"), uri);
    // Follows from the scale box that SetAsWallpaper cleared.
    EXPECT_EQ(Setting("picture-options"), "'centered'");
}

// Without the desktop's background settings the user is told so, instead of
// the program ending (GSettings ends a process that asks for a missing schema).
TEST_F(WallpaperCommandTest, WithoutTheDesktopsSettingsTheUserIsTold)
{
    // An existing folder without any schema in it, so the lookup of the background schema finds
    // nothing.
    fs::create_directories(temp.path / "schemas");
    QV::Platform::SetDesktopSettingsStore({keyFile.string(), temp.Native("schemas")});
    Document().OpenImage(QV::Test::Landscape(60, 40), L"/pictures/lake.jpg");
    SetAsWallpaper(*slide);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"wallpaper could not be set"), std::wstring::npos);
    // The picture is written before the settings are touched, so it is there even though the
    // second step failed.
    EXPECT_TRUE(fs::exists(wallpaper)) << "the picture was written";
    EXPECT_FALSE(fs::exists(keyFile));
}

// The wallpaper's file is a name the program makes itself: a link put there
// is replaced by the picture, and the file it led to stays as it was.
TEST_F(WallpaperCommandTest, ALinkAtTheWallpapersNameIsReplacedNotWrittenThrough)
{
    // The folder is normally the program's to make; it is made here so that the link can be in
    // place first.
    fs::create_directories(fs::path(wallpaper).parent_path());
    QV::Test::WriteText(temp.path / "notes.txt", "notes");
    fs::create_symlink(temp.path / "notes.txt", wallpaper);
    Document().OpenImage(QV::Test::Landscape(60, 40), L"/pictures/lake.jpg");
    SetAsWallpaper(*normal);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(fs::is_symlink(wallpaper));
    // Every BMP file starts with these two letters.
    EXPECT_EQ(QV::Test::ReadText(wallpaper).substr(0, 2), "BM");
    // Writing through the link would have put the bitmap into this file.
    EXPECT_EQ(QV::Test::ReadText(temp.path / "notes.txt"), "notes");
}

TEST_F(WallpaperCommandTest, AFileThatCannotBeWrittenIsReported)
{
    // A file where the folder should be.
    fs::create_directories(temp.path / "data");
    // A plain file with the folder's name keeps the folder from being made, so the bitmap cannot
    // be created inside it.
    QV::Test::WriteText(temp.Native("data/Quorvandale"), "in the way");
    Document().OpenImage(QV::Test::Landscape(60, 40), L"/pictures/lake.jpg");
    SetAsWallpaper(*normal);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"cannot be opened or created"), std::wstring::npos);
    // The failed write ends the command, so the desktop is never pointed at a picture that does
    // not exist.
    EXPECT_FALSE(fs::exists(keyFile));
}

} // namespace
