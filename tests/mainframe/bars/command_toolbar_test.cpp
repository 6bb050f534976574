/*
 * Drives a toolbar widget through layout, hit testing, painting, mouse input, overflow and
 * teardown. The base fixture supplies a parent frame and fixed global colours, and its helpers
 * paint a toolbar into a memory picture whose pixels the tests compare. The mouse fixture adds a
 * shown toolbar, feeds it made-up events and records which command and drop-down events arrive at
 * the frame. Toolbars are created with a bare new because the parent frame owns them. Layout is
 * checked first as plain arithmetic; later tests rely on the same widths.
 */
#include "mainframe/bars/command_toolbar.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/wx/wait_for.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "mainframe/commands/menu_texts.h"
#include "ui/wx/menu_command_id.h"

namespace {

using QV::CRender;
using QV::RenderColors;
using Kind = ToolbarLayoutItem::Kind;
using DropDown = CommandTableRow::DropDown;

// Owns the parent frame and puts the global colours back afterwards, so a test may create toolbars
// freely and need not delete them.
class CommandToolbarTest : public ::testing::Test {
protected:
    // Light backgrounds, dark text and a blue highlight lie far apart, so the pixel checks can
    // tell one state from another.
    CommandToolbarTest()
    {
        RenderColors.Background = RGB(240, 240, 240);
        RenderColors.Window = RGB(250, 250, 250);
        RenderColors.WindowText = RGB(10, 20, 30);
        RenderColors.Highlight = RGB(50, 100, 200);
        RenderColors.HighlightText = RGB(255, 255, 240);
        RenderColors.HighlightFrameBrush = QV::Brush{RGB(20, 70, 170)};
    }
    // A wx top-level window must go through Destroy, not delete; its child toolbars go with it.
    // The colours are global, so they must be restored for the tests that run next.
    ~CommandToolbarTest() override
    {
        frame->Destroy();
        RenderColors = m_saved;
    }

