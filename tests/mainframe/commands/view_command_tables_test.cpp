// The command maps of the main window's views, walked against the table of
// which id reaches which command class in which view, in a main window of the
// program's own content under the toolkit.
#include "mainframe/commands/view_command_tables.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <wx/menu.h>
#include <wx/weakref.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/wx/toolkit_globals.h"
#include "folder/folder.h"
#include "folder/folder_history.h"
#include "formats/image_loader_registry.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/filter_commands.h"
#include "mainframe/commands/image_commands.h"
#include "mainframe/commands/slide_show_commands.h"
#include "mainframe/frame/main_frame.h"
#include "mainframe/views/normal_view.h"
#include "mainframe/views/slide_show_view.h"
#include "tests/base/file_fixtures.h"
#include "tests/base/recording_coupling.h"
#include "tests/base/scoped_env.h"
#include "tests/base/wx/wait_for.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "tests/mainframe/program_frame.h"
#include "ui/wx/command_bar_ctrl.h"
#include "ui/wx/controls/skined_status_bar_ctrl.h"
#include "ui/wx/menu_command_id.h"

namespace {

namespace fs = std::filesystem;

// The class of a command object as its type names it, without the
// anonymous namespace its file may keep it in.
std::string ClassOf(const QV::ICommand& command)
{
    int status = 0;
    // The typeid of a reference to a polymorphic object names its dynamic type, so the concrete
    // class comes out and not ICommand. The demangled text is allocated with malloc and belongs to
    // the caller, hence the free below, which also accepts the null of a failed call; the mangled
    // name then serves as the text.
    char* name = abi::__cxa_demangle(typeid(command).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name != nullptr ? name : typeid(command).name();
    std::free(name);
    const std::string anonymous = "(anonymous namespace)::";
    // Repeats until none is left, because the marker can also stand inside template arguments and
    // not just in front of the class name.
    for (std::size_t at = text.find(anonymous); at != std::string::npos; at = text.find(anonymous))
        text.erase(at, anonymous.size());
    return text;
}

// One row of a view's table: the id, the class the table names for it, and
// the class that serves it here where that differs ("" for the same); a
// class of `kLater` is left for a later part of the program: the id is not
// in the map yet.
struct Row {
    // Ids are the key of a row. CheckMap counts rows against map entries, so an id listed twice
    // for one view would make the totals differ.
    UINT id;
    const char* table;
    const char* built = "";
};
constexpr const char* kLater = "-";

// The generic command of the browser view: a body the view gives, with its
// enabled and checked rules.
constexpr const char* kViewCommand = "ViewCommand";

// The browser view's own commands.
const Row kNormalRows[] = {
    {40303, "CommandViewArrangeBy<NormalView>", kViewCommand},
    {40304, "CommandViewArrangeBy<NormalView>", kViewCommand},
    {40305, "CommandViewArrangeBy<NormalView>", kViewCommand},
    {40306, "CommandViewArrangeBy<NormalView>", kViewCommand},
    {40378, "CommandViewArrangeBy<NormalView>", kViewCommand},
    {40307, "CommandViewArrangeByMore<NormalView>", kViewCommand},
    {40255, "CommandFolderLayout<NormalView>", kViewCommand},
    {40256, "CommandFolderLayout<NormalView>", kViewCommand},
    {40300, "CommandFolderLayout<NormalView>", kViewCommand},
    {40006, "CommandBrowseBack<NormalView>", kViewCommand},
    {40008, "CommandBrowseForward<NormalView>", kViewCommand},
    {40012, "CommandBrowseParent<NormalView>", kViewCommand},
    {40180, "CommandViewRefresh<NormalView>", kViewCommand},
    {40341, "CommandViewRefresh<NormalView>", kViewCommand},
    {40178, "CommandViewPin<NormalView>", "CommandViewPin"},
    {40054, "CommandGoTo<NormalView>", "CommandAlwaysEnable"},
    {40074, "CommandGoToAddCurrent<NormalView>", kViewCommand},
    {40075, "CommandGoToNewLocation<NormalView>", kViewCommand},
    {57601, "CommandFileOpen<NormalView>", kViewCommand},
    {40384, "CommandFileOpenWith<NormalView>", kViewCommand},
    {40336, "CommandFileOpenContaining<NormalView>", kViewCommand},
    {40059, "CommandFileProperties<NormalView>", kViewCommand},
    {40010, "CommandFileNewFolder<NormalView>", kViewCommand},
    {40013, "CommandFileRename<NormalView>", kViewCommand},
    {57634, "CommandEditCopy<NormalView>", kViewCommand},
    {57635, "CommandEditCut<NormalView>", kViewCommand},
    {57637, "CommandEditPaste<NormalView>", kViewCommand},
    {57642, "CommandEditSelectAll", kViewCommand},
    {40035, "CommandEditSelectInvert", kViewCommand},
    {40046, "CommandEditSelectImages", kViewCommand},
    {40377, "CommandEditSelectImagesOnFlickr", kViewCommand},
    {40142, "CommandShowNextImage<NormalView>", kViewCommand},
    {40147, "CommandShowPreviousImage<NormalView>", kViewCommand},
    {40145, "CommandShowPlay<NormalView>", kViewCommand},
    {40248, "CommandZip<NormalView>", kViewCommand},
    {40375, "CommandAddCopyright<NormalView>"},
    {40083, "CommandEmail<NormalView>"},
    {40357, "CommandRotateSelectedLeft<NormalView>"},
    {40359, "CommandRotateSelectedRight<NormalView>"},
    {40015, "CommandScreenCaptureStop<NormalView>", kViewCommand},
    {40016, "CommandScreenCaptureStart<NormalView>", kViewCommand},
    {40050, "CommandFileAcquire<NormalView>", kViewCommand},
    {40051, "CommandFileAcquireNative<NormalView>", kViewCommand},
    {40060, "CommandFileSelectsource<NormalView>", kViewCommand},
    {40318, "CommandTagSelectedDlg<NormalView>"},
    {40317, "CommandTool<NormalView, CToolConvert>"},
    {40462, "CommandTool<NormalView, CToolResize>"},
    {40321, "CommandTool<NormalView, CToolJpeg>"},
    {40313, "CommandShowFlickrPicOfInterest"},
    {40168, "CommandShowTask"},
    {40402, "CommandShowTask"},
    {40339, "CommandSearch<NormalView>", kViewCommand},
    {40340, "CommandSearch<NormalView>", kViewCommand},
    {40419, "CommandSearchImagesInSubFolder<NormalView>", kViewCommand},
    {40348, "CommandTagSelected<NormalView>"},
    {40347, "CommandSelectTagged<NormalView>", kViewCommand},
    {40371, "CommandTagRemove<NormalView>"},
    {40350, "CommandSearchByDate<NormalView>", kViewCommand},
    {40352, "CommandSearchByText<NormalView>", kViewCommand},
    {40354, "CommandTagAutoSelect<NormalView>", kViewCommand},
    {40252, "CommandUploadSelectedToFlickr"},
    {40362, "CommandChangeFlickrUser"},
    {40386, "CommandFlickrNext"},
    {40388, "CommandFlickrDownload"},
    {40431, "CommandOption<NormalView>", kViewCommand},
    {40432, "CommandOption<NormalView>", kViewCommand},
    {40433, "CommandOption<NormalView>", kViewCommand},
    {40434, "CommandOption<NormalView>", kViewCommand},
    {40435, "CommandOption<NormalView>", kViewCommand},
    {40436, "CommandOption<NormalView>", kViewCommand},
};

// The image commands of both image views; "View" stands for the view.
const Row kImageRows[] = {
    {40208, "CommandShowToolBar<View>", "CommandShowSetting<View>"},
    {40139, "CommandShowEffects<View>", "CommandShowSetting<View>"},
    {40149, "CommandShowRecurseSubFolders<View>", "CommandShowSetting<View>"},
    {40150, "CommandShowRepeat<View>", "CommandShowSetting<View>"},
    {40152, "CommandShowShuffle<View>", "CommandShowSetting<View>"},
    {40144, "CommandShowDelay<View>"},
    {40135, "CommandShowDelay<View>"},
    {40136, "CommandShowDelay<View>"},
    {40312, "CommandShowDelay<View>"},
    {40137, "CommandShowDelay<View>"},
    {40138, "CommandShowDelay<View>"},
    {40082, "CommandCopy<View>"},
    {40324, "CommandEditDescription<View>"},
    {40085, "CommandSetAsWallPaper<View>"},
    {40334, "CommandOpenInFlickr"},
    {40383, "CommandDownloadFromFlickr"},
    {40335, "CommandUploadToFlickr"},
    {40086, "CommandUnload<View>"},
    {40124, "CommandScale<View>"},
    {40125, "CommandScale<View>"},
    {40126, "CommandScale<View>"},
    {40127, "CommandScale<View>"},
    {40128, "CommandScale<View>"},
    {40366, "CommandScale<View>"},
    {40129, "CommandScale<View>"},
    {40418, "CommandScaleToggle<View>"},
    {40047, "CommandUndo<View>"},
    {40041, "CommandSave<View>"},
    {40247, "CommandSaveMoveNext<View>"},
    {40043, "CommandSaveAs<View>"},
    {40033, "CommandEditDelete<View>"},
    {40201, "CommandEditDeletePerm<View>", "CommandEditDelete<View>"},
    {40053, "CommandCopyToPopup<View>"},
    {40228, "CommandCopyToPopup<View>"},
    {40055, "CommandMoveToPopup<View>"},
    {40227, "CommandMoveToPopup<View>"},
    {40105, "CommandMoveToClear<View>"},
    {40107, "CommandMoveToNewLocation<View>", "CommandTransferToNewLocation<View>"},
    {40019, "CommandCopyToNewLocation<View>", "CommandTransferToNewLocation<View>"},
    {40437, "CommandFilter<View, CFilterBlur>"},
    {40438, "CommandFilter<View, CFilterColorAdjust>"},
    {40439, "CommandFilter<View, CFilterContrastStretch>"},
    {40440, "CommandFilter<View, CFilterCrop>"},
    {40441, "CommandFilter<View, CFilterDither>"},
    {40442, "CommandFilter<View, CFilterEdge>"},
    {40443, "CommandFilter<View, CFilterEmbos>"},
    {40444, "CommandFilter<View, CFilterFrame>"},
    {40445, "CommandFilter<View, CFilterGreyScale>"},
    {40446, "CommandFilter<View, CFilterNegate>"},
    {40447, "CommandFilter<View, CFilterQuantize>"},
    {40448, "CommandFilter<View, CFilterRedEye>"},
    {40456, "CommandFilter<View, CFilterResize>"},
    {40451, "CommandFilter<View, CFilterRotate>"},
    {40452, "CommandFilter<View, CFilterRotateLeft>"},
    {40453, "CommandFilter<View, CFilterRotateRight>"},
    {40454, "CommandFilter<View, CFilterSharpen>"},
    {40455, "CommandFilter<View, CFilterSoften>"},
};

// The slide show's own commands.
const Row kSlideShowRows[] = {
    {40142, "CommandShowNextImage<SlideShowView>"},
    {40147, "CommandShowPreviousImage<SlideShowView>"},
    {40145, "CommandShowPlay<SlideShowView>"},
    {40146, "CommandShowPause<SlideShowView>"},
    {40154, "CommandShowStop<SlideShowView>"},
    {40168, "CommandShowInformation<SlideShowView>"},
    {40402, "CommandShowTask"},
};

// The web and print views' own commands.
const Row kWebRows[] = {
    {40061, "CommandWebGenerateHTML<WebView>"}, {40063, "CommandWebBack<WebView>"},
    {40062, "CommandWebForward<WebView>"},      {40214, "CommandWebRefresh<WebView>"},
    {40215, "CommandWebStop<WebView>"},         {40325, "CommandWebOptions<WebView>"},
    {2004, "CommandWebApply<WebView>"},
};
// Id 2004 also stands in the web view's table with another class. The two do not clash, since each
// view has a command map of its own.
const Row kPrintRows[] = {
    {57607, "CommandFilePrint<PrintView>"},         {57605, "CommandFilePageSetup<PrintView>"},
    {40327, "CommandPrintOptions<PrintView>"},      {40058, "CommandSaveContactSheet<PrintView>"},
    {40117, "CommandPrintPreviewBack<PrintView>"},  {40118, "CommandPrintPreviewForward<PrintView>"},
    {2004, "CommandPrintApply<PrintView>"},
};

std::string ForView(std::string name, const std::string& view)
{
    // Matches only a template argument that starts right after the bracket, so "ViewCommand" stays
    // as it is. "CommandFilter<View, CFilterBlur>" has the bracket at 13; the four letters from 14
    // are replaced, giving "CommandFilter<NormalView, CFilterBlur>" for the browser view.
    // Searching on from the same place ends because the inserted name does not begin with "View".
    for (std::size_t at = name.find("<View"); at != std::string::npos; at = name.find("<View", at))
        name.replace(at + 1, 4, view);
    return name;
}

// Every row's id in the map with the class expected, the ids left for later
// absent, and nothing else in the map.
void CheckMap(const CommandMap& map, const std::vector<const Row*>& rows, const std::string& view)
{
    // Counts the rows that must be in the map, including one whose command turns out to be
    // missing, so that the comparison at the end stays a check against the table and not against
    // what was found.
    std::size_t present = 0;
    for (const Row* row : rows) {
        QV::ICommand* command = map.Find(row->id);
        if (std::string(row->built) == kLater) {
            EXPECT_EQ(command, nullptr) << view << " " << row->id << " is left for later";
            continue;
        }
        ++present;
        if (command == nullptr) {
            ADD_FAILURE() << view << " has no command " << row->id << " (" << row->table << ")";
            continue;
        }
        // An empty `built` falls back to the table's class. Row 40201 expects
        // "CommandEditDelete<NormalView>" in the browser view although its table names
        // CommandEditDeletePerm, while row 40083 is held to the table's own
        // "CommandEmail<NormalView>".
        const std::string expected = ForView(*row->built != '\0' ? row->built : row->table, view);
        EXPECT_EQ(ClassOf(*command), expected) << view << " " << row->id;
    }
    // The loop above proves that the listed ids are present, and the equal count proves that no
    // unlisted id was registered beside them.
    EXPECT_EQ(map.GetCount(), present) << view << " holds exactly the table's commands";
}

template <std::size_t N>
void Append(std::vector<const Row*>& rows, const Row (&table)[N])
{
    // Only addresses are stored, so the tables must outlive the list; they are constants at
    // namespace scope and do.
    for (const Row& row : table)
        rows.push_back(&row);
}

// Fixture that opens the program's main window on a temporary folder for each test. It touches the
// process-wide stop event and application settings, so both are put back in TearDown for the tests
// that follow in the same process.
class ViewCommandTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_StopEvent.Reset();
        CMainFrame* made = QV::Test::NewProgramFrame(temp.Wide("cache.DB3"));
        frame = made;
        // A fatal failure in SetUp skips the test body but still runs TearDown, so the frame is
        // stored in the member before the first assertion that can fail.
        ASSERT_TRUE(made->CreateMainWindow(nullptr));
        ASSERT_NE(made->GetBrowserView(), nullptr);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return made->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        QV::Test::CloseFrame(frame);
        g_StopEvent.Reset();
        // Runs after the frame is closed, so that settings changed by the test or by the closing
        // window are both undone.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::FakeImageStateWindows windows;
    // A weak reference turns null when the window is destroyed, so no dangling pointer stays
    // behind once CloseFrame or the toolkit has deleted the frame.
    wxWeakRef<CMainFrame> frame;

private:
    // Copied while the fixture is constructed, which is before SetUp creates the main window, so
    // the copy holds none of the changes the window or the test makes.
    ApplicationSettings m_saved = g_Application.Settings();
};

TEST_F(ViewCommandTablesTest, TheFourViewsHoldTheirTablesAndTheTestViewNothing)
{
    std::vector<const Row*> normal;
    // The image rows are shared by the browser view and the slide show, and the view name passed
    // to CheckMap turns them into two different sets of classes. Ids such as 40142 stand in both
    // views' own tables and are served by different classes.
    Append(normal, kNormalRows);
    Append(normal, kImageRows);
    CheckMap(frame->GetNormalView().GetCommandMap(), normal, "NormalView");
    std::vector<const Row*> slideShow;
    Append(slideShow, kSlideShowRows);
    Append(slideShow, kImageRows);
    CheckMap(frame->GetSlideShowView().GetCommandMap(), slideShow, "SlideShowView");
    std::vector<const Row*> web;
    Append(web, kWebRows);
    CheckMap(frame->GetWebView().GetCommandMap(), web, "WebView");
    std::vector<const Row*> print;
    Append(print, kPrintRows);
    CheckMap(frame->GetPrintView().GetCommandMap(), print, "PrintView");
    EXPECT_EQ(frame->GetTestView().GetCommandMap().GetCount(), 0u);
}

TEST_F(ViewCommandTablesTest, TheBrowserViewsArgumentsReachTheirCommands)
{
    NormalView& view = *frame->GetBrowserView();
    // The folder control is not taken for granted once the window is shown, so the test waits for
    // it before commands act on the view's layout and order.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return view.GetFolderCtrl() != nullptr; }));
    CommandMap& map = view.GetCommandMap();
    FolderState& folder = frame->GetState().GetFolderState();
    // The menus mark the key, and the status bar names it.
    for (const auto& [id, key] : {std::pair<UINT, int>{40304, 2}, {40305, 1}, {40306, 3}, {40378, 17}, {40303, 0}}) {
        map.Find(id)->Invoke();
        // The ids do not follow the order of the keys: 40304 sets key 2 and 40305 sets key 1.
        // Checking the number catches two neighbouring items wired the wrong way round.
        EXPECT_EQ(folder.arrangeBy.load(), key) << id;
        EXPECT_TRUE(map.Find(id)->IsChecked()) << id;
        const std::wstring& summary = frame->GetStatusBarCtrl()->GetSummaryText();
        EXPECT_TRUE(summary.ends_with(L" by " + g_Application.GetPropertyName(key))) << id << ": " << summary;
    }
    // The loop ended with 40303, which set key 0, so the mark of 40304 from the first pass must be
    // gone: one sort item is checked at a time.
    EXPECT_FALSE(map.Find(40304)->IsChecked());
    for (const auto& [id, layout] : {std::pair<UINT, int>{40255, 0}, {40256, 1}, {40300, 2}}) {
        map.Find(id)->Invoke();
        EXPECT_EQ(view.GetFolderLayout(), layout) << id;
        EXPECT_TRUE(map.Find(id)->IsChecked()) << id;
    }
    for (const auto& [id, byDate] : {std::pair<UINT, bool>{40350, true}, {40352, false}}) {
        map.Find(id)->Invoke();
        // The date item runs first and sets the flag, and the text item then clears it. The second
        // pass is thus a real change whatever value the setting had at the start.
        EXPECT_EQ(g_Application.Settings().SearchByDate, byDate) << id;
        EXPECT_TRUE(map.Find(id)->IsChecked()) << id;
    }
}

TEST_F(ViewCommandTablesTest, DeleteReachesEachImageViewsOwnInstance)
{
    CommandMap& normal = frame->GetNormalView().GetCommandMap();
    CommandMap& slideShow = frame->GetSlideShowView().GetCommandMap();
    const CommandMap& frameMap = frame->GetFrameCommandMap();
    // FindCommand asks the view's map before the frame's, so the same id gives a different object
    // for each view. If both lookups gave one shared instance, a delete from the slide show would
    // act through the browser view's command.
    QV::ICommand* inBrowser = FindCommand(&normal, frameMap, 40033);
    QV::ICommand* inShow = FindCommand(&slideShow, frameMap, 40033);
    ASSERT_NE(inBrowser, nullptr);
    ASSERT_NE(inShow, nullptr);
    EXPECT_NE(inBrowser, inShow);
    EXPECT_EQ(ClassOf(*inBrowser), "CommandEditDelete<NormalView>");
    EXPECT_EQ(ClassOf(*inShow), "CommandEditDelete<SlideShowView>");
}

// F8 in the browser view and F7 in the slide show: the entry chosen in the
// location menu copies the selection, or moves the shown image, there.
TEST_F(ViewCommandTablesTest, TheLocationChosenTakesTheSelectionOrTheShownImage)
{
    NormalView& browser = *frame->GetBrowserView();
    fs::create_directories(temp.path / "photos");
    fs::create_directories(temp.path / "target");
    for (const char* name : {"a.jpg", "b.jpg"})
        QV::Test::WriteText(temp.path / "photos" / name, name);
    LocationList& locations = frame->GetState().GetLocationList();
    // Entries from startup would take the first place in the menu, so the list is emptied and the
    // target folder becomes its single location.
    locations.Clear();
    QV::CShellItem target;
    ASSERT_TRUE(target.ParseDisplayName(temp.Wide("target")));
    locations.Add(target);
    // The first entry of each menu is chosen: the newest location.
    std::vector<UINT> chosen;
    // Stands in for the menu's own loop, which would wait for a user, and returns the id of the
    // first item as the choice. It holds a reference to `chosen`, so it may run only while this
    // test's body does.
    frame->GetCommandBar()->popupLoop = [&chosen](wxMenu& menu, const POINT&) {
        const int id = menu.FindItemByPosition(0)->GetId();
        // The menu item carries the toolkit's id, which differs from the program's command number.
        // CommandOfMenuId converts it back for the comparison, while the menu loop has to return
        // the toolkit's id.
        chosen.push_back(QV::CommandOfMenuId(id));
        return id;
    };

    FolderState& folder = frame->GetState().GetFolderState();
    ASSERT_TRUE(folder.OpenFolderPath(temp.Wide("photos")));
    folder.Select(folder.GetFolder()->FindItem(L"a.jpg"), 0, true);
    // Checked before the command is executed, so a selection that did not take effect shows up
    // here and not as a file that never arrives.
    ASSERT_TRUE(browser.GetCommandMap().Find(ImageCommand::CopyTo)->IsEnabled());
    frame->ExecuteCommand(ImageCommand::CopyTo);
    EXPECT_EQ(chosen, std::vector<UINT>{LocationList::kCopyToFirstId});
    // The copy need not be finished when ExecuteCommand returns, so the test polls for the file.
    // Only then does the next line look at the source, which a move would have removed.
    EXPECT_TRUE(QV::Test::WaitFor([&] { return fs::exists(temp.path / "target" / "a.jpg"); }));
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "a.jpg")) << "copied, not moved";

    ImageState& images = frame->GetState().GetImageState();
    // The active view decides which instance receives the command. With the slide show active, the
    // move applies to the opened image b.jpg and not to the selection left in the browser view.
    frame->ActivateView(frame->GetSlideShowView());
    images.OpenImage(QV::Test::Landscape(64, 48), temp.Wide("photos/b.jpg"));
    frame->ExecuteCommand(ImageCommand::MoveTo);
    EXPECT_EQ(chosen.back(), LocationList::kMoveToFirstId);
    EXPECT_TRUE(QV::Test::WaitFor([&] { return fs::exists(temp.path / "target" / "b.jpg"); }));
    // Meaningful only after the wait above: the file has arrived in the target, so its absence
    // here tells a move from a copy.
    EXPECT_FALSE(fs::exists(temp.path / "photos" / "b.jpg"));
    EXPECT_TRUE(fs::exists(temp.path / "target" / "a.jpg"));
    frame->ActivateView(frame->GetNormalView());
}

