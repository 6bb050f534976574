/*
 * Drives the web options sheet through its own controls and checks which values reach the
 * settings. Each test hands Run a step that reads or changes controls on the pages and presses OK
 * or Cancel as its last act. The fixture's two settings objects are what the sheet opens on and
 * what it writes to, so tests fill them before Run and look at them after it. A test that needs
 * the former values copies them first.
 */
#include "web/wx/web_options_sheet.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "tests/ui/wx/dialogs/options_sheet_steps.h"
#include "web/wx/web_options_pages.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// These are the sheet's page indexes, passed to PageControl, SetActivePage and GetPage, so their
// order has to match the order of the pages in the sheet.
enum Page { kTemplate, kIndex, kAnnotations, kAdvanced };

class CWebOptionsSheetTest : public ::testing::Test {
protected:
    // Builds a new sheet for each call, so the settings must hold their starting values before Run
    // is called; the step sees the sheet only while RunSheet runs.
    int Run(const std::function<void(CWebOptionsSheet&)>& step)
    {
        CWebOptionsSheet sheet(web, application);
        return fx::RunSheet(sheet, step);
    }

    // Copies the drop-down's strings in order, so that one comparison covers count, order and
    // padding together.
    static std::vector<wxString> Entries(wxComboBox* combo)
    {
        std::vector<wxString> entries;
        for (unsigned int i = 0; i < combo->GetCount(); ++i)
            entries.push_back(combo->GetString(i));
        return entries;
    }

    fx::TempFolder folder;
    // Must stay below folder, whose path its initialiser reads; as members are destroyed in
    // reverse, it is also gone before the folder is.
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    CWebSettings web;
    ApplicationSettings application;
};

TEST_F(CWebOptionsSheetTest, EveryPageOpensOnTheStoredValues)
{
    // 20 lies outside the 2 to 16 columns the list offers, so the page has to add it; 3 rows and
    // the border of 4 show the same padding to four characters.
    web.ImageColumns = 20;
    web.ImageRows = 3;
    web.ImageBorderWidth = 4;
    web.Delay = 2500;
    web.Image = false;
    // Out of ascending order on purpose of the check below: GetRows must give {1, 0} back, not a
    // sorted list.
    web.Annotations = {1, 0};
    application.WebHeader = L"My pictures";
    application.WebFooter = L"Taken in 2026";
    Run([](CWebOptionsSheet& sheet) {
        EXPECT_EQ(sheet.GetTitle(), "Web Options");
        EXPECT_EQ(sheet.GetPageCount(), 4);
        EXPECT_FALSE(fx::PageControl<wxCheckBox>(sheet, kTemplate, CWebOptionsTemplate::IDC_IMAGE)->GetValue());
        EXPECT_TRUE(fx::PageControl<wxCheckBox>(sheet, kTemplate, CWebOptionsTemplate::IDC_BREADCRUMBS)->GetValue());
        auto* columns = fx::PageControl<wxComboBox>(sheet, kIndex, CWebOptionsIndex::IDC_COLUMNS);
        // Entries are right-aligned in four characters, as "   2" and "  16", and the stored 20
        // comes as one more entry at the end.
        std::vector<wxString> expected;
        for (int n = 2; n <= 16; ++n)
            expected.push_back(wxString::Format("%4d", n));
        expected.push_back("  20");
        EXPECT_EQ(Entries(columns), expected);
        EXPECT_EQ(columns->GetValue(), "  20");
        EXPECT_EQ(fx::PageControl<wxComboBox>(sheet, kIndex, CWebOptionsIndex::IDC_ROWS)->GetValue(), "   3");
        EXPECT_EQ(fx::PageControl<wxTextCtrl>(sheet, kIndex, CWebOptionsIndex::IDC_HEADER)->GetValue(), "My pictures");
        EXPECT_EQ(fx::PageControl<wxTextCtrl>(sheet, kIndex, CWebOptionsIndex::IDC_FOOTER)->GetValue(), "Taken in 2026");
        fx::SaveScreenshot(sheet, "web_options_index.png");
        auto* border = fx::PageControl<wxComboBox>(sheet, kAdvanced, CWebOptionsAdvanced::IDC_BORDER);
        EXPECT_EQ(border->GetCount(), 11u);
        EXPECT_EQ(border->GetValue(), "   4");
        EXPECT_EQ(fx::PageControl<wxTextCtrl>(sheet, kAdvanced, CWebOptionsAdvanced::IDC_DELAY)->GetValue(), "2500");
        sheet.SetActivePage(kAnnotations);
        auto* annotations = dynamic_cast<CWebOptionsAnnotations*>(sheet.GetPage(kAnnotations));
        ASSERT_NE(annotations, nullptr);
        EXPECT_EQ(annotations->GetRows(), (CArrayDWORD{1, 0}));
        EXPECT_EQ(annotations->GetHelpContext(), 0x2000Bu);
        fx::PressButton(sheet, IDCANCEL);
    });
}

