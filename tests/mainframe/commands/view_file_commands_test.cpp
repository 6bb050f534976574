// The browser view's delete, move and copy commands over a temporary folder.
#include "mainframe/commands/view_file_commands.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/temporary_home.h"
#include "base/wx/message_box_dialog.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "folder/folder.h"
#include "formats/image_loader_registry.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/image_commands.h"
#include "mainframe/views/normal_view.h"
#include "mainframe/views/slide_show_view.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "ui/wx/menu_command_id.h"

namespace {

namespace fs = std::filesystem;

// A message box on the screen that the test has not answered yet; marked as
// answered once found.
GtkWidget* UnansweredBox()
{
    // The loop has no break, so if several boxes qualify the last one in the list is returned;
    // null means there is nothing to answer yet.
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        auto* window = GTK_WIDGET(item->data);
        // A box can exist without being on the screen, and one already handed out can stay mapped
        // for a while as it closes; both are passed over here.
        if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_mapped(window) && !g_object_get_data(G_OBJECT(window), "answered"))
            found = window;
    }
    // The caller owns the list but not the widgets in it, so g_list_free, which frees the links
    // alone, is the right call.
    g_list_free(windows);
    // The mark is set before the caller answers, so the next timer tick does not return the same
    // box again. Its value is just a non-null pointer, stored without a destroy function, so
    // nothing is freed along with it.
    if (found != nullptr)
        g_object_set_data(G_OBJECT(found), "answered", found);
    return found;
}

// Joins both parts of the box with a line feed, so that one search covers the headline and the
// smaller text. A box without a second part gives its text and an empty line.
std::string BoxText(GtkWidget* box)
{
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    // g_object_get hands out copies of string properties, which is why both are freed below;
    // g_free accepts the null of a part that is not set.
    g_object_get(box, "text", &text, "secondary-text", &secondary, nullptr);
    std::string both = std::string(text != nullptr ? text : "") + "\n" + (secondary != nullptr ? secondary : "");
    g_free(text);
    g_free(secondary);
    return both;
}

// The key as the display delivers it, with the key code the bindings look up.
void PressEscape(GtkWidget* box)
{
    // The new event starts zeroed, so the fields not filled in below, such as the modifier state,
    // mean that no other key is held.
    GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
    GdkWindow* window = gtk_widget_get_window(box);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the box's window would lose one that belongs to someone else.
    press->key.window = GDK_WINDOW(g_object_ref(window));
    press->key.keyval = GDK_KEY_Escape;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // Several keys may produce Escape, and the first entry is enough. If the keymap has none, the
    // key code stays zero.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), GDK_KEY_Escape,
                                          &keys, &count) && count > 0)
        press->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    // An event made by hand names no device, while GDK expects a key event to say which keyboard
    // it came from.
    gdk_event_set_device(press, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(window))));
    // The event goes straight to the box, past the display's queue, so its handlers have run when
    // this returns and the event can be freed.
    gtk_widget_event(box, press);
    gdk_event_free(press);
}

// Answers at once, so a command runs to its end inside Invoke without showing a box: yes to a
// delete, No to an overwrite. What it was asked is kept in the lists below for the test to
// compare.
class Host : public IFileOperationHost {
public:
    bool ConfirmDelete(const std::vector<std::wstring>&, bool toTrash) override
    {
        // One entry is added per question, not per file, so a list equal to {true} says both that
        // the trash was meant and that the question came once.
        trashAsked.push_back(toTrash);
        return true;
    }
    OverwriteAnswer ConfirmOverwrite(const std::wstring&, const std::wstring& target) override
    {
        // The target path is recorded before the No, so a test can tell a clash that was asked
        // about from a file that was skipped silently.
        clashes.push_back(target);
        return OverwriteAnswer::No;
    }
    void ReportError(const std::wstring& path, const std::wstring&) override { errors.push_back(path); }

    std::vector<bool> trashAsked;
    std::vector<std::wstring> clashes;
    std::vector<std::wstring> errors;
};

