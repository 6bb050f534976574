/*
 * Shows a shell menu of two locations, a separator and a plain command over a real window, and
 * checks its entries, their height and what a choice does. Because Track returns only after the
 * menu has closed, a timer-based driver cancels the menu or activates an item meanwhile. A chosen
 * command is returned by Track and also reaches the owner later as a menu event.
 */
#include "ui/wx/shell_menu_popup.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "base/file_fixtures.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "imaging/render.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/popup_menu_driver.h"

namespace {

using namespace QV;

class ShellMenuPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In a menu label a single ampersand marks a mnemonic, so this name shows whether the
        // folder's text is kept whole.
        std::filesystem::create_directories(temp.path / "a&b");
        CShellItem folder;
        ASSERT_TRUE(folder.ParseDisplayName(temp.Wide("a&b")));
        // With 551 the entry reads "Copy to " and the folder's path; with -1 the desktop entry
        // reads just "Places".
        menu.AddItem(551, 5200, folder);
        menu.AddItem(-1, 5001, CShellDesktopItem());
        menu.AddSeparator();
        menu.AddCommand(605, 40019);

        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(50, 50), wxSize(300, 200));
        owner->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
        owner->Show();
        ASSERT_TRUE(QV::Test::WaitFor([&] { return owner->IsShownOnScreen(); }));
    }
    void TearDown() override { owner->Destroy(); }

    ToolkitGlobalsScope globals;
    QV::Test::TempFolder temp;
    CShellMenu menu;
    wxFrame* owner = nullptr;
    std::vector<int> commands;
};

TEST_F(ShellMenuPopupTest, EntriesKeepTheirOrderTextsAndIcons)
{
    ShellMenuPopup popup(menu);
    wxMenu& shown = popup.GetMenu();
    ASSERT_EQ(shown.GetMenuItemCount(), 4u);
    const wxMenuItem* copy = shown.FindItemByPosition(0);
    EXPECT_EQ(copy->GetId(), 5200);
    EXPECT_EQ(copy->GetItemLabelText().ToStdWstring(), L"Copy to " + temp.Wide("a&b"));
    EXPECT_TRUE(copy->GetBitmap().IsOk());
    EXPECT_EQ(shown.FindItemByPosition(1)->GetItemLabelText(), "Places");
    EXPECT_TRUE(shown.FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(shown.FindItemByPosition(3)->GetItemLabelText(), "New Location");
    EXPECT_FALSE(shown.FindItemByPosition(3)->GetBitmap().IsOk());
}

TEST_F(ShellMenuPopupTest, CancelReturnsZeroAndSendsNothing)
{
    // A theme of tight menus, under the program's own rules.
    GtkCssProvider* tight = gtk_css_provider_new();
    gtk_css_provider_load_from_data(tight, "menuitem { min-height: 0; padding-top: 0; padding-bottom: 0; }", -1, nullptr);
    GdkScreen* screen = gdk_screen_get_default();
    // GTK ranks the settings priority below the application priority, so rules the program adds at
    // the latter override this theme.
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(tight), GTK_STYLE_PROVIDER_PRIORITY_SETTINGS);
    ShellMenuPopup popup(menu);
    int height = 0;
    // The height is read while the menu is up, when GTK has given the item its size.
    QV::Test::PopupMenuDriver driver(popup.GetMenu(), 0, [&] {
        height = gtk_widget_get_allocated_height(popup.GetMenu().FindItem(5001)->GetMenuItem());
    });
    EXPECT_EQ(driver.TrackUntilShown([&] { return popup.Track(*owner, 100, 100); }), 0u);
    EXPECT_TRUE(driver.shown);
    // A location entry is at least 24 pixels high whatever the theme's menus measure.
    EXPECT_GE(height, 24);
    // The provider applies to the whole screen and would otherwise change the menus of later tests
    // in this process.
    gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(tight));
    g_object_unref(tight);
    // Handles what is still queued, so that an empty list means no command was sent, not that one
    // is waiting.
    wxTheApp->Yield(true);
    EXPECT_TRUE(commands.empty());
}

TEST_F(ShellMenuPopupTest, AChoiceIsReturnedAndReachesTheOwnerAfterTheMenuClosed)
{
    ShellMenuPopup popup(menu);
    QV::Test::PopupMenuDriver driver(popup.GetMenu(), 5001);
    EXPECT_EQ(driver.TrackUntilShown([&] { return popup.Track(*owner, 100, 100); }), 5001u);
    // Still empty right after Track: the command is queued, and it arrives only when the event
    // loop runs in the wait below.
    EXPECT_TRUE(commands.empty());
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !commands.empty(); }));
    EXPECT_EQ(commands, std::vector<int>{5001});
}

} // namespace
