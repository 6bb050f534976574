/*
 * Drives the property list's model directly with sizes, clicks and keys, with a fake host in place
 * of the window. The model owns the rows; the tests keep plain pointers to them and look rows up
 * by their visible index, which changes when a category collapses or expands. What the model does
 * is read back from the host's notifications and drag lines, from the actions and deletions that
 * the rows count, and from pixels painted into memory. A test's checks build on the calls before
 * them, so the order of clicks, selections and clearing matters.
 */
#include "ui/property_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "imaging/draw_target.h"
#include "support/test_labels.h"

namespace QV {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 300;

// Row is a borrowed pointer, and null when the selection is cleared.
struct Notification {
    int Code;
    IProperty* Row;
};

class FakeListHost : public IPropertyListHost {
public:
    // Each call is recorded before it is answered. A code with no entry in answers returns 0,
    // which lets the model go on with its own handling.
    int Notify(int code, IProperty* row) override
    {
        notifications.push_back({code, row});
        auto answer = answers.find(code);
        return answer == answers.end() ? 0 : answer->second;
    }
    void Invalidate() override { ++invalidated; }
    bool HasFocus() const override { return focus; }
    void SetFocus() override { focus = true; }
    RECT GetClientRect() const override { return RECT{0, 0, kWidth, kHeight}; }
    // Rows are 20 pixels high whatever the font, so row 0 covers 0 to 20. The expected editor cell
    // is worked out from this.
    RECT GetItemRect(int index) const override { return RECT{0, index * 20, kWidth, index * 20 + 20}; }
    void ShowDragLine(int x) override { dragLines.push_back(x); }

    std::vector<Notification> notifications;
    std::map<int, int> answers;
    // Positions in the order they were asked for; a 0 at the end stands for the line being taken
    // away.
    std::vector<int> dragLines;
    int invalidated = 0;
    // Starts as true and can be switched by a test, since the highlight depends on it when a row
    // is painted.
    bool focus = true;
};

// A value row that counts its deletions and records its actions.
class CountedRow : public CPropertyItem {
public:
    // Without an actions vector the row counts only its deletion, which is enough for the
    // ownership tests.
    CountedRow(const std::wstring& name, std::map<std::wstring, int>& deletions, std::vector<UINT>* actions = nullptr)
        : CPropertyItem(name), m_deletions(deletions), m_actions(actions)
    {
    }
    // Name can still be called here, because the base part is destroyed only after this body.
    ~CountedRow() override { ++m_deletions[Name()]; }
    BOOL OnAction(UINT action, intptr_t) override
    {
        if (m_actions != nullptr)
            m_actions->push_back(action);
        return TRUE;
    }

private:
    // A reference to a map that must outlive the row, as the destructor writes to it.
    std::map<std::wstring, int>& m_deletions;
    std::vector<UINT>* m_actions;
};

class CountedCategory : public CCategoryProperty {
public:
    CountedCategory(const std::wstring& name, std::map<std::wstring, int>& deletions)
        : CCategoryProperty(name), m_deletions(deletions)
    {
    }
    ~CountedCategory() override { ++m_deletions[Name()]; }

private:
    std::map<std::wstring, int>& m_deletions;
};

PropertyListAppearance TestAppearance()
{
    PropertyListAppearance appearance{};
    appearance.Text = 0x000000;
    appearance.Background = 0xFFFFFF;
    appearance.SelectedText = 0xFFFFFF;
    // The red part sits in the low byte here, so ToPixel turns 0x0000C0 into 0xC00000 for
    // comparison with a painted pixel.
    appearance.SelectedBackground = 0x0000C0;  // dark red
    appearance.Border = 0x808080;
    appearance.DisabledText = 0xA0A0A0;
    appearance.Font.lfHeight = -11;
    appearance.Font.lfWeight = FW_NORMAL;
    Platform::SetFaceName(appearance.Font, L"Sans");
    return appearance;
}

// Pixels keep blue in the low byte, COLORREF red.
uint32_t ToPixel(COLORREF colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

class PropertyListModelTest : public ::testing::Test {
protected:
    // The width puts the divider at its middle position. Clearing comes last, so that a test
    // counts only notifications of its own calls.
    void SetUp() override
    {
        model.SetStyle(PLS_CATEGORIZED);
        model.OnSettingChange(TestAppearance());
        model.OnSize(kWidth);
        host.notifications.clear();
    }

    // Category A with a1..a3, category B with b1.
    void AddGroups()
    {
        // AddItem takes ownership and returns a plain pointer, which stays valid only until the
        // model deletes its rows.
        categoryA = model.AddItem(std::make_unique<CountedCategory>(L"A", deletions));
        for (const wchar_t* name : {L"a1", L"a2", L"a3"})
            model.AddItem(std::make_unique<CountedRow>(name, deletions, &actions));
        categoryB = model.AddItem(std::make_unique<CountedCategory>(L"B", deletions));
        model.AddItem(std::make_unique<CountedRow>(L"b1", deletions, &actions));
    }

    // Lists the visible rows only; those of a collapsed category are left out although the model
    // still holds them.
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < model.GetCount(); ++i)
            names.push_back(model.GetRow(i)->Name());
        return names;
    }