// The back and forward arrows' entries step the folder history by their
// number; a go-to entry opens its location.
TEST_F(ViewCommandTablesTest, TheFolderMenusEntriesStepTheHistoryAndOpenALocation)
{
    for (const char* name : {"one", "two", "three"})
        fs::create_directories(temp.path / name);
    FolderState& folder = frame->GetState().GetFolderState();
    for (const char* name : {"one", "two", "three"})
        ASSERT_TRUE(folder.OpenFolderPath(temp.Wide(name)));
    // Sends the menu event that a click on the entry would send, through the frame's own handlers.
    // The command number must first be turned into the toolkit's id, and a false result means that
    // nobody handled the entry.
    const auto choose = [&](UINT id) {
        wxCommandEvent event(wxEVT_MENU, QV::MenuIdOfCommand(id));
        EXPECT_TRUE(frame->ProcessWindowEvent(event)) << id;
    };
    // The offset is the number of steps. After opening one, two and three, the current folder is
    // three, so back by 2 reaches one, and forward by 1 from there reaches two.
    choose(FolderHistory::kBackFirstId + 2);
    EXPECT_EQ(folder.GetFolderPath(), temp.Wide("one"));
    choose(FolderHistory::kForwardFirstId + 1);
    EXPECT_EQ(folder.GetFolderPath(), temp.Wide("two"));

    LocationList& locations = frame->GetState().GetLocationList();
    locations.Clear();
    // The order matters: three is added first and one last. The first go-to id then opens three,
    // and the final check would not hold if the list still named one, the last added, as its most
    // recent.
    for (const char* name : {"three", "one"}) {
        QV::CShellItem item;
        ASSERT_TRUE(item.ParseDisplayName(temp.Wide(name)));
        locations.Add(item);
    }
    choose(LocationList::kGoToFirstId);
    EXPECT_EQ(folder.GetFolderPath(), temp.Wide("three"));
    std::wstring newest;
    ASSERT_TRUE(locations.GetMostRecent().GetPath(newest));
    EXPECT_EQ(newest, temp.Wide("three")) << "the location used becomes the newest";
}

