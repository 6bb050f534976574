/*
 * Checks the status text that sums up a folder, and how the summary takes its remaining time from
 * the folder. Compose turns the plain fields into one of several sentences, so most cases fill the
 * fields by hand. ReadFolder fills them from a live folder and, during a thumbnail pass, makes the
 * folder work out an estimate.
 */
#include "ui/folder_summary.h"

#include <gtest/gtest.h>

#include "base/text_format.h"
#include "folder/folder.h"
#include "folder/folder_item.h"

namespace {

using QV::FolderSummary;

// Gives 12 images among 15 items; the times are in tenths of a second.
FolderSummary Folder(int32_t elapsed, int32_t remaining = 0, bool thumbnailing = false)
{
    FolderSummary summary;
    summary.imageCount = 12;
    summary.itemCount = 15;
    summary.arrangeName = L"Name";
    summary.elapsed = elapsed;
    summary.remaining = remaining;
    summary.thumbnailing = thumbnailing;
    return summary;
}

TEST(FolderSummaryTest, ComposeTellsLoadingTimeFromFiveSecondsAndTimeLeftWhileThumbnailing)
{
    struct Case {
        FolderSummary summary;
        std::wstring text;
    };
    // Searching outranks the times: neither the 8 seconds elapsed nor the 3 remaining appear in
    // the text.
    FolderSummary searching = Folder(80, 30, true);
    searching.searching = true;
    // One selected item keeps the folder's text; from two on, the selection is described instead.
    FolderSummary one = Folder(80);
    one.selectedCount = 1;
    FolderSummary two = Folder(80);
    two.selectedCount = 2;
    two.selectedItems = 2;
    two.selectedImages = 1;
    two.selectedSize = 2048;
    // Seconds are cut, not rounded: 95 tenths read as 9 and 123 as 12. The elapsed time appears
    // from 50 tenths on, so 49 shows none.
    const Case cases[] = {
        {Folder(49), L"12 Images, 15 Files by Name"},
        {Folder(50), L"12 Images, 15 Files by Name (5 Seconds)"},
        {Folder(123), L"12 Images, 15 Files by Name (12 Seconds)"},
        {Folder(0, 95, true), L"12 Images, 15 Files (9 Seconds Remaining)"},
        // No estimate yet: the elapsed or plain form.
        {Folder(60, 0, true), L"12 Images, 15 Files by Name (6 Seconds)"},
        {Folder(10, 0, true), L"12 Images, 15 Files by Name"},
        {Folder(60, QV::Folder::kNoEstimate, true), L"12 Images, 15 Files by Name (6 Seconds)"},
        // An estimate without thumbnailing is not shown.
        {Folder(10, 95, false), L"12 Images, 15 Files by Name"},
        {searching, L"Found 12 Images, 15 Files"},
        {one, L"12 Images, 15 Files by Name (8 Seconds)"},
        {two, L"Selected 1 Images, 2 Files or Folders, " + QV::FormatFileSize(2048)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.summary.Compose(), c.text);
}

TEST(FolderSummaryTest, ReadingAThumbnailingFolderMakesAnEstimate)
{
    QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
    for (int i = 0; i < 4; ++i)
        folder->AddItem(QV::RefPtr<QV::FolderItem>(new QV::RefObj<QV::FolderItem>()));
    folder->ResetLoadProgress();
    ASSERT_EQ(folder->GetRemainingEstimate(), QV::Folder::kNoEstimate);

    // Without a pass, reading leaves the folder's estimate unmade and reports 0 in place of the
    // kNoEstimate marker.
    FolderSummary idle;
    idle.ReadFolder(*folder);
    EXPECT_EQ(idle.remaining, 0);
    EXPECT_EQ(folder->GetRemainingEstimate(), QV::Folder::kNoEstimate);

    // A pass runs: the estimate is made from its progress, never "none yet".
    FolderSummary passing;
    // Has to be set before ReadFolder, which makes an estimate only for a running pass.
    passing.thumbnailing = true;
    passing.ReadFolder(*folder);
    EXPECT_GT(passing.remaining, 0);
    EXPECT_NE(passing.remaining, QV::Folder::kNoEstimate);
    // The estimate is kept in the folder as well as in the summary.
    EXPECT_EQ(folder->GetRemainingEstimate(), passing.remaining);

    // An empty folder's pass has nothing remaining: the plain summary stays.
    QV::RefPtr<QV::Folder> empty(new QV::RefObj<QV::Folder>());
    empty->ResetLoadProgress();
    FolderSummary emptyPass;
    emptyPass.thumbnailing = true;
    emptyPass.ReadFolder(*empty);
    EXPECT_EQ(emptyPass.remaining, 0);
    EXPECT_EQ(emptyPass.Compose().find(L"Remaining"), std::wstring::npos) << emptyPass.Compose();
}

} // namespace
