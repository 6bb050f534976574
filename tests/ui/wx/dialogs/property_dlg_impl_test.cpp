/*
 * Checks the editing of a property list on a page whose add dialog is replaced by scripted
 * answers. A test fills the fixture's target, builds a page over it, calls the page's handlers
 * directly and compares the rows, the selection and the number of change notices. The page edits
 * its own rows, and the target follows only when StoreList is called, so the tests look at both
 * sides. Pages are child windows of the fixture's frame and go with it.
 */
#include "ui/wx/dialogs/property_dlg_impl.h"

#include <gtest/gtest.h>

#include <deque>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include "base/application.h"
#include "base/process_globals.h"

namespace {

using namespace QV;

// A page over the property choice whose add dialog answers from a script.
class ScriptedPage : public wxPanel, public CPropertyDlgImpl {
public:
    // The controls and the rows are both set up in the constructor, so a new page can be examined
    // at once.
    ScriptedPage(wxWindow* parent, CArrayDWORD& target) : wxPanel(parent), CPropertyDlgImpl(target)
    {
        SetSizer(CreatePropertyControls(this, "Select information that is displayed under a thumbnail"));
        InitProperties();
    }

    std::deque<int> answers;  // ids the add dialog gives; none left: Cancel
    std::vector<int> offered; // the id each add dialog preselected
    int changes = 0;

protected:
    void OnPropertiesChanged() override { ++changes; }
    bool ChooseProperty(wxWindow*, int& id) override
    {
        // The offered id is recorded before the script is consulted, so a cancelled call counts
        // too. On Cancel the id is left as it came in.
        offered.push_back(id);
        if (answers.empty())
            return false;
        id = answers.front();
        answers.pop_front();
        return true;
    }
};

class CPropertyDlgImplTest : public ::testing::Test {
protected:
    ~CPropertyDlgImplTest() override { frame->Destroy(); }

    ScriptedPage& Page(std::initializer_list<DWORD> rows)
    {
        // The target is filled before the page is built over it. A second call in the same test
        // reuses the target and leaves the former page under the frame.
        target = CArrayDWORD(rows);
        page = new ScriptedPage(frame, target);
        return *page;
    }

    static std::vector<long> Selected(wxListView* list)
    {
        std::vector<long> rows;
        // GetFirstSelected gives -1 when nothing is selected, which yields an empty vector.
        for (long row = list->GetFirstSelected(); row != -1; row = list->GetNextSelected(row))
            rows.push_back(row);
        return rows;
    }

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "properties");
    CArrayDWORD target;
    ScriptedPage* page = nullptr;
};

TEST_F(CPropertyDlgImplTest, TheListShowsTheTargetsNamesInOrder)
{
    ScriptedPage& p = Page({2, 0, 99});
    wxListView* list = p.GetList();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0), wxString(g_Application.GetPropertyName(2)));
    EXPECT_EQ(list->GetItemText(1), "File Name");
    EXPECT_EQ(list->GetItemText(2), "") << "an id without a property";
    EXPECT_EQ(p.GetRows(), (CArrayDWORD{2, 0, 99}));
}

TEST_F(CPropertyDlgImplTest, AnEmptyListStoresAnEmptyList)
{
    ScriptedPage& p = Page({});
    EXPECT_EQ(p.GetList()->GetItemCount(), 0);
    // The target is made to differ from the empty page first; otherwise a StoreList that skipped
    // empty lists would pass unnoticed.
    target.Add(7);
    p.StoreList();
    EXPECT_EQ(target.GetSize(), 0);
}

TEST_F(CPropertyDlgImplTest, MovesAtTheEndsOrWithoutAMarkChangeNothing)
{
    const struct {
        const char* what;
        long mark;  // -1: none
        bool up;
    } cases[] = {
        {"up from the first row", 0, true},
        {"down from the last row", 2, false},
        {"up without a mark", -1, true},
        {"down without a mark", -1, false},
    };
    for (const auto& c : cases) {
        ScriptedPage& p = Page({1, 2, 3});
        if (c.mark >= 0) {
            // Selection and focus are separate states in a list control. The mark needs the focus,
            // so both are set, as a click would do.
            p.GetList()->Select(c.mark);
            p.GetList()->Focus(c.mark);
        }
        c.up ? p.OnMoveUp() : p.OnMoveDown();
        EXPECT_EQ(p.GetRows(), (CArrayDWORD{1, 2, 3})) << c.what;
        EXPECT_EQ(p.changes, 0) << c.what;
    }
}

TEST_F(CPropertyDlgImplTest, OnlyTheMarkedRowMovesAndTheOthersKeepTheirSelection)
{
    ScriptedPage& p = Page({1, 2, 3, 4});
    wxListView* list = p.GetList();
    for (long row : {0, 1, 2})
        list->Select(row);
    // Row 2, holding id 3, is the marked one of three selected rows. Moving up swaps it with id 2,
    // and as row 1 was selected as well, the selected set stays 0, 1, 2. Two moves down then take
    // id 3 from row 1 to row 3, making three changes in all.
    list->Focus(2);
    p.OnMoveUp();
    EXPECT_EQ(p.GetRows(), (CArrayDWORD{1, 3, 2, 4}));
    EXPECT_EQ(Selected(list), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(list->GetFocusedItem(), 1);
    EXPECT_EQ(p.changes, 1);
    p.OnMoveDown();
    p.OnMoveDown();
    EXPECT_EQ(p.GetRows(), (CArrayDWORD{1, 2, 4, 3}));
    EXPECT_EQ(list->GetFocusedItem(), 3);
    EXPECT_EQ(list->GetItemText(3), wxString(g_Application.GetPropertyName(3)));
    EXPECT_EQ(p.changes, 3);
    EXPECT_EQ(target, (CArrayDWORD{1, 2, 3, 4})) << "the target changes only when stored";
    p.StoreList();
    EXPECT_EQ(target, (CArrayDWORD{1, 2, 4, 3}));
}

TEST_F(CPropertyDlgImplTest, AddAppendsEvenAPropertyAlreadyListedAndOffersTheLastChosen)
{
    ScriptedPage& p = Page({5});
    // The first add is offered 0 and answers 5, the second is offered 5 and answers 8, and the
    // third is offered 8 but finds no answer left, so it adds no row and no change.
    p.answers = {5, 8};
    p.OnAdd();
    p.OnAdd();
    p.OnAdd();  // cancelled
    EXPECT_EQ(p.offered, (std::vector<int>{0, 5, 8}));
    EXPECT_EQ(p.GetRows(), (CArrayDWORD{5, 5, 8}));
    EXPECT_EQ(p.changes, 2);
    p.StoreList();
    EXPECT_EQ(target, (CArrayDWORD{5, 5, 8}));
}

TEST_F(CPropertyDlgImplTest, RemoveDeletesEverySelectedRow)
{
    ScriptedPage& p = Page({0, 1, 2, 3, 4});
    p.GetList()->Select(1);
    p.GetList()->Select(3);
    // Rows 3 and 4 are neighbours on purpose: deleting row 3 moves row 4 into its place, so a loop
    // that went on by the old indexes would miss it.
    p.GetList()->Select(4);
    p.OnRemove();
    EXPECT_EQ(p.GetRows(), (CArrayDWORD{0, 2}));
    EXPECT_TRUE(Selected(p.GetList()).empty());
}

} // namespace
