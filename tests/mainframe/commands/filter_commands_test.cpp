// The filter commands of the browser view's image pane and of the slide show,
// run under the toolkit over a generated picture: the progress dialog is the
// real one, the settings dialogs answer as the test tells them.
#include "mainframe/commands/filter_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/wx/progress_dlg.h"
#include "base/wx/toolkit_globals.h"
#include "browser/wx/image_ctrl.h"
#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/wx/filter_resize_page.h"
#include "imaging/wx/filter_settings_dialogs_wx.h"
#include "imaging/wx/system_appearance.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/command_name_table.h"
#include "mainframe/commands/menu_texts.h"
#include "mainframe/commands/selection_job_commands.h"
#include "mainframe/commands/slide_show_commands.h"
#include "mainframe/views/normal_view.h"
#include "mainframe/views/slide_show_view.h"
#include "platform/menu_resource.h"
#include "platform/registry.h"
#include "ui/accelerator_table.h"
#include "ui/wx/menu_command_id.h"
#include "tests/base/file_fixtures.h"
#include "tests/base/recording_message_box_host.h"
#include "tests/base/scoped_env.h"
#include "tests/base/wx/keys_while_progress.h"
#include "tests/base/wx/save_screenshot.h"
#include "tests/base/wx/wait_for.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "tests/imaging/wx/settings_dialog_driver.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using QV::Platform::RegistryKey;

// What the settings dialogs do here: the colour adjustment darkens fully,
// every dialog answers as told.
struct FakeDialogs {
    // Static because the dialog functions are plain functions with no object to read it from. It
    // outlives a test, so the fixture sets it again each time.
    static inline bool ok = true;
    static bool ColorAdjust(CFilterColorAdjust& filter, const Image&)
    {
        // The filter is changed whatever the answer is, so a test can tell whether a changed value
        // was kept or written.
        filter.Brightness = -100;
        return ok;
    }
    static bool Resize(CFilterResize& filter, const Image&)
    {
        // Half of the 64 by 48 picture that most tests open; the width is looked for later in the
        // stored settings.
        filter.Width = 32;
        filter.Height = 24;
        return ok;
    }
    static bool Crop(CFilterCrop&, const Image&) { return ok; }
    static bool Rotate(CFilterRotate&, const Image&) { return ok; }
};

// An opaque red picture: every pixel is one the red-eye reduction corrects.
Image RedPicture(int width, int height)
{
    Image image;
    // Writing through the page fills the image that is returned.
    const Page page = image.CreatePage(RECT{0, 0, width, height}, PixelFormat24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The bytes of a pixel are blue, green, red, so red is the third one, at 220.
            page.GetRow(y)[3 * x + 0] = 30;
            page.GetRow(y)[3 * x + 1] = 20;
            page.GetRow(y)[3 * x + 2] = 220;
        }
    return image;
}

// What the progress dialog showed while the filter ran.
struct ProgressSeen {
    // The defaults describe a run in which no dialog was seen: none counted, and an owner that was
    // not disabled.
    int dialogs = 0;
    std::wstring caption;
    std::wstring status;
    bool ownerEnabled = true;
};

// Holds both views over one application state, so an image opened through Doc() is the one that
// either view's commands work on. The constructor makes the views and registers their commands
// without any window; Normal() and Slide() add the windows when a test first asks for them.
class CommandFilterTest : public ::testing::Test {
protected:
    CommandFilterTest()
    {
        FakeDialogs::ok = true;
        FilterSettingsDialogs dialogs;
        dialogs.ColorAdjust = FakeDialogs::ColorAdjust;
        dialogs.Resize = FakeDialogs::Resize;
        dialogs.Crop = FakeDialogs::Crop;
        dialogs.Rotate = FakeDialogs::Rotate;
        InstallFilterSettingsDialogs(dialogs);
        normal = new RefObj<NormalView>(coupling, state);
        normal->RegisterCommands();
        slideShow = new RefObj<SlideShowView>(state);
        slideShow->RegisterCommands();
    }
    ~CommandFilterTest() override
    {
        // The installed dialogs are global, so they are taken out again; otherwise the next test
        // would start with this one's functions.
        InstallFilterSettingsDialogs(FilterSettingsDialogs{});
        // The browser view's window goes before the view (its image pane
        // leaves the view's events); the slide show is its own window and
        // goes before the window it is in.
        delete normalFrame;
        normal = nullptr;
        slideShow = nullptr;
        delete slideFrame;
        // Events still queued are handled here, while the application state and the other members
        // exist; they are destroyed only after this body.
        wxTheApp->Yield(true);
    }