// Keeps the commands of each menu a view shows (0 for a separator).
template <class Base>
class MenuRecording : public Base {
public:
    int TrackPopupMenu(wxMenu* menu, UINT flags, int x, int y) override
    {
        // The toolkit's menu ids are not the program's command ids; mapping them back lets a test
        // compare with the command constants. Entries of submenus are not gathered.
        std::vector<UINT> ids;
        for (const wxMenuItem* item : menu->GetMenuItems())
            ids.push_back(item->IsSeparator() ? 0 : QV::CommandOfMenuId(item->GetId()));
        // The list is stored before the base class is called, so the base's own record of the
        // call, with flags and position, still follows.
        menus.push_back(std::move(ids));
        return Base::TrackPopupMenu(menu, flags, x, y);
    }
    std::vector<std::vector<UINT>> menus;
};

class ViewFileCommandsTest : public ::testing::Test {
protected:
    // The folders and files have to be on the disk before the folder is opened in the last step,
    // and the view needs its commands, host and picker before a test runs a command.
    ViewFileCommandsTest()
    {
        fs::create_directories(temp.path / "photos");
        fs::create_directories(temp.path / "target");
        // The user's data folder, which holds the trash.
        fs::create_directories(QV::Test::TemporaryHome::Home() / ".local/share");
        // Each file holds its own name as text, so reading one back shows whether it is still the
        // same file. In the folder's order the name with the line feed comes after d.jpg, which
        // the focus checks rely on.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "line\nfeed.jpg"})
            QV::Test::WriteText(temp.path / "photos" / name, name);
        // The loader registry is empty because the files are plain text; tests that need a picture
        // put one into the image state themselves.
        state = std::make_unique<ApplicationState>(
            coupling, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty), temp.Wide("cache.DB3"));
        view = new QV::RefObj<NormalView>(coupling, *state);
        view->RegisterCommands();
        view->SetFileOperationHost(&host);
        // The lambda reads the member at the time of the call, so a test sets the destination just
        // before it runs a command and may change it between two runs.
        view->SetFolderPicker([this](const std::wstring&) { return std::optional<std::wstring>(chosen); });
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(800, 500));
        view->Activate(frame);
        frame->Show();
        // EXPECT and not ASSERT, because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(state->GetFolderState().OpenFolderPath(temp.Wide("photos")));
    }
    ~ViewFileCommandsTest() override
    {
        // Destroy merely schedules the deletion of a top-level window. The yield lets the toolkit
        // carry it out while the view, the state and the coupling still exist, since members go
        // after this body.
        frame->Destroy();
        wxTheApp->Yield(true);
    }

    // Selects the names as a user would, a plain click on the first and Ctrl+click on the others.
    // Ctrl+click on a selected item takes it out again, so a name must not be given twice.
    void Select(std::initializer_list<const wchar_t*> names)
    {
        QV::RefPtr<QV::Folder> folder = state->GetFolderState().GetFolder();
        bool first = true;
        for (const wchar_t* name : names) {
            state->GetFolderState().Select(folder->FindItem(name), first ? 0 : MK_CONTROL, true);
            first = false;
        }
    }
    // A failed ASSERT here leaves this helper alone; the calling test goes on and its later checks
    // fail as well.
    void Run(UINT id)
    {
        QV::ICommand* command = view->GetCommandMap().Find(id);
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->IsEnabled());
        command->Invoke();
    }
    std::wstring FocusName()
    {
        QV::RefPtr<QV::Folder> folder = state->GetFolderState().GetFolder();
        // A negative index means that no item has the focus; it becomes an empty name, so a test
        // can compare strings without a case of its own.
        return folder->GetFocus() < 0 ? L"" : folder->GetItemName(folder->GetFocus());
    }

    // Members are destroyed from the last to the first, so the order matters: the view goes before
    // the state, the state before the coupling it refers to, and the folder on the disk last.
    QV::Test::TempFolder temp;
    // Settings written during a test land in the temporary folder and not in the configuration of
    // whoever runs the tests. It is built from the member above, which must therefore come first.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::FakeImageStateWindows windows;
    QV::Test::RecordingMessageBoxHost boxes;
    MenuRecording<QV::Test::RecordingCoupling> coupling;
    Host host;
    std::unique_ptr<ApplicationState> state;
    QV::RefPtr<NormalView> view;
    // The toolkit owns the frame, so this is a plain pointer and the destructor calls Destroy
    // instead of delete.
    wxFrame* frame = nullptr;
    // The folder the picker returns; empty until a test sets it.
    std::wstring chosen;
};