    // The cast is unchecked, so the argument has to be a category row.
    bool IsExpanded(IProperty* category) const { return static_cast<CCategoryProperty*>(category)->IsExpanded(); }

    // The rows count into these until the model deletes them, so they go last.
    std::map<std::wstring, int> deletions;
    std::vector<UINT> actions;
    // Declared before the model, which is built with a reference to it and is destroyed first.
    FakeListHost host;
    PropertyListModel model{host};
    IProperty* categoryA = nullptr;
    IProperty* categoryB = nullptr;
};

QV_SUITE_STARTS_THREADS(PropertyListModelTest);

TEST_F(PropertyListModelTest, PressStartsADragOnlyExactlyOnTheDivider)
{
    AddGroups();
    const int divider = model.GetDividerX();
    // The divider is measured from the left edge of the list: the gutter plus half the width.
    ASSERT_EQ(divider, kPropertyGutter + kWidth / 2);
    struct Case {
        int Offset;
        bool Drags;
    };
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.Offset);
        // Clears the selection left by the previous case, so that row 1 can only be selected by
        // the press that follows.
        model.OnSelChange(-1);
        model.OnLButtonDown(divider + c.Offset, 1, 0);
        EXPECT_EQ(model.GetDragStart() != 0, c.Drags);
        EXPECT_EQ(model.GetCurSel(), 1) << "the press selects the row in any case";
        EXPECT_EQ(model.WantsSizeCursor(divider + c.Offset), c.Drags);
        // Releasing at the place of the press must leave the divider alone, with or without a
        // drag.
        model.OnLButtonUp(divider + c.Offset);
        EXPECT_EQ(model.GetDividerX(), divider);
    }
}

TEST_F(PropertyListModelTest, DraggedDividerStaysTenPixelsInsideAndIsMeasuredAfterTheGutter)
{
    AddGroups();
    struct Case {
        const char* Name;
        int MoveTo;
        int Line;
    };
    // -500 is held at the margin on the left and 5000 at the width minus the margin; 60 lies
    // between the two and is used as it is.
    for (const Case& c : {Case{"far left", -500, kDividerMargin}, Case{"far right", 5000, kWidth - kDividerMargin},
                          Case{"inside", 60, 60}}) {
        SCOPED_TRACE(c.Name);
        // Puts the divider back to the middle, so each case starts its drag from the same place.
        model.OnSize(kWidth);
        host.dragLines.clear();
        model.OnLButtonDown(model.GetDividerX(), 0, 0);
        EXPECT_TRUE(model.OnMouseMove(c.MoveTo));
        EXPECT_TRUE(model.OnMouseMove(c.MoveTo));
        EXPECT_EQ(host.dragLines, std::vector<int>{c.Line}) << "the same place is not drawn twice";
        model.OnLButtonUp(c.MoveTo);
        EXPECT_EQ(model.GetDividerX(), c.Line);
        // GetDividerX counts from the list's edge, GetDivider from the end of the gutter, so the
        // two differ by the gutter's width.
        EXPECT_EQ(model.GetDivider(), c.Line - kPropertyGutter);
        EXPECT_EQ(host.dragLines.back(), 0) << "the line goes at the drop";
        EXPECT_FALSE(model.OnMouseMove(c.MoveTo)) << "no drag after the drop";
    }
}

