/*
 * Fills a choice and a combo box with the same numbers through their common item interface, and
 * checks the entries, their order and the selection.
 */
#include "base/wx/combo_helpers.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>

#include <memory>

#include "base/wx/frame_ptr.h"

namespace {

using QV::Test::FrameDeleter;

TEST(ComboHelpers, NumbersAreAddedOnceAndTheCurrentOneIsChosen)
{
    std::unique_ptr<wxFrame, FrameDeleter> frame(new wxFrame(nullptr, wxID_ANY, "combo"));
    auto* choice = new wxChoice(frame.get(), wxID_ANY);
    auto* combo = new wxComboBox(frame.get(), wxID_ANY);
    const int sizes[] = {8, 10, 10000, 12, -1};

    for (wxItemContainer* control : {static_cast<wxItemContainer*>(choice), static_cast<wxItemContainer*>(combo)}) {
        // The -1 ends the list and is not added, so four sizes plus the new 1000 make five
        // entries, with 1000 last at index 4. Short numbers are padded to four characters.
        QV::ComboFillNumbers(sizes, control, 1000);  // 1000 is not the entry of 10000
        ASSERT_EQ(control->GetCount(), 5u);
        EXPECT_EQ(control->GetString(0), "   8");
        EXPECT_EQ(control->GetString(2), "10000");
        EXPECT_EQ(control->GetString(4), "1000");
        EXPECT_EQ(control->GetSelection(), 4);

        QV::ComboFillNumbers(sizes, control, 12);  // nothing new: every value is there
        EXPECT_EQ(control->GetCount(), 5u);
        EXPECT_EQ(control->GetSelection(), 3);
        // Adding a number already there returns its existing index.
        EXPECT_EQ(QV::ComboAddNumber(control, 10), 1);
    }
}

} // namespace