TEST_F(ViewCommandTablesTest, CtrlF6PausesTheShowAndFallsToTheFrameElsewhere)
{
    const CommandMap& frameMap = frame->GetFrameCommandMap();
    CommandMap& slideShowMap = frame->GetSlideShowView().GetCommandMap();
    EXPECT_EQ(frame->GetNormalView().GetCommandMap().Find(SlideShowCommand::Pause), nullptr);
    // None of these views has a pause command in its map, so the lookup must end at the very
    // object the frame's map gives for the same id.
    for (ViewBase* view : {&frame->GetNormalView(), &frame->GetWebView(), &frame->GetPrintView()})
        EXPECT_EQ(FindCommand(&view->GetCommandMap(), frameMap, SlideShowCommand::Pause), frameMap.Find(SlideShowCommand::Pause));

    ImageState& images = frame->GetState().GetImageState();
    QV::ICommand* pause = FindCommand(&slideShowMap, frameMap, SlideShowCommand::Pause);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(ClassOf(*pause), "CommandShowPause<SlideShowView>");
    EXPECT_TRUE(pause->IsChecked()) << "checked while the show does not play";
    // The show is not playing at this point, so this is the edge case of pausing a stopped show:
    // it must stay stopped and not start to play.
    pause->Invoke();
    EXPECT_FALSE(images.IsPlaying());
}

