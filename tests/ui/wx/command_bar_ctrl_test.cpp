/*
 * Drives the command bar inside a real GTK frame: pictures on menu items, tracking of popup menus,
 * opening by click, by Alt letter and from keyboard mode, and the drawing of menus and titles. The
 * fixture gives each test a fresh bar with a File and a View menu and collects the commands that
 * reach the frame. Menus are opened in two ways: PopupMenuDriver answers a real popup, while a
 * replaced popupLoop records the openings without showing anything. Windows appear and commands
 * arrive some time after the call that causes them, so tests wait for them before checking.
 */
#include "ui/wx/command_bar_ctrl.h"
#include "ui/wx/menu_resource_wx.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <iterator>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "base/wx/command_image_list.h"
#include "base/wx/drawn_window.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/popup_menu_driver.h"

namespace {

using QV::MenuIdOfCommand;

class QuorvandaleCommandBarCtrlTest : public ::testing::Test {
protected:
    // Reads the border for the menu's current style state, so the answer depends on the moment:
    // the flat border is there during tracking and gone afterwards.
    static GtkBorder BorderOf(wxMenu& menu)
    {
        GtkStyleContext* style = gtk_widget_get_style_context(menu.m_menu);
        GtkBorder border{};
        gtk_style_context_get_border(style, gtk_style_context_get_state(style), &border);
        return border;
    }

    void SetUp() override
    {
        QV::CRender::RefreshColors();
        frame = new wxFrame(nullptr, wxID_ANY, "bar", wxPoint(40, 40), wxSize(400, 120));
        bar = new QuorvandaleCommandBarCtrl(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 0, wxEXPAND);
        frame->SetSizer(sizer);
        // Tests expect the plain command number here, such as 40157, although the items are made
        // with MenuIdOfCommand ids.
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });

        // Tests reach these items by position: Rename is 0, the separator 1, the submenu 2 and
        // About 3.
        auto* file = new wxMenu();
        file->Append(MenuIdOfCommand(40013), "Rename");
        file->AppendSeparator();
        auto* sub = new wxMenu();
        sub->Append(MenuIdOfCommand(40303), "Name");
        file->AppendSubMenu(sub, "Arrange Icons");
        file->Append(MenuIdOfCommand(57664), "About Quorvandale...");
        bar->AddMenu(L"File", file);
        auto* view = new wxMenu();
        view->Append(MenuIdOfCommand(40157), "Options");
        bar->AddMenu(L"View", view);
        frame->Show();
        frame->Layout();
        // Popups are placed by screen coordinates and need a laid-out bar, but the window system
        // maps the frame some time after Show. A failed wait ends the test before its body runs.
        ASSERT_TRUE(QV::Test::WaitFor([&] { return bar->IsShownOnScreen() && bar->GetClientSize().x > 0; }));
    }
    void TearDown() override { frame->Destroy(); }

    // In place before SetUp makes the first window.
    ToolkitGlobalsScope globals;
    wxFrame* frame = nullptr;
    QuorvandaleCommandBarCtrl* bar = nullptr;
    std::vector<int> commands;
};