TEST_F(PropertyListModelTest, ResizingPutsTheDividerBackToHalfTheWidth)
{
    AddGroups();
    model.OnLButtonDown(model.GetDividerX(), 0, 0);
    model.OnMouseMove(40);
    model.OnLButtonUp(40);
    // The drag must really have moved the divider, or the reset below would prove nothing.
    ASSERT_NE(model.GetDivider(), kWidth / 2);
    model.OnSize(150);
    EXPECT_EQ(model.GetDivider(), 75);
    model.OnLButtonDown(model.GetDividerX(), 0, 0);
    // Sent in the middle of a drag. Half of 151 is rounded down to 75, the same as for 150.
    model.OnSize(151);
    EXPECT_EQ(model.GetDragStart(), 0) << "a resize abandons a drag";
    EXPECT_EQ(model.GetDivider(), 75);
}

TEST_F(PropertyListModelTest, FourWaysToggleACategory)
{
    AddGroups();
    struct Case {
        const char* Name;
        std::function<void(PropertyListModel&)> Toggle;
    };
    const std::vector<Case> cases{
        {"gutter click", [](PropertyListModel& m) { m.OnLButtonDown(5, 0, 0); }},
        {"double click", [](PropertyListModel& m) { m.OnLButtonDblClk(0, 0); }},
        {"space", [](PropertyListModel& m) { m.OnKeyDown(VK_SPACE); }},
        {"F2", [](PropertyListModel& m) { m.OnKeyDown(VK_F2); }},
    };
    // The two keys act on the selected row, so category A has to be selected before they can
    // toggle it.
    model.OnSelChange(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        host.notifications.clear();
        c.Toggle(model);
        EXPECT_FALSE(IsExpanded(categoryA));
        // Of the six rows A, B and b1 remain; a1, a2 and a3 are hidden.
        EXPECT_EQ(model.GetCount(), 3);
        ASSERT_FALSE(host.notifications.empty());
        // Only the last notification is compared, as other ones may be sent before the toggle
        // takes place.
        EXPECT_EQ(host.notifications.back().Code, PLN_COLLAPSE);
        EXPECT_EQ(host.notifications.back().Row, categoryA);
        // The same input again must expand, which also returns the list to six rows for the next
        // case.
        c.Toggle(model);
        EXPECT_TRUE(IsExpanded(categoryA));
        EXPECT_EQ(host.notifications.back().Code, PLN_EXPAND);
        EXPECT_EQ(model.GetCount(), 6);
    }
    // A click right of the gutter does not toggle.
    model.OnLButtonDown(40, 0, 0);
    EXPECT_TRUE(IsExpanded(categoryA));
}

TEST_F(PropertyListModelTest, CollapsedRowsComeBackInOrderAndOtherGroupsAreUntouched)
{
    AddGroups();
    IProperty* b1 = model.GetRow(5);
    model.OnSelChange(5);
    model.CollapseCategory(categoryA);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A", L"B", L"b1"}));
    EXPECT_EQ(model.GetRow(2), b1);
    // Three rows above the selected one disappear, so its index goes from 5 to 2 and back to 5
    // after the expansion.
    EXPECT_EQ(model.GetCurSel(), 2) << "the selected row moves up with its entry";
    model.ExpandCategory(categoryA);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A", L"a1", L"a2", L"a3", L"B", L"b1"}));
    EXPECT_EQ(model.GetRow(5), b1);
    EXPECT_EQ(model.GetCurSel(), 5);
    // A value row given to the collapse message is ignored.
    model.CollapseCategory(model.GetRow(1));
    EXPECT_EQ(model.GetCount(), 6);
    // Collapsing and expanding only moves rows in and out of view; none may be deleted on the way.
    EXPECT_TRUE(deletions.empty());
}

