/*
 * Checks the address bar's combo box against a real FolderState in a temporary folder tree. Keys
 * and picks are sent to the combo as events, and the result is read from the state's open folder,
 * the text shown and a counter that stands in for the beep. The list is compared with the bar's
 * own entries, which run parallel to the lines of the combo. The icon and arrow tests go below the
 * toolkit to the GTK widgets, because the entry's icon, the popup and the inner focus are seen
 * there.
 */
#include "mainframe/caption/address_bar.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/frame.h>

#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "folder/folder_state.h"
#include "folder/shell_menu.h"
#include "platform/text.h"
#include "platform/wx/combo_entry_focus.h"

namespace {

namespace fs = std::filesystem;

class CAddressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp.path / "photos" / "summer");
        fs::create_directories(temp.path / "other");
        QV::Test::WriteText(temp.path / "photos" / "notes.txt", "text");
        // The folder is opened before the bar is created, and SetCurrent below then gives the bar
        // the text to show.
        ASSERT_TRUE(state.OpenFolderPath(temp.Wide("photos")));
        frame = new wxFrame(nullptr, wxID_ANY, "address");
        combo = bar.CreateAddressBar(frame, state);
        // Counts the beeps, so a refused text can be checked without a sound.
        bar.SetAddressBeep([this] { ++beeps; });
        bar.SetCurrent(state.GetFolderPath(), 0);
        frame->Show();
    }
    void TearDown() override { frame->Destroy(); }

    std::wstring Root() const { return QV::Platform::FileNameToWide(temp.path.string()); }
    // A key as the toolkit hands it to the focused combo box first.
    void Press(int keyCode)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = keyCode;
        key.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(key);
    }
    void Type(const std::wstring& text, int keyCode = WXK_RETURN)
    {
        // ChangeValue sends no event of its own, so whatever happens next is caused by the key.
        combo->ChangeValue(text);
        Press(keyCode);
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    FolderState state;
    ToolkitGlobalsScope globals;
    CAddressBarImpl bar;
    wxFrame* frame = nullptr;
    wxBitmapComboBox* combo = nullptr;
    int beeps = 0;
};