TEST_F(QuorvandaleCommandBarCtrlTest, UpdateCommandImagesIndexesCommandsByPicture)
{
    struct Case {
        std::map<UINT, int> images;
        std::vector<WORD> expected;
    };
    // The result is indexed by picture and is as long as the highest index plus one, with 0 where
    // no command has the picture: pictures 0 and 5 give six entries. The empty last case runs on
    // the same bar, so it also shows that earlier entries are dropped.
    const Case cases[] = {
        {{{40013, 0}, {40157, 5}}, {40013, 0, 0, 0, 0, 40157}},
        // Two commands with one picture: the larger id wins.
        {{{40157, 1}, {40013, 1}}, {0, 40157}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        bar->commandImages = c.images;
        bar->UpdateCommandImages();
        EXPECT_EQ(bar->GetImageCommands(), c.expected) << c.images.size();
    }
}

TEST_F(QuorvandaleCommandBarCtrlTest, MenuItemsTakeTheirCommandsPictures)
{
    // A check item has no place for a picture in GTK 3: it keeps its check alone.
    bar->GetMenu(1)->AppendCheckItem(MenuIdOfCommand(40185), "Folders");
    // 40157 is left out, so Options must stay plain. 40303 sits in the submenu, so the update has
    // to go down into submenus as well.
    bar->commandImages = {{40013, 7}, {40303, 105}, {57664, 3}, {40185, 4}};
    bar->UpdateCommandImages();
    wxMenu* file = bar->GetMenu(0);
    ASSERT_EQ(file->GetMenuItemCount(), 4u);
    EXPECT_EQ(file->FindItemByPosition(0)->GetId(), MenuIdOfCommand(40013));
    EXPECT_TRUE(file->FindItemByPosition(0)->GetBitmap().IsOk());
    EXPECT_TRUE(file->FindItemByPosition(1)->IsSeparator());
    EXPECT_TRUE(file->FindItemByPosition(3)->GetBitmap().IsOk());
    // FindItem searches submenus too, which is how Name is found from File.
    wxMenuItem* name = file->FindItem(MenuIdOfCommand(40303));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->GetBitmap().IsOk());
    EXPECT_FALSE(bar->GetMenu(1)->FindItemByPosition(0)->GetBitmap().IsOk());
    wxMenuItem* folders = bar->GetMenu(1)->FindItem(MenuIdOfCommand(40185));
    ASSERT_NE(folders, nullptr);
    EXPECT_TRUE(folders->IsCheckable());
    EXPECT_FALSE(folders->GetBitmap().IsOk());
    folders->Check(true);
    EXPECT_TRUE(folders->IsChecked());
}

TEST_F(QuorvandaleCommandBarCtrlTest, AMenuMadeWithTheBarsPicturesHasThemFromTheStart)
{
    bar->commandImages = {{40013, 7}, {40303, 105}, {40185, 4}};
    bar->UpdateCommandImages();
    using QV::Platform::MenuResourceItem;
    const std::vector<MenuResourceItem> items{
        {L"Rename", 40013, false, {}},
        {L"", 0, true, {}},
        {L"Arrange Icons", 0, false, {{L"Name", 40303, false, {}}}},
        {L"Folders", 40185, false, {}},
        {L"Options", 40157, false, {}},
    };
    // The first callback decides which commands become check items, the second supplies the
    // picture. No UpdateCommandImages follows, so the bitmaps must be set while the menu is made;
    // this menu is never added to the bar and belongs to the test.
    const std::unique_ptr<wxMenu> menu = QV::MakeMenu(
        items, [](UINT id) { return id == 40185; }, [this](UINT id) { return bar->CommandPicture(id); });
    ASSERT_EQ(menu->GetMenuItemCount(), 5u);
    EXPECT_TRUE(menu->FindItemByPosition(0)->GetBitmap().IsOk());
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsSeparator());
    wxMenuItem* name = menu->FindItem(MenuIdOfCommand(40303));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->GetBitmap().IsOk());
    // A check item keeps its check alone; a command without a picture has none.
    EXPECT_TRUE(menu->FindItemByPosition(3)->IsCheckable());
    EXPECT_FALSE(menu->FindItemByPosition(3)->GetBitmap().IsOk());
    EXPECT_FALSE(menu->FindItemByPosition(4)->GetBitmap().IsOk());
    EXPECT_FALSE(bar->CommandPicture(40157).IsOk());
}

