#include "folder/folder_sort.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

#include "base/wait_cursor.h"
#include "folder/folder.h"
#include "folder/folder_tree.h"
#include "platform/file_time.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

constexpr uint64_t kGiB = uint64_t{1} << 30;

FILETIME Seconds(uint64_t seconds) { return Platform::TicksToFileTime((13'000'000'000 + seconds) * 10'000'000); }

void MakeSparse(const std::filesystem::path& path, uint64_t size)
{
    const int file = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, static_cast<off_t>(size)), 0);
    ::close(file);
}

// Five entries of one folder, in name order a.JPG, b.jpeg, c, d.png, sub (a
// folder whose own values are the smallest of all, so that any order that
// used them for it would put it first).
class FolderSort : public ::testing::Test {
protected:
    struct Values {
        const char* name;
        uint64_t modified, created, taken;  // seconds; taken 0 = none
        int32_t width, height;
    };

    void SetUp() override
    {
        const auto dir = temp.path / "sort";
        std::filesystem::create_directories(dir / "sub");
        MakeSparse(dir / "a.JPG", 3 * kGiB);
        QV::Test::WriteText(dir / "b.jpeg", std::string(100, 'b'));
        MakeSparse(dir / "c", 5 * kGiB);
        MakeSparse(dir / "d.png", 1 * kGiB);
        folder = QV::Test::OpenFolder(temp.Wide("sort"));
        ASSERT_FALSE(folder.IsNull());
        ASSERT_EQ(folder->GetCount(), 5);
        ApplyValues();
    }

    void ApplyValues()
    {
        const Values values[] = {
            {"a.JPG", 30, 20, 0, 640, 480},  {"b.jpeg", 10, 40, 15, 800, 600}, {"c", 40, 10, 0, 0, 0},
            {"d.png", 20, 30, 35, 100, 900}, {"sub", 5, 5, 0, 0, 0},
        };
        for (const Values& v : values) {
            const RefPtr<FolderItem> item = QV::Test::ItemNamed(*folder, Platform::Utf8ToWide(v.name));
            ASSERT_FALSE(item.IsNull()) << v.name;
            item->m_lastWriteTime = Seconds(v.modified);
            item->m_creationTime = Seconds(v.created);
            if (v.taken != 0)
                item->m_image->Properties.DateTaken = Seconds(v.taken);
            item->m_image->Properties.OriginalImageSize = {v.width, v.height};
        }
    }

    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < folder->GetCount(); ++i)
            names.push_back(folder->GetItemName(i));
        return names;
    }

    std::vector<std::wstring> SortedNames(int key, bool ascending)
    {
        folder->Sort(ArrangeByName, true);  // ties keep name order
        folder->Sort(key, ascending);
        return Names();
    }

    QV::Test::TempFolder temp;
    RefPtr<Folder> folder;
};

TEST_F(FolderSort, EveryKeyOrdersTheFolderBothWays)
{
    struct Case {
        std::vector<int> keys;
        std::vector<std::wstring> ascending;
    };
    const Case cases[] = {
        {{0, 5, 10, 11, 12, 18, 19, 25, -1}, {L"a.JPG", L"b.jpeg", L"c", L"d.png", L"sub"}},
        // No extension first; JPG and JPEG are one type, ordered by name.
        {{1}, {L"c", L"a.JPG", L"b.jpeg", L"d.png", L"sub"}},
        // 100 bytes < 1 GiB < 3 GiB < 5 GiB.
        {{2}, {L"b.jpeg", L"d.png", L"a.JPG", L"c", L"sub"}},
        {{3, 6}, {L"b.jpeg", L"d.png", L"a.JPG", L"c", L"sub"}},
        {{4, 7}, {L"c", L"a.JPG", L"d.png", L"b.jpeg", L"sub"}},
        // a.JPG and c have no date taken: their creation times place them.
        {{17}, {L"c", L"b.jpeg", L"a.JPG", L"d.png", L"sub"}},
    };
    for (const Case& c : cases) {
        for (const int key : c.keys) {
            SCOPED_TRACE(key);
            EXPECT_EQ(SortedNames(key, true), c.ascending);
            std::vector<std::wstring> descending(c.ascending.rbegin(), c.ascending.rend());
            EXPECT_EQ(SortedNames(key, false), descending);
        }
    }
}

QV_TEST_STARTS_THREADS(FolderSort, AFolderIsPlacedByNameUnderEveryKeyedOrder);