    // The toolbar painted into a picture of its size.
    static std::unique_ptr<CRender> Painted(const CommandToolbar& toolbar)
    {
        const wxSize size = toolbar.GetBestSize();
        auto render = std::make_unique<CRender>();
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function with a
        // result does not allow.
        EXPECT_TRUE(render->Create(RECT{0, 0, size.x, size.y}, nullptr));
        toolbar.Paint(*render);
        return render;
    }
    static COLORREF At(CRender& render, int x, int y)
    {
        // The surface keeps red in the high colour byte, while COLORREF keeps it in the lowest, so
        // the channels are taken apart and repacked. Pixel 0x003264C8 becomes RGB(50, 100, 200).
        const uint32_t pixel = render.GetSurface().GetRow(y)[x];
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    // The darkest colour inside the rectangle (by the sum of its channels).
    static COLORREF Darkest(CRender& render, const wxRect& rect)
    {
        // White is the starting value, so a rectangle with nothing darker gives white.
        COLORREF darkest = RGB(255, 255, 255);
        auto sum = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
        // The outermost pixels are left out, so a border cannot pass for text. GetBottom and
        // GetRight are the last pixels inside: a 22 pixel high button at y 0 is scanned from row 1
        // to row 20.
        for (int y = rect.y + 1; y < rect.GetBottom(); ++y)
            for (int x = rect.x + 1; x < rect.GetRight(); ++x)
                if (sum(At(render, x, y)) < sum(darkest))
                    darkest = At(render, x, y);
        return darkest;
    }

    // Member initialisers run before the constructor's body, so this copy holds the colours from
    // before the body overwrites them.
    QV::SharedColors m_saved = RenderColors;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
};

TEST_F(CommandToolbarTest, ButtonsSeparatorsAndBoxesAreLaidOutInOneLine)
{
    // The label's width depends on the font, so the expected positions are built from a
    // measurement instead of fixed numbers.
    const int text = MeasureBarText(L"Slide Show");
    ASSERT_GT(text, 0);
    // Separators count as buttons in the result and boxes do not: seven items give six button
    // rectangles and one box.
    const ToolbarLayoutItem items[] = {
        {Kind::Button, L"", DropDown::None, {}},           {Kind::Separator, L"", DropDown::None, {}},
        {Kind::Button, L"", DropDown::Arrow, {}},          {Kind::Button, L"", DropDown::Whole, {}},
        {Kind::Button, L"Slide Show", DropDown::None, {}}, {Kind::Box, L"", DropDown::None, SIZE{120, 30}},
        {Kind::Button, L"Slide Show", DropDown::Arrow, {}},
    };
    const ToolbarLayout layout = CommandToolbar::Lay(items);
    // Buttons centre on the box's 30 pixels: 4 from the top.
    const LONG labelled = 16 + 2 + text + 12;
    // Each item starts where the one before it ends, and an arrow adds 10 pixels. If the text
    // measured 60, labelled would be 90: the fifth button spans 94 to 184, the box 184 to 304 and
    // the last button 304 to 404. The height of 22 in a line of 30 leaves (30 - 22) / 2 = 4 above.
    const RECT expected[] = {
        {0, 4, 22, 26},
        {22, 4, 30, 26},
        {30, 4, 62, 26},
        {62, 4, 94, 26},
        {94, 4, 94 + labelled, 26},
        {94 + labelled + 120, 4, 94 + 2 * labelled + 130, 26},
    };
    // Fatal, because the loop below indexes the result by the expected positions.
    ASSERT_EQ(layout.buttons.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(layout.buttons[i].left, expected[i].left) << i;
        EXPECT_EQ(layout.buttons[i].top, expected[i].top) << i;
        EXPECT_EQ(layout.buttons[i].right, expected[i].right) << i;
        EXPECT_EQ(layout.buttons[i].bottom, expected[i].bottom) << i;
    }
    ASSERT_EQ(layout.boxes.size(), 1u);
    EXPECT_EQ(layout.boxes[0].left, 94 + labelled);
    EXPECT_EQ(layout.boxes[0].top, 0);
    EXPECT_EQ(layout.size.cx, 94 + 2 * labelled + 130);
    EXPECT_EQ(layout.size.cy, 30);

    // Without boxes the line is one button high; nothing is 0 wide.
    EXPECT_EQ(CommandToolbar::Lay(std::span(items, 1)).size.cy, 22);
    EXPECT_EQ(CommandToolbar::Lay({}).size.cx, 0);
}

TEST_F(CommandToolbarTest, TheDefaultMainToolbarHitsItsButtonsAndOnlyASplitButtonsArrowIsTheArrow)
{
    const std::vector<ToolbarButton> buttons = MakeToolbarButtons(GetDefaultToolbarButtons(kMainToolbarId));
    auto* toolbar = new CommandToolbar(frame, kMainToolbarId, buttons);
    // Separators are part of the 29, so positions in the table below count them too. The check is
    // fatal because the table reaches up to position 28.
    ASSERT_EQ(toolbar->GetButtons().size(), 29u);
    EXPECT_EQ(toolbar->GetBestSize().y, CommandToolbar::kButtonSize);
    const struct {
        std::size_t position;
        UINT command;  // 0: a separator
        DropDown dropDown;
    } cases[] = {
        {0, 40185, DropDown::None}, {3, 0, DropDown::None}, {4, 40006, DropDown::Arrow},
        {24, 40054, DropDown::Whole}, {28, 57667, DropDown::None},
    };
    for (const auto& c : cases) {
        const wxRect rect = *toolbar->GetButtonRect(c.position);
        const ToolbarButton& button = toolbar->GetButtons()[c.position];
        EXPECT_EQ(button.id, c.command) << c.position;
        // The two probes are the second pixel from the left and the last pixel inside on the
        // right. Only a split button may answer them differently; a whole drop-down reports no
        // arrow at either end.
        const std::optional<CommandToolbar::Hit> left = toolbar->HitTest(wxPoint(rect.x + 1, rect.y + 5));
        const std::optional<CommandToolbar::Hit> right = toolbar->HitTest(wxPoint(rect.GetRight(), rect.y + 5));
        if (c.command == 0) {
            EXPECT_FALSE(left.has_value()) << "a separator is no button";
            continue;
        }
        EXPECT_EQ(button.dropDown, c.dropDown) << c.position;
        // Both results are optionals that are dereferenced next, so a miss has to stop the test
        // here.
        ASSERT_TRUE(left && right) << c.position;
        EXPECT_EQ(left->index, c.position);
        EXPECT_FALSE(left->arrow) << c.position;
        EXPECT_EQ(right->arrow, c.dropDown == DropDown::Arrow) << c.position;
    }
    EXPECT_FALSE(toolbar->HitTest(wxPoint(toolbar->GetBestSize().x + 5, 5)).has_value());

    toolbar->SetCommandState(40006, false, false);
    EXPECT_FALSE(toolbar->IsButtonEnabled(40006));
    toolbar->SetCommandState(40006, true, false);
    EXPECT_TRUE(toolbar->IsButtonEnabled(40006));
    // Only a command that can be checked shows checked.
    toolbar->SetCommandState(40185, true, true);
    EXPECT_TRUE(toolbar->IsButtonChecked(40185));
    toolbar->SetCommandState(40006, true, true);
    EXPECT_FALSE(toolbar->IsButtonChecked(40006));
    // A command the toolbar does not carry changes nothing.
    toolbar->SetCommandState(40041, false, false);

    // Reset puts another list in place.
    toolbar->SetButtons(MakeToolbarButtons(std::vector<WORD>{40041, 0}));
    EXPECT_EQ(GetButtonIds(toolbar->GetButtons()), (std::vector<WORD>{40041, 0}));
    // One plain button and one separator: 22 + 8 = 30 pixels.
    EXPECT_EQ(toolbar->GetBestSize().x, CommandToolbar::kButtonSize + CommandToolbar::kSeparatorWidth);
}

TEST_F(CommandToolbarTest, ACheckedButtonIsFilledAndADisabledOneIsGrey)
{
    // A checkable command labelled "Search", without a picture: its text shows the state.
    const ToolbarButton buttons[] = {{40185, -1, DropDown::None, 219}, {40185, -1, DropDown::None, 219}};
    auto* toolbar = new CommandToolbar(frame, kMainToolbarId, buttons);
    // The samples below are taken 2 pixels in from a button's corner, where the fill shows and not
    // the label.
    const wxRect first = *toolbar->GetButtonRect(0);
    const wxRect second = *toolbar->GetButtonRect(1);
    const auto plain = Painted(*toolbar);
    // The same drawing for the same state.
    EXPECT_EQ(At(*plain, first.x + 2, first.y + 2), At(*plain, second.x + 2, second.y + 2));
    // Small text is smoothed: its darkest pixels come near the colour.
    const COLORREF text = Darkest(*plain, first);
    // The limit is 3 * 96 = 288. The text colour sums to 10 + 20 + 30 = 60 and the background to
    // 720, so smoothed text passes and an empty button does not.
    EXPECT_LT(GetRValue(text) + GetGValue(text) + GetBValue(text), 3 * 0x60) << std::hex << text;

    toolbar->SetCommandState(40185, true, true);
    const auto checked = Painted(*toolbar);
    EXPECT_NE(At(*checked, first.x + 2, first.y + 2), At(*plain, first.x + 2, first.y + 2));

    // The last argument also takes the check mark away, so the fill must return to that of the
    // plain picture.
    toolbar->SetCommandState(40185, false, false);
    const auto disabled = Painted(*toolbar);
    EXPECT_EQ(At(*disabled, first.x + 2, first.y + 2), At(*plain, first.x + 2, first.y + 2)) << "no background";
    // Grey text: nothing darker than the grey.
    const COLORREF grey = Darkest(*disabled, first);
    // The smallest channel must be at least 128. Text still drawn in the enabled colour would
    // bring it down towards 10.
    EXPECT_GE(std::min({GetRValue(grey), GetGValue(grey), GetBValue(grey)}), 0x80) << std::hex << grey;
}

// A string whose text has a line break: as a button's id it gives a tip.
constexpr WORD kTipString = 190;

// The mouse over a shown toolbar: what reaches the frame.
class CommandToolbarMouseTest : public CommandToolbarTest {
protected:
    CommandToolbarMouseTest()
    {
        // Tests address these by index: 0 a plain button, 1 a split button, 2 a whole drop-down, 3
        // the command 57667, 4 the button with a tip. Changing the order breaks them.
        const ToolbarButton buttons[] = {MakeToolbarButton(40041), MakeToolbarButton(40006),
                                         {40343, 44, DropDown::Whole, 0}, MakeToolbarButton(57667),
                                         {kTipString, -1, DropDown::None, 0}};
        toolbar = new CommandToolbar(frame, kMainToolbarId, buttons);
        // Command events travel from a window up to its parents, so handlers on the frame see what
        // the toolbar sends.
        frame->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { sent.push_back({'c', QV::CommandOfMenuId(event.GetId())}); });
        frame->Bind(wxEVT_TOOL_DROPDOWN,
                    [this](wxCommandEvent& event) { sent.push_back({'d', QV::CommandOfMenuId(event.GetId())}); });
        frame->Show();
        // Showing may finish only once events have been processed, and the tests need a toolbar on
        // the screen for mouse capture and screen coordinates.
        EXPECT_TRUE(QV::Test::WaitFor([this] { return toolbar->IsShownOnScreen(); }));
    }
    // The handlers run before this returns, so results can be checked straight away. The real
    // pointer does not move: a test has to send the motion and leave events itself, with positions
    // in the toolbar's own coordinates.
    void Mouse(wxEventType type, const wxPoint& at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(toolbar);
        toolbar->ProcessWindowEvent(event);
    }
    // Only the height is the middle. Staying 5 pixels from the left edge keeps the point off the
    // arrow at the right end of a split button.
    wxPoint Middle(std::size_t index) const
    {
        const wxRect rect = *toolbar->GetButtonRect(index);
        return wxPoint(rect.x + 5, rect.y + rect.height / 2);
    }