TEST_F(ViewFileCommandsTest, DeleteGoesToTheTrashAndTheFocusMovesPastTheDeletedItems)
{
    // The second name is added with Ctrl, so the command gets two files, and the focus has to pass
    // both of them.
    Select({L"b.jpg", L"c.jpg"});
    Run(ViewFileCommand::Delete);
    // Two files, one question: the list would be {true, true} if the command asked for each file.
    EXPECT_EQ(host.trashAsked, std::vector<bool>{true});
    EXPECT_FALSE(fs::exists(temp.path / "photos" / "b.jpg"));
    EXPECT_FALSE(fs::exists(temp.path / "photos" / "c.jpg"));
    // The desktop's trash keeps the files under Trash/files in the user's data folder, here the
    // one the constructor made.
    const fs::path trash = QV::Test::TemporaryHome::Home() / ".local/share/Trash/files";
    EXPECT_TRUE(fs::exists(trash / "b.jpg"));
    EXPECT_TRUE(fs::exists(trash / "c.jpg"));
    // The folder held a, b, c, d and the name with the line feed; with b and c gone the focus is
    // on d, the item after the last deleted one.
    EXPECT_EQ(FocusName(), L"d.jpg");
    EXPECT_TRUE(boxes.shown.empty());
    // Each error is listed with its path, so a failure tells which file was the trouble; the test
    // framework prints narrow text, hence the conversion.
    for (const std::wstring& error : host.errors)
        ADD_FAILURE() << QV::Platform::WideToUtf8(error);
}

// With the program's own questions: No, or Escape (which the box answers as
// Cancel), to the delete question and Cancel to the move's overwrite question
// leave the files where they are, and a cancel is no failure: the question is
// the only box.
TEST_F(ViewFileCommandsTest, NoOrEscapeToTheQuestionKeepsTheFilesAndTellsOfNoFailure)
{
    // This host asks through message boxes, which the recording box host catches and answers with
    // its preset value; the fixture's own host is no longer consulted.
    view->SetFileOperationHost(&DefaultFileOperationHost());
    // Each row pairs a command with the button pressed and a piece of text that its question must
    // contain.
    const struct {
        const char* name;
        UINT command;
        int answer;
        std::wstring question;
    } cases[] = {
        {"No to the delete question", ViewFileCommand::Delete, IDNO, L"Trash"},
        {"Escape at the delete question", ViewFileCommand::Delete, IDCANCEL, L"Trash"},
        {"No to deleting for good", ViewFileCommand::DeletePermanently, IDNO, L"delete"},
        {"Cancel at the move's overwrite question", ViewFileCommand::MoveToNewLocation, IDCANCEL, L"b.jpg"},
    };
    // A file of the same name in the target makes the move clash. Its text differs from the
    // source's, so an overwrite would show: the target would read "b.jpg" instead of "kept".
    QV::Test::WriteText(temp.path / "target" / "b.jpg", "kept");
    chosen = temp.Wide("target");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select({L"b.jpg"});
        // Emptied in each round, so that the count of one below covers this command alone.
        boxes.shown.clear();
        boxes.answer = c.answer;
        Run(c.command);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find(c.question), std::wstring::npos) << QV::Platform::WideToUtf8(boxes.shown[0].text);
        EXPECT_EQ(QV::Test::ReadText(temp.path / "photos" / "b.jpg"), "b.jpg");
        EXPECT_EQ(QV::Test::ReadText(temp.path / "target" / "b.jpg"), "kept");
        EXPECT_EQ(FocusName(), L"b.jpg");
    }
}

