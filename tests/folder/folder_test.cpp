/*
 * Checks the folder's item list in memory: which item is loaded next, how selection, focus and
 * order change, how finished thumbnail jobs are counted, and which items the animation tick steps.
 * Most tests build a folder from bare items, set flags by index, call one operation and read
 * flags, order or counts back. Jobs are completed by hand through BeginLoad and ItemLoaded, so the
 * outcome does not hang on a worker thread. One test does run a loader thread against a changing
 * list, and one lists real files. Item flags and reference counts are the state that most checks
 * rest on.
 */
#include "folder/folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "base/process_globals.h"
#include "folder/folder_item_loader.h"
#include "folder/folder_sort.h"
#include "folder/folder_tree.h"
#include "platform/file_handle.h"
#include "platform/file_time.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

// Builds a folder of bare items without files or pictures. An index named in both sets gets both
// flags, and an index outside the count is ignored because the loop never reaches it.
RefPtr<Folder> MakeFolder(int count, const std::set<int>& loaded = {}, const std::set<int>& pending = {})
{
    RefPtr<Folder> folder(new RefObj<Folder>());
    for (int i = 0; i < count; ++i) {
        RefPtr<FolderItem> item(new RefObj<FolderItem>());
        DWORD flags = 0;
        if (loaded.count(i))
            flags |= FolderItem::Loaded;
        if (pending.count(i))
            flags |= FolderItem::LoadPending;
        // The first argument holds the flags to clear and the second those to set. SetItemFlags on
        // the folder takes the two in the same order after the index.
        item->SetFlags(0, flags);
        folder->AddItem(item);
    }
    return folder;
}

// Finds an item by identity, not by content. The lock is held over the whole walk so that the
// count and the items belong to one state of the list; the index may be stale once the function
// has returned.
int IndexOf(Folder& folder, const FolderItem* item)
{
    CAutoLock lock(folder.GetLock());
    for (int i = 0; i < folder.GetCount(); ++i)
        if (folder.GetItem(i).get() == item)
            return i;
    return -1;
}