    CommandToolbar* toolbar = nullptr;
    std::vector<std::pair<char, UINT>> sent;  // 'c' command, 'd' drop-down
};

TEST_F(CommandToolbarMouseTest, AClickSendsItsCommandOnceAndOnlyWhereItStarted)
{
    const wxPoint outside(toolbar->GetBestSize().x + 20, 5);
    const wxRect arrowButton = *toolbar->GetButtonRect(1);
    // Two pixels short of the last one inside, well within the 10 pixels that the arrow adds.
    const wxPoint arrow(arrowButton.GetRight() - 2, arrowButton.y + 10);
    // The cases share one toolbar, so each must leave it with no button pressed, or the next would
    // start in the wrong state.
    const struct {
        const char* name;
        std::vector<std::pair<wxEventType, wxPoint>> steps;
        std::vector<std::pair<char, UINT>> sent;
    } cases[] = {
        {"hover, press, release", {{wxEVT_MOTION, Middle(0)}, {wxEVT_LEFT_DOWN, Middle(0)}, {wxEVT_LEFT_UP, Middle(0)}},
         {{'c', 40041}}},
        {"press, leave, release outside",
         {{wxEVT_LEFT_DOWN, Middle(0)}, {wxEVT_MOTION, outside}, {wxEVT_LEAVE_WINDOW, outside}, {wxEVT_LEFT_UP, outside}},
         {}},
        {"press on one button, release on another", {{wxEVT_LEFT_DOWN, Middle(0)}, {wxEVT_LEFT_UP, Middle(3)}}, {}},
        {"the main part of a split button", {{wxEVT_LEFT_DOWN, Middle(1)}, {wxEVT_LEFT_UP, Middle(1)}}, {{'c', 40006}}},
        {"the arrow part opens the drop-down", {{wxEVT_LEFT_DOWN, arrow}, {wxEVT_LEFT_UP, arrow}}, {{'d', 40006}}},
        {"a whole drop-down opens on the press", {{wxEVT_LEFT_DOWN, Middle(2)}, {wxEVT_LEFT_UP, Middle(2)}}, {{'d', 40343}}},
        {"a release alone", {{wxEVT_LEFT_UP, Middle(0)}}, {}},
    };
    for (const auto& c : cases) {
        sent.clear();
        for (const auto& [type, at] : c.steps)
            Mouse(type, at);
        // Compares order and number as well: the whole drop-down must send one event for the press
        // and no second one for the release.
        EXPECT_EQ(sent, c.sent) << c.name;
        // A capture left behind would keep sending the mouse to the toolbar after the click is
        // over.
        EXPECT_FALSE(toolbar->HasCapture()) << c.name;
    }

    // A disabled button sends nothing and shows no tip.
    toolbar->SetCommandState(40041, false, false);
    toolbar->SetCommandState(40006, false, false);
    sent.clear();
    for (const wxPoint& at : {Middle(0), arrow}) {
        Mouse(wxEVT_MOTION, at);
        Mouse(wxEVT_LEFT_DOWN, at);
        Mouse(wxEVT_LEFT_UP, at);
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(toolbar->GetToolTip(), nullptr);
}

TEST_F(CommandToolbarMouseTest, TheHoveredButtonGivesItsTipAndTheScreenRectFollowsTheLayout)
{
    const std::wstring tip = ::GetToolTipText(kTipString);
    // An empty text would make the comparison below meaningless.
    ASSERT_FALSE(tip.empty());
    Mouse(wxEVT_MOTION, Middle(4));
    ASSERT_NE(toolbar->GetToolTip(), nullptr);
    EXPECT_EQ(toolbar->GetToolTipText().ToStdWstring(), tip);
    // Leaving ends the hover, so the next motion counts as entering the button afresh.
    Mouse(wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_EQ(toolbar->GetToolTip(), nullptr);

    // With the "ToolTips" setting off no button gives its tip.
    g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.ToolTips = false; });
    Mouse(wxEVT_MOTION, Middle(4));
    EXPECT_EQ(toolbar->GetToolTip(), nullptr);
    Mouse(wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    // The settings are global to the test program. Only non-fatal checks stand between the two
    // changes, so the setting is turned on again even if one fails.
    g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.ToolTips = true; });