TEST_F(PropertyListModelTest, SelectionNotificationCarriesTheRowOrNull)
{
    AddGroups();
    model.OnSelChange(2);
    ASSERT_EQ(host.notifications.size(), 1u);
    EXPECT_EQ(host.notifications[0].Code, PLN_SELCHANGE);
    EXPECT_EQ(host.notifications[0].Row, model.GetRow(2));
    // Selecting a row also activates it, and it gets no other action.
    EXPECT_EQ(actions, std::vector<UINT>{PACT_ACTIVATE});
    // -1 clears the selection. The host still hears of it, with a null row.
    model.OnSelChange(-1);
    ASSERT_EQ(host.notifications.size(), 2u);
    EXPECT_EQ(host.notifications[1].Code, PLN_SELCHANGE);
    EXPECT_EQ(host.notifications[1].Row, nullptr);
    // With nothing selected a press sends no button notification.
    model.OnLButtonDown(40, -1, 0);
    EXPECT_EQ(host.notifications.size(), 2u);
}

TEST_F(PropertyListModelTest, ClicksReachEnabledRowsUnlessTheParentAnswers)
{
    AddGroups();
    model.OnSelChange(1);
    // Drops the activation that came with the selection, so that only the clicks are compared.
    actions.clear();
    model.OnLButtonDown(40, 1, 0x00050028);
    model.OnLButtonDblClk(1, 0);
    EXPECT_EQ(actions, (std::vector<UINT>{PACT_CLICK, PACT_DBLCLICK}));

    actions.clear();
    // An answer other than 0 means that the host has dealt with the click, and the row must not
    // receive it.
    host.answers[PLN_LBUTTONDOWN] = 1;
    host.answers[PLN_DBLCLICK] = 1;
    model.OnLButtonDown(40, 1, 0);
    model.OnLButtonDblClk(1, 0);
    EXPECT_TRUE(actions.empty());

    host.answers.clear();
    // The host answers nothing again, so from here on it is the disabled state that keeps the
    // click and the space from the row.
    model.GetRow(1)->Enable(FALSE);
    model.OnLButtonDown(40, 1, 0);
    model.OnKeyDown(VK_SPACE);
    model.OnKeyDown(VK_TAB);
    EXPECT_EQ(actions, std::vector<UINT>{PACT_TAB}) << "a disabled row gets only the Tab key";
    // The argument is not treated as a plain true or false: 2 leaves the row disabled.
    model.GetRow(1)->Enable(2);
    EXPECT_FALSE(model.GetRow(1)->Enabled()) << "only 1 enables";
}

TEST_F(PropertyListModelTest, SelectionIsHighlightedOnlyWithTheFocusAndNeverInTheValueCell)
{
    model.AddItem(CPropertyReadOnlyItem::Create(L"Name", L"Value"));
    model.OnSelChange(0);
    const RECT item{0, 0, kWidth, model.GetRowHeight()};
    // One sample point lies just right of the gutter, the other just right of the divider, both
    // near the bottom of the row.
    const int nameX = kPropertyGutter + 1;
    const int valueX = model.GetDividerX() + 5;
    const int y = item.bottom - 2;
    const uint32_t selected = ToPixel(TestAppearance().SelectedBackground);
    const uint32_t window = ToPixel(TestAppearance().Background);
    for (bool focus : {true, false}) {
        SCOPED_TRACE(focus);
        // The row stays selected in both passes, and only the host's answer about the focus
        // changes the colour of the name cell.
        host.focus = focus;
        MemoryDrawTarget target(kWidth, item.bottom);
        CRender render;
        ASSERT_TRUE(render.Create(item, &target));
        model.PaintRow(render, 0, item, true);
        // The row is painted into the render's own picture; the target has no pixels of it before
        // this call.
        render.BlitToTarget();
        // The mask drops the top byte, which is no part of the colour.
        EXPECT_EQ(target.GetPixel(nameX, y) & 0xFFFFFF, focus ? selected : window);
        EXPECT_EQ(target.GetPixel(valueX, y) & 0xFFFFFF, window);
    }
}