// The toolkit's own box, answered as a user would: its No button, or the
// Escape key, which closes it. The question is the only box, and the file
// stays.
TEST_F(ViewFileCommandsTest, TheShownDeleteQuestionAnsweredNoOrByEscapeIsTheOnlyBox)
{
    view->SetFileOperationHost(&DefaultFileOperationHost());
    // From here a real GTK box is shown, and Run does not return until it is answered. The timer
    // below does that from inside the box's own event loop.
    QV::InstallWxMessageBoxHost();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "No");
        std::vector<std::string> shown;
        wxTimer user;
        // The timer repeats, so most ticks may find no box, or one already answered, and simply
        // return.
        user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            GtkWidget* box = UnansweredBox();
            if (box == nullptr)
                return;
            // The text is read first, because answering can destroy the box.
            shown.push_back(BoxText(box));
            // A second box is not expected, but it is closed all the same: Run can then return and
            // the count below fails, instead of the test hanging in a modal loop.
            if (shown.size() > 1)
                gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
            else if (escape)
                PressEscape(box);
            else
                gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_NO)));
        });
        user.Start(10);
        Select({L"b.jpg"});
        Run(ViewFileCommand::Delete);
        // The timer's function refers to locals of this round, so it is stopped before they are
        // examined and go out of scope.
        user.Stop();
        // With no box recorded, shown.back() and shown[0] below would read from an empty vector,
        // so the test ends here.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.size(), 1u) << "then: " << shown.back();
        EXPECT_NE(shown[0].find("Trash"), std::string::npos) << shown[0];
        EXPECT_EQ(QV::Test::ReadText(temp.path / "photos" / "b.jpg"), "b.jpg");
    }
}

// The pane no longer shows a deleted picture, and the folder no longer lists
// it: a slide show started at once does not begin with it.
TEST_F(ViewFileCommandsTest, AfterADeleteNeitherThePaneNorTheFolderHoldsTheDeletedFile)
{
    ImageState& image = state->GetImageState();
    // The file holds text, so a small picture made in memory is opened under its path; for the
    // image state d.jpg is now the shown file.
    QV::Image picture;
    picture.Create(8, 8, QV::PixelFormat24);
    image.OpenImage(picture, temp.Wide("photos/d.jpg"));
    Select({L"d.jpg"});
    Run(ViewFileCommand::Delete);
    ASSERT_FALSE(fs::exists(temp.path / "photos" / "d.jpg"));
    // The empty path and the missing pages are checked apart: the pane must forget the name as
    // well as the picture.
    EXPECT_EQ(image.GetFilePath(), L"");
    EXPECT_TRUE(image.GetImage().Pages.empty());
    EXPECT_EQ(state->GetFolderState().GetFolder()->FindItem(L"d.jpg"), -1);
    // d.jpg was followed by the name with the line feed, which takes the focus.
    EXPECT_EQ(FocusName(), L"line\nfeed.jpg");

    // An edit not saved yet stays on screen.
    image.OpenImage(picture, temp.Wide("photos/c.jpg"));
    // Setting an image after opening one makes it an unsaved edit. The file is deleted below as
    // before, but the pane keeps path and pages, because the edit exists nowhere else.
    image.SetImage(picture, L"Negate");
    Select({L"c.jpg"});
    Run(ViewFileCommand::Delete);
    EXPECT_EQ(image.GetFilePath(), temp.Wide("photos/c.jpg"));
    EXPECT_FALSE(image.GetImage().Pages.empty());
}