    const wxRect client = *toolbar->GetButtonRect(3);
    const std::optional<wxRect> screen = toolbar->GetButtonScreenRect(57667);
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(screen->GetTopLeft(), toolbar->ClientToScreen(client.GetTopLeft()));
    EXPECT_EQ(screen->GetSize(), client.GetSize());
    // A command without a button here gives no rectangle.
    EXPECT_FALSE(toolbar->GetButtonScreenRect(40185).has_value());
}

TEST_F(CommandToolbarTest, BoxesStandInLineBeforeTheButtonsAndGoWithAReset)
{
    auto* toolbar = new CommandToolbar(frame, kSearchToolbarId, {});
    // The box is created as a child of the toolbar, so its position is measured from the toolbar's
    // left edge.
    auto* edit = new wxTextCtrl(toolbar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(120, -1));
    toolbar->AddBox(edit);
    toolbar->AddButton({40343, 44, DropDown::Whole, 0});
    EXPECT_EQ(toolbar->GetBoxes(), std::vector<wxWindow*>{edit});
    EXPECT_EQ(edit->GetPosition().x, 0);
    const wxRect button = *toolbar->GetButtonRect(0);
    EXPECT_EQ(button.x, edit->GetSize().x);
    // The whole drop-down takes 32 pixels beside the box, and the taller of the two sets the
    // height: a box of 120 by 30 would give 152 by 30.
    EXPECT_EQ(toolbar->GetBestSize(), wxSize(edit->GetSize().x + 32, std::max(edit->GetSize().y, 22)));

    bool gone = false;
    // Skip lets the toolkit's own handling of the event go on.
    edit->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        event.Skip();
        gone = true;
    });
    toolbar->SetButtons({});
    EXPECT_TRUE(toolbar->GetBoxes().empty());
    // The list of boxes is empty at once, but the window itself may be deleted later from the
    // event loop, hence the wait.
    EXPECT_TRUE(QV::Test::WaitFor([&] { return gone; }));
}