// A focused item that needs loading comes first; otherwise the scan goes round from its stored
// position and takes the first item that is neither loaded nor pending.
TEST(Folder, NextItemToLoadPicksTheFocusThenScansCircularly)
{
    struct Case {
        const char* name;
        int count;
        std::set<int> loaded, pending;
        int focus, scan;
        int expectedItem;  // -1: null
        int expectedScan;
    };
    // Worked cases: with 2 and 3 loaded of four, a scan from 2 passes the end and finds 0. A
    // position of 7 in a list of five starts at 7 mod 5 = 2. When nothing is found, the position
    // stays as it was, even the stale 5 of an empty list.
    const Case cases[] = {
        {"empty, no focus", 0, {}, {}, -1, 0, -1, 0},
        {"empty, stale focus and scan", 0, {}, {}, 3, 5, -1, 5},
        {"all loaded or pending", 4, {0, 1}, {2, 3}, 2, 1, -1, 1},
        {"no focus: scan from its position", 4, {}, {}, -1, 2, 2, 2},
        {"focus at the count is ignored", 4, {}, {}, 4, 1, 1, 1},
        {"focus beyond the count is ignored", 4, {}, {}, 9, 3, 3, 3},
        {"a negative focus other than -1 is ignored", 4, {}, {}, -2, 1, 1, 1},
        {"a far negative focus is ignored", 4, {0}, {}, -7, 0, 1, 1},
        {"loaded focus: scan from the position", 4, {1}, {}, 1, 3, 3, 3},
        {"pending focus: scan from the position", 4, {}, {1}, 1, 0, 0, 0},
        {"scan wraps past the end", 4, {2, 3}, {}, -1, 2, 0, 0},
        {"scan position beyond a shrunk list", 5, {}, {}, -1, 7, 2, 2},
        {"focus that needs loading wins", 10, {}, {}, 5, 0, 5, 5},
        {"the scan starts at its own position", 3, {}, {}, -1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        RefPtr<Folder> folder = MakeFolder(c.count, c.loaded, c.pending);
        // Focus and scan position are set without regard to the count, which is how a list that
        // has shrunk since they were stored is imitated.
        folder->SetFocus(c.focus);
        folder->SetScanPosition(c.scan);
        const RefPtr<FolderItem> item = folder->NextItemToLoad();
        EXPECT_EQ(item.IsNull() ? -1 : IndexOf(*folder, item.get()), c.expectedItem) << c.name;
        // The position rests on the chosen item, not after it. As the choice marks nothing, a
        // second call would give the same item until someone begins its load.
        EXPECT_EQ(folder->GetScanPosition(), c.expectedScan) << c.name;
        if (!item.IsNull()) {
            EXPECT_EQ(item->GetFlags(), 0u) << c.name << ": the choice marks nothing";
        }
    }
}

TEST(Folder, ScanContinuesAfterAMarkedFocusedItem)
{
    RefPtr<Folder> folder = MakeFolder(10);
    folder->SetFocus(5);
    FolderItemLoader job(SIZE{100, 100});
    RefPtr<FolderItem> first = folder->NextItemToLoad();
    ASSERT_EQ(IndexOf(*folder, first.get()), 5);
    // BeginLoad is what takes item 5 out of the running. The focus no longer needs loading, so the
    // next choice scans on from 5 and stops at 6.
    ASSERT_TRUE(first->BeginLoad(job));
    RefPtr<FolderItem> second = folder->NextItemToLoad();
    EXPECT_EQ(IndexOf(*folder, second.get()), 6);
    EXPECT_EQ(folder->GetScanPosition(), 6);

    folder->SetItemFlags(9, 0, FolderItem::Loaded);  // a refresh that found a changed file clears it again
    folder->SetItemFlags(9, FolderItem::Loaded, 0);
    // The focus is still on the pending item 5, so the choice falls to the scan. Item 6 is
    // unloaded too, but starting at 9 finds 9 first.
    folder->SetScanPosition(9);
    EXPECT_EQ(IndexOf(*folder, folder->NextItemToLoad().get()), 9);
}

TEST(Folder, CopyItemsKeepsEveryItemAliveAndReleasesOneReferenceEach)
{
    EXPECT_TRUE(MakeFolder(0)->CopyItems().empty());

    RefPtr<Folder> folder = MakeFolder(3);
    // The vector returned here dies at the end of the statement, so it adds nothing to the count
    // checked next.
    RefPtr<FolderItem> watched = folder->CopyItems().at(1);
    EXPECT_EQ(watched->RefCount(), 2);  // the list and this holder
    {
        std::vector<RefPtr<FolderItem>> copy = folder->CopyItems();
        EXPECT_EQ(watched->RefCount(), 3);
        // Clear drops the list's reference alone: the count goes from 3 to 2, and the copied
        // vector keeps the items usable after the folder has let them go.
        folder->Clear();
        EXPECT_EQ(folder->GetCount(), 0);
        EXPECT_EQ(folder->GetFocus(), -1);
        EXPECT_EQ(watched->RefCount(), 2);
        ASSERT_EQ(copy.size(), 3u);
        EXPECT_EQ(copy[1].get(), watched.get());
        for (const auto& item : copy)
            EXPECT_GE(item->RefCount(), 1);
    }
    EXPECT_EQ(watched->RefCount(), 1);
}

// The two resets differ. ResetLoadProgress moves the scan to 0 and forgets the estimate but leaves
// the counts; Clear empties the list, its counts and the focus but leaves the scan position.
TEST(Folder, ClearKeepsTheScanPositionAndResetLoadProgressRestartsIt)
{
    RefPtr<Folder> folder = MakeFolder(4, {0, 3});
    // Item 1 is an image that is not loaded, so the loaded count of 2 and the image count of 1
    // come from different items.
    folder->SetItemFlags(1, 0, FolderItem::Image);
    EXPECT_EQ(folder->GetLoadedCount(), 2);
    folder->SetScanPosition(3);
    folder->SetFocus(2);
    folder->ResetLoadProgress();
    EXPECT_EQ(folder->GetScanPosition(), 0);
    EXPECT_EQ(folder->GetLoadedCount(), 2);
    EXPECT_EQ(folder->GetImageCount(), 1);
    EXPECT_EQ(folder->GetRemainingEstimate(), Folder::kNoEstimate);

    folder->SetScanPosition(3);
    folder->Clear();
    EXPECT_EQ(folder->GetScanPosition(), 3);
    EXPECT_EQ(folder->GetFocus(), -1);
    EXPECT_EQ(folder->GetLoadedCount(), 0);
    // A negative position is stored as 0, unlike one beyond the end, which is kept and wrapped
    // when the scan uses it.
    folder->SetScanPosition(-4);
    EXPECT_EQ(folder->GetScanPosition(), 0);
}

QV_TEST_STARTS_THREADS(Folder, EveryItemLoadsExactlyOnceWhileTheListIsClearedAndMerged);

// A loader thread takes items while another thread clears the folder, merges
// the same items back in another order and moves the focus.
TEST(Folder, EveryItemLoadsExactlyOnceWhileTheListIsClearedAndMerged)
{
    constexpr int kItems = 300;
    RefPtr<Folder> folder = MakeFolder(kItems);
    // These references keep the items alive while the folder is empty, so the raw pointers used as
    // keys below stay valid and no address is used twice.
    const std::vector<RefPtr<FolderItem>> all = folder->CopyItems();
    std::atomic<bool> merging{true};
    // Only the loader thread touches this map until it is joined, so it needs no lock.
    std::map<const FolderItem*, int> loads;

    std::thread loader([&] {
        for (;;) {
            // Read before the list is searched. If it were read after an empty result, the last
            // merge could finish in between and the loader would leave with items still unloaded.
            const bool lastPass = !merging.load();
            RefPtr<FolderItem> item = folder->NextItemToLoad();
            if (item.IsNull()) {
                if (lastPass)
                    return;
                std::this_thread::yield();
                continue;
            }
            FolderItemLoader job(SIZE{100, 100});
            bool accepted;
            {
                // Choosing and marking are separate steps, so the item may have left the list by
                // now. The load is claimed under the folder's lock, and a refusal sends the loop
                // back to choose again.
                CAutoLock lock(folder->GetLock());
                accepted = item->BeginLoad(job);
            }
            if (!accepted)
                continue;
            ++loads[item.get()];
            CAutoLock lock(folder->GetLock());
            item->EndLoad(job);
        }
    });

    // The fixed seed repeats the same sequence of numbers on each run; how the two threads
    // interleave still varies.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<RefPtr<FolderItem>> items = folder->CopyItems();
        folder->Clear();
        if (round % 3 == 0)
            std::this_thread::yield();  // let the loader see an empty folder now and then
        if (items.size() < all.size())
            items = all;
        std::shuffle(items.begin(), items.end(), random);
        for (const auto& item : items)
            folder->AddItem(item);
        // The remainder is 0 to 304, so the focus is -1 to 303: none, a real item, or up to four
        // places beyond the list.
        folder->SetFocus(static_cast<int>(random() % (kItems + 5)) - 1);
    }
    // Set only after the last item is back in the list, which is what lets the loader trust an
    // empty result on its last pass.
    merging = false;
    loader.join();

    // Equal sizes mean that no item was missed; the counts of 1 below mean that none was loaded
    // twice.
    ASSERT_EQ(loads.size(), all.size());
    for (const auto& [item, count] : loads)
        EXPECT_EQ(count, 1);
    for (const auto& item : all)
        EXPECT_EQ(item->GetFlags() & (FolderItem::Loaded | FolderItem::LoadPending), FolderItem::Loaded);
    EXPECT_EQ(folder->CountLoaded(), kItems);
}


