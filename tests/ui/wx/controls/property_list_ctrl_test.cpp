/*
 * Drives a property list inside a real frame with two categories and four plain rows, and checks
 * what the window, its model and its parent agree on. The fixture's panel records each
 * notification's code and row and replies with `answer`, so a test can change the reply between
 * two clicks. Input comes as mouse, key and list box events handed straight to the list's event
 * handler. The rows count their own destruction in a map of the fixture, which has to outlive the
 * window. The last test reads pixels back from the drawn window.
 */
#include "ui/wx/controls/property_list_ctrl.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include "base/wx/drawn_window.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/wait_for.h"

namespace QV {
namespace {

// A read-only row that counts its deletions.
class CountedRow : public CPropertyReadOnlyItem {
public:
    CountedRow(const std::wstring& name, const std::wstring& value, std::map<std::wstring, int>& deletions)
        : CPropertyReadOnlyItem(name), m_deletions(deletions)
    {
        AssignValue(PropertyValue(value));
    }
    // The base part still exists while this body runs, so Name() can be called here. A missing map
    // entry starts at zero, so one deletion leaves exactly 1.
    ~CountedRow() override { ++m_deletions[Name()]; }

private:
    std::map<std::wstring, int>& m_deletions;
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

constexpr int kListId = 1048;

class CPropertyListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Property list", wxDefaultPosition, wxSize(360, 260));
        panel = new wxPanel(frame);
        list = new CPropertyListCtrl(panel, kListId, wxPoint(0, 0), wxSize(340, 220));
        list->SetListStyle(PLS_CATEGORIZED);
        // Bound to the panel rather than the list, so a recorded code proves that the event
        // reached the parent. `answer` is read afresh at each event. Events sent while the rows
        // are added are recorded too, which is why tests clear `codes` before they compare it.
        panel->Bind(EVT_PROPERTY_LIST_NOTIFY, [this](PropertyListEvent& event) {
            codes.push_back(event.GetCode());
            rows.push_back(event.GetRow());
            event.SetResult(answer);
        });
        // The list takes ownership; `camera` is a borrowed pointer that is good until the window
        // goes. Expanded, the rows are 0 Camera, 1 Make, 2 Model, 3 Exposure, 4 Aperture and 5
        // Shutter, and the tests use these indexes.
        camera = list->AddItem(std::make_unique<CountedCategory>(L"Camera", deletions));
        list->AddItem(std::make_unique<CountedRow>(L"Make", L"Quorvandale Optics", deletions));
        list->AddItem(std::make_unique<CountedRow>(L"Model", L"QV-2000 with a very long model name that does not fit", deletions));
        list->AddItem(std::make_unique<CountedCategory>(L"Exposure", deletions));
        list->AddItem(std::make_unique<CountedRow>(L"Aperture", L"F/2.8", deletions));
        list->AddItem(std::make_unique<CountedRow>(L"Shutter", L"1/250", deletions));
        frame->Show();
        ASSERT_TRUE(QV::Test::WaitFor([this] { return list->IsShownOnScreen() && list->GetClientSize().x > 0; }));
    }

    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
        // A top-level window is not deleted inside Destroy() but later, from the event loop.
        // Waiting here lets the row destructors run while `deletions` still exists.
        QV::Test::WaitFor([] { return wxTopLevelWindows.empty(); });
    }

