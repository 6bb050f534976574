// The search, date and tag boxes of the bar area, in a frame under the toolkit.
#include "mainframe/bars/search_boxes.h"

#include <gtest/gtest.h>

#include <set>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "base/application_settings.h"
#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_state.h"
#include "mainframe/bars/command_toolbar.h"
#include "platform/text.h"
#include "ui/dialogs/search_dlg_settings.h"
#include "ui/wx/menu_command_id.h"

namespace {

// Makes an item flagged as an image and puts the tag list into its m_image. Several tags are
// separated by semicolons.
QV::RefPtr<QV::FolderItem> TaggedImage(const std::wstring& tags)
{
    QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
    item->SetFlags(0, QV::FolderItem::Image);
    item->m_image->Tags = tags;
    return item;
}

// Runs the boxes on a real FolderState whose worker is a RecordingCoupling, so a search appears as
// a recorded line of text and finds no files. The order of the members matters: temp has to exist
// before HOME is pointed into it, and boxes is built last because it takes the frame, the folders
// and the settings.
class SearchBoxesTest : public ::testing::Test {
protected:
    SearchBoxesTest()
    {
        // HOME already names this directory, as the members are set up before this body; here it
        // is made to exist.
        std::filesystem::create_directories(temp.path / "home");
        // Attached before a test opens or searches anything, so that the requests to the worker
        // are recorded.
        folders.AttachWorkers(&coupling);
    }
    ~SearchBoxesTest() override { frame->Destroy(); }

    // Gives the indexes of the selected items, which follow the order in which a test added them.
    std::set<int> Selected()
    {
        std::set<int> selected;
        QV::RefPtr<QV::Folder> folder = folders.GetFolder();
        for (int i = 0; i < folder->GetCount(); ++i)
            if (folder->IsItemSelected(i))
                selected.insert(i);
        return selected;
    }
    // Sends the event a user's action would cause. ProcessEvent runs the handlers before it
    // returns, so a test can check the result on the next line.
    void Send(wxWindow& box, wxEventType type, const wxString& text = {})
    {
        wxCommandEvent event(type, box.GetId());
        event.SetEventObject(&box);
        event.SetString(text);
        box.GetEventHandler()->ProcessEvent(event);
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv home{"HOME", temp.Native("home")};
    QV::Test::RecordingCoupling coupling;
    FolderState folders;
    ApplicationSettings settings;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "boxes");
    SearchBoxes boxes{frame, folders, settings};
};

TEST_F(SearchBoxesTest, EachToolbarHoldsItsBoxesAndEndsInItsMenuButton)
{
    const struct {
        CommandToolbar* toolbar;
        UINT toolbarId;
        std::vector<wxWindow*> boxes;
        UINT menuCommand;
    } cases[] = {
        {boxes.GetSearchToolbar(), 30016, {boxes.GetSearchEdit()}, 40343},
        {boxes.GetDateToolbar(), 30020, {boxes.GetYearBox(), boxes.GetMonthBox()}, 40343},
        {boxes.GetTagToolbar(), 30018, {boxes.GetTagBox()}, 40344},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.toolbar->GetToolbarId(), c.toolbarId);
        // The band carries the label: the toolbar holds the boxes, then the button.
        EXPECT_EQ(c.toolbar->GetBoxes(), c.boxes) << c.toolbarId;
        // Stops the test on a wrong count, because entry 0 is read right after.
        ASSERT_EQ(c.toolbar->GetButtons().size(), 1u) << c.toolbarId;
        EXPECT_EQ(c.toolbar->GetButtons()[0].id, c.menuCommand) << c.toolbarId;
        EXPECT_EQ(c.toolbar->GetButtons()[0].dropDown, CommandTableRow::DropDown::Whole) << c.toolbarId;
        const wxRect button = *c.toolbar->GetButtonRect(0);
        // GetRight is the last column of the final box, so the button may not begin before that
        // column.
        EXPECT_GE(button.x, c.boxes.back()->GetRect().GetRight()) << c.toolbarId;
    }
    EXPECT_EQ(boxes.GetSearchEdit()->GetId(), 30017);
    EXPECT_EQ(boxes.GetTagBox()->GetId(), 30019);
    EXPECT_EQ(boxes.GetYearBox()->GetId(), 30021);
    EXPECT_EQ(boxes.GetMonthBox()->GetId(), 30022);
}