TEST_F(ViewCommandTablesTest, TheMainWindowRunsAFilterInTheBrowserViewAndNotInTheWebView)
{
    ImageState& images = frame->GetState().GetImageState();
    images.OpenImage(QV::Test::Landscape(64, 48), L"/pictures/lake.jpg");
    // The filter must start from the browser view; with another view active the undo check below
    // would be testing a different route.
    ASSERT_EQ(frame->GetActiveView(), &frame->GetNormalView());
    frame->ExecuteCommand(FilterCommand::Negate);
    // A filter that ran leaves one undo entry, which makes the size of the undo array a simple
    // count of the filters applied.
    ASSERT_EQ(images.GetUndoArray().size(), 1u);
    EXPECT_EQ(images.GetUndoArray().back()->GetDescription(), L"Negate");
    EXPECT_TRUE(frame->IsEnabled()) << "the main window is enabled again after the progress dialog";

    frame->ActivateView(frame->GetWebView());
    EXPECT_EQ(frame->GetCommandRouter().FindCommand(FilterCommand::Negate), nullptr);
    frame->ExecuteCommand(FilterCommand::Negate);
    // Executing an id that neither the active view nor the frame answers must do nothing, so the
    // count stays at the 1 left by the run in the browser view.
    EXPECT_EQ(images.GetUndoArray().size(), 1u);
    frame->ActivateView(frame->GetNormalView());
}