    // The views in windows of their own, laid out.
    NormalView& Normal()
    {
        // The window is made on the first call and used again afterwards, so a test may call this
        // as often as it likes.
        if (normalFrame == nullptr) {
            normalFrame = new wxFrame(nullptr, wxID_ANY, "browser", wxDefaultPosition, wxSize(800, 500));
            wxWindow* window = normal->Activate(normalFrame);
            window->SetSize(normalFrame->GetClientSize());
            normalFrame->Show();
            EXPECT_TRUE(fx::WaitFor([&] { return normal->GetImageCtrl()->IsShownOnScreen(); }));
        }
        return *normal;
    }
    SlideShowView& Slide()
    {
        // As with the browser view, one window per test. Here the view is itself the window that
        // must come on screen.
        if (slideFrame == nullptr) {
            slideFrame = new wxFrame(nullptr, wxID_ANY, "show", wxDefaultPosition, wxSize(800, 500));
            slideShow->Activate(slideFrame);
            slideFrame->Show();
            EXPECT_TRUE(fx::WaitFor([&] { return slideShow->IsShownOnScreen(); }));
        }
        return *slideShow;
    }

    ImageState& Doc() { return state.GetImageState(); }
    // When the id is not registered the expectation fails, and a spare static command is returned
    // so that the caller still holds a valid reference.
    static QV::ICommand& Command(ViewBase& view, UINT id)
    {
        QV::ICommand* command = view.GetCommandMap().Find(id);
        EXPECT_NE(command, nullptr) << id;
        static CommandAlwaysEnable none;
        return command != nullptr ? *command : none;
    }

    // Runs the command, looking at the progress dialog when it first lets
    // the toolkit work (and pressing its Cancel when asked).
    ProgressSeen Run(ViewBase& view, UINT id, wxWindow* owner, bool cancel = false, const char* screenshot = nullptr)
    {
        ProgressSeen seen;
        // This only queues the look. It runs when pending events are next handled, which is inside
        // Invoke below while the progress dialog is up. It writes to the local `seen` by
        // reference, so it must have run before this method returns; the Yield at the end sees to
        // that.
        wxTheApp->CallAfter([&seen, owner, cancel, screenshot] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<CProgressDlg*>(window);
                // Other top-level windows, such as the owner, and hidden progress dialogs are
                // passed over.
                if (dialog == nullptr || !dialog->IsShown())
                    continue;
                ++seen.dialogs;
                seen.caption = dialog->GetTitle().ToStdWstring();
                if (wxWindow* status = dialog->FindWindow(CProgressDlg::IDC_STATUS))
                    seen.status = status->GetLabel().ToStdWstring();
                // Without an owner to look at, the value stays true.
                seen.ownerEnabled = owner == nullptr || owner->IsEnabled();
                if (screenshot != nullptr)
                    fx::SaveScreenshot(*dialog, screenshot);
                // Cancel comes last, so that the texts are read and the picture is taken before
                // the dialog reacts.
                if (cancel) {
                    wxCommandEvent click(wxEVT_BUTTON, CProgressDlg::IDC_CANCEL);
                    dialog->GetEventHandler()->ProcessEvent(click);
                }
            }
        });
        Command(view, id).Invoke();
        // A run that never let the toolkit work leaves the look for later.
        wxTheApp->Yield(true);
        return seen;
    }

    // The descriptions are the filters' keys, such as "GreyScale", and not the menu texts. The
    // oldest change comes first.
    std::vector<std::wstring> UndoKeys()
    {
        std::vector<std::wstring> keys;
        for (const RefPtr<CUndo>& record : Doc().GetUndoArray())
            keys.push_back(record->GetDescription());
        return keys;
    }
    // Opens the section anew on each call, so it shows what is stored at that moment; a section
    // that was never written is not open.
    static RegistryKey Section(const std::wstring& key)
    {
        return RegistryKey::CurrentUser().OpenSubKey(Application::GetSettingsKey() + L"\\" + key);
    }

    // The order of these members matters. The folder must exist before configHome names a path in
    // it, and both come before the state, which takes the coupling and a cache path in the folder.
    // Destruction runs the other way, so the folder goes last.
    fx::TempFolder temp;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    fx::ImageStateCoupling coupling;
    fx::FakeImageStateWindows windows;
    fx::RecordingMessageBoxHost boxes;
    ApplicationState state{coupling, fx::MakeSteerableRegistry(), temp.Wide("cache.DB3")};
    RefPtr<NormalView> normal;
    RefPtr<SlideShowView> slideShow;
    wxFrame* normalFrame = nullptr;
    wxFrame* slideFrame = nullptr;
};