TEST_F(QuorvandaleCommandBarCtrlTest, TrackingReturnsTheCommandWithFlatMenusOnlyWhileItRuns)
{
    bool activeWhileShown = false;
    // The callback runs while the menu is up, the one moment at which the bar has to report an
    // active menu; the driver then chooses 57664.
    QV::Test::PopupMenuDriver driver(*bar->GetMenu(0), 57664, [&] { activeWhileShown = bar->IsMenuActive(); });
    const wxPoint at = bar->ClientToScreen(wxPoint(0, bar->GetSize().y));
    EXPECT_EQ(driver.TrackUntilShown([&] { return bar->DoTrackPopupMenu(*bar->GetMenu(0), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y); }),
              57664);
    EXPECT_TRUE(activeWhileShown);
    EXPECT_FALSE(bar->IsMenuActive());
    // Handles events still queued, so that a command wrongly sent to the frame would be in the
    // list before it is checked to be empty.
    wxTheApp->Yield(true);
    EXPECT_TRUE(commands.empty());

    // Without TPM_RETURNCMD the choice goes to the frame as a command.
    QV::Test::PopupMenuDriver second(*bar->GetMenu(1), 40157);
    EXPECT_EQ(second.TrackUntilShown([&] { return bar->DoTrackPopupMenu(*bar->GetMenu(1), 0, at.x, at.y); }), 1);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !commands.empty(); }));
    EXPECT_EQ(commands, std::vector<int>{40157});

    // Command 0 makes the driver close the menu without a choice. A result of 0 alone would not
    // prove that the menu opened, so shown is checked as well.
    QV::Test::PopupMenuDriver cancelled(*bar->GetMenu(1), 0);
    EXPECT_EQ(cancelled.TrackUntilShown([&] { return bar->DoTrackPopupMenu(*bar->GetMenu(1), TPM_RETURNCMD, at.x, at.y); }), 0);
    EXPECT_TRUE(cancelled.shown);
}

TEST_F(QuorvandaleCommandBarCtrlTest, AltLetterOpensAMenuAndLeftAndRightMoveToTheNeighbours)
{
    auto* tools = new wxMenu();
    tools->Append(MenuIdOfCommand(40317), "Convert");
    bar->AddMenu(L"&Tools", tools);
    // Each opening answers one key (0: the menu closes without a choice).
    const guint keys[] = {GDK_KEY_Right, GDK_KEY_Left, GDK_KEY_Left, 0};
    std::vector<wxMenu*> opened;
    std::vector<int> pressed;
    // Takes the place of the real popup loop: it notes the menu and the pressed title, sends one
    // key as if to the open menu and returns as if that had closed. The bar then opens the
    // neighbour the key asked for, which calls this again.
    bar->popupLoop = [&](wxMenu& menu, const POINT&) {
        opened.push_back(&menu);
        pressed.push_back(bar->GetPressedButton());
        // Ends a run that opens more menus than there are keys, where the index below would pass
        // the array's end. The extra opening is already noted, so the comparison still fails.
        if (opened.size() > std::size(keys))
            return 0;
        if (const guint key = keys[opened.size() - 1]; key != 0) {
            GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
            press->key.keyval = key;
            gboolean handled = FALSE;
            // Emitting the signal reaches the key handler without a menu on screen. A handler that
            // returned false would leave the arrow to GTK's own menu navigation.
            g_signal_emit_by_name(menu.m_menu, "key-press-event", press, &handled);
            EXPECT_TRUE(handled);
            gdk_event_free(press);
        }
        return 0;
    };
    auto altKey = [&](int letter) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = letter;
        key.m_altDown = true;
        key.SetEventObject(frame);
        return frame->GetEventHandler()->ProcessEvent(key);
    };
    // No title marks Q, so nothing may open.
    altKey('Q');
    EXPECT_TRUE(opened.empty());
    altKey('T');
    // Tools, Right round the end to File, Left back to Tools, Left to View.
    EXPECT_EQ(opened, (std::vector<wxMenu*>{tools, bar->GetMenu(0), tools, bar->GetMenu(1)}));
    EXPECT_EQ(pressed, (std::vector<int>{2, 0, 2, 1}));
    // Closed: no title stays pressed, and none is hot without the pointer on it.
    EXPECT_EQ(bar->GetPressedButton(), -1);
    EXPECT_EQ(bar->GetHotButton(), bar->GetScreenRect().Contains(wxGetMousePosition()) ? bar->GetHotButton() : -1);
    // Stepping back from the first of three titles wraps to the last, index 2.
    EXPECT_EQ(bar->NeighbourButton(0, -1), 2);
}

