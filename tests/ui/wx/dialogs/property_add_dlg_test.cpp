/*
 * Runs the property dialog modally and checks the combo it fills: the order of its names, the
 * preselected item and the id handed back. RunDialog does a test's step inside the modal loop and
 * then sends OK or Cancel, so the combo is examined in the step and the resulting id after the
 * loop has ended. Sorting separates an item's index from its id, which is why the tests go through
 * IdAt instead of comparing indexes.
 */
#include "ui/wx/dialogs/property_add_dlg.h"

#include <gtest/gtest.h>

#include <wx/bmpcbox.h>

#include "base/wx/when_shown.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// The client data pointer holds the id itself and points to nothing. The cast goes through
// intptr_t because a 64-bit pointer cannot be cast straight to a narrower int.
int IdAt(wxBitmapComboBox* combo, unsigned int index)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(combo->GetClientData(index)));
}

int RunDialog(CPropertyAddDlg<1257>& dialog, const std::function<void()>& step, int answer)
{
    fx::WhenShown shown(dialog, [&] {
        // A fatal assertion in the step leaves only the step, so the click below is still sent and
        // DoModal still returns.
        step();
        wxCommandEvent click(wxEVT_BUTTON, answer);
        dialog.GetEventHandler()->ProcessEvent(click);
    });
    return dialog.DoModal(nullptr);
}

TEST(CPropertyAddDlg, ListsEveryPropertyByNameWithoutRegardToCaseAndPreselects)
{
    CPropertyAddDlg<1257> dialog(5);
    EXPECT_EQ(RunDialog(
                  dialog,
                  [&] {
                      wxBitmapComboBox* combo = dialog.GetCombo();
                      ASSERT_EQ(combo->GetCount(), 20u);
                      // Comparing neighbours is enough to prove the whole order, and names that
                      // differ only in case may stand either way round.
                      for (unsigned int i = 1; i < combo->GetCount(); ++i)
                          EXPECT_LE(combo->GetString(i - 1).CmpNoCase(combo->GetString(i)), 0)
                              << combo->GetString(i - 1) << " before " << combo->GetString(i);
                      ASSERT_NE(combo->GetSelection(), wxNOT_FOUND);
                      EXPECT_EQ(IdAt(combo, static_cast<unsigned int>(combo->GetSelection())), 5);
                  },
                  CPropertyAddDlgBase::IDOK),
              CPropertyAddDlgBase::IDOK);
    EXPECT_EQ(dialog.GetPropertyId(), 5);
}

TEST(CPropertyAddDlg, ThePreselectedPropertyIsSelectedWhereverItStands)
{
    // The first and the last property enumerated, and one in between.
    for (int id : {0, 18, 13}) {
        CPropertyAddDlg<1257> dialog(id);
        // No id is -1, so a combo without a selection fails the comparison below.
        int selected = -1;
        RunDialog(
            dialog,
            [&] {
                wxBitmapComboBox* combo = dialog.GetCombo();
                if (combo->GetSelection() != wxNOT_FOUND)
                    selected = IdAt(combo, static_cast<unsigned int>(combo->GetSelection()));
            },
            CPropertyAddDlgBase::IDCANCEL);
        EXPECT_EQ(selected, id);
    }
}

TEST(CPropertyAddDlg, WithNothingSelectedOkAnswersAsCancel)
{
    CPropertyAddDlg<1257> dialog(99);  // none of the properties
    bool noneSelected = false;
    EXPECT_EQ(RunDialog(
                  dialog, [&] { noneSelected = dialog.GetCombo()->GetSelection() == wxNOT_FOUND; },
                  CPropertyAddDlgBase::IDOK),
              CPropertyAddDlgBase::IDCANCEL);
    EXPECT_TRUE(noneSelected);
}

TEST(CPropertyAddDlg, OkAndCancelBothTakeTheSelection)
{
    for (int answer : {CPropertyAddDlgBase::IDOK, CPropertyAddDlgBase::IDCANCEL}) {
        CPropertyAddDlg<1257> dialog(0);
        int chosen = -1;
        EXPECT_EQ(RunDialog(
                      dialog,
                      [&] {
                          // wxWidgets sends no selection event for a selection set by code, so a
                          // dialog that relied on such events would miss this one.
                          dialog.GetCombo()->SetSelection(3);
                          chosen = IdAt(dialog.GetCombo(), 3);
                      },
                      answer),
                  answer);
        EXPECT_EQ(dialog.GetPropertyId(), chosen);
    }
}

TEST(CPropertyAddDlg, ANameGoesBeforeTheFirstGreaterOneWhateverItsCase)
{
    CPropertyAddDlg<1257> dialog(0);
    RunDialog(
        dialog,
        [&] {
            wxBitmapComboBox* combo = dialog.GetCombo();
            combo->Clear();
            int id = 100;
            // The ids run from 100 to 104. "B" is not less than "b", so it lands behind it and
            // before "c"; "a" likewise goes behind "A". That leaves "b", added first as 100, at
            // index 2.
            for (const wchar_t* name : {L"b", L"A", L"c", L"B", L"a"})
                dialog.AddPropertyItem(id++, name);
            std::vector<wxString> names;
            for (unsigned int i = 0; i < combo->GetCount(); ++i)
                names.push_back(combo->GetString(i));
            EXPECT_EQ(names, (std::vector<wxString>{"A", "a", "b", "B", "c"}));
            EXPECT_EQ(IdAt(combo, 2), 100);
        },
        CPropertyAddDlgBase::IDCANCEL);
}

} // namespace