TEST_F(SearchBoxesTest, EnterInTheSearchEditSearchesTheOpenFolderForItsText)
{
    EXPECT_FALSE(boxes.HasFilterText());
    // ChangeValue sends no text event, so HasFilterText and GetSearchFilter must look at the edit
    // itself when they are asked.
    boxes.GetSearchEdit()->ChangeValue(L"harbour;*.png");
    EXPECT_TRUE(boxes.HasFilterText());
    const QV::SearchCriteria filter = boxes.GetSearchFilter();
    EXPECT_EQ(filter.Text, L"harbour;*.png");
    EXPECT_FALSE(filter.DateTaken);

    Send(*boxes.GetSearchEdit(), wxEVT_TEXT_ENTER);
    const std::vector<std::string> calls = coupling.Calls();
    ASSERT_FALSE(calls.empty());
    // Only the last call is compared, as others may come before it. The text reaches the worker
    // whole, with its semicolon and pattern.
    EXPECT_EQ(calls.back(), "StartDecodeThumbs 0 harbour;*.png");
}

// Enter in an emptied (or blank) search edit asks for no search: the open
// folder lists its own items again, where a search for nothing listed none.
TEST_F(SearchBoxesTest, EnterInAnEmptySearchEditListsTheOpenFolderAgain)
{
    std::filesystem::create_directories(temp.path / "photos");
    for (const char* name : {"a.jpg", "b.jpg", "c.png"})
        QV::Test::WriteText(temp.path / "photos" / name, name);
    ASSERT_TRUE(folders.OpenFolderPath(temp.Wide("photos")));
    ASSERT_EQ(folders.GetItemCount(), 3);
    for (const wchar_t* text : {L"", L"  \t "}) {
        SCOPED_TRACE(QV::Platform::WideToUtf8(text));
        // Each round begins with a real search that empties the list. The three items seen later
        // can then only come from the second Enter.
        boxes.GetSearchEdit()->ChangeValue(L"harbour");
        Send(*boxes.GetSearchEdit(), wxEVT_TEXT_ENTER);
        ASSERT_EQ(coupling.Calls().back(), "StartDecodeThumbs 0 harbour");
        // The search lists nothing yet (the fake worker finds nothing).
        ASSERT_EQ(folders.GetItemCount(), 0);

        boxes.GetSearchEdit()->ChangeValue(text);
        // Remembers how many calls there are, so the loop below looks only at those the second
        // Enter adds. There, rfind with position 0 tests whether a call starts with the given
        // name.
        const std::size_t before = coupling.Calls().size();
        Send(*boxes.GetSearchEdit(), wxEVT_TEXT_ENTER);
        EXPECT_EQ(folders.GetItemCount(), 3);
        EXPECT_EQ(folders.GetFolderPath(), temp.Wide("photos"));
        for (std::size_t i = before; i < coupling.Calls().size(); ++i)
            EXPECT_EQ(coupling.Calls()[i].rfind("StartDecodeThumbs", 0), std::string::npos) << coupling.Calls()[i];
    }
}