// Keys as GTK hands them to the top-level window, before its children.
void SendWindowKey(wxFrame& frame, guint keyval, bool press)
{
    GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.keyval = keyval;
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the frame's window would lose one with each key sent. The frame must be realized
    // by now, or there is no window to name.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(frame.GetHandle())));
    gtk_widget_event(frame.GetHandle(), event);
    gdk_event_free(event);
}

TEST_F(QuorvandaleCommandBarCtrlTest, AltAloneTakesTheFocusToTheBarAndKeysMoveAlongIt)
{
    auto* edit = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(50, 20));
    frame->GetSizer()->Add(edit);
    frame->Layout();
    edit->SetFocus();
    // Alt pressed and released alone turns keyboard mode on or off once
    // the release has reached the window.
    auto alone = [&] {
        // The earlier state is kept so that the same helper can wait for a change in either
        // direction.
        const bool before = bar->IsKeyboardMode();
        SendWindowKey(*frame, GDK_KEY_Alt_L, true);
        SendWindowKey(*frame, GDK_KEY_Alt_L, false);
        EXPECT_TRUE(QV::Test::WaitFor([&] { return bar->IsKeyboardMode() != before; }));
    };
    // Alt used as a modifier changes nothing.
    SendWindowKey(*frame, GDK_KEY_Alt_L, true);
    // The x between press and release makes Alt a modifier. The yield further down gives a pending
    // switch time to happen, so a wrong one would be seen.
    SendWindowKey(*frame, GDK_KEY_x, true);
    SendWindowKey(*frame, GDK_KEY_Alt_L, false);
    wxYield();
    EXPECT_FALSE(bar->IsKeyboardMode());

    alone();
    ASSERT_TRUE(bar->IsKeyboardMode());
    EXPECT_EQ(bar->GetHotButton(), 0);
    // Where the focus goes is not checked here: the test programs share one
    // display, and a window another program maps meanwhile takes the input
    // focus from this one (the check failed so under a parallel run).
    EXPECT_TRUE(bar->OnKeyboardModeKey(WXK_RIGHT));
    EXPECT_EQ(bar->GetHotButton(), 1);
    EXPECT_TRUE(bar->OnKeyboardModeKey(WXK_RIGHT));
    EXPECT_EQ(bar->GetHotButton(), 0);  // round the end
    EXPECT_TRUE(bar->OnKeyboardModeKey(WXK_ESCAPE));
    EXPECT_FALSE(bar->IsKeyboardMode());
    EXPECT_EQ(bar->GetHotButton(), -1);

    // Down opens the hot title's menu, a letter the menu it marks; either
    // ends keyboard mode. Alt again leaves it too.
    std::vector<wxMenu*> opened;
    bar->popupLoop = [&](wxMenu& menu, const POINT&) {
        opened.push_back(&menu);
        return 0;
    };
    alone();
    // Left from the first of two titles wraps to View, which Down then opens.
    EXPECT_TRUE(bar->OnKeyboardModeKey(WXK_LEFT));
    EXPECT_TRUE(bar->OnKeyboardModeKey(WXK_DOWN));
    EXPECT_FALSE(bar->IsKeyboardMode());
    alone();
    auto* tools = new wxMenu();
    // Added while keyboard mode is on, so the letter has to be looked up among the titles as they
    // are now.
    bar->AddMenu(L"&Tools", tools);
    EXPECT_TRUE(bar->OnKeyboardModeKey('T'));
    EXPECT_EQ(opened, (std::vector<wxMenu*>{bar->GetMenu(1), tools}));
    EXPECT_FALSE(bar->IsKeyboardMode());
    alone();
    alone();
    EXPECT_FALSE(bar->IsKeyboardMode());
    // Another key ends it and is left to the window.
    alone();
    EXPECT_FALSE(bar->OnKeyboardModeKey(WXK_TAB));
    EXPECT_FALSE(bar->IsKeyboardMode());
}