// A shown file that leaves the folder (moved away, deleted by another program
// and noticed by the folder's refresh, or left behind by opening another
// folder) leaves the pane too, and the next slide show neither lists nor
// shows it. One still in place after a refresh stays.
TEST_F(ViewFileCommandsTest, AShownFileThatLeavesTheFolderLeavesThePaneAndTheNextShow)
{
    ImageState& image = state->GetImageState();
    FolderState& folders = state->GetFolderState();
    QV::Image picture;
    picture.Create(8, 8, QV::PixelFormat24);
    chosen = temp.Wide("target");
    // Each row names a file, the action that makes it leave the folder or not, and whether the
    // pane should keep it. The rows use different files, since what one row moves or removes stays
    // gone for the next.
    const struct {
        const char* name;
        const wchar_t* file;
        std::function<void()> act;
        bool stays;
    } cases[] = {
        {"moved by Move To", L"a.jpg", [&] { Run(ViewFileCommand::MoveToNewLocation); }, false},
        {"deleted by another program",
         L"b.jpg",
         [&] {
             // The file is removed directly on the disk, so it is the refresh that has to notice.
             fs::remove(temp.path / "photos" / "b.jpg");
             folders.RefreshFolder(false);
         },
         false},
        {"left in the folder opened before",
         L"c.jpg",
         [&] { ASSERT_TRUE(folders.OpenFolderPath(temp.Wide("target"))); },
         false},
        {"still in place after a refresh", L"d.jpg", [&] { folders.RefreshFolder(false); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts in the photos folder again, because one of the rows ends in the
        // target folder.
        ASSERT_TRUE(folders.OpenFolderPath(temp.Wide("photos")));
        const std::wstring path = temp.Wide("photos/") + c.file;
        // The picture is opened before the action, so the action finds the file shown in the pane.
        image.OpenImage(picture, path);
        Select({c.file});
        c.act();
        EXPECT_EQ(image.GetFilePath(), c.stays ? path : L"");
        // Pages are empty exactly when the file was to leave, so one line checks both kinds of
        // row.
        EXPECT_EQ(image.GetImage().Pages.empty(), !c.stays);
        // The checks that follow are about a file that has gone; a file that stays may well be
        // named in the status and listed in the show.
        if (c.stays)
            continue;
        // Nor does the status name it.
        std::string status;
        // Each match overwrites the one before, which leaves the last status text set. Searching
        // backwards from position 0 is a test for the prefix.
        for (const std::string& call : coupling.Calls())
            if (call.rfind("SetStatusText ", 0) == 0)
                status = call;
        EXPECT_EQ(status, "SetStatusText Ready...");
        // The show is built after the file has left, so neither the image it begins with nor an
        // entry of its list may carry the old path.
        image.StartSlideShow();
        EXPECT_NE(image.GetFilePath(), path);
        for (const QV::RefPtr<CSlideShowItem>& entry : image.GetShowList())
            EXPECT_NE(entry->m_path, path);
        // A show left playing would run on into the next round.
        image.StopSlideShow();
    }
}

TEST_F(ViewFileCommandsTest, ANameHoldingALineFeedIsDeletedMovedAndCopiedIntact)
{
    chosen = temp.Wide("target");
    Select({L"line\nfeed.jpg"});
    Run(ViewFileCommand::CopyToNewLocation);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "target" / "line\nfeed.jpg"), "line\nfeed.jpg");
    // The copy is taken away so that the move below meets no clash; the host would answer No and
    // the file would stay in photos.
    fs::remove(temp.path / "target" / "line\nfeed.jpg");

    Select({L"line\nfeed.jpg"});
    Run(ViewFileCommand::MoveToNewLocation);
    EXPECT_TRUE(fs::exists(temp.path / "target" / "line\nfeed.jpg"));
    EXPECT_FALSE(fs::exists(temp.path / "photos" / "line\nfeed.jpg"));

    // The file is written again for the third command, and the folder is refreshed because Select
    // finds items in the folder's list, not on the disk.
    QV::Test::WriteText(temp.path / "photos" / "line\nfeed.jpg", "again");
    state->GetFolderState().RefreshFolder(true);
    Select({L"line\nfeed.jpg"});
    Run(ViewFileCommand::DeletePermanently);
    // A single entry, false: the permanent delete asked once and said that it was not for the
    // trash, while the copy and the move asked nothing of this kind.
    EXPECT_EQ(host.trashAsked, std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(temp.path / "photos" / "line\nfeed.jpg"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ViewFileCommandsTest, AClashAsksAndNoKeepsTheTarget)
{
    // The source holds "a.jpg" and the target "kept", so the text read at the end shows which of
    // the two survived.
    QV::Test::WriteText(temp.path / "target" / "a.jpg", "kept");
    chosen = temp.Wide("target");
    Select({L"a.jpg"});
    Run(ViewFileCommand::CopyToNewLocation);
    EXPECT_EQ(host.clashes.size(), 1u);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "target" / "a.jpg"), "kept");
}

