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
#include "folder/folder_tree.h"
#include "platform/file_handle.h"
#include "platform/file_time.h"

namespace {

using namespace QV;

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
        item->SetFlags(0, flags);
        folder->AddItem(item);
    }
    return folder;
}

int IndexOf(Folder& folder, const FolderItem* item)
{
    CAutoLock lock(folder.GetLock());
    for (int i = 0; i < folder.GetCount(); ++i)
        if (folder.GetItem(i).get() == item)
            return i;
    return -1;
}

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
    const Case cases[] = {
        {"empty, no focus", 0, {}, {}, -1, 0, -1, 0},
        {"empty, stale focus and scan", 0, {}, {}, 3, 5, -1, 5},
        {"all loaded or pending", 4, {0, 1}, {2, 3}, 2, 1, -1, 1},
        {"no focus: scan from its position", 4, {}, {}, -1, 2, 2, 2},
        {"focus at the count is ignored", 4, {}, {}, 4, 1, 1, 1},
        {"focus beyond the count is ignored", 4, {}, {}, 9, 3, 3, 3},
        {"loaded focus: scan from the position", 4, {1}, {}, 1, 3, 3, 3},
        {"pending focus: scan from the position", 4, {}, {1}, 1, 0, 0, 0},
        {"scan wraps past the end", 4, {2, 3}, {}, -1, 2, 0, 0},
        {"scan position beyond a shrunk list", 5, {}, {}, -1, 7, 2, 2},
        {"focus that needs loading wins", 10, {}, {}, 5, 0, 5, 5},
        {"the scan starts at its own position", 3, {}, {}, -1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        RefPtr<Folder> folder = MakeFolder(c.count, c.loaded, c.pending);
        folder->SetFocus(c.focus);
        folder->SetScanPosition(c.scan);
        const RefPtr<FolderItem> item = folder->NextItemToLoad();
        EXPECT_EQ(item.IsNull() ? -1 : IndexOf(*folder, item.get()), c.expectedItem) << c.name;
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
    ASSERT_TRUE(first->BeginLoad(job));
    RefPtr<FolderItem> second = folder->NextItemToLoad();
    EXPECT_EQ(IndexOf(*folder, second.get()), 6);
    EXPECT_EQ(folder->GetScanPosition(), 6);

    folder->SetItemFlags(9, 0, FolderItem::Loaded);  // a refresh that found a changed file clears it again
    folder->SetItemFlags(9, FolderItem::Loaded, 0);
    folder->SetScanPosition(9);
    EXPECT_EQ(IndexOf(*folder, folder->NextItemToLoad().get()), 9);
}

TEST(Folder, CopyItemsKeepsEveryItemAliveAndReleasesOneReferenceEach)
{
    EXPECT_TRUE(MakeFolder(0)->CopyItems().empty());

    RefPtr<Folder> folder = MakeFolder(3);
    RefPtr<FolderItem> watched = folder->CopyItems().at(1);
    EXPECT_EQ(watched->RefCount(), 2);  // the list and this holder
    {
        std::vector<RefPtr<FolderItem>> copy = folder->CopyItems();
        EXPECT_EQ(watched->RefCount(), 3);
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

TEST(Folder, ClearKeepsTheScanPositionAndResetLoadProgressRestartsIt)
{
    RefPtr<Folder> folder = MakeFolder(4, {0, 3});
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
    folder->SetScanPosition(-4);
    EXPECT_EQ(folder->GetScanPosition(), 0);
}

// A loader thread takes items while another thread clears the folder, merges
// the same items back in another order and moves the focus.
TEST(Folder, EveryItemLoadsExactlyOnceWhileTheListIsClearedAndMerged)
{
    constexpr int kItems = 300;
    RefPtr<Folder> folder = MakeFolder(kItems);
    const std::vector<RefPtr<FolderItem>> all = folder->CopyItems();
    std::atomic<bool> merging{true};
    std::map<const FolderItem*, int> loads;

    std::thread loader([&] {
        for (;;) {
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
        folder->SetFocus(static_cast<int>(random() % (kItems + 5)) - 1);
    }
    merging = false;
    loader.join();

    ASSERT_EQ(loads.size(), all.size());
    for (const auto& [item, count] : loads)
        EXPECT_EQ(count, 1);
    for (const auto& item : all)
        EXPECT_EQ(item->GetFlags() & (FolderItem::Loaded | FolderItem::LoadPending), FolderItem::Loaded);
    EXPECT_EQ(folder->CountLoaded(), kItems);
}

// Name -> is folder, for every item of the folder.
std::map<std::wstring, bool> Listing(Folder& folder)
{
    std::map<std::wstring, bool> listing;
    for (const auto& item : folder.CopyItems())
        listing[item->GetFileName()] = item->IsFolder();
    return listing;
}

TEST(Folder, OpeningListsFilesAndFoldersWithTheirTimesAndName)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeTree(temp);
    QV::Test::WriteText(temp.path / "A" / ".hidden.jpg", "h");
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());

    EXPECT_EQ(folder->GetName(), L"A");
    EXPECT_EQ(Listing(*folder), (std::map<std::wstring, bool>{{L"B", true}, {L"x.jpg", false}}));
    for (const auto& item : folder->CopyItems()) {
        Platform::FileInformation information;
        ASSERT_TRUE(Platform::GetFileInformation(item->GetFilePath(), information));
        EXPECT_EQ(Platform::CompareFileTime(item->m_lastWriteTime, information.lastWriteTime), 0);
        EXPECT_TRUE(item->IsFileSystem());
    }

    g_Application.Settings().Hidden = true;
    const RefPtr<Folder> withHidden = QV::Test::OpenFolder(temp.Wide("A"));
    g_Application.Settings().Hidden = false;
    ASSERT_FALSE(withHidden.IsNull());
    EXPECT_EQ(withHidden->GetCount(), 3);
}

TEST(Folder, ALocationThatCannotBeOpenedLeavesTheFolderUnchanged)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeTree(temp);
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());
    CShellItem gone;
    ASSERT_TRUE(gone.ParseDisplayName(temp.Wide("A/B")));
    std::filesystem::remove_all(temp.path / "A" / "B");

    EXPECT_FALSE(folder->Open(gone));
    EXPECT_EQ(folder->GetName(), L"A");
    EXPECT_EQ(folder->GetCount(), 2);
}

TEST(Folder, ItemsOpenAsFoldersWhenTheyAreFoldersOrLinksToThem)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeTree(temp);
    std::filesystem::create_directory_symlink(temp.path / "A" / "B", temp.path / "A" / "toB");
    QV::Test::WriteText(temp.path / "A" / "Z.ZIP", "not really");
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());

    const std::map<std::wstring, std::wstring> opensAs = {{L"B", L"B"}, {L"toB", L"B"}, {L"x.jpg", L""}, {L"Z.ZIP", L""}};
    for (const auto& item : folder->CopyItems()) {
        SCOPED_TRACE(item->GetFileName());
        const RefPtr<Folder> opened = item->OpenAsFolder();
        const std::wstring expected = opensAs.at(item->GetFileName());
        ASSERT_EQ(opened.IsNull(), expected.empty());
        if (opened.IsNull())
            continue;
        EXPECT_EQ(opened->GetName(), expected);
        EXPECT_EQ(Listing(*opened), (std::map<std::wstring, bool>{{L"y.jpg", false}}));
    }
}

} // namespace