TEST_F(ViewCommandTablesTest, ImageCommandsFindNothingInTheWebAndPrintViews)
{
    const CommandMap& frameMap = frame->GetFrameCommandMap();
    for (ViewBase* view : {&frame->GetWebView(), &frame->GetPrintView()}) {
        for (const Row& row : kImageRows) {
            EXPECT_EQ(view->GetCommandMap().Find(row.id), nullptr) << row.id;
            // Looks through the frame's map as well, because an image id registered there would
            // still be answered in the web and print views even though their own maps lack it.
            EXPECT_EQ(FindCommand(&view->GetCommandMap(), frameMap, row.id), nullptr)
                << row.id << " is the views' alone: nobody answers it here";
        }
    }
}

// The browser view counting its refreshes, its commands as the program registers them.
class RefreshCountingView : public NormalView {
public:
    using NormalView::NormalView;
    // Counts the call and then passes it on, so the view still refreshes as the program's own does
    // and the tests see both the count and the real effect.
    void Refresh() override
    {
        ++refreshes;
        NormalView::Refresh();
    }
    int refreshes = 0;
};

// Counts the application state's change events.
struct OptionChangeCounter {
    void OnChange() { ++changes; }
    int changes = 0;
};

// Fixture for commands that need only the application state and a browser view, without a main
// window. The view's commands are registered by hand in the constructor, since no frame does it
// here.
class CommandOptionTest : public ::testing::Test {
protected:
    CommandOptionTest() { view->RegisterCommands(); }
    ~CommandOptionTest() override
    {
        // The counter is declared after the state and so is destroyed before it; it has to be
        // taken off the event while both exist. This also runs for the test that never added it.
        state.m_changeEvent.Remove(&counter);
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    QV::Test::FakeImageStateWindows windows;
    ApplicationState state{coupling, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty),
                           temp.Wide("cache.DB3")};
    // Built from coupling and state, so it has to be declared after both; members are initialized
    // in the order of declaration, and the constructor's body then finds the view ready.
    QV::RefPtr<RefreshCountingView> view{new QV::RefObj<RefreshCountingView>(coupling, state)};
    OptionChangeCounter counter;

private:
    ApplicationSettings m_saved = g_Application.Settings();
};