TEST_F(SearchBoxesTest, TheDateBoxesStartAtTheirFirstEntriesAndGiveTheChosenMonthAndYear)
{
    wxChoice& years = *boxes.GetYearBox();
    wxChoice& months = *boxes.GetMonthBox();
    // The year entries are counted back from the current UTC year, so the test asks for it and
    // holds in any year.
    const int thisYear = QV::CurrentUtcYear();
    // Entry 0 is this year and entry 9 is nine years back: with 2024 as the current year the list
    // ends at 2015. The months have one entry more than twelve, for "Any Month".
    ASSERT_EQ(years.GetCount(), 10u);
    ASSERT_EQ(months.GetCount(), 13u);
    EXPECT_EQ(years.GetSelection(), 0);
    EXPECT_EQ(months.GetSelection(), 0);
    EXPECT_EQ(months.GetString(0), L"Any Month");
    EXPECT_EQ(years.GetString(9), std::to_wstring(thisYear - 9));

    // Set after boxes was built, so the setting has to be read when the filter is asked for.
    settings.SearchByDate = true;
    // With an empty search edit there is still a filter: the date.
    EXPECT_TRUE(boxes.HasFilterText());
    // A year entry is the distance from this year, so entry 2 means two years ago. A month entry
    // is the month's own number, with 0 left for any month.
    const struct {
        int yearEntry;
        int monthEntry;
        uint32_t year;
        uint32_t month;  // 0: any month
    } cases[] = {
        {0, 0, static_cast<uint32_t>(thisYear), 0},
        {2, 3, static_cast<uint32_t>(thisYear - 2), 3},
        {9, 12, static_cast<uint32_t>(thisYear - 9), 12},
    };
    for (const auto& c : cases) {
        years.SetSelection(c.yearEntry);
        months.SetSelection(c.monthEntry);
        const QV::SearchCriteria filter = boxes.GetSearchFilter();
        EXPECT_TRUE(filter.DateTaken) << c.yearEntry;
        EXPECT_EQ(filter.Year, c.year) << c.yearEntry;
        EXPECT_EQ(filter.Month, c.month) << c.yearEntry;
        EXPECT_TRUE(filter.Text.empty());
    }
}

TEST_F(SearchBoxesTest, TheTagBoxRefillsOnDropDownAndAChoiceSelectsTheTaggedItems)
{
    QV::RefPtr<QV::Folder> folder = folders.GetFolder();
    // Starts from an empty folder, so the three items added next get the indexes 0, 1 and 2 that
    // the selection checks use.
    folder->Clear();
    folder->AddItem(TaggedImage(L"boats; Harbour"));
    folder->AddItem(TaggedImage(L"boats"));
    folder->AddItem(TaggedImage(L""));
    wxComboBox& box = *boxes.GetTagBox();
    // The old entry must disappear when the list is refilled, while the typed text must survive
    // it.
    box.Append(L"stale (7)");
    box.ChangeValue(L"typed");

    Send(box, wxEVT_COMBOBOX_DROPDOWN);
    // "boats" is on two items and "Harbour" on one. "Favourite" is offered with 0 although no item
    // has it, and capitals sort before small letters, which puts "boats" last.
    ASSERT_EQ(box.GetCount(), 3u);
    EXPECT_EQ(box.GetString(0), L"Favourite (0)");
    EXPECT_EQ(box.GetString(1), L"Harbour (1)");
    EXPECT_EQ(box.GetString(2), L"boats (2)");
    EXPECT_EQ(box.GetValue(), L"typed");

    // Without the setting a choice only fills the box.
    settings.AutoSelectTaggedImages = false;
    // SetSelection sends no event, so the choice is sent separately with the entry's text.
    box.SetSelection(2);
    Send(box, wxEVT_COMBOBOX, box.GetString(2));
    EXPECT_TRUE(Selected().empty());
    // The count is taken off the entry: "boats (2)" gives the tag "boats".
    EXPECT_EQ(boxes.GetTagText(), L"boats");

    settings.AutoSelectTaggedImages = true;
    Send(box, wxEVT_COMBOBOX, box.GetString(2));
    // Items 0 and 1 carry "boats". Item 0 matches although it has a second tag beside it.
    EXPECT_EQ(Selected(), (std::set<int>{0, 1}));
    // No item has this tag, so the earlier selection must be replaced by an empty one and not be
    // added to.
    Send(box, wxEVT_COMBOBOX, box.GetString(0));
    EXPECT_TRUE(Selected().empty());
}

} // namespace