TEST_F(CommandToolbarTest, ANarrowToolbarThatMayOverflowHidesWhatDoesNotFitBehindItsChevron)
{
    const std::vector<ToolbarButton> buttons = MakeToolbarButtons(GetDefaultToolbarButtons(kMainToolbarId));
    auto* toolbar = new CommandToolbar(frame, kMainToolbarId, buttons);
    const int full = toolbar->GetBestSize().x;
    const int height = toolbar->GetBestSize().y;

    // Without overflow the toolbar asks for its whole width and never shows a chevron.
    toolbar->SetSize(60, height);
    EXPECT_EQ(toolbar->GetMinSize().x, full);
    EXPECT_FALSE(toolbar->GetChevronRect());
    EXPECT_TRUE(toolbar->GetHiddenCommands().empty());

    toolbar->SetOverflow(true);
    // With overflow allowed the toolbar can shrink until only the chevron is left.
    EXPECT_EQ(toolbar->GetMinSize().x, CommandToolbar::kChevronWidth);
    toolbar->SetSize(full, height);
    EXPECT_FALSE(toolbar->GetChevronRect()) << "everything fits";

    // Room for the buttons up to the fifth (a separator and a split button among them) beside the chevron.
    const wxRect lastShown = *toolbar->GetButtonRect(4);
    // GetRight() + 1 is the first pixel after the fifth button. The 3 pixels to spare are too few
    // even for a separator, which needs 8, so everything from index 5 on is hidden.
    toolbar->SetSize(lastShown.GetRight() + 1 + CommandToolbar::kChevronWidth + 3, height);
    std::vector<UINT> expected;
    for (std::size_t i = 5; i < buttons.size(); ++i)
        if (!buttons[i].IsSeparator())
            expected.push_back(buttons[i].id);
    EXPECT_EQ(toolbar->GetHiddenCommands(), expected);
    const std::optional<wxRect> chevron = toolbar->GetChevronRect();
    ASSERT_TRUE(chevron);
    EXPECT_EQ(chevron->GetRight(), toolbar->GetClientSize().x - 1);
    // A hidden button is not hit where its full-width place would be.
    const wxRect hidden = *toolbar->GetButtonRect(5);
    EXPECT_FALSE(toolbar->HitTest(wxPoint(hidden.x + 2, 5)).has_value());
    EXPECT_EQ(toolbar->HitTest(wxPoint(lastShown.x + 2, 5))->index, 4u);

    // The chevron's menu lists the hidden commands with their texts and states.
    toolbar->commandText = [](UINT id) { return L"Command " + std::to_wstring(id); };
    // Set before the menu is made, so that the menu has a disabled command to show.
    toolbar->SetCommandState(expected[1], false, false);
    const std::unique_ptr<wxMenu> menu = toolbar->MakeChevronMenu();
    // Separators were left out of the expected list, so equal counts mean the menu has none
    // either. Fatal because items 0 and 1 are read below.
    ASSERT_EQ(menu->GetMenuItemCount(), expected.size());
    const wxMenuItemList& items = menu->GetMenuItems();
    std::vector<UINT> commands;
    for (const wxMenuItem* item : items) {
        commands.push_back(QV::CommandOfMenuId(item->GetId()));
        EXPECT_EQ(item->GetItemLabelText().ToStdWstring(), L"Command " + std::to_wstring(commands.back()));
    }
    EXPECT_EQ(commands, expected);
    EXPECT_TRUE(items[0]->IsEnabled());
    EXPECT_FALSE(items[1]->IsEnabled());
}