    // Sends a mouse event at `x` in the list's client coordinates, halfway down the given row. No
    // pointer moves; the handler has finished when this returns.
    void Click(wxEventType type, int x, int row)
    {
        const wxRect rect = list->GetItemRect(static_cast<size_t>(row));
        wxMouseEvent event(type);
        event.SetEventObject(list);
        event.m_x = x;
        event.m_y = rect.y + rect.height / 2;
        list->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    CPropertyListCtrl* list = nullptr;
    IProperty* camera = nullptr;
    std::map<std::wstring, int> deletions;
    std::vector<int> codes;
    std::vector<IProperty*> rows;
    int answer = 0;
};

TEST_F(CPropertyListCtrlTest, NotificationsReachTheParentAndItsAnswerStopsTheClick)
{
    EXPECT_EQ(list->GetModel().GetDivider(), list->GetClientSize().x / 2);
    codes.clear();
    rows.clear();
    // The first press selects row 0, reports the button and collapses Camera, in that order. Make
    // and Model leave the list, so six rows become four.
    Click(wxEVT_LEFT_DOWN, 5, 0);
    EXPECT_EQ(codes, (std::vector<int>{PLN_SELCHANGE, PLN_LBUTTONDOWN, PLN_COLLAPSE}));
    EXPECT_EQ(rows.front(), camera);
    EXPECT_EQ(list->GetItemCount(), 4u) << "the list box follows the collapsed category";
    EXPECT_EQ(list->GetSelection(), 0);

    codes.clear();
    // Row 0 is already selected, so no selection change is expected, and the nonzero answer ends
    // the click before the category can expand.
    answer = 1;
    Click(wxEVT_LEFT_DOWN, 5, 0);
    EXPECT_EQ(codes, std::vector<int>{PLN_LBUTTONDOWN});
    EXPECT_EQ(list->GetItemCount(), 4u) << "the parent's answer keeps the category collapsed";
    answer = 0;
    Click(wxEVT_LEFT_DCLICK, 60, 0);
    EXPECT_EQ(list->GetItemCount(), 6u);
}

TEST_F(CPropertyListCtrlTest, TheDividerFollowsADragAndSpaceTogglesACategory)
{
    const int start = list->GetModel().GetDividerX();
    Click(wxEVT_LEFT_DOWN, start, 1);
    // A nonzero drag start shows that the press at the divider's x began a drag; without it the
    // move below would prove nothing.
    ASSERT_NE(list->GetModel().GetDragStart(), 0);
    wxMouseEvent move(wxEVT_MOTION);
    // Far to the right of a list 340 pixels wide, so the divider has to stop at its margin from
    // the right edge instead of following the pointer.
    move.m_x = 5000;
    list->GetEventHandler()->ProcessEvent(move);
    Click(wxEVT_LEFT_UP, 5000, 1);
    EXPECT_FALSE(list->HasCapture());
    EXPECT_EQ(list->GetModel().GetDividerX(), list->GetClientSize().x - kDividerMargin);

    list->SetSelection(0);
    // Setting a list box selection from code sends no event, so the model is told of it separately
    // before the space key acts on the selected row.
    list->GetModel().OnSelChange(0);
    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    list->GetEventHandler()->ProcessEvent(space);
    EXPECT_EQ(list->GetItemCount(), 4u);
    list->GetEventHandler()->ProcessEvent(space);
    EXPECT_EQ(list->GetItemCount(), 6u);
}

TEST_F(CPropertyListCtrlTest, KeyboardSelectionIsNotifiedWithItsRow)
{
    list->SetSelection(1);
    codes.clear();
    // Stands in for the event that the list box sends when the arrow keys move the selection; it
    // carries the list's own id and the new row.
    wxCommandEvent event(wxEVT_LISTBOX, kListId);
    event.SetEventObject(list);
    event.SetInt(1);
    list->GetEventHandler()->ProcessEvent(event);
    ASSERT_EQ(codes, std::vector<int>{PLN_SELCHANGE});
    EXPECT_EQ(rows.back()->Name(), L"Make");
}

TEST_F(CPropertyListCtrlTest, DestroyingTheWindowDeletesEveryRowOnce)
{
    // Takes Make and Model out of the shown rows first, so the test covers rows that the list box
    // no longer holds.
    list->Collapse(camera);
    frame->Destroy();
    // Keeps TearDown from destroying the frame a second time.
    frame = nullptr;
    ASSERT_TRUE(QV::Test::WaitFor([] { return wxTopLevelWindows.empty(); }));
    const std::map<std::wstring, int> once{{L"Camera", 1}, {L"Make", 1},    {L"Model", 1},
                                           {L"Exposure", 1}, {L"Aperture", 1}, {L"Shutter", 1}};
    // Comparing whole maps catches a row that was never deleted as well as one deleted twice.
    EXPECT_EQ(deletions, once);
}

// Packs a system colour as 0xRRGGBB, the form the drawn pixels are compared in: red 255, green
// 128, blue 0 gives 0xFF8000.
uint32_t DrawnColour(wxSystemColour index)
{
    const wxColour colour = wxSystemSettings::GetColour(index);
    return (static_cast<uint32_t>(colour.Red()) << 16) | (colour.Green() << 8) | colour.Blue();
}

// After the second category is collapsed four rows show, and nothing below
// them: the selected row's name on the highlight, the others' on the list's
// colour; the disabled row's value in the grey text colour, the others' in
// the text colour; a plus in the collapsed category's box, a minus in the
// expanded one's.
TEST_F(CPropertyListCtrlTest, ShowsTheSelectionADisabledValueAndACollapsedCategory)
{
    list->SetFocus();
    ASSERT_TRUE(QV::Test::WaitFor([this] { return list->HasFocus(); }));
    // Row 3 is Exposure. Without Aperture and Shutter it becomes the last of four rows.
    list->Collapse(list->GetModel().GetRow(3));
    list->SetSelection(1);
    list->GetModel().OnSelChange(1);
    list->GetModel().GetRow(2)->Enable(FALSE);
    list->Refresh();
    list->Update();
    ASSERT_EQ(list->GetItemCount(), 4u);
    const QV::Test::DrawnWindow drawn = QV::Test::DrawWindow(*list);
    const uint32_t background = DrawnColour(wxSYS_COLOUR_WINDOW);
    const uint32_t text = DrawnColour(wxSYS_COLOUR_WINDOWTEXT);
    const uint32_t grey = DrawnColour(wxSYS_COLOUR_GRAYTEXT);
    const int dividerX = list->GetModel().GetDividerX();
    const auto middle = [this](int row) {
        const wxRect rect = list->GetItemRect(static_cast<size_t>(row));
        return rect.y + rect.height / 2;
    };
    // Collects the distinct colours right of the divider in one row. A set is enough because the
    // checks ask whether a text colour occurs, not how often.
    const auto valueColours = [&](int row) {
        const wxRect rect = list->GetItemRect(static_cast<size_t>(row));
        std::set<uint32_t> colours;
        for (int y = rect.GetTop(); y < rect.GetBottom(); ++y)
            for (int x = dividerX + 1; x < drawn.width; ++x)
                colours.insert(drawn.At(x, y));
        return colours;
    };

    for (int row = 0; row < 4; ++row)  // the name cell's right end, clear of its text
        EXPECT_EQ(drawn.At(dividerX - 2, middle(row)), row == 1 ? DrawnColour(wxSYS_COLOUR_HIGHLIGHT) : background)
            << "row " << row;
    const std::set<uint32_t> enabled = valueColours(1);
    const std::set<uint32_t> disabled = valueColours(2);
    EXPECT_TRUE(enabled.contains(text));
    EXPECT_FALSE(enabled.contains(grey));
    EXPECT_TRUE(disabled.contains(grey));
    EXPECT_FALSE(disabled.contains(text));

    constexpr uint32_t kBlack = 0;  // the box and its sign
    // One pixel above the middle, the plus has its upright stroke and the minus has nothing. On
    // the middle line itself the minus is black.
    EXPECT_EQ(drawn.At(8, middle(3) - 1), kBlack) << "the collapsed category's plus";
    EXPECT_NE(drawn.At(8, middle(0) - 1), kBlack) << "the expanded category's minus";
    EXPECT_EQ(drawn.At(8, middle(0)), kBlack);

    int drawnBelow = 0;
    // GetBottom() is the last pixel line inside the row, so the empty area starts one below it.
    for (int y = list->GetItemRect(3).GetBottom() + 1; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            drawnBelow += drawn.At(x, y) != background ? 1 : 0;
    EXPECT_EQ(drawnBelow, 0);
    QV::Test::SaveScreenshot(*list, "property_list.png");
}

} // namespace
} // namespace QV