// The sheet is as wide as its widest page (the template page's long check
// box), not only as its tabs: a page laid out narrower squeezes its controls
// below their own minimum, which GTK refuses with a critical warning.
TEST_F(CWebOptionsSheetTest, EveryPageHasRoomForItsControls)
{
    Run([](CWebOptionsSheet& sheet) {
        for (int index = 0; index < sheet.GetPageCount(); ++index) {
            sheet.SetActivePage(index);
            const COptionsPage* page = sheet.GetPage(index);
            ASSERT_NE(page->GetSizer(), nullptr);
            const wxSize room = page->GetClientSize();
            // The minimum is worked out by the sizer from the controls on the page, so the test
            // follows a changed page without sizes written here.
            const wxSize needed = page->GetSizer()->GetMinSize();
            EXPECT_GE(room.x, needed.x) << page->GetCaption();
            EXPECT_GE(room.y, needed.y) << page->GetCaption();
        }
        fx::PressButton(sheet, IDCANCEL);
    });
}

TEST_F(CWebOptionsSheetTest, OkStoresTypedValuesAndTextThatIsNoNumberAsZero)
{
    // The combo boxes take free text: "  12" is read past its blanks, "9" needs no padding, "abc"
    // becomes 0, and the delay "-300" keeps its sign.
    Run([](CWebOptionsSheet& sheet) {
        fx::PageControl<wxComboBox>(sheet, kIndex, CWebOptionsIndex::IDC_COLUMNS)->SetValue("  12");
        fx::PageControl<wxComboBox>(sheet, kIndex, CWebOptionsIndex::IDC_ROWS)->SetValue("9");
        fx::PageControl<wxTextCtrl>(sheet, kIndex, CWebOptionsIndex::IDC_HEADER)->SetValue("Gallery");
        fx::PageControl<wxComboBox>(sheet, kAdvanced, CWebOptionsAdvanced::IDC_BORDER)->SetValue("abc");
        fx::PageControl<wxTextCtrl>(sheet, kAdvanced, CWebOptionsAdvanced::IDC_DELAY)->SetValue("-300");
        fx::PageControl<wxCheckBox>(sheet, kTemplate, CWebOptionsTemplate::IDC_BREADCRUMBS)->SetValue(false);
        fx::PressButton(sheet, IDOK);
    });
    EXPECT_EQ(web.ImageColumns, 12);
    EXPECT_EQ(web.ImageRows, 9);
    EXPECT_EQ(web.ImageBorderWidth, 0);
    EXPECT_EQ(web.Delay, -300);
    EXPECT_FALSE(web.BreadCrumbs);
    EXPECT_EQ(application.WebHeader, L"Gallery") << "the gallery's header is the application's";
    // The test program has no templates folder: nothing chosen keeps the stored positions.
    EXPECT_EQ(web.TemplateSelection, CWebSettings().TemplateSelection);
    // The fixture's settings begin as a default CWebSettings, so a fresh one supplies the
    // positions that must still be there.
    EXPECT_EQ(web.StyleSheetSelection, CWebSettings().StyleSheetSelection);
    // The step changes controls on three pages but never calls SetActivePage, so the first page is
    // the one remembered.
    EXPECT_EQ(application.WebOptionsPage, static_cast<DWORD>(kTemplate));
}

TEST_F(CWebOptionsSheetTest, CancelKeepsEveryFieldTheHeaderAndFooterIncluded)
{
    web.TemplateSelection = 3;
    // A copy by value, taken before the sheet opens: comparing it whole afterwards also covers
    // fields this test does not touch.
    const CWebSettings before = web;
    const std::wstring header = application.WebHeader, footer = application.WebFooter;
    Run([](CWebOptionsSheet& sheet) {
        fx::PageControl<wxComboBox>(sheet, kIndex, CWebOptionsIndex::IDC_COLUMNS)->SetValue("5");
        fx::PageControl<wxTextCtrl>(sheet, kIndex, CWebOptionsIndex::IDC_HEADER)->SetValue("changed");
        fx::PageControl<wxTextCtrl>(sheet, kIndex, CWebOptionsIndex::IDC_FOOTER)->SetValue("changed");
        fx::PageControl<wxTextCtrl>(sheet, kAdvanced, CWebOptionsAdvanced::IDC_DELAY)->SetValue("1");
        fx::PageControl<wxCheckBox>(sheet, kTemplate, CWebOptionsTemplate::IDC_IMAGE)->SetValue(false);
        sheet.SetActivePage(kAnnotations);
        // The row is selected first because OnRemove is called directly here, without a click that
        // would have chosen one.
        dynamic_cast<CWebOptionsAnnotations*>(sheet.GetPage(kAnnotations))->GetList()->Select(0);
        dynamic_cast<CWebOptionsAnnotations*>(sheet.GetPage(kAnnotations))->OnRemove();
        fx::PressButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(web, before);
    EXPECT_EQ(application.WebHeader, header);
    EXPECT_EQ(application.WebFooter, footer);
    // The page index is stored even on Cancel. It lives in the application's settings, so the
    // comparison of web above does not cover it.
    EXPECT_EQ(application.WebOptionsPage, static_cast<DWORD>(kAnnotations)) << "the page shown last";
}

} // namespace