TEST_F(ViewFileCommandsTest, ARepeatedDestinationMovesToTheEndAndTheNinthDropsTheOldest)
{
    LocationList& locations = state->GetLocationList();
    // Locations from elsewhere would upset the counts, so the list starts empty.
    locations.Clear();
    Select({L"a.jpg"});
    // Nine different folders, t0 to t8, each new to the list and without a clash. The file stays
    // selected, since a copy leaves it in place.
    for (int i = 0; i < 9; ++i) {
        fs::create_directories(temp.path / ("t" + std::to_string(i)));
        chosen = temp.Wide("t" + std::to_string(i));
        Run(ViewFileCommand::CopyToNewLocation);
    }
    ASSERT_EQ(locations.GetCount(), 9);  // eight kept before the append, one added
    chosen = temp.Wide("t3");
    // t3 holds a.jpg from the loop, so this copy clashes and the host says No; the location moves
    // to the end all the same. The order is now t0, t1, t2, t4 to t8, t3.
    Run(ViewFileCommand::CopyToNewLocation);
    std::wstring newest;
    ASSERT_TRUE(locations.GetMostRecent().GetPath(newest));
    EXPECT_EQ(newest, temp.Wide("t3"));
    EXPECT_EQ(locations.GetCount(), 9) << "moved to the end, not repeated";

    fs::create_directories(temp.path / "t9");
    chosen = temp.Wide("t9");
    // A new folder in a full list: t0 at the front falls out and t9 goes to the end, giving t1,
    // t2, t4 to t8, t3, t9, which is nine again.
    Run(ViewFileCommand::CopyToNewLocation);
    std::wstring oldest;
    ASSERT_TRUE(locations.GetEntry(0).GetPath(oldest));
    EXPECT_EQ(oldest, temp.Wide("t1")) << "t0 dropped";
    EXPECT_EQ(locations.GetCount(), 9);
}

TEST_F(ViewFileCommandsTest, AFailingMoveOrDeleteShowsItsMessage)
{
    chosen = temp.Wide("target");
    // Each command has its own message, and the rows use different files because each round
    // removes its file from the disk.
    const struct {
        UINT id;
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {ViewFileCommand::MoveToNewLocation, L"a.jpg", L"Failed to copy or move selected file."},
        {ViewFileCommand::Delete, L"b.jpg", L"Failed to Delete Selected File."},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        // The selection is made while the file still exists; the folder's list is not refreshed
        // afterwards, so the command runs on an item with no file behind it.
        Select({c.name});
        // The file went behind the view's back.
        fs::remove(temp.path / "photos" / QV::Platform::WideToFileName(c.name));
        const QV::RefPtr<QV::Folder> folder = state->GetFolderState().GetFolder();
        // Taken just before the command, so the comparison below covers the command alone and not
        // the removal on the disk.
        const int focus = folder->GetFocus();
        Run(c.id);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.id;
        EXPECT_EQ(boxes.shown[0].text, c.text) << c.id;
        EXPECT_EQ(folder->GetFocus(), focus) << "the focus stays after a failure";
    }
    // Both failures also reached the host, one error for each command, besides the message box.
    EXPECT_EQ(host.errors.size(), 2u);
}

} // namespace