// The indexes of the items whose flags hold all of `flags`.
std::set<int> ItemsWith(Folder& folder, DWORD flags)
{
    std::set<int> found;
    // No lock is held across this walk, so the result is one consistent state only while no other
    // thread changes the list.
    for (int i = 0; i < folder.GetCount(); ++i)
        if ((folder.GetItemFlags(i) & flags) == flags)
            found.insert(i);
    return found;
}

TEST(Folder, SelectFollowsTheMouseKeys)
{
    struct Case {
        const char* name;
        std::set<int> selected;
        int focus;
        int index;
        DWORD keys;
        std::set<int> expectedSelected;
        int expectedFocus;
        std::set<int> expectedChanged;
    };
    // For the range 2 to 5 with 0 and 3 selected, control-shift turns 3 off and 2, 4 and 5 on, and
    // 0 is not touched. A plain control click also marks the old focus as changed, since it loses
    // the focus. A shift click without a usable focus acts as a plain click.
    const Case cases[] = {
        {"plain click selects only the item", {1, 4}, 1, 3, 0, {3}, 3, {1, 3, 4}},
        {"plain click on the focus", {1, 4}, 3, 3, 0, {3}, 3, {1, 3, 4}},
        {"control toggles one item on", {1}, 1, 3, MK_CONTROL, {1, 3}, 3, {1, 3}},
        {"control toggles one item off", {1, 3}, 1, 3, MK_CONTROL, {1}, 3, {1, 3}},
        {"shift selects the range from the focus", {0}, 2, 5, MK_SHIFT, {2, 3, 4, 5}, 5, {0, 2, 3, 4, 5}},
        {"shift selects a range backwards", {}, 5, 2, MK_SHIFT, {2, 3, 4, 5}, 2, {2, 3, 4, 5}},
        {"shift without focus selects only the item", {0}, -1, 4, MK_SHIFT, {4}, 4, {0, 4}},
        {"shift on the focus keeps only it", {1, 2}, 2, 2, MK_SHIFT, {2}, 2, {1, 2}},
        {"control-shift toggles the range and keeps the rest",
         {0, 3}, 2, 5, MK_SHIFT | MK_CONTROL, {0, 2, 4, 5}, 5, {2, 3, 4, 5}},
        {"shift from a focus beyond a shrunk list", {1}, 9, 3, MK_SHIFT, {3}, 3, {1, 3}},
        {"shift from a bad negative focus", {1}, -4, 3, MK_SHIFT, {3}, 3, {1, 3}},
        {"index -1 changes nothing", {1}, 2, -1, 0, {1}, 2, {}},
        {"index at the count changes nothing", {1}, 2, 6, MK_SHIFT, {1}, 2, {}},
    };
    for (const Case& c : cases) {
        RefPtr<Folder> folder = MakeFolder(6);
        for (const int i : c.selected)
            folder->SetItemFlags(i, 0, FolderItem::Selected);
        // In the cases with an index outside the list Select changes nothing, so what
        // IsAnySelected is to answer must already be right before the call.
        folder->UpdateAnySelected();
        folder->SetFocus(c.focus);
        folder->Select(c.index, c.keys);
        EXPECT_EQ(ItemsWith(*folder, FolderItem::Selected), c.expectedSelected) << c.name;
        EXPECT_EQ(folder->GetFocus(), c.expectedFocus) << c.name;
        // Setting up the selection leaves the Changed flag clear, so the marks found here come
        // from Select.
        EXPECT_EQ(ItemsWith(*folder, FolderItem::Changed), c.expectedChanged) << c.name;
        EXPECT_EQ(folder->IsAnySelected(), !c.expectedSelected.empty()) << c.name;
        EXPECT_EQ(folder->GetSelectedCount(), static_cast<int>(c.expectedSelected.size())) << c.name;
    }
}