TEST_F(CommandOptionTest, TheOptionItemsShowTheirSettingsAndToggleThemRefreshingTheBrowserView)
{
    using Setting = bool ApplicationSettings::*;
    const std::pair<UINT, Setting> options[] = {
        {40431, &ApplicationSettings::ShowDescriptions}, {40432, &ApplicationSettings::Hidden},
        {40433, &ApplicationSettings::Markers},          {40434, &ApplicationSettings::ToolTips},
        {40435, &ApplicationSettings::ShortDates},       {40436, &ApplicationSettings::ZoomThumbnails},
    };
    for (const auto& [id, setting] : options) {
        // Starts all six from a known false, so that each Invoke below has to turn its setting on,
        // whatever the defaults are.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.*setting = false; });
    }
    for (const auto& [id, setting] : options) {
        QV::ICommand* option = view->GetCommandMap().Find(id);
        ASSERT_NE(option, nullptr) << id;
        EXPECT_FALSE(option->IsChecked()) << id;
        const int before = view->refreshes;
        option->Invoke();
        EXPECT_TRUE(g_Application.Settings().*setting) << id;
        EXPECT_TRUE(option->IsChecked()) << id;
        EXPECT_EQ(view->refreshes, before + 1) << id;
        // Only its own setting moved.
        for (const auto& [other, otherSetting] : options) {
            if (other != id) {
                // Relies on the table being in ascending order of id. After 40433 is invoked,
                // 40431 and 40432 are already true from earlier passes, while 40434 to 40436 are
                // still false, which is just what `other < id` says.
                EXPECT_EQ(g_Application.Settings().*otherSetting, other < id) << id << " and " << other;
            }
        }
    }
    for (const auto& [id, setting] : options) {
        // The second Invoke of each item shows that it toggles: a command that merely set its
        // option to true would pass the loop above and fail here.
        view->GetCommandMap().Find(id)->Invoke();
        EXPECT_FALSE(g_Application.Settings().*setting) << id;
    }
}

TEST_F(CommandOptionTest, TheTasksToggleTheirPanelSettingsAndTellEveryView)
{
    // The event keeps the address of the counter, which is why the fixture's destructor removes it
    // again.
    state.m_changeEvent.Add(&counter, &OptionChangeCounter::OnChange);
    using Setting = bool ApplicationSettings::*;
    for (const auto& [id, setting] : {std::pair<UINT, Setting>{40168, &ApplicationSettings::ShowDescription},
                                      {40402, &ApplicationSettings::ShowAdvancedImageDetails}}) {
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.*setting = false; });
        QV::ICommand* task = view->GetCommandMap().Find(id);
        ASSERT_NE(task, nullptr) << id;
        // Read after the setting was cleared, so that an event raised by the preparation is not
        // counted; the difference of 1 then belongs to Invoke alone and also rules out a double
        // notification.
        const int before = counter.changes;
        task->Invoke();
        EXPECT_TRUE(g_Application.Settings().*setting) << id;
        EXPECT_TRUE(task->IsChecked()) << id;
        EXPECT_EQ(counter.changes, before + 1) << id;
    }
}

} // namespace