TEST_F(CAddressBarTest, EnterOpensWhatTheTextNamesAndANameThatIsNoLocationBeeps)
{
    // Names are taken relative to the open folder, photos: "../other" leads to the folder beside
    // it, and ".." to the root of the temporary tree. A refused text leaves photos open and beeps
    // once.
    const struct {
        const char* name;
        std::wstring text;
        std::wstring opened;
        int beeps;
    } cases[] = {
        {"the parent", L"..", Root(), 0},
        {"a sub-folder's name", L"summer", temp.Wide("photos/summer"), 0},
        {"a path inside the open folder", L"../other", temp.Wide("other"), 0},
        {"a full path", temp.Wide("other"), temp.Wide("other"), 0},
        {"a name that is nowhere", L"winter", temp.Wide("photos"), 1},
        {"a file, which is no location", L"notes.txt", temp.Wide("photos"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened again for each case, since the case before may have moved to another folder.
        ASSERT_TRUE(state.OpenFolderPath(temp.Wide("photos")));
        beeps = 0;
        Type(c.text);
        EXPECT_EQ(state.GetFolderPath(), c.opened);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(CAddressBarTest, DotDotAtTheDesktopBeepsAndAPathStillOpensFromThere)
{
    // The desktop is an item without a path and has nothing above it, so ".." has nowhere to go.
    ASSERT_TRUE(state.OpenFolder(QV::CShellDesktopItem()));
    ASSERT_TRUE(state.GetFolderPath().empty());
    Type(L"..");
    EXPECT_EQ(beeps, 1);
    // The desktop has no path to put a name into: the text counts as typed.
    Type(temp.Wide("other"));
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("other"));
    // Still the one beep from "..", so opening the full path added none.
    EXPECT_EQ(beeps, 1);
}

TEST_F(CAddressBarTest, EscapeRestoresTheShownLocationAndOtherKeysGoOn)
{
    Type(L"half-typed", WXK_ESCAPE);
    EXPECT_EQ(combo->GetValue().ToStdWstring(), temp.Wide("photos"));
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("photos"));
    EXPECT_EQ(beeps, 0);

    wxKeyEvent other(wxEVT_CHAR_HOOK);
    other.m_keyCode = 'A';
    other.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(other);
    // A skipped event is passed on by the handler, which lets an ordinary character reach the edit
    // part.
    EXPECT_TRUE(other.GetSkipped());
}

TEST_F(CAddressBarTest, TheListIsTheTreeAroundTheOpenFolderWhichIsSelected)
{
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("photos/summer")));
    bar.FillList();
    const auto& entries = bar.GetAddressList().GetEntries();
    // Line n of the combo is entry n of the list; the lookups below use one index for both.
    ASSERT_EQ(combo->GetCount(), entries.size());
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries[0].item.IsEmpty()) << "the desktop comes first";
    EXPECT_EQ(entries[0].indent, 0);

    // The open folder and every ancestor once each, parents before children,
    // each indented by its depth.
    QV::CShellItem ancestor = state.GetFolderItem();
    const int open = combo->GetSelection();
    ASSERT_GE(open, 0);
    EXPECT_EQ(entries[static_cast<std::size_t>(open)].item.Compare(ancestor), 0);
    EXPECT_EQ(combo->GetValue().ToStdWstring(), L"summer");
    // One past the open entry, so the first round accepts that entry itself. After that each
    // ancestor must stand before its child: with the folder at 5 the bound is 6, then 5 for its
    // parent.
    int below = open + 1;
    while (ancestor.GetIdCount() > 0) {
        SCOPED_TRACE(::testing::Message() << "depth " << ancestor.GetIdCount());
        int found = -1;
        int count = 0;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].item.Compare(ancestor) == 0) {
                found = static_cast<int>(i);
                ++count;
            }
        ASSERT_EQ(count, 1);
        EXPECT_LT(found, below);
        below = found;
        ancestor.RemoveLastId();
    }
    const auto& summer = entries[static_cast<std::size_t>(open)];
    // The depth is the number of ids in the item, which fits the desktop's indent of 0.
    EXPECT_EQ(summer.indent, static_cast<int>(state.GetFolderItem().GetIdCount()));
    EXPECT_GE(summer.icon, 0);
    EXPECT_TRUE(combo->GetItemBitmap(static_cast<unsigned>(open)).IsOk());
}

TEST_F(CAddressBarTest, PickingAnEntryOpensIt)
{
    bar.FillList();
    const auto& entries = bar.GetAddressList().GetEntries();
    QV::CShellItem parent = state.GetFolderItem();
    // Drops the last id of photos, which leaves the temporary root as the entry to look for.
    ASSERT_TRUE(parent.RemoveLastId());
    int index = -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].item.Compare(parent) == 0)
            index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    combo->SetSelection(index);
    // SetSelection sends no event, so the pick is built by hand and carries the index as a user's
    // choice would.
    wxCommandEvent picked(wxEVT_COMBOBOX, CAddressBarImpl::kAddressBarId);
    picked.SetInt(index);
    picked.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(picked);
    EXPECT_EQ(state.GetFolderPath(), Root());
}

// The edit part shows the open folder's icon before its path.
TEST_F(CAddressBarTest, TheEditPartShowsTheOpenFoldersIcon)
{
    // The edit part is the single child of the GTK combo box. It stays owned by the combo, so
    // nothing is released here.
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo->GetHandle()));
    ASSERT_TRUE(entry != nullptr && GTK_IS_ENTRY(entry));
    bar.SetCurrent(state.GetFolderPath(), QV::GetLocationIcon(state.GetFolderItem()));
    // The pixbuf belongs to the entry and is not to be unreferenced here.
    GdkPixbuf* icon = gtk_entry_get_icon_pixbuf(GTK_ENTRY(entry), GTK_ENTRY_ICON_PRIMARY);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 16);
    EXPECT_EQ(combo->GetValue(), state.GetFolderPath());
    // An icon index of -1 must take the earlier icon away, not leave it beside the new text.
    bar.SetCurrent(L"nowhere", -1);
    EXPECT_EQ(gtk_entry_get_icon_pixbuf(GTK_ENTRY(entry), GTK_ENTRY_ICON_PRIMARY), nullptr);
}