TEST(Folder, MoveSelectedPutsTheSelectionAtTheIndexInItsOrder)
{
    struct Case {
        const char* name;
        std::set<int> selected;
        int index;
        std::vector<int> expectedOrder;  // the items by their first index
    };
    // The index counts places in the list before the move. With 0 and 4 selected and index 2, item
    // 1 stays ahead, then come 0 and 4, then 2 and 3. An index inside the selection, as in 1 and 2
    // moved to 2, leaves the order alone.
    const Case cases[] = {
        {"to the end", {1, 3}, 5, {0, 2, 4, 1, 3}},
        {"to the start", {1, 3}, 0, {1, 3, 0, 2, 4}},
        {"into the middle", {0, 4}, 2, {1, 0, 4, 2, 3}},
        {"before one of them", {1, 2}, 2, {0, 1, 2, 3, 4}},
        {"beyond the end is the end", {0}, 99, {1, 2, 3, 4, 0}},
        {"before the start is the start", {4}, -3, {4, 0, 1, 2, 3}},
        {"nothing selected", {}, 2, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        RefPtr<Folder> folder = MakeFolder(5);
        const std::vector<RefPtr<FolderItem>> before = folder->CopyItems();
        for (const int i : c.selected)
            folder->SetItemFlags(i, 0, FolderItem::Selected);
        folder->SetFocus(1);
        folder->MoveSelected(c.index);
        std::vector<int> order;
        // Each entry is the item's place before the move, found by identity, so the list reads as
        // new order in terms of old indexes.
        for (const auto& item : folder->CopyItems())
            order.push_back(static_cast<int>(std::find(before.begin(), before.end(), item) - before.begin()));
        EXPECT_EQ(order, c.expectedOrder) << c.name;
        // The focus is a plain index and does not follow its item; the focus mark tested next
        // exists for that.
        EXPECT_EQ(folder->GetFocus(), 1) << c.name;
    }
}

TEST(Folder, TheFocusMarkFollowsTheFocusedItemThroughAReorder)
{
    RefPtr<Folder> folder = MakeFolder(4);
    folder->SetFocus(2);
    EXPECT_EQ(folder->MarkFocus(), 2);
    folder->SetItemFlags(0, 0, FolderItem::Selected);
    folder->MoveSelected(4);  // item 2 becomes item 1
    // With the focus gone, the answer below can only come from the mark on the item. Taking the
    // mark also removes it, so a second take finds none.
    folder->SetFocus(-1);
    EXPECT_EQ(folder->TakeFocusMark(), 1);
    EXPECT_EQ(folder->TakeFocusMark(), -1);

    folder->SetFocus(7);  // beyond the list: nothing is marked
    // The return value is the focus as stored, even when it names no item, so it does not tell
    // whether a mark was set.
    EXPECT_EQ(folder->MarkFocus(), 7);
    EXPECT_EQ(folder->TakeFocusMark(), -1);
}

// Gives an item flagged as an image whose picture has no pages; tags and photo id are set
// directly, without a file or a load.
RefPtr<FolderItem> ImageItem(const std::wstring& tags = L"", const std::wstring& photoId = L"")
{
    RefPtr<FolderItem> item(new RefObj<FolderItem>());
    item->SetFlags(0, FolderItem::Image);
    item->m_image->Tags = tags;
    item->m_image->Flickr = photoId;
    return item;
}

TEST(Folder, TagsAreCountedAndSelectedOverImagesOnly)
{
    RefPtr<Folder> folder(new RefObj<Folder>());
    folder->AddItem(ImageItem(L"Harbour; boats"));
    // Spaces around a tag are dropped and the empty piece after the last semicolon is no tag, so
    // this adds one to boats and one to sunset.
    folder->AddItem(ImageItem(L" boats ;sunset;"));
    RefPtr<FolderItem> notAnImage = ImageItem(L"boats");
    notAnImage->SetFlags(FolderItem::Image, 0);
    folder->AddItem(notAnImage);
    RefPtr<FolderItem> subFolder = ImageItem(L"boats");
    // Still flagged as an image and tagged, but the folder attribute alone keeps it out of both
    // the count and the selection.
    subFolder->m_shellAttributes = SFGAO_FOLDER;
    folder->AddItem(subFolder);
    folder->AddItem(ImageItem());

    // The stale entry must vanish: CountTags replaces what the map held instead of adding to it.
    TagCountMap counts{{L"stale", 9}};
    folder->CountTags(counts);
    EXPECT_EQ(counts, (TagCountMap{{L"Harbour", 1}, {L"boats", 2}, {L"sunset", 1}}));

    // Item 4 has no tags. Selecting by tag replaces the selection, so it must end up deselected,
    // and the tag is matched without regard to case.
    folder->SetItemFlags(4, 0, FolderItem::Selected);
    folder->SelectTagged(L"BOATS");
    EXPECT_EQ(ItemsWith(*folder, FolderItem::Selected), (std::set<int>{0, 1}));
    EXPECT_TRUE(ItemsWith(*folder, FolderItem::Changed).empty());
}

TEST(Folder, SelectionOperationsAndTheirStatistics)
{
    RefPtr<Folder> folder(new RefObj<Folder>());
    folder->AddItem(ImageItem(L"", L"12345"));
    folder->AddItem(ImageItem());
    folder->AddItem(MakeFolder(1)->CopyItems()[0]);
    for (int i = 0; i < 3; ++i) {
        CAutoLock lock(folder->GetLock());
        // Sizes of 2^32, 2^33 and 2^34 bytes. The first two add up to 12884901888, whose low 32
        // bits are all zero, so a total cut to 32 bits would show as 0.
        folder->GetItem(i)->m_size = uint64_t{1} << (32 + i);
    }

    folder->SelectImages();
    EXPECT_EQ(ItemsWith(*folder, FolderItem::Selected), (std::set<int>{0, 1}));
    int count = 0, images = 0;
    uint64_t size = 0;
    folder->GetSelectionStats(count, images, size);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(images, 2);
    EXPECT_EQ(size, (uint64_t{1} << 32) + (uint64_t{1} << 33));

    folder->InvertSelection();
    EXPECT_EQ(ItemsWith(*folder, FolderItem::Selected), (std::set<int>{2}));
    // Only item 0 has a photo id. The earlier selection of item 2 is replaced, not extended.
    folder->SelectOnPhotoService();
    EXPECT_EQ(ItemsWith(*folder, FolderItem::Selected), (std::set<int>{0}));
    folder->SelectAll();
    EXPECT_EQ(folder->GetSelectedCount(), 3);
    EXPECT_TRUE(folder->IsAnySelected());
    folder->InvertSelection();
    EXPECT_FALSE(folder->IsAnySelected());
    std::string uris;
    // With nothing selected, asking for the selection's object fails and its attributes are 0.
    EXPECT_EQ(folder->GetUIObjectOfSelected(uris), E_FAIL);
    EXPECT_EQ(folder->GetSelectedAttributes(), 0u);
}

// A finished job of the item's copy, as the thumbnail worker hands it back.
void FinishJob(Folder& folder, const RefPtr<FolderItem>& item, bool decoded)
{
    FolderItemLoader job(SIZE{100, 100});
    {
        CAutoLock lock(folder.GetLock());
        // A failed ASSERT leaves only this helper, not the test that called it. The lock is
        // released before ItemLoaded is called below.
        ASSERT_TRUE(item->BeginLoad(job));
    }
    // No worker runs the job, so its outcome is filled in by hand. Without this mark ItemLoaded
    // would ignore the job.
    job.m_attempted = true;
    job.m_imageLoaded = decoded;
    if (decoded)
        job.m_item.m_image->Create(4, 4, PixelFormat24);
    folder.ItemLoaded(job, item);
}

TEST(Folder, ItemLoadedCountsOnlyTheJobOfThatItem)
{
    RefPtr<Folder> folder = MakeFolder(3);
    folder->ResetLoadProgress();
    EXPECT_EQ(folder->GetLoadedPercent(), 0);
    const std::vector<RefPtr<FolderItem>> items = folder->CopyItems();

    FinishJob(*folder, items[0], true);
    EXPECT_EQ(folder->GetItemFlags(0), FolderItem::Loaded | FolderItem::Image | FolderItem::Changed);
    EXPECT_EQ(items[0]->m_image->Pages.size(), 1u);
    // A failed decode still counts as loaded, so the item is not chosen again, but it does not
    // become an image.
    FinishJob(*folder, items[1], false);
    EXPECT_EQ(folder->GetItemFlags(1), FolderItem::Loaded | FolderItem::Changed);
    EXPECT_EQ(folder->GetLoadedCount(), 2);
    EXPECT_EQ(folder->GetImageCount(), 1);
    // Two of three is 66.7 percent, rounded to the nearest whole number.
    EXPECT_EQ(folder->GetLoadedPercent(), 67);

    // A job that never ran, and a job of another item, change nothing.
    FolderItemLoader idle(SIZE{100, 100});
    // This job has the right serial number but was never attempted; the next one was attempted but
    // carries no matching serial number. Both conditions are needed before a result is taken over.
    idle.m_item.m_serialNumber = items[2]->m_serialNumber;
    folder->ItemLoaded(idle, items[2]);
    FolderItemLoader other(SIZE{100, 100});
    other.m_attempted = true;
    other.m_imageLoaded = true;
    folder->ItemLoaded(other, items[2]);
    EXPECT_EQ(folder->GetItemFlags(2), 0u);
    EXPECT_EQ(folder->GetLoadedCount(), 2);
    EXPECT_EQ(items[2]->RefCount(), 2);  // the list and this copy: the hand-back released its own

    // Only the Loaded flags go. The image flag of item 0 remains, so a folder waiting to be
    // reloaded still knows its images.
    folder->ResetLoaded();
    EXPECT_EQ(folder->CountLoaded(), 0);
    EXPECT_EQ(folder->CountImages(), 1);
}

TEST(Folder, TheFirstEstimateAfterARestartIsItsOwnSample)
{
    // An empty folder has no percentage and gives -1, which differs from the 0 of a folder where
    // nothing is loaded yet.
    EXPECT_EQ(MakeFolder(0)->GetLoadedPercent(), -1);

    RefPtr<Folder> folder = MakeFolder(4);
    folder->ResetLoadProgress();
    EXPECT_EQ(folder->GetRemainingEstimate(), Folder::kNoEstimate);
    // This and the estimates below expect hardly any time to pass since the restart.
    EXPECT_EQ(folder->GetElapsedTenths(), 0);
    // Nothing loaded yet: the sample is the least one, not half of "none yet".
    EXPECT_EQ(folder->GetRemainingTenths(), 1);
    EXPECT_EQ(folder->GetRemainingTenths(), 1);
}

TEST(Folder, AnimationStepsThroughThePagesByTheirDelays)
{
    RefPtr<Folder> folder(new RefObj<Folder>());
    RefPtr<FolderItem> animated = ImageItem();
    animated->m_image->Flags = ImageFlagAnimated;
    for (const uint32_t delay : {100u, 250u, 80u})
        animated->m_image->CreatePage(RECT{0, 0, 2, 2}, PixelFormat24)->FrameDelay = delay;
    folder->AddItem(animated);
    RefPtr<FolderItem> still = ImageItem();
    // Two pages without the animated flag: the number of pages alone does not make an item step.
    still->m_image->CreatePage(RECT{0, 0, 2, 2}, PixelFormat24);
    still->m_image->CreatePage(RECT{0, 0, 2, 2}, PixelFormat24);
    folder->AddItem(still);
    folder->AddItem(ImageItem());

    EXPECT_TRUE(folder->IsItemAnimated(0));
    EXPECT_FALSE(folder->IsItemAnimated(1));
    EXPECT_FALSE(folder->IsItemAnimated(2));
    EXPECT_FALSE(folder->IsItemAnimated(3));

    // Steps of 100 ms: page 1 shows at once, for 250 ms, then page 2 for 80 ms, then page 0 again.
    const bool expected[] = {true, false, false, true, true, true};
    // Page 1 has 250 ms left, then 150, then 50, and the third step after it appeared uses that
    // up. A delay therefore lasts a whole number of steps, and the 80 ms page still shows for one.
    const int pages[] = {1, 1, 1, 2, 0, 1};
    for (std::size_t step = 0; step < std::size(expected); ++step) {
        EXPECT_EQ(folder->AdvanceAnimation(0), expected[step]) << "step " << step;
        EXPECT_EQ(animated->m_currentPage, pages[step]) << "step " << step;
    }
    EXPECT_FALSE(folder->AdvanceAnimation(2));  // no pages: nothing to show
    EXPECT_FALSE(folder->AdvanceAnimation(5));
    EXPECT_EQ(folder->GetItemBounds(0).right, 2);
    // The whole folder at once: only the animation steps, and it counts only
    // when its page changes (page 1 shows for 250 ms).
    EXPECT_TRUE(folder->AdvanceAnimations().empty());
    EXPECT_TRUE(folder->AdvanceAnimations().empty());
    EXPECT_EQ(folder->AdvanceAnimations(), std::vector<int>{0});
    EXPECT_EQ(animated->m_currentPage, 2);
    EXPECT_EQ(still->m_currentPage, 0);
}

// A finished job that gives the item a thumbnail of `pages` pages of 100 ms,
// marked animated when it has more than one.
void FinishJobWithPages(Folder& folder, const RefPtr<FolderItem>& item, int pages)
{
    FolderItemLoader job(SIZE{100, 100});
    {
        CAutoLock lock(folder.GetLock());
        // Clears the flag so that the same item can go through a second job, as items 7 and 250 do
        // in the next test.
        item->SetFlags(FolderItem::Loaded, 0);
        ASSERT_TRUE(item->BeginLoad(job));
    }
    job.m_attempted = true;
    job.m_imageLoaded = true;
    // A delay equal to one step makes each tick turn the page, so an animated item shows up in
    // every result.
    for (int i = 0; i < pages; ++i)
        job.m_item.m_image->CreatePage(RECT{0, 0, 2, 2}, PixelFormat24)->FrameDelay = 100;
    job.m_item.m_image->Flags = pages > 1 ? ImageFlagAnimated : 0;
    folder.ItemLoaded(job, item);
}

// The tick steps the animated items alone: a folder of still thumbnails keeps
// none, and an item leaves the list when it moves, stops animating or goes.
TEST(Folder, TheTickKeepsOnlyTheAnimatedItems)
{
    constexpr int kItems = 300;
    RefPtr<Folder> folder = MakeFolder(kItems);
    const std::vector<RefPtr<FolderItem>> items = folder->CopyItems();
    for (const auto& item : items)
        FinishJobWithPages(*folder, item, 1);
    EXPECT_TRUE(folder->AdvanceAnimations().empty());
    EXPECT_TRUE(folder->GetAnimatingItems().empty()) << "a settled folder";

    // Two thumbnails arrive animated: each shows its next page at the first step.
    FinishJobWithPages(*folder, items[7], 2);
    FinishJobWithPages(*folder, items[250], 3);
    EXPECT_EQ(folder->GetAnimatingItems(), (std::vector<int>{7, 250}));
    EXPECT_EQ(folder->AdvanceAnimations(), (std::vector<int>{7, 250}));

    // Moved to the front, the item is stepped under its new index.
    folder->SetItemFlags(250, 0, FolderItem::Selected);
    folder->MoveSelected(0);
    // Item 250 is now at 0 and everything that stood before it has moved up by one, so 7 became 8.
    EXPECT_EQ(folder->GetAnimatingItems(), (std::vector<int>{0, 8}));
    EXPECT_EQ(folder->AdvanceAnimations(), (std::vector<int>{0, 8}));

    // Reloaded as a still picture, it stops animating and leaves.
    FinishJobWithPages(*folder, items[7], 1);
    EXPECT_EQ(folder->AdvanceAnimations(), std::vector<int>{0});
    EXPECT_EQ(folder->GetAnimatingItems(), std::vector<int>{0});

    // Emptied and filled again without it, the folder holds no animated item;
    // added back, it is stepped from the next tick on.
    std::vector<RefPtr<FolderItem>> kept = folder->CopyItems();
    // The first entry is item 250, moved there above; it is the only one still animated.
    kept.erase(kept.begin());
    folder->Clear();
    EXPECT_TRUE(folder->GetAnimatingItems().empty());
    for (const auto& item : kept)
        folder->AddItem(item);
    EXPECT_TRUE(folder->AdvanceAnimations().empty());
    EXPECT_EQ(items[250]->RefCount(), 1) << "the list of animated items let the item go";
    // The item kept its pages and flag, so adding it is enough to have it stepped again. It goes
    // to the end of the list, at index 299.
    folder->AddItem(items[250]);
    EXPECT_EQ(folder->GetAnimatingItems(), std::vector<int>{kItems - 1});
}

// An animated item whose file is deleted leaves the tick when the folder is
// listed again, and the item that takes its index is not stepped for it.
TEST(Folder, AnAnimatedItemWhoseFileGoesLeavesTheTick)
{
    QV::Test::TempFolder temp;
    // The files hold only their own names as text. The pages come from the jobs finished by hand,
    // so no decoder is involved.
    for (const char* name : {"a.gif", "b.gif", "c.jpg"})
        QV::Test::WriteText(temp.path / name, name);
    RefPtr<Folder> folder(new RefObj<Folder>());
    ASSERT_TRUE(folder->OpenPath(temp.Wide("")));
    // A directory is listed in no fixed order; sorting by name makes a.gif item 0.
    folder->Sort(ArrangeByName, true);
    const std::vector<RefPtr<FolderItem>> items = folder->CopyItems();
    ASSERT_EQ(items.size(), 3u);
    FinishJobWithPages(*folder, items[0], 2);
    FinishJobWithPages(*folder, items[1], 1);
    FinishJobWithPages(*folder, items[2], 1);
    EXPECT_EQ(folder->AdvanceAnimations(), std::vector<int>{0});

    std::filesystem::remove(temp.path / "a.gif");
    ASSERT_EQ(folder->Refresh(), S_OK);
    ASSERT_EQ(folder->GetCount(), 2);
    // b.gif now has index 0, the index that was stepped before. An empty result shows that the
    // tick follows the item and not the index.
    EXPECT_TRUE(folder->AdvanceAnimations().empty());
    EXPECT_TRUE(folder->GetAnimatingItems().empty());
    EXPECT_EQ(items[0]->RefCount(), 1) << "the deleted item is let go";
}

TEST(Folder, TakingTheChangedItemsClearsTheirFlags)
{
    RefPtr<Folder> folder = MakeFolder(5);
    folder->SetItemFlags(1, 0, FolderItem::Changed | FolderItem::Selected);
    folder->SetItemFlags(3, 0, FolderItem::Changed);
    // The indexes come back in list order, and only the Changed flag is removed, so each change is
    // reported once.
    EXPECT_EQ(folder->TakeChangedItems(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(ItemsWith(*folder, FolderItem::Changed).empty());
    EXPECT_TRUE(folder->IsItemSelected(1));  // the other flags stay
    EXPECT_TRUE(folder->TakeChangedItems().empty());
}

} // namespace