TEST_F(CommandFilterTest, EveryFilterRunsInBothViewsUnderItsCaptionAndUndoesByItsKey)
{
    // Three texts can differ for one command: 40445 is "Gray Scale" in the menu, "Grey Scale" in
    // the progress dialog and "GreyScale" as the key of its undo record and settings.
    struct Row {
        UINT id;
        const wchar_t* menu;
        const wchar_t* caption;
        const wchar_t* key;
    };
    const Row rows[] = {
        {40437, L"Blur", L"Blur", L"Blur"},
        {40438, L"Color Adjust", L"Color Adjust", L"ColorAdjust"},
        {40439, L"Contrast Stretch", L"Contrast Stretch", L"ContrastStretch"},
        {40440, L"Crop", L"Crop", L"Crop"},
        {40441, L"Dither", L"Dither", L"Dither"},
        {40442, L"Edge", L"Edge", L"Edge"},
        {40443, L"Embos", L"Embos", L"Embos"},
        {40444, L"Frame", L"Frame", L"Frame"},
        {40445, L"Gray Scale", L"Grey Scale", L"GreyScale"},
        {40446, L"Negate", L"Negate", L"Negate"},
        {40447, L"Quantize", L"Quantize", L"Quantize"},
        {40448, L"Red Eye Reduction", L"Red Eye Reduction", L"RedEye"},
        {40456, L"Resize", L"Resize", L"Resize"},
        {40451, L"Rotate", L"Rotate", L"Rotate"},
        {40452, L"Rotate Left", L"Rotate Left No Loss", L"RotateLeft"},
        {40453, L"Rotate Right", L"Rotate Right No Loss", L"RotateRight"},
        {40454, L"Sharpen", L"Sharpen", L"Sharpen"},
        {40455, L"Soften", L"Soften", L"Soften"},
    };
    const auto menuBar = QV::Platform::LoadMenuResource(100);
    struct ViewCase {
        ViewBase* view;
        wxWindow* owner;
    };
    // Braces evaluate from left to right, so Normal() and Slide() have made their frames by the
    // time normalFrame and slideFrame are read. With the two values swapped the owner would be
    // null.
    for (const ViewCase& c : {ViewCase{&Normal(), normalFrame}, ViewCase{&Slide(), slideFrame}}) {
        // Opened once for each view; the 18 filters then run one after another, each on the result
        // of the one before.
        Doc().OpenImage(fx::Landscape(64, 48), L"/pictures/lake.jpg");
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "command " << row.id);
            EXPECT_EQ(FindMenuText(menuBar, row.id), std::optional<std::wstring>(row.menu));
            QV::ICommand& command = Command(*c.view, row.id);
            EXPECT_TRUE(command.IsEnabled());
            EXPECT_FALSE(command.IsChecked());
            const std::size_t before = Doc().GetUndoArray().size();
            const ProgressSeen seen = Run(*c.view, row.id, c.owner);
            EXPECT_EQ(seen.dialogs, 1);
            EXPECT_EQ(seen.caption, row.caption);
            EXPECT_EQ(seen.status, row.caption);
            EXPECT_FALSE(seen.ownerEnabled) << "the main window waits while the filter runs";
            EXPECT_TRUE(c.owner->IsEnabled());
            ASSERT_FALSE(Doc().GetUndoArray().empty());
            EXPECT_EQ(Doc().GetUndoArray().back()->GetDescription(), row.key);
            EXPECT_EQ(Doc().GetUndoArray().back()->GetText(), row.menu);
            // The list grows by one record per filter until it holds kUndoLimit + 1, and then
            // keeps that size.
            EXPECT_EQ(Doc().GetUndoArray().size(), std::min(before + 1, ImageState::kUndoLimit + 1));
            EXPECT_TRUE(Section(row.key).IsOpen()) << "the section stands after the first use";
        }
    }
    EXPECT_EQ(Section(L"Resize").GetDword(L"Width"), 32u) << "what the dialog chose is written back";
}