namespace {

// Copy To and Move To (the menu bar's and toolbar's, and F8 and F7) show the
// location list newest first, centred on the view, once the show has stopped;
// the entry chosen goes to the main window.
TEST_F(ViewFileCommandsTest, TheLocationMenusListTheLocationsCentredOnTheViewAfterStoppingTheShow)
{
    LocationList& locations = state->GetLocationList();
    locations.Clear();
    // The locations are added directly, without a copy or a move, so t0 is entry 0 and t1 is entry
    // 1.
    for (const char* name : {"t0", "t1"}) {
        fs::create_directories(temp.path / name);
        QV::CShellItem item;
        ASSERT_TRUE(item.ParseDisplayName(temp.Wide(name)));
        locations.Add(item);
    }
    const UINT menus[] = {ImageCommand::CopyToLocation, ImageCommand::CopyTo, ImageCommand::MoveToLocation,
                          ImageCommand::MoveTo};
    // A menu of destinations needs files to send, so all four are disabled until something is
    // selected, whereas clearing the list depends on no selection.
    for (const UINT id : menus)
        EXPECT_FALSE(view->GetCommandMap().Find(id)->IsEnabled()) << id << " without a selection";
    EXPECT_TRUE(view->GetCommandMap().Find(ImageCommand::ClearLocations)->IsEnabled());

    Select({L"a.jpg"});
    wxWindow* window = view->GetWindow();
    ASSERT_NE(window, nullptr);
    // The menu is opened in screen coordinates, so the centre of the client area has to be
    // converted before the two can be compared.
    const wxPoint centre = window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
    const std::string shownAt = "TrackPopupMenu 20 " + std::to_string(centre.x) + " " + std::to_string(centre.y);
    // An entry's command is the base, 5200 for copy and 5300 for move, plus its index in the list.
    // Newest first therefore gives 5201 for t1 and then 5200 for t0, followed by a separator and
    // the two fixed commands.
    const std::vector<UINT> copyMenu{5201, 5200, 0, LocationList::kNewCopyLocationId, LocationList::kClearLocationsId};
    const std::vector<UINT> moveMenu{5301, 5300, 0, LocationList::kNewMoveLocationId, LocationList::kClearLocationsId};
    ImageState& image = state->GetImageState();
    for (const UINT id : menus) {
        coupling.menus.clear();
        // A show is started for each command, so that every one of them has something to stop.
        image.StartSlideShow();
        ASSERT_TRUE(image.IsPlaying());
        Run(id);
        EXPECT_FALSE(image.IsPlaying()) << id;
        ASSERT_EQ(coupling.menus.size(), 1u) << id;
        const bool copy = id == ImageCommand::CopyToLocation || id == ImageCommand::CopyTo;
        EXPECT_EQ(coupling.menus[0], copy ? copyMenu : moveMenu) << id;
        // The menu must be the last call the coupling saw, so stopping the show and everything
        // that goes with it came earlier.
        EXPECT_EQ(coupling.Calls().back(), shownAt) << id;
        // If a command failed to stop the show, this keeps it from playing on into the next round.
        image.StopSlideShow();
    }
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "a.jpg")) << "a menu alone moves nothing";

    Run(ImageCommand::ClearLocations);
    EXPECT_EQ(locations.GetCount(), 0);
    coupling.menus.clear();
    Run(ImageCommand::CopyTo);
    ASSERT_EQ(coupling.menus.size(), 1u);
    // With no locations left the menu begins with the separator; the two fixed commands remain.
    EXPECT_EQ(coupling.menus[0], (std::vector<UINT>{0, LocationList::kNewCopyLocationId, LocationList::kClearLocationsId}));
}

TEST_F(ViewFileCommandsTest, EachCommandFirstStopsThePlayingShowAndDropsTheLoadUnderWay)
{
    chosen = temp.Wide("target");
    // The two commands use different files, since the first one deletes its own.
    for (const auto& [id, name] : {std::pair<UINT, const wchar_t*>{ViewFileCommand::Delete, L"d.jpg"},
                                   {ViewFileCommand::CopyToNewLocation, L"c.jpg"}}) {
        Select({name});
        ImageState& image = state->GetImageState();
        image.StartSlideShow();
        ASSERT_TRUE(image.IsPlaying());
        // The calls made so far are counted, so that `made` below holds just those that came from
        // this command.
        const std::size_t before = coupling.Calls().size();
        Run(id);
        EXPECT_FALSE(image.IsPlaying()) << id;
        const std::vector<std::string> calls = coupling.Calls();
        const std::vector<std::string> made(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
        ASSERT_GE(made.size(), 1u) << id;
        // The flag must be the first call the command causes: the load under way is dropped before
        // anything is done to the files.
        EXPECT_EQ(made[0], "SetPendingFlag") << id;
        image.StopSlideShow();
    }
}

// The slide show's own instances act on the shown file: a delete or a move
// goes on to the next image of the folder, a copy stays.
class ViewFileCommandsInTheShowTest : public ::testing::Test {
protected:
    ViewFileCommandsInTheShowTest()
    {
        fs::create_directories(temp.path / "photos");
        fs::create_directories(temp.path / "target");
        fs::create_directories(QV::Test::TemporaryHome::Home() / ".local/share");
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            QV::Test::WriteText(temp.path / "photos" / name, name);
            // The coupling plays the folder here: these paths, in this order, are what the image
            // state steps through.
            coupling.itemPaths.push_back(temp.Wide((std::string("photos/") + name).c_str()));
        }
        // Index 0 is a.jpg, the file that Run shows, so the next image is b.jpg.
        coupling.focusItem = 0;
        state.GetImageState().SetFolderSource(&coupling);
        view = new QV::RefObj<SlideShowView>(state);
        view->RegisterCommands();
        view->SetFileOperationHost(&host);
        // The destination is the same for every test here, so the picker returns it directly.
        view->SetFolderPicker([this](const std::wstring&) { return std::optional<std::wstring>(temp.Wide("target")); });
    }

    // Shows a.jpg, runs the command, and answers the step it asked for.
    int Run(UINT id)
    {
        // Opened again for each command, since an earlier one may have moved the show on. The
        // picture comes from memory, so the text in the file does not matter.
        state.GetImageState().OpenImage(QV::Test::Landscape(40, 30), temp.Wide("photos/a.jpg"));
        QV::ICommand* command = view->GetCommandMap().Find(id);
        // This function returns a value, so an ASSERT would not compile; the null case is reported
        // and then left by hand.
        EXPECT_NE(command, nullptr) << id;
        if (command == nullptr)
            return 0;
        EXPECT_TRUE(command->IsEnabled()) << id;
        const std::size_t before = coupling.requests.size();
        command->Invoke();
        // 0 means that the command asked for no other image. The count is compared because the
        // list also keeps the requests of earlier runs.
        return coupling.requests.size() > before ? coupling.requests.back()->m_step : 0;
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::FakeImageStateWindows windows;
    QV::Test::RecordingMessageBoxHost boxes;
    MenuRecording<QV::Test::ImageStateCoupling> coupling;
    Host host;
    // The state takes the coupling by reference and so must stand after it, and before the view,
    // which uses the state.
    ApplicationState state{coupling, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty),
                           temp.Wide("cache.DB3")};
    QV::RefPtr<SlideShowView> view;
};