TEST_F(PropertyListModelTest, CategoryShowsMinusWhenExpandedAndPlusWhenCollapsed)
{
    AddGroups();
    const int height = model.GetRowHeight();
    const RECT item{0, 0, kWidth, height};
    const int middle = height / 2;
    for (bool expanded : {true, false}) {
        SCOPED_TRACE(expanded);
        // The expanded pass has to come first, because the category is not opened again after
        // this.
        if (!expanded)
            model.CollapseCategory(categoryA);
        MemoryDrawTarget target(kWidth, height);
        CRender render;
        ASSERT_TRUE(render.Create(item, &target));
        model.PaintRow(render, 0, item, false);
        render.BlitToTarget();
        EXPECT_EQ(target.GetPixel(7, middle) & 0xFFFFFF, 0u) << "the minus stroke";
        EXPECT_EQ(target.GetPixel(4, middle) & 0xFFFFFF, 0u) << "the box";
        // Two rows above the middle only the upright stroke of the plus is black, so this pixel
        // tells the two signs apart.
        EXPECT_EQ((target.GetPixel(8, middle - 2) & 0xFFFFFF) == 0, !expanded) << "the plus stroke";
        EXPECT_EQ(target.GetPixel(15, middle) & 0xFFFFFF, ToPixel(TestAppearance().Border)) << "the gutter line";
    }
}