TEST_F(FolderSort, AFolderIsPlacedByNameUnderEveryKeyedOrder)
{
    const RefPtr<FolderItem> sub = QV::Test::ItemNamed(*folder, L"sub");
    ASSERT_TRUE(sub->IsFolder());
    // A second folder whose name comes before every file's: folders are
    // neither put last nor first, but where their names fall.
    std::filesystem::create_directory(temp.path / "sort" / "0 album");
    const RefPtr<FolderItem> album(new RefObj<FolderItem>());
    ASSERT_TRUE(album->InitFromPath(temp.Wide("sort/0 album")));
    ASSERT_TRUE(album->IsFolder());
    album->m_lastWriteTime = album->m_creationTime = Seconds(50);  // the largest values of all
    for (const int key : {1, 2, 3, 4, 6, 7, 17}) {
        const FolderItemOrder order(key, sub->m_parentFolder.get());
        for (const wchar_t* name : {L"a.JPG", L"b.jpeg", L"c", L"d.png"}) {
            const RefPtr<FolderItem> file = QV::Test::ItemNamed(*folder, name);
            EXPECT_GT(order.Compare(*sub, *file), 0) << key << " " << file->GetFileName();
            EXPECT_LT(order.Compare(*file, *sub), 0) << key << " " << file->GetFileName();
            EXPECT_LT(order.Compare(*album, *file), 0) << key << " " << file->GetFileName();
            EXPECT_GT(order.Compare(*file, *album), 0) << key << " " << file->GetFileName();
        }
    }
}