// The undo and save questions name a filter's change by its menu text, as
// the user knows the command; its record keeps the filter's key.
TEST_F(CommandFilterTest, TheUndoAndSaveQuestionsNameTheChangeByItsMenuText)
{
    Normal();
    Doc().OpenImage(fx::Landscape(64, 48), L"/pictures/lake.png");
    Run(*normal, FilterCommand::RotateRight, normalFrame);
    Run(*normal, FilterCommand::GreyScale, normalFrame);
    EXPECT_EQ(UndoKeys(), (std::vector<std::wstring>{L"RotateRight", L"GreyScale"}));

    // Cancel makes the question return false and leaves the changes in place, so the undo question
    // below still has something to ask about.
    windows.answer = IDCANCEL;
    EXPECT_FALSE(Doc().QuerySaveChanges());
    ASSERT_EQ(windows.questions.size(), 1u);
    EXPECT_EQ(windows.questions[0], L"Save changes to 'lake.png'?\n\nChanges: Rotate Right, Gray Scale.");

    // The save question goes through the fake windows and the undo question through the message
    // box host, so each has its own answer and its own list.
    boxes.answer = IDCANCEL;
    Doc().Undo();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Undo Gray Scale?");
}

// R pressed again and again faster than a turn takes: the main window waits
// while a turn runs, and the keys pressed meanwhile are all turns, made in
// the order pressed, each with its undo record.
TEST_F(CommandFilterTest, QuarterTurnsAskedForWhileATurnRunsAreAllMadeInOrder)
{
    struct Case {
        const char* name;
        UINT first;
        std::vector<std::vector<fx::QueuedKey>> keysWhileTurning;  // by turn
        // The turns that must be made, in order. Empty when all of them are cancelled.
        std::vector<std::wstring> turns;
    };
    const std::wstring right = L"RotateRight";
    const std::wstring left = L"RotateLeft";
    const Case cases[] = {
        {"R R", FilterCommand::RotateRight, {{GDK_KEY_r}}, {right, right}},
        {"R R R R", FilterCommand::RotateRight, {{GDK_KEY_r, GDK_KEY_r, GDK_KEY_r}}, {right, right, right, right}},
        {"L, then R during the second turn", FilterCommand::RotateLeft, {{GDK_KEY_l}, {GDK_KEY_r}}, {left, left, right}},
        // The filter does not run, and keys meant for the main window do not
        // press the progress window's Cancel.
        {"R, then another filter's key, Enter and Escape",
         FilterCommand::RotateRight,
         {{GDK_KEY_a, GDK_KEY_Return, GDK_KEY_Escape}},
         {right}},
        // Escape at the progress window cancels the turn and those asked for.
        {"R R, then Escape at the progress window",
         FilterCommand::RotateRight,
         {{GDK_KEY_r, {GDK_KEY_Escape, 0, fx::QueuedKey::ProgressWindow}}},
         {}},
    };
    Normal();
    // The shortcuts are set on the frame itself, as the queued keys are meant for the main window
    // and become commands through its table.
    normalFrame->SetAcceleratorTable(MakeWxAcceleratorTable(AcceleratorTable::Default().GetEntries()));
    const Image picture = fx::Landscape(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the picture again starts each case with an empty undo list, which the comparison
        // with the expected turns relies on.
        Doc().OpenImage(picture, L"/pictures/lake.png");
        {
            // The queued keys live only for this block, so none are left over for the next case.
            const fx::KeysWhileProgress keys(*normalFrame, c.keysWhileTurning);
            Command(*normal, c.first).Invoke();
            // The cancelled case expects no turn yet still shows one window, hence the minimum of
            // 1.
            EXPECT_EQ(keys.shown, std::max<std::size_t>(c.turns.size(), 1)) << "one progress window a turn, cancelled or made";
        }
        // The same turns are made on a copy without any command. For left, left, right the size
        // goes from 64 by 48 to 48 by 64, back, and to 48 by 64 again, but only comparing the
        // pixels shows the direction.
        Image expected = picture;
        for (const std::wstring& turn : c.turns) {
            Image turned;
            ASSERT_TRUE(turn == right ? Image::RotateRight(expected, turned, g_NullStatus)
                                      : Image::RotateLeft(expected, turned, g_NullStatus));
            expected = std::move(turned);
        }
        EXPECT_TRUE(Doc().GetImage().IsEqual(expected));
        EXPECT_EQ(UndoKeys(), c.turns);
        EXPECT_TRUE(normalFrame->IsEnabled());
    }
}