TEST_F(QuorvandaleCommandBarCtrlTest, AClickOnAButtonOpensItsMenuBelowIt)
{
    const RECT view = bar->GetButtonRect(1);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.bottom, QuorvandaleCommandBarCtrl::kButtonHeight);
    // The titles stand side by side without a gap.
    EXPECT_EQ(view.left, bar->GetButtonRect(0).right);
    QV::Test::PopupMenuDriver driver(*bar->GetMenu(1), 40157);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(wxPoint(view.left + 3, 5));
    // The click's handler opens the popup, so the event is sent from within the driver, which can
    // then answer the menu.
    driver.TrackUntilShown([&] { return bar->GetEventHandler()->ProcessEvent(click); });
    EXPECT_TRUE(driver.shown);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !commands.empty(); }));
    EXPECT_EQ(commands, std::vector<int>{40157});
}

TEST_F(QuorvandaleCommandBarCtrlTest, MenusAndTheirSubmenusAreFlatWhileTheBarTracks)
{
    wxMenu* file = bar->GetMenu(0);
    wxMenu* sub = file->FindItemByPosition(2)->GetSubMenu();
    ASSERT_NE(sub, nullptr);
    GtkBorder menuBorder{};
    GtkBorder subBorder{};
    GdkRGBA itemText{};
    QV::Test::PopupMenuDriver driver(*file, 0, [&] {
        menuBorder = BorderOf(*file);
        subBorder = BorderOf(*sub);
        GtkStyleContext* style = gtk_widget_get_style_context(file->FindItemByPosition(0)->GetMenuItem());
        gtk_style_context_get_color(style, GTK_STATE_FLAG_NORMAL, &itemText);
        QV::Test::SaveScreenScreenshot("command_bar_menu.png");
    });
    const wxPoint at = bar->ClientToScreen(wxPoint(0, bar->GetSize().y));
    driver.TrackUntilShown([&] { return bar->DoTrackPopupMenu(*file, TPM_RETURNCMD, at.x, at.y); });
    ASSERT_TRUE(driver.shown);
    const int frame = QuorvandaleCommandBarCtrl::kFlatFrameWidth;
    EXPECT_EQ(menuBorder.left, frame);
    EXPECT_EQ(menuBorder.bottom, frame);
    EXPECT_EQ(subBorder.top, frame);
    // Items take the text colour of the program's own menus.
    const COLORREF text = QV::RenderColors.WindowText;
    // COLORREF keeps red in the lowest byte, then green and blue, while GDK gives components from
    // 0 to 1. Adding 0.5 rounds before the cast cuts off: 0.2 becomes 51.5 and then 51.
    EXPECT_EQ(static_cast<int>(itemText.red * 255 + 0.5), static_cast<int>(text & 0xFF));
    EXPECT_EQ(static_cast<int>(itemText.green * 255 + 0.5), static_cast<int>((text >> 8) & 0xFF));
    EXPECT_EQ(static_cast<int>(itemText.blue * 255 + 0.5), static_cast<int>((text >> 16) & 0xFF));
    // The style goes with the tracking.
    EXPECT_NE(BorderOf(*file).left, frame);
}

// The menu under the mouse is drawn hot (filled and framed); the other stays
// on the bar's background (checked inside each button's top-left corner,
// clear of its centred title; the background from right of the buttons).
TEST_F(QuorvandaleCommandBarCtrlTest, TheMenuUnderTheMouseIsDrawnHot)
{
    // The event is handed straight to the bar, so the real pointer does not have to be over it.
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(bar->GetButtonRect(1).left + 3, 5));
    bar->GetEventHandler()->ProcessEvent(move);
    const QV::Test::DrawnWindow drawn = QV::Test::DrawWindow(*bar);
    const RECT file = bar->GetButtonRect(0);
    const RECT view = bar->GetButtonRect(1);
    ASSERT_LT(view.right + 2, drawn.width);
    // Two pixels in from the right edge, which the assertion above keeps clear of the last button.
    const uint32_t background = drawn.At(drawn.width - 2, (view.top + view.bottom) / 2);
    EXPECT_EQ(drawn.At(file.left + 2, file.top + 2), background) << "File";
    EXPECT_NE(drawn.At(view.left + 2, view.top + 2), background) << "View";
    QV::Test::SaveScreenshot(*bar, "command_bar.png");
}

} // namespace
