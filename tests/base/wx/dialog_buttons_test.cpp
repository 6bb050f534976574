/*
 * Builds rows of dialog buttons on real dialogs and checks their order, labels, positions and the
 * ids that Enter and Escape stand for. The row makers create the buttons as children of the dialog
 * and return a sizer, which the test either hands to the dialog or deletes itself. Further tests
 * cover the choice of a dialog's parent and gaps that follow the font.
 */
#include "base/wx/dialog_buttons.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

#include "base/wx/dialog.h"

namespace {

// The fixed ids are valid items; the toolkit's stock ids and words beyond 16
// bits are not (a DialogButton with one of them does not compile).
static_assert(QV::IsDialogItemId(IDOK) && QV::IsDialogItemId(IDCANCEL) && QV::IsDialogItemId(IDHELP));
static_assert(!QV::IsDialogItemId(0) && !QV::IsDialogItemId(wxID_OK) && !QV::IsDialogItemId(wxID_CANCEL) &&
              !QV::IsDialogItemId(0x10000) && !QV::IsDialogItemId(-1));

// Lets a unique_ptr end a dialog through Destroy, the toolkit's way of ending top-level windows,
// instead of a plain delete.
struct DialogDeleter {
    void operator()(wxDialog* dialog) const { dialog->Destroy(); }
};

std::unique_ptr<QV::CDialog, DialogDeleter> MakeDialog()
{
    // The dialog is made in two steps: until Create succeeds there is no window to put buttons on.
    std::unique_ptr<QV::CDialog, DialogDeleter> dialog(new QV::CDialog);
    EXPECT_TRUE(dialog->Create(nullptr, wxID_ANY, "buttons"));
    return dialog;
}

// The buttons' ids in the order the sizer lays them out.
std::vector<int> ButtonIds(wxSizer& sizer)
{
    std::vector<int> ids;
    // Spacers and nested sizers hold no window and are left out.
    for (wxSizerItem* item : sizer.GetChildren())
        if (item->IsWindow())
            ids.push_back(item->GetWindow()->GetId());
    return ids;
}

constexpr int kExtraId = 1201;

TEST(MakeButtonRow, ExtraButtonsLeadAndTheClosingOnesEndTheRow)
{
    auto dialog = MakeDialog();
    wxSizer* row = QV::MakeButtonRow(*dialog, {.extra = {{kExtraId, L"&Open"}}});
    auto* all = new wxBoxSizer(wxVERTICAL);
    // From here the row belongs to the outer sizer, and that one to the dialog after SetSizer, so
    // this test deletes neither.
    all->Add(row, 0, wxEXPAND);
    dialog->SetSizer(all);
    dialog->SetClientSize(wxSize(600, 100));
    // Positions mean nothing before the layout has run; the width of 600 leaves room for the gap
    // checked below.
    dialog->Layout();

    EXPECT_EQ(ButtonIds(*row), (std::vector<int>{kExtraId, IDOK, IDCANCEL}));
    auto* extra = dynamic_cast<wxButton*>(dialog->FindWindow(kExtraId));
    auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(IDOK));
    auto* cancel = dynamic_cast<wxButton*>(dialog->FindWindow(IDCANCEL));
    ASSERT_TRUE(extra && ok && cancel);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(cancel->GetLabel(), "Cancel");
    EXPECT_EQ(dialog->GetDefaultItem(), ok);
    EXPECT_LT(extra->GetPosition().x + extra->GetSize().x, ok->GetPosition().x) << "the row stretches between";
    // Right edges are compared: a button at x 500 and 80 wide ends at 580, and so must the row.
    EXPECT_EQ(cancel->GetPosition().x + cancel->GetSize().x, row->GetPosition().x + row->GetSize().x);
    EXPECT_EQ(dialog->GetAffirmativeId(), IDOK);
    EXPECT_EQ(dialog->GetEscapeId(), IDCANCEL);
}

TEST(MakeButtonRow, TheDialogNamesItsDefaultAndEscapeButtons)
{
    auto dialog = MakeDialog();
    constexpr int kYes = IDYES, kNo = IDNO;
    wxSizer* column = QV::MakeButtonRow(*dialog, {.closing = {{kYes, L"&Yes"}, {kNo, L"&No"}, QV::kCancelButton},
                                                 .defaultId = kYes,
                                                 .escapeId = IDCANCEL,
                                                 .orientation = wxVERTICAL});
    EXPECT_EQ(ButtonIds(*column), (std::vector<int>{kYes, kNo, IDCANCEL}));
    EXPECT_EQ(dialog->GetDefaultItem(), dialog->FindWindow(kYes));
    EXPECT_EQ(dialog->GetEscapeId(), IDCANCEL);
    // This sizer was never given to the dialog, so it is deleted here; the buttons stay with the
    // dialog, their parent.
    delete column;
}

TEST(MakeOkCancelRow, MoreButtonsFollowCancel)
{
    auto dialog = MakeDialog();
    // The row is not set on the dialog either, so the unique_ptr frees it.
    std::unique_ptr<wxSizer> row(QV::MakeOkCancelRow(*dialog, {QV::kHelpButton}));
    EXPECT_EQ(ButtonIds(*row), (std::vector<int>{IDOK, IDCANCEL, IDHELP}));
    EXPECT_EQ(dialog->FindWindow(IDHELP)->GetLabel(), "&Help");
}

TEST(DialogParent, AGivenParentIsKept)
{
    auto dialog = MakeDialog();
    EXPECT_EQ(QV::DialogParent(dialog.get()), dialog.get());
}

TEST(SpacingPixels, TheGapsGrowWithTheFont)
{
    auto dialog = MakeDialog();
    const int related = QV::SpacingPixels(*dialog, QV::Spacing::Related);
    const int margin = QV::SpacingPixels(*dialog, QV::Spacing::Margin);
    EXPECT_GT(related, 0);
    EXPECT_GT(margin, related);
    // The margin is measured before and after doubling the font, as only the comparison is sure,
    // not a pixel count.
    dialog->SetFont(dialog->GetFont().Scaled(2.0F));
    EXPECT_GT(QV::SpacingPixels(*dialog, QV::Spacing::Margin), margin);
}

} // namespace