// The press of the mouse on the arrow as the display hands it over: to the
// arrow button's own input window, at its middle.
void PressOnArrow(GtkWidget* button)
{
    // This can be a window the button shares with its parent, so its child windows are searched
    // for the one whose user data is the button. If there is none, the shared window is used.
    GdkWindow* parent = gtk_widget_get_window(button);
    GdkWindow* target = parent;
    // The list belongs to GDK and must not be freed.
    GList* children = gdk_window_peek_children(parent);
    for (GList* child = children; child != nullptr; child = child->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(child->data), &owner);
        if (owner == button)
            target = GDK_WINDOW(child->data);
    }
    GtkAllocation area{};
    gtk_widget_get_allocation(button, &area);
    int left = 0;
    int top = 0;
    // The allocation is relative to the parent window and the event to the target, so the target's
    // offset is subtracted: a button at x 180, 20 wide, with its input window also at 180, is
    // pressed at 10. With the parent as target the offset stays 0.
    if (target != parent)
        gdk_window_get_position(target, &left, &top);
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
    press->button.window = GDK_WINDOW(g_object_ref(target));
    press->button.x = area.x - left + area.width / 2.0;
    press->button.y = area.y - top + area.height / 2.0;
    press->button.button = GDK_BUTTON_PRIMARY;
    press->button.time = GDK_CURRENT_TIME;
    // A new event has no device, and GTK asks a button event for its pointer while handling it.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
    gdk_event_set_device(press, gdk_seat_get_pointer(seat));
    int rootX = 0;
    int rootY = 0;
    gdk_window_get_root_coords(target, static_cast<int>(press->button.x), static_cast<int>(press->button.y), &rootX,
                               &rootY);
    press->button.x_root = rootX;
    press->button.y_root = rootY;
    gtk_main_do_event(press);
    gdk_event_free(press);
}

bool ListShown(wxBitmapComboBox* combo)
{
    // A gboolean and not a bool, because g_object_get writes a value of that size through the
    // pointer.
    gboolean shown = FALSE;
    g_object_get(combo->GetHandle(), "popup-shown", &shown, nullptr);
    return shown != FALSE;
}

// A click on the arrow drops the list down (filled, though nothing filled it
// before) and leaves the keyboard in the edit part, as a click on the text
// does: typing there reaches the box, never the window's shortcuts.
TEST_F(CAddressBarTest, AClickOnTheArrowDropsTheListAndLeavesTheKeyboardInTheBox)
{
    auto* elsewhere = new wxButton(frame, wxID_ANY, "elsewhere", wxPoint(0, 60));
    // Puts the keyboard outside the address box first, so that finding it there later proves the
    // click moved it.
    elsewhere->SetFocus();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return wxWindow::FindFocus() == elsewhere && combo->IsShownOnScreen(); }));
    ASSERT_EQ(combo->GetCount(), 0u);
    auto* button = static_cast<GtkWidget*>(QV::Platform::ComboArrowButton(combo->GetHandle()));
    ASSERT_NE(button, nullptr);
    // The press is aimed at the middle of the button, so it has to wait until the button is mapped
    // and has a real width.
    ASSERT_TRUE(QV::Test::WaitFor(
        [&] { return gtk_widget_get_mapped(button) && gtk_widget_get_allocated_width(button) > 1; }));

    PressOnArrow(button);
    EXPECT_TRUE(QV::Test::WaitFor([&] { return ListShown(combo); })) << "the list never dropped down";
    EXPECT_GT(combo->GetCount(), 0u);
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo->GetHandle()));
    // Asks the frame's window for its focus widget, which can be checked while the list is still
    // open. The toolkit's own focus is checked once the list has closed.
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(frame->GetHandle())), entry);
    EXPECT_FALSE(gtk_widget_has_focus(button));

    // Closes the list to see that the keyboard stays in the edit part afterwards and does not
    // return to the other button.
    gtk_combo_box_popdown(GTK_COMBO_BOX(combo->GetHandle()));
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !ListShown(combo); }));
    EXPECT_TRUE(QV::Test::WaitFor([&] { return wxWindow::FindFocus() == combo; }))
        << "the keyboard is not in the address box";
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(frame->GetHandle())), entry);
}

} // namespace