TEST_F(ViewFileCommandsInTheShowTest, WithoutAShownFileTheyAreDisabled)
{
    // Nothing has been opened yet, so there is no file for these commands to act on.
    for (const UINT id : {ViewFileCommand::Delete, ViewFileCommand::DeletePermanently, ViewFileCommand::MoveToNewLocation,
                          ViewFileCommand::CopyToNewLocation, ImageCommand::CopyToLocation, ImageCommand::CopyTo,
                          ImageCommand::MoveToLocation, ImageCommand::MoveTo})
        EXPECT_FALSE(view->GetCommandMap().Find(id)->IsEnabled()) << id;
    state.GetImageState().OpenImage(QV::Test::Landscape(40, 30), temp.Wide("photos/a.jpg"));
    for (const UINT id : {ImageCommand::CopyToLocation, ImageCommand::CopyTo, ImageCommand::MoveToLocation,
                          ImageCommand::MoveTo})
        EXPECT_TRUE(view->GetCommandMap().Find(id)->IsEnabled()) << id << " with a shown file";
}

TEST_F(ViewFileCommandsInTheShowTest, DeleteAndMoveGoOnToTheNextImageCopyStays)
{
    EXPECT_EQ(Run(ViewFileCommand::CopyToNewLocation), 0);
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "a.jpg"));
    EXPECT_TRUE(fs::exists(temp.path / "target" / "a.jpg"));

    // Without this the move would clash with the copy just made, the host would say No, and a.jpg
    // would stay.
    fs::remove(temp.path / "target" / "a.jpg");
    EXPECT_EQ(Run(ViewFileCommand::MoveToNewLocation), +1);
    EXPECT_FALSE(fs::exists(temp.path / "photos" / "a.jpg"));
    EXPECT_TRUE(fs::exists(temp.path / "target" / "a.jpg"));

    // The move took a.jpg away, so it is written again to give the delete a real file.
    QV::Test::WriteText(temp.path / "photos" / "a.jpg", "a.jpg");
    EXPECT_EQ(Run(ViewFileCommand::Delete), +1);
    // The copy and the move left no entry here, so the one question is the delete's.
    EXPECT_EQ(host.trashAsked, std::vector<bool>{true});
    EXPECT_FALSE(fs::exists(temp.path / "photos" / "a.jpg"));
    EXPECT_TRUE(fs::exists(QV::Test::TemporaryHome::Home() / ".local/share/Trash/files/a.jpg"));
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "b.jpg")) << "only the shown file goes";
}

} // namespace