// A turn of the selected files (Shift+R) pressed while the image turns is
// asked of the main window, as the key would have been, once that turn is
// made; the main window's command makes it at once, ahead of a turn of the
// image pressed after it, which the running command makes. When the
// selection's turn is not made (cancelled), the turns pressed after it are
// dropped.
TEST_F(CommandFilterTest, ASelectionTurnAskedForWhileATurnRunsIsAskedOfTheMainWindowAfterIt)
{
    struct Case {
        const char* name;
        // What the main window's turn reports back to the runner; false stands for a cancelled
        // turn.
        bool selectionTurnMade;
        std::vector<std::wstring> imageTurns;
    };
    const Case cases[] = {
        {"the selection's turn made", true, {L"RotateRight", L"RotateRight"}},
        {"the selection's turn cancelled", false, {L"RotateRight"}},
    };
    Normal();
    normalFrame->SetAcceleratorTable(MakeWxAcceleratorTable(AcceleratorTable::Default().GetEntries()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().OpenImage(fx::Landscape(64, 48), L"/pictures/lake.png");
        // The commands the main window is asked for, and those its command
        // makes, each with the turns of the image made by then.
        std::vector<std::pair<UINT, std::size_t>> asked;
        std::vector<std::pair<UINT, std::size_t>> made;
        const auto command = [&](wxCommandEvent& event) {
            // Undoes the shift that large ids travel with and keeps the low word, which is the
            // command.
            const UINT id = CommandOfMenuId(event.GetId()) & 0xFFFF;
            asked.emplace_back(id, UndoKeys().size());
            // As the main window's command runs the selection's turns.
            QuarterTurns().Run(static_cast<int>(id), [&](int turn) {
                // The number of undo records tells when this happened: 1 means after the first
                // turn of the image and before the second.
                made.emplace_back(static_cast<UINT>(turn), UndoKeys().size());
                return c.selectionTurnMade;
            });
        };
        normalFrame->Bind(wxEVT_MENU, command);
        {
            // Both keys are pressed during the first turn, Shift+R before R, so the image's second
            // turn has to wait for the selection's.
            const fx::KeysWhileProgress keys(*normalFrame, {{{GDK_KEY_R, GDK_SHIFT_MASK}, GDK_KEY_r}});
            Command(*normal, FilterCommand::RotateRight).Invoke();
        }
        // Unbind needs the very object that was bound, so the handler has a name. It must go
        // before the vectors it refers to do.
        normalFrame->Unbind(wxEVT_MENU, command);
        const std::vector<std::pair<UINT, std::size_t>> selectionTurn{{SelectionJobCommand::RotateRight, 1}};
        EXPECT_EQ(asked, selectionTurn);
        EXPECT_EQ(made, selectionTurn);
        // In the cancelled case the R pressed after Shift+R is dropped, which leaves the first
        // turn alone.
        EXPECT_EQ(UndoKeys(), c.imageTurns);
        // The runner is shared, so it has to be idle again before the next case starts.
        EXPECT_FALSE(QuarterTurns().IsRunning());
    }
}

TEST_F(CommandFilterTest, TheSelectionLimitsCropAndRedEyeAndNoSelectionMeansTheWholeImage)
{
    constexpr RECT kNone{0, 0, 0, 0};
    // Right and bottom are not part of the selection: this one is 20 wide and 12 high.
    constexpr RECT kPart{10, 8, 30, 20};
    struct Case {
        bool slideShow;
        RECT selection;
    };
    for (const Case& c : {Case{false, kNone}, Case{false, kPart}, Case{true, kNone}, Case{true, kPart}}) {
        SCOPED_TRACE(testing::Message() << (c.slideShow ? "slide show" : "browser") << " selection " << c.selection.left);
        // The cast gives both branches the type ViewBase&; the two view classes have no common
        // type that the compiler would find by itself.
        ViewBase& view = c.slideShow ? static_cast<ViewBase&>(Slide()) : Normal();
        CImageWindowBase& window = c.slideShow ? static_cast<CImageWindowBase&>(Slide()) : *Normal().GetImageCtrl();
        // An empty selection stands for the whole picture, 40 by 30.
        const RECT expected = IsRectEmpty(c.selection) ? RECT{0, 0, 40, 30} : c.selection;

        Doc().OpenImage(RedPicture(40, 30), L"/pictures/red.png");
        // Set after the image is opened, since a new image is laid out without a selection.
        window.selection = c.selection;
        Run(view, FilterCommand::Crop, nullptr);
        const RECT cropped = Doc().GetImage().GetBoundingRect();
        EXPECT_EQ(cropped.right - cropped.left, expected.right - expected.left);
        EXPECT_EQ(cropped.bottom - cropped.top, expected.bottom - expected.top);
        EXPECT_TRUE(IsRectEmpty(window.selection)) << "the new image is laid out without a selection";

        // The crop has changed the image, so the red-eye run starts from a new picture.
        Doc().OpenImage(RedPicture(40, 30), L"/pictures/red.png");
        window.selection = c.selection;
        Run(view, FilterCommand::RedEye, nullptr);
        const Page page = Doc().GetImage().GetFirstPage();
        // The reduction's result has four bytes a pixel.
        ASSERT_EQ(page.GetFormat(), PixelFormat32);
        // For the partial selection, (0,0) and (35,25) lie outside, (15,12) lies inside, and
        // (29,19) is its last pixel, as 30 and 20 are excluded. Without a selection all four are
        // inside.
        for (const POINT p : {POINT{0, 0}, POINT{15, 12}, POINT{29, 19}, POINT{35, 25}}) {
            const bool inside = p.x >= expected.left && p.x < expected.right && p.y >= expected.top && p.y < expected.bottom;
            // The third byte is red: it must differ from 220 inside the limits and still be 220
            // outside them.
            EXPECT_EQ(page.GetRow(p.y)[4 * p.x + 2] != 220, inside) << p.x << "," << p.y;
        }
    }
}

TEST_F(CommandFilterTest, AFilterWhileTheShowPlaysStopsItAndItsLoading)
{
    for (const char* name : {"a.jpg", "b.jpg"}) {
        fx::WriteText(temp.Native(name), "not decoded here");
        coupling.itemPaths.push_back(temp.Wide(name));
    }
    // Two files and a focused item give the show something to play through; the files only have to
    // exist.
    coupling.focusItem = 0;
    Doc().SetFolderSource(&coupling);
    coupling.Observe(Doc());
    Slide();
    Doc().OpenImage(fx::Landscape(64, 48), L"/pictures/lake.jpg");
    Command(*slideShow, SlideShowCommand::Play).Invoke();
    ASSERT_TRUE(Doc().IsPlaying());
    // Opening the image and starting the show have already recorded calls. Only those after this
    // point belong to the filter.
    const std::size_t earlier = coupling.Calls().size();

    Run(*slideShow, FilterCommand::Negate, slideFrame);
    EXPECT_FALSE(Doc().IsPlaying());
    const std::vector<std::string> all = coupling.Calls();
    // The part of the record that the filter added. Its first entry shows what the filter does
    // before anything else.
    const std::vector<std::string> calls(all.begin() + static_cast<std::ptrdiff_t>(earlier), all.end());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SetPendingFlag") << "the load under way is interrupted first";
    EXPECT_NE(std::find(calls.begin(), calls.end(), "UpdateViewOverlays 0"), calls.end());
    EXPECT_EQ(UndoKeys(), std::vector<std::wstring>{L"Negate"});
}

TEST_F(CommandFilterTest, TwoFiltersGiveTwoUndoEntriesThatTheSaveQuestionLists)
{
    Normal();
    Doc().OpenImage(fx::Landscape(64, 48), L"/pictures/lake.jpg");
    Run(*normal, FilterCommand::Blur, normalFrame);
    Run(*normal, FilterCommand::Sharpen, normalFrame);
    EXPECT_EQ(UndoKeys(), (std::vector<std::wstring>{L"Blur", L"Sharpen"}));
    EXPECT_TRUE(Doc().IsEdited());
    // No lets the caller go on without saving, so the question returns true; Cancel, as tested
    // above, returns false.
    windows.answer = IDNO;
    EXPECT_TRUE(Doc().QuerySaveChanges());
    ASSERT_EQ(windows.questions.size(), 1u);
    EXPECT_NE(windows.questions[0].find(L"Blur, Sharpen"), std::wstring::npos) << windows.questions[0];
}

TEST_F(CommandFilterTest, CancelInTheProgressDialogChangesNothingAndWritesNoSettings)
{
    {
        // The archive is closed at the end of this block, so the value 5 is stored before the
        // filter reads its settings.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        archive.StartWriteSection(L"ColorAdjust");
        archive.WriteInt(L"Brightness", 5);
    }
    Normal();
    Doc().OpenImage(fx::Landscape(200, 150), L"/pictures/lake.jpg");
    const QV::Image before = Doc().GetImage();
    // The dialog function answers OK and sets -100, so the filter does start; the cancel comes
    // from the progress dialog while it runs.
    const ProgressSeen seen = Run(*normal, FilterCommand::ColorAdjust, normalFrame, true, "filter_progress.png");
    EXPECT_EQ(seen.dialogs, 1);
    EXPECT_TRUE(Doc().GetImage().IsEqual(before));
    EXPECT_TRUE(Doc().GetUndoArray().empty());
    EXPECT_FALSE(Doc().IsEdited());
    EXPECT_EQ(Section(L"ColorAdjust").GetDword(L"Brightness"), 5u) << "the dialog's -100 is not written";
    EXPECT_TRUE(normalFrame->IsEnabled());
    EXPECT_FALSE(wxIsBusy()) << "the cursor is back";
}

TEST_F(CommandFilterTest, TheResizeDialogOverTheShowStartsFromTheStoredSizeAndItsCancelKeepsTheImage)
{
    RefreshRenderColors();
    // Puts the real dialogs in place of the fixture's fakes for this test; the fixture's
    // destructor takes them out again.
    InstallWxFilterSettingsDialogs();
    {
        // At the picture's 4:3 ratio a width of 48 would give a height of 36. KeepAspect is off so
        // that the stored 20 can stand.
        CFilterResize stored;
        stored.Width = 48;
        stored.Height = 20;
        stored.KeepAspect = false;
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(stored.GetKey()));
        stored.Write(archive);
        archive.EndWriteSection();
    }
    Slide();
    Doc().OpenImage(fx::Landscape(64, 48), L"/pictures/lake.jpg");
    // Set up before Invoke because the dialog opens and closes inside that call; afterwards it
    // would be too late to press anything.
    fx::WhenPageShown<CFilterResizePage>([](CFilterResizePage& page) {
        // OK is pressed only once the page has drawn its preview.
        ASSERT_TRUE(fx::WaitFor([&] { return fx::PreviewBits(page) != nullptr; }));
        fx::Click(page, IDC_SETTINGS_OK);
    });
    Command(*slideShow, FilterCommand::Resize).Invoke();
    const RECT resized = Doc().GetImage().GetBoundingRect();
    EXPECT_EQ(resized.right - resized.left, 48);
    EXPECT_EQ(resized.bottom - resized.top, 20);

    // Cancel: the same image, no second entry.
    fx::WhenPageShown<CFilterResizePage>([](CFilterResizePage& page) { fx::Click(page, IDC_SETTINGS_CANCEL); });
    // The second run starts from the resized image; its cancel leaves the size and the single undo
    // record as they were.
    Command(*slideShow, FilterCommand::Resize).Invoke();
    EXPECT_EQ(Doc().GetImage().GetBoundingRect().right, resized.right);
    EXPECT_EQ(UndoKeys(), std::vector<std::wstring>{L"Resize"});
}

TEST_F(CommandFilterTest, WithoutAnImageTheFiltersAreDisabledAndDoNothing)
{
    // The views have no windows here, so the commands are reached through their maps alone. The
    // casts give the list one element type.
    for (ViewBase* view : {static_cast<ViewBase*>(normal.get()), static_cast<ViewBase*>(slideShow.get())}) {
        for (const UINT id : {FilterCommand::Blur, FilterCommand::ColorAdjust, FilterCommand::RotateRight}) {
            QV::ICommand& command = Command(*view, id);
            EXPECT_FALSE(command.IsEnabled()) << id;
            // Invoke is called although the command says it is disabled: the command itself must
            // do nothing without an image, and show no progress dialog.
            const ProgressSeen seen = Run(*view, id, nullptr);
            EXPECT_EQ(seen.dialogs, 0) << id;
        }
    }
    EXPECT_TRUE(Doc().GetUndoArray().empty());
    EXPECT_FALSE(wxIsBusy());
}

} // namespace