TEST_F(FolderSort, WidthAndHeightPutUnreadImagesAtTheLowEnd)
{
    // Before any thumbnail was read every item reads 0: all are kept.
    for (int i = 0; i < folder->GetCount(); ++i) {
        CAutoLock lock(folder->GetLock());
        folder->GetItem(i)->m_image->Properties.OriginalImageSize = {0, 0};
    }
    std::vector<std::wstring> before = SortedNames(ArrangeByWidth, true);
    std::sort(before.begin(), before.end());
    EXPECT_EQ(before, (std::vector<std::wstring>{L"a.JPG", L"b.jpeg", L"c", L"d.png", L"sub"}));

    ApplyValues();  // the read sizes; c and sub still read 0
    struct Case {
        int key;
        bool ascending;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {ArrangeByWidth, true, {L"c", L"sub", L"d.png", L"a.JPG", L"b.jpeg"}},
        {ArrangeByWidth, false, {L"b.jpeg", L"a.JPG", L"d.png", L"c", L"sub"}},
        {ArrangeByHeight, true, {L"c", L"sub", L"a.JPG", L"b.jpeg", L"d.png"}},
        {ArrangeByHeight, false, {L"d.png", L"b.jpeg", L"a.JPG", L"c", L"sub"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortedNames(c.key, c.ascending), c.expected) << c.key << (c.ascending ? " up" : " down");
}

TEST_F(FolderSort, TheCallersListIsSortedByTheFolderAndTheWaitCursorComesAndGoes)
{
    static int shown = 0;
    static int restored = 0;
    InstallWaitCursorHook({[] { ++shown; }, [] { ++restored; }});
    std::vector<RefPtr<FolderItem>> items = folder->CopyItems();
    std::reverse(items.begin(), items.end());
    folder->Sort(items, ArrangeBySize, true);
    std::vector<std::wstring> names;
    for (const auto& item : items)
        names.push_back(item->GetFileName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"b.jpeg", L"d.png", L"a.JPG", L"c", L"sub"}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(restored, 1);

    for (const std::size_t count : {std::size_t{0}, std::size_t{1}}) {
        std::vector<RefPtr<FolderItem>> few(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
        folder->Sort(few, ArrangeByName, false);
        EXPECT_EQ(few.size(), count);
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(restored, 3);
    InstallWaitCursorHook({});
}

QV_TEST_STARTS_THREADS(FolderSortByName, KeysMadeAheadGiveTheOrderOfComparingEachPair);

// A sort by name makes each name's key once (on several threads for a large
// folder) instead of comparing pairs through the shell folder: the order must
// be the one comparing pairs gives, both ways, for names that differ only in
// case, by the value of their numbers, by accents, that fold alike, that are
// not UTF-8 and that are copies of one name run over many numbers.
TEST(FolderSortByName, KeysMadeAheadGiveTheOrderOfComparingEachPair)
{
    QV::Test::TempFolder temp;
    const auto dir = temp.path / "names";
    std::filesystem::create_directories(dir / "Sub");
    std::filesystem::create_directories(dir / "sub 2");
    const char* const odd[] = {"a.jpg", "A.jpg", "a.JPG", "b.jpg", "img2.jpg", "img10.jpg", "IMG_010.jpg",
                               "img_10.jpg", "\xc3\xa9t\xc3\xa9.jpg", "ete.jpg", "\xc3\x89te.jpg",
                               "Stra\xc3\x9f" "e.png", "STRASSE.png", "strasse.png", "\xff\xfe.jpg",
                               "_x.jpg", "~x.jpg", "0.jpg", "00.jpg", "x 1.jpg", "x1.jpg", "x01.jpg", "x-1.jpg"};
    for (const char* name : odd)
        QV::Test::WriteText(dir / name, "n");
    std::mt19937 random(5);
    for (int i = 0; i < 700; ++i)
        QV::Test::WriteText(dir / ("IMG_" + std::to_string(random() % 5000) + (i % 3 == 0 ? ".JPG" : ".jpg")), "p");
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("names"));
    ASSERT_FALSE(folder.IsNull());
    ASSERT_GT(folder->GetCount(), 500);
    std::vector<RefPtr<FolderItem>> items = folder->CopyItems();
    IShellFolder* const shell = items[0]->m_parentFolder.get();
    std::vector<LPCITEMIDLIST> lists;
    for (const auto& item : items)
        lists.push_back(item->m_relativeId.Get());
    std::vector<Platform::NameOrderKey> keys;
    ASSERT_TRUE(shell->NameOrderKeys(lists, keys));  // the way the sort takes

    const FolderItemOrder order(ArrangeByName, shell);
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        const int sign = ascending ? 1 : -1;
        std::shuffle(items.begin(), items.end(), random);
        std::vector<RefPtr<FolderItem>> paired = items;
        MergeSort(paired, [&](const auto& a, const auto& b) { return sign * order.Compare(*a, *b) < 0; });
        folder->Sort(items, ArrangeByName, ascending);
        ASSERT_EQ(items.size(), paired.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(items[i].get(), paired[i].get()) << i << " " << Platform::WideToUtf8(items[i]->GetFileName())
                                                       << " / " << Platform::WideToUtf8(paired[i]->GetFileName());
    }
    // A few that show the order is a file manager's: numbers by value, case aside.
    folder->Sort(ArrangeByName, true);
    const auto place = [&](const wchar_t* name) {
        for (int i = 0; i < folder->GetCount(); ++i)
            if (folder->GetItemName(i) == name)
                return i;
        return -1;
    };
    EXPECT_LT(place(L"img2.jpg"), place(L"img10.jpg"));
    EXPECT_LT(place(L"a.jpg"), place(L"b.jpg"));
    EXPECT_LT(place(L"A.jpg"), place(L"b.jpg"));
    EXPECT_LT(place(L"Sub"), place(L"sub 2"));
}

// Answers that contradict each other (a before b before c before a) must not
// lose, double or run past an item.
TEST(MergeSort, KeepsEveryItemOnceWhateverTheComparisonsAnswer)
{
    std::mt19937 random(7);
    for (const std::size_t count : {std::size_t{2}, std::size_t{3}, std::size_t{17}, std::size_t{1000}}) {
        std::vector<RefPtr<FolderItem>> items;
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(RefPtr<FolderItem>(new RefObj<FolderItem>()));
        const std::set<FolderItem*> all = [&] {
            std::set<FolderItem*> pointers;
            for (const auto& item : items)
                pointers.insert(item.get());
            return pointers;
        }();
        auto cyclic = [](const RefPtr<FolderItem>& a, const RefPtr<FolderItem>& b) {
            // Rock, paper, scissors over the serial numbers.
            return (a->m_serialNumber + 1) % 3 == b->m_serialNumber % 3;
        };
        auto coinToss = [&](const RefPtr<FolderItem>&, const RefPtr<FolderItem>&) { return random() % 2 == 0; };
        for (int run = 0; run < 2; ++run) {
            if (run == 0)
                MergeSort(items, cyclic);
            else
                MergeSort(items, coinToss);
            std::set<FolderItem*> after;
            for (const auto& item : items) {
                ASSERT_FALSE(item.IsNull());
                after.insert(item.get());
            }
            EXPECT_EQ(items.size(), count);
            EXPECT_EQ(after, all) << count << " run " << run;
        }
    }
}

TEST(MergeSort, IsStable)
{
    std::vector<std::pair<int, int>> items = {{2, 0}, {1, 1}, {2, 2}, {1, 3}, {0, 4}, {2, 5}};
    MergeSort(items, [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(items, (std::vector<std::pair<int, int>>{{0, 4}, {1, 1}, {1, 3}, {2, 0}, {2, 2}, {2, 5}}));
}

} // namespace

namespace {

// Lists already in order cost one comparison a merge; every other list comes
// out as a stable sort leaves it.
TEST(MergeSort, SortedRunsAreOnlyCopied)
{
    std::mt19937 random(11);
    for (const std::size_t count : {std::size_t{2}, std::size_t{5}, std::size_t{64}, std::size_t{1000}, std::size_t{1025}}) {
        std::vector<std::pair<int, int>> items;
        for (std::size_t i = 0; i < count; ++i)
            items.emplace_back(static_cast<int>(random() % 50), static_cast<int>(i));
        std::vector<std::pair<int, int>> expected = items;
        const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(expected.begin(), expected.end(), byKey);
        MergeSort(items, byKey);
        EXPECT_EQ(items, expected) << count;

        std::size_t comparisons = 0;
        MergeSort(items, [&](const auto& a, const auto& b) {
            ++comparisons;
            return byKey(a, b);
        });
        EXPECT_EQ(items, expected) << count;
        EXPECT_LT(comparisons, count) << count;
    }
}

} // namespace