TEST_F(PropertyListModelTest, EveryRowIsDeletedExactlyOnce)
{
    // Each name is used by one row, so a count of 2 would mean a double deletion and a missing
    // name a row that was never deleted.
    const std::map<std::wstring, int> once{{L"A", 1}, {L"a1", 1}, {L"a2", 1}, {L"a3", 1}, {L"B", 1}, {L"b1", 1}};
    struct Case {
        const char* Name;
        std::function<void(PropertyListModel&)> Empty;
    };
    const std::vector<Case> cases{
        {"reset", [](PropertyListModel& m) { m.ResetContent(); }},
        {"destroy", [](PropertyListModel& m) { m.OnDestroy(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        deletions.clear();
        AddGroups();
        // Hides a1 to a3 first, so that emptying the list has to find rows that are not among the
        // visible ones.
        model.CollapseCategory(categoryA);
        c.Empty(model);
        EXPECT_EQ(deletions, once);
        EXPECT_EQ(model.GetCount(), 0);
        EXPECT_EQ(model.GetCurSel(), -1);
    }
    deletions.clear();
    {
        // The inner block ends the second list's life before its deletions are compared; its host
        // is declared first and so outlives it.
        FakeListHost otherHost;
        PropertyListModel other(otherHost);
        other.AddItem(std::make_unique<CountedCategory>(L"A", deletions));
        IProperty* row = other.AddItem(std::make_unique<CountedRow>(L"a1", deletions));
        other.CollapseCategory(other.GetRow(0));
        // A hidden row has no index, though the list still owns it.
        EXPECT_EQ(other.FindRow(row), -1);
        EXPECT_TRUE(deletions.empty()) << "collapsing keeps the rows";
    }
    EXPECT_EQ(deletions, (std::map<std::wstring, int>{{L"A", 1}, {L"a1", 1}})) << "the list's end deletes held rows";
    // Adding null is allowed; it creates no row and returns null.
    EXPECT_EQ(model.AddItem(nullptr), nullptr);
}

// An editor that records what the list does with it.
struct EditorLog {
    int shown = 0;
    int closed = 0;
    // Only characters that were passed on to the editor, not everything the list was offered.
    std::wstring typed;
};

class EditorRow : public CPropertyItem {
public:
    EditorRow(EditorLog& log) : CPropertyItem(L"edit"), m_log(log) {}
    // The caller owns the editor returned. The row keeps just the cell it was offered, and the
    // editor writes to the log, which outlives it in the test.
    std::unique_ptr<IPropertyEditor> CreateEditor(IPropertyOwner&, const RECT& cell) override
    {
        lastCell = cell;
        struct Editor : IPropertyEditor {
            explicit Editor(EditorLog& log) : log(log) {}
            void Show() override { ++log.shown; }
            bool HasFocus() const override { return false; }
            // Counts requests to close, which is how the test sees that the list has given the
            // editor up.
            void PostClose() override { ++log.closed; }
            void SendChar(wchar_t c) override { log.typed += c; }
            EditorLog& log;
        };
        return std::make_unique<Editor>(m_log);
    }
    RECT lastCell{};

private:
    EditorLog& m_log;
};

TEST_F(PropertyListModelTest, EditorOpensOverTheValueCellAndTakesTypedCharacters)
{
    EditorLog log;
    // AddItem returns the object it was given as its interface, so the cast back to the row's own
    // type is valid.
    auto* row = static_cast<EditorRow*>(model.AddItem(std::make_unique<EditorRow>(log)));
    // Selecting is enough to open the editor; no click is needed.
    model.OnSelChange(0);
    EXPECT_EQ(log.shown, 1);
    EXPECT_EQ(model.GetEditorRow(), 0);
    // The cell begins one pixel right of the divider and leaves one pixel free above and below:
    // the item from 0 to 20 becomes 1 to 19.
    EXPECT_EQ(row->lastCell.left, model.GetDividerX() + 1);
    EXPECT_EQ(row->lastCell.top, 1);
    EXPECT_EQ(row->lastCell.bottom, 19);
    EXPECT_TRUE(model.OnChar(L'x'));
    // The space is reported as handled, but it does not reach the editor, so x is the only
    // character typed.
    EXPECT_TRUE(model.OnChar(L' '));
    EXPECT_FALSE(model.OnChar(L'\r'));
    EXPECT_EQ(log.typed, L"x");
    // Scrolling closes the editor, and -1 then stands for no editor row.
    model.OnScroll();
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(model.GetEditorRow(), -1);
}

TEST(CPropertyItemTest, FormatsAndCopiesItsValue)
{
    struct Case {
        const char* Name;
        PropertyValue Value;
        std::wstring Text;
    };
    for (const Case& c : {Case{"empty", PropertyValue{}, L""}, Case{"text", PropertyValue{std::wstring(L"F/2.8")}, L"F/2.8"},
                          Case{"integer", PropertyValue{-42LL}, L"-42"}, Case{"real", PropertyValue{0.5}, L"0.5"}}) {
        SCOPED_TRACE(c.Name);
        CPropertyItem row(L"row");
        EXPECT_TRUE(row.AssignValue(c.Value));
        // Starts with other text, so the empty value has to overwrite it rather than leave it
        // alone.
        std::wstring text = L"old";
        EXPECT_TRUE(row.FormatValue(text));
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(row.FormatValueLength(), c.Text.size());
        // Holds a number beforehand, so that reading must replace the type as well as the value.
        PropertyValue out = 7LL;
        EXPECT_TRUE(row.ReadValue(&out));
        EXPECT_EQ(out, c.Value);
        // Without a place to write to, reading fails and returns false.
        EXPECT_FALSE(row.ReadValue(nullptr));
    }
    CPropertyItem row(L"row");
    row.AssignValue(std::wstring(L"x"));
    PropertyValue same;
    row.ReadValue(&same);
    // A value read from a row can be assigned to the same row again.
    EXPECT_TRUE(row.AssignValue(same));
    CCategoryProperty category(L"c");
    std::wstring text;
    // A category has no value, so there is nothing to format and the call returns false.
    EXPECT_FALSE(category.FormatValue(text));
    EXPECT_EQ(category.RowKind(), PROPKIND_CATEGORY);
    EXPECT_EQ(row.RowKind(), PROPKIND_VALUE);
}

} // namespace
} // namespace QV