TEST_F(CommandToolbarTest, GoingAwayTellsItsOwner)
{
    auto* toolbar = new CommandToolbar(frame, kWebToolbarId, MakeToolbarButtons(GetDefaultToolbarButtons(kWebToolbarId)));
    UINT told = 0;
    // The callback asks the toolbar for its id, so it has to run while the object can still
    // answer.
    toolbar->onDestroy = [&](CommandToolbar& gone) { told = gone.GetToolbarId(); };
    // A child window is deleted at once, unlike a top-level frame, so the result can be checked
    // without waiting.
    toolbar->Destroy();
    EXPECT_EQ(told, kWebToolbarId);
}

} // namespace

namespace {

TEST_F(CommandToolbarMouseTest, TheButtonShowsHotAndPressedOnlyWhileThePointerIsOnIt)
{
    const wxRect button = *toolbar->GetButtonRect(0);
    // Paints afresh on each call, so the colour reflects the state after the latest mouse event.
    auto inside = [&] { return At(*Painted(*toolbar), button.x + 2, button.y + 2); };
    const COLORREF plain = inside();
    const wxPoint outside(toolbar->GetBestSize().x + 20, 5);

    Mouse(wxEVT_MOTION, Middle(0));
    const COLORREF hot = inside();
    EXPECT_NE(hot, plain);
    Mouse(wxEVT_LEFT_DOWN, Middle(0));
    EXPECT_EQ(inside(), RenderColors.Highlight);
    Mouse(wxEVT_MOTION, outside);
    // The press is remembered while the pointer is away; only the drawing changes. That is why
    // coming back shows the button pressed without a new press.
    Mouse(wxEVT_LEAVE_WINDOW, outside);
    EXPECT_EQ(inside(), plain) << "pressed elsewhere: drawn as it stands";
    Mouse(wxEVT_MOTION, Middle(0));
    EXPECT_EQ(inside(), RenderColors.Highlight) << "back on it: pressed again";
    Mouse(wxEVT_LEFT_UP, Middle(0));
    // The release ends the press but the pointer is still over the button, so it looks hovered,
    // not plain.
    EXPECT_EQ(inside(), hot);
    // Leaving and returning neither cancels the click nor doubles it.
    EXPECT_EQ(sent, (std::vector<std::pair<char, UINT>>{{'c', 40041}}));
}

} // namespace
