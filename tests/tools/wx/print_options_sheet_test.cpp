/*
 * Opens the print options sheet on a pair of settings objects, runs a step while it is open and
 * compares controls and settings. Values travel from the settings into the pages on opening, and
 * back on OK, while Cancel must leave them as they were. Each test sets its fields before Run,
 * since the sheet is built inside it, and each step ends by pressing OK or Cancel. Results are
 * read from the fixture's settings after Run has returned.
 */
#include "tools/wx/print_options_sheet.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "tests/ui/wx/dialogs/options_sheet_steps.h"
#include "tools/wx/print_options_pages.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// Positions of the pages in the sheet, used both as page indexes and as the stored
// PrintOptionsPage, so the order must match the sheet's.
enum Page { kLayout, kHeaders, kAnnotations };

class CPrintOptionsSheetTest : public ::testing::Test {
protected:
    // The sheet lives for this one call and works on the fixture's two settings objects, which
    // outlast it.
    int Run(const std::function<void(CPrintOptionsSheet&)>& step)
    {
        CPrintOptionsSheet sheet(print, application);
        return fx::RunSheet(sheet, step);
    }

    fx::TempFolder folder;
    // Keeps the user's own configuration out of the test. It must be declared after folder, whose
    // path it reads; being destroyed first, it lets go of the variable before the folder goes.
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    CPrintOptions print;
    ApplicationSettings application;
};

TEST_F(CPrintOptionsSheetTest, EveryPageOpensOnTheStoredValues)
{
    // Values that differ from what an untouched page would show, so that a control left unfilled
    // is noticed.
    print.Columns = 4;
    print.Rows = 1;
    print.PrintRotateBest = CPrintOptions::RotateLeft;
    print.PrintSelected = true;
    print.ShowHeader = false;
    print.Header = L"Page header";
    print.Footer = L"Page footer";
    print.Annotations = {2};
    // The sheet has to open on this page rather than on the first.
    application.PrintOptionsPage = kHeaders;
    Run([](CPrintOptionsSheet& sheet) {
        EXPECT_EQ(sheet.GetTitle(), "Print Options");
        EXPECT_EQ(sheet.GetActivePage(), kHeaders);
        EXPECT_FALSE(fx::PageControl<wxCheckBox>(sheet, kHeaders, CPrintOptionsHeader::IDC_SHOW_HEADER)->GetValue());
        // The test sets neither this field nor the page numbers, so both show their default, on.
        EXPECT_TRUE(fx::PageControl<wxCheckBox>(sheet, kHeaders, CPrintOptionsHeader::IDC_SHOW_FOOTER)->GetValue());
        EXPECT_TRUE(fx::PageControl<wxCheckBox>(sheet, kHeaders, CPrintOptionsHeader::IDC_PAGE_NUMBERS)->GetValue());
        EXPECT_EQ(fx::PageControl<wxTextCtrl>(sheet, kHeaders, CPrintOptionsHeader::IDC_HEADER)->GetValue(), "Page header");
        EXPECT_EQ(fx::PageControl<wxTextCtrl>(sheet, kHeaders, CPrintOptionsHeader::IDC_FOOTER)->GetValue(), "Page footer");
        // Numbers are padded with blanks to four characters, in the box as in its list.
        EXPECT_EQ(fx::PageControl<wxComboBox>(sheet, kLayout, CPrintOptionsLayout::IDC_COLUMNS)->GetValue(), "   4");
        auto* rows = fx::PageControl<wxComboBox>(sheet, kLayout, CPrintOptionsLayout::IDC_ROWS);
        EXPECT_EQ(rows->GetValue(), "   1");
        EXPECT_EQ(rows->GetString(0), "   1") << "a stored value below the list goes first";
        auto* rotate = fx::PageControl<wxChoice>(sheet, kLayout, CPrintOptionsLayout::IDC_ROTATE);
        // Stops here on a wrong count, before entries are read by index.
        ASSERT_EQ(rotate->GetCount(), 3u);
        EXPECT_EQ(rotate->GetString(0), "Don't rotate");
        EXPECT_EQ(rotate->GetString(2), "Rotate right");
        // Entry 1 stands for RotateLeft, between "Don't rotate" and "Rotate right".
        EXPECT_EQ(rotate->GetSelection(), 1);
        EXPECT_FALSE(fx::PageControl<wxCheckBox>(sheet, kLayout, CPrintOptionsLayout::IDC_ONE_PER_PAGE)->GetValue());
        EXPECT_TRUE(fx::PageControl<wxCheckBox>(sheet, kLayout, CPrintOptionsLayout::IDC_SELECTED)->GetValue());
        fx::SaveScreenshot(sheet, "print_options_layout.png");
        // The earlier pages were read without being activated. This one is brought to the front
        // before its rows are compared.
        sheet.SetActivePage(kAnnotations);
        EXPECT_EQ(dynamic_cast<CPrintOptionsAnnotations*>(sheet.GetPage(kAnnotations))->GetRows(), (CArrayDWORD{2}));
        fx::PressButton(sheet, IDCANCEL);
    });
}

TEST_F(CPrintOptionsSheetTest, OkStoresThePrintHeaderInThePrintSettings)
{
    // Kept for comparison: the web pages have a header of their own in the application settings,
    // and the print header must not end up there.
    const std::wstring webHeader = application.WebHeader;
    Run([](CPrintOptionsSheet& sheet) {
        fx::PageControl<wxTextCtrl>(sheet, kHeaders, CPrintOptionsHeader::IDC_HEADER)->SetValue("Proofs");
        fx::PageControl<wxCheckBox>(sheet, kHeaders, CPrintOptionsHeader::IDC_PAGE_NUMBERS)->SetValue(false);
        fx::PageControl<wxChoice>(sheet, kLayout, CPrintOptionsLayout::IDC_ROTATE)->SetSelection(2);
        // Not a number on purpose. OK still closes the sheet and the field becomes 0, as checked
        // below.
        fx::PageControl<wxComboBox>(sheet, kLayout, CPrintOptionsLayout::IDC_COLUMNS)->SetValue("x");
        fx::PageControl<wxCheckBox>(sheet, kLayout, CPrintOptionsLayout::IDC_ONE_PER_PAGE)->SetValue(true);
        fx::PressButton(sheet, IDOK);
    });
    EXPECT_EQ(print.Header, L"Proofs");
    EXPECT_EQ(application.WebHeader, webHeader);
    EXPECT_FALSE(print.ShowPageNumbers);
    // The list position chosen, 2, comes back as the enumerator.
    EXPECT_EQ(print.PrintRotateBest, CPrintOptions::RotateRight);
    EXPECT_EQ(print.Columns, 0);
    EXPECT_TRUE(print.PrintOnePerPage);
}

TEST_F(CPrintOptionsSheetTest, CancelKeepsEveryField)
{
    // A full copy, so the comparison at the end also catches a change in a field the step did not
    // touch.
    const CPrintOptions before = print;
    Run([](CPrintOptionsSheet& sheet) {
        // One edit on the headers page and two on the layout page, so a page that stored its
        // values too early would show up.
        fx::PageControl<wxTextCtrl>(sheet, kHeaders, CPrintOptionsHeader::IDC_FOOTER)->SetValue("changed");
        fx::PageControl<wxComboBox>(sheet, kLayout, CPrintOptionsLayout::IDC_ROWS)->SetValue("  12");
        fx::PageControl<wxCheckBox>(sheet, kLayout, CPrintOptionsLayout::IDC_SELECTED)->SetValue(true);
        fx::PressButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(print, before);
}

} // namespace
