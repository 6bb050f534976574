#include "folder/thumbnail_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/file_fixtures.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "platform/file_time.h"
#include "platform/text.h"

namespace {

using namespace QV;
using QV::Test::TempFolder;

// A small picture whose pixels tell it apart from other thumbnails.
Image Thumbnail(uint8_t shade)
{
    Image image;
    const Page page = image.Create(4, 3, PixelFormat24);
    for (int y = 0; y < 3; ++y)
        std::fill_n(page.GetRow(y), 12, shade);
    image.Title = L"thumb";
    return image;
}

RefPtr<FolderItem> Item(uint64_t writeTicks, uint8_t shade = 0x40)
{
    RefPtr<FolderItem> item(new RefObj<FolderItem>());
    item->m_lastWriteTime = Platform::TicksToFileTime(writeTicks);
    item->m_image = Thumbnail(shade);
    return item;
}

// A job's fresh copy of an item: its time, no thumbnail, no cache row.
RefPtr<FolderItem> Probe(uint64_t writeTicks)
{
    RefPtr<FolderItem> item(new RefObj<FolderItem>());
    item->m_lastWriteTime = Platform::TicksToFileTime(writeTicks);
    return item;
}

std::wstring Key(int n) { return L"/photos/image" + std::to_wstring(n) + L".jpg"; }

// Reads the database file with SQLite directly, as another program would.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& path) { sqlite3_open(path.c_str(), &m_db); }
    ~RawDatabase() { sqlite3_close(m_db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    int64_t Number(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        int64_t value = -1;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }
    int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
};

class ThumbnailCacheTest : public ::testing::Test {
protected:
    std::filesystem::path DatabaseFile() const { return temp.path / "cache.DB3"; }
    std::wstring DatabasePath() const { return temp.Wide("cache.DB3"); }

    // Queues and writes one thumbnail under the key.
    static void StoreAndWrite(ThumbnailCache& cache, const std::wstring& key, FolderItem& item)
    {
        cache.Store(key, item);
        cache.GetWriter().WritePending();
    }

    TempFolder temp;
};

TEST(ThumbnailCacheKey, HashesUtf16UnitsWithWrapAround)
{
    struct Case {
        const wchar_t* key;
        uint32_t expected;
    };
    const Case cases[] = {
        {L"", 0},
        {L"ABC", 19974},  // ((65 × 17) + 66) × 17 + 67
        {L"\u00e9", 0xE9},
        // Beyond the BMP: the two surrogates, high first.
        {L"\U0001F600", 0xD83Du * 17u + 0xDE00u},
        // A byte of a file name that is not UTF-8 stands as one unit.
        {L"\xDCFF", 0xDCFF},
        // 17^8 overflows 32 bits; the hash wraps as unsigned arithmetic does.
        {L"zzzzzzzzzz", [] {
             uint32_t h = 0;
             for (int i = 0; i < 10; ++i)
                 h = h * 17u + 'z';
             return h;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(ThumbnailNameHash(c.key)), c.expected) << Platform::WideToUtf8(c.key);
}

TEST(ThumbnailCacheKey, IsThePathAsItIsWithoutOneTrailingSlash)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* key;
    };
    const Case cases[] = {
        {L"/photos/a.jpg", L"/photos/a.jpg"},
        {L"/photos/sub/", L"/photos/sub"},
        // Case is kept: on this file system these are two files.
        {L"/photos/A.JPG", L"/photos/A.JPG"},
        // A backslash is part of a name here, not a separator.
        {L"/photos/a\\b", L"/photos/a\\b"},
        {L"/", L"/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailCacheKey(c.path), c.key) << Platform::WideToUtf8(c.path);
}

TEST_F(ThumbnailCacheTest, FirstRunMakesFolderAndSchemaSecondRunOpensTheFile)
{
    const QV::Test::ScopedEnv cacheHome("XDG_CACHE_HOME", (temp.path / "cache-home").string());
    const std::wstring path = ThumbnailCache::GetDatabasePath();
    EXPECT_EQ(path, temp.Wide("cache-home/Quorvandale/QuorvandaleDatabase.DB3"));
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "cache-home" / "Quorvandale"));
    {
        ThumbnailCache cache(path);
        EXPECT_EQ(cache.GetPath(), path);
        EXPECT_EQ(cache.GetCount(), 0);
    }
    const std::filesystem::path file = Platform::WideToFileName(path);
    {
        RawDatabase raw(file);
        EXPECT_EQ(raw.Number("select count(*) from sqlite_master where type='table' and name='thumbnail'"), 1);
        EXPECT_EQ(raw.Number("select count(*) from sqlite_master where type='index' and name='imageNameIndex'"), 1);
        // Without its index the file tells whether the script runs again.
        ASSERT_EQ(raw.Exec("drop index imageNameIndex"), SQLITE_OK);
    }
    {
        ThumbnailCache cache(path);
        EXPECT_EQ(cache.GetCount(), 0);
    }
    RawDatabase raw(file);
    EXPECT_EQ(raw.Number("select count(*) from sqlite_master where type='index'"), 0);
}

TEST_F(ThumbnailCacheTest, StoredThumbnailComesBackInTheNextRun)
{
    const RefPtr<FolderItem> item = Item(1000, 0x7F);
    item->m_image.Flags = ImageFlagExif;
    {
        ThumbnailCache cache(DatabasePath());
        StoreAndWrite(cache, Key(1), *item);
        EXPECT_EQ(cache.GetCount(), 1);
    }
    ThumbnailCache cache(DatabasePath());
    const RefPtr<FolderItem> probe = Probe(1000);
    ASSERT_TRUE(cache.Lookup(Key(1), *probe));
    EXPECT_TRUE(probe->m_image.IsEqual(item->m_image));
    EXPECT_EQ(probe->GetFlags(), DWORD{FolderItem::Loaded | FolderItem::Changed | FolderItem::Image});
    EXPECT_EQ(probe->m_cacheRow, 1);

    RawDatabase raw(DatabaseFile());
    EXPECT_EQ(raw.Number("select fileNameHash from thumbnail"), ThumbnailNameHash(Key(1)));
    EXPECT_EQ(raw.Number("select lastWriteTime from thumbnail"), 1000);
    EXPECT_GT(raw.Number("select lastReadTime from thumbnail"), 0);
    // Another key, even one of the same hash, misses.
    EXPECT_FALSE(cache.Lookup(Key(2), *Probe(1000)));
}

TEST_F(ThumbnailCacheTest, KeyMatchesByTheItemsOwnPath)
{
    QV::Test::WriteText(temp.path / "photo.jpg", "jpeg");
    QV::Test::WriteText(temp.path / "Photo.jpg", "other");
    ThumbnailCache cache(DatabasePath());
    const RefPtr<FolderItem> item(new RefObj<FolderItem>());
    ASSERT_TRUE(item->InitFromPath(temp.Wide("photo.jpg")));
    item->m_image = Thumbnail(0x20);
    EXPECT_EQ(ThumbnailCacheKey(*item), temp.Wide("photo.jpg"));
    cache.Store(*item);
    cache.GetWriter().WritePending();

    const RefPtr<FolderItem> same(new RefObj<FolderItem>());
    ASSERT_TRUE(same->InitFromPath(temp.Wide("photo.jpg")));
    EXPECT_TRUE(cache.Lookup(*same));
    const RefPtr<FolderItem> otherCase(new RefObj<FolderItem>());
    ASSERT_TRUE(otherCase->InitFromPath(temp.Wide("Photo.jpg")));
    otherCase->m_lastWriteTime = item->m_lastWriteTime;
    EXPECT_FALSE(cache.Lookup(*otherCase));
}

TEST_F(ThumbnailCacheTest, StaleRowMissesAndTheNextStoreUpdatesIt)
{
    ThumbnailCache cache(DatabasePath());
    StoreAndWrite(cache, Key(1), *Item(1000, 0x10));
    ASSERT_EQ(cache.GetCount(), 1);

    // The file changed since: the row is not used, but the job learns its id.
    const RefPtr<FolderItem> probe = Probe(2000);
    EXPECT_FALSE(cache.Lookup(Key(1), *probe));
    EXPECT_EQ(probe->m_cacheRow, 1);
    EXPECT_FALSE(probe->IsLoaded());

    probe->m_image = Thumbnail(0x90);
    StoreAndWrite(cache, Key(1), *probe);
    EXPECT_EQ(cache.GetCount(), 1);
    const RefPtr<FolderItem> again = Probe(2000);
    ASSERT_TRUE(cache.Lookup(Key(1), *again));
    EXPECT_EQ(again->m_cacheRow, 1);
    EXPECT_TRUE(again->m_image.IsEqual(Thumbnail(0x90)));
}

TEST_F(ThumbnailCacheTest, QueuedThumbnailAnswersLookupsBeforeItIsWritten)
{
    ThumbnailCache cache(DatabasePath());
    cache.Store(Key(1), *Item(1000, 0x33));
    // A later store of the key replaces the queued one.
    cache.Store(Key(1), *Item(1000, 0x44));
    // The queued thumbnail is the newest: its time is not compared.
    const RefPtr<FolderItem> probe = Probe(5);
    ASSERT_TRUE(cache.Lookup(Key(1), *probe));
    EXPECT_TRUE(probe->m_image.IsEqual(Thumbnail(0x44)));
    EXPECT_EQ(probe->GetFlags(), DWORD{FolderItem::Loaded | FolderItem::Changed | FolderItem::Image});
    EXPECT_EQ(cache.GetCount(), 0);

    // An image without pages is not worth a row.
    const RefPtr<FolderItem> blank = Probe(1000);
    cache.Store(Key(2), *blank);
    std::vector<ThumbnailCacheEntry> entries;
    ASSERT_TRUE(cache.TakePending(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, Key(1));
    EXPECT_FALSE(cache.TakePending(entries));
}

TEST_F(ThumbnailCacheTest, SixtyFourStoresWaitTheSixtyFifthWakesTheWriter)
{
    ThumbnailCache cache(DatabasePath());
    Platform::Event& wake = cache.GetWriter().GetWakeEvent();
    for (int i = 0; i < 64; ++i)
        cache.Store(Key(i), *Item(1000));
    // Storing a queued key again does not grow the queue.
    cache.Store(Key(0), *Item(1000));
    EXPECT_FALSE(wake.Wait(0));
    EXPECT_EQ(cache.GetCount(), 0);
    cache.Store(Key(64), *Item(1000));
    EXPECT_TRUE(wake.Wait(0));

    cache.GetWriter().WritePending();
    EXPECT_EQ(cache.GetCount(), 65);
}

TEST_F(ThumbnailCacheTest, WriterThreadWritesTheQueueWhenAPassEnds)
{
    ThumbnailCache cache(DatabasePath());
    cache.StartWriter();
    for (int i = 0; i < 10; ++i)
        cache.Store(Key(i), *Item(1000));
    cache.WakeWriter();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (cache.GetCount() != 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(cache.GetCount(), 10);

    // Stopping drops what is still queued.
    cache.Store(Key(20), *Item(1000));
    cache.StopWriter();
    EXPECT_EQ(cache.GetCount(), 10);
    EXPECT_FALSE(cache.Lookup(Key(20), *Probe(1000)));
}

TEST_F(ThumbnailCacheTest, WriterAskedToStopWritesNoFurtherRow)
{
    // The owner waits only so long for the writer before it closes the
    // database: a stopping writer leaves its batch instead of finishing it.
    ThumbnailCache cache(DatabasePath());
    for (int i = 0; i < 3; ++i)
        cache.Store(Key(i), *Item(1000));
    cache.GetWriter().RequestStop();
    cache.GetWriter().WritePending();
    EXPECT_EQ(cache.GetCount(), 0);
}

TEST_F(ThumbnailCacheTest, ClearEmptiesTheTableAndQueuedRowsAreWrittenAfter)
{
    ThumbnailCache cache(DatabasePath());
    for (int i = 0; i < 3; ++i)
        StoreAndWrite(cache, Key(i), *Item(1000));
    // A job that learnt the row of a stale thumbnail before the table was emptied.
    const RefPtr<FolderItem> stale = Probe(2000);
    EXPECT_FALSE(cache.Lookup(Key(0), *stale));
    ASSERT_NE(stale->m_cacheRow, -1);
    stale->m_image = Thumbnail(0x55);
    cache.Store(Key(0), *stale);
    cache.Store(Key(9), *Item(1000));

    const QV::Test::RecordingMessageBoxHost boxes;
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_TRUE(boxes.shown.empty());

    cache.GetWriter().WritePending();
    EXPECT_EQ(cache.GetCount(), 2);
    const RefPtr<FolderItem> probe = Probe(2000);
    ASSERT_TRUE(cache.Lookup(Key(0), *probe));
    EXPECT_TRUE(probe->m_image.IsEqual(Thumbnail(0x55)));

    cache.Compact();
    EXPECT_EQ(cache.GetCount(), 2);
}

TEST_F(ThumbnailCacheTest, DamagedBlobIsAMissAndTheRowIsOverwritten)
{
    ThumbnailCache cache(DatabasePath());
    StoreAndWrite(cache, Key(1), *Item(1000));
    StoreAndWrite(cache, Key(2), *Item(1000));
    {
        RawDatabase raw(DatabaseFile());
        // Not a zlib stream at all, and a zlib stream cut short.
        ASSERT_EQ(raw.Exec("update thumbnail set imageData = x'0102030405' where id = 1"), SQLITE_OK);
        ASSERT_EQ(raw.Exec("update thumbnail set imageData = substr(imageData, 1, 20) where id = 2"), SQLITE_OK);
    }
    for (int n : {1, 2}) {
        const RefPtr<FolderItem> probe = Probe(1000);
        EXPECT_FALSE(cache.Lookup(Key(n), *probe)) << n;
        EXPECT_TRUE(probe->m_image.Pages.empty()) << n;
        EXPECT_EQ(probe->m_cacheRow, n);
        probe->m_image = Thumbnail(0x66);
        StoreAndWrite(cache, Key(n), *probe);
    }
    EXPECT_EQ(cache.GetCount(), 2);
    EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
}

TEST_F(ThumbnailCacheTest, FileThatIsNoDatabaseMissesDropsAndCountsMinusOne)
{
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"foreign", std::string("This is a text file, not a thumbnail cache.\n") + std::string(4096, 'x')},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = temp.path / c.name;
        QV::Test::WriteText(file, c.content);
        ThumbnailCache cache(Platform::FileNameToWide(file.string()));
        EXPECT_FALSE(cache.Lookup(Key(1), *Probe(1000)));
        StoreAndWrite(cache, Key(1), *Item(1000));
        EXPECT_FALSE(cache.Lookup(Key(1), *Probe(1000)));
        EXPECT_EQ(cache.GetCount(), -1);
        // Somebody's file stays as it was (an empty one may get a database header).
        if (!c.content.empty()) {
            EXPECT_EQ(QV::Test::ReadText(file), c.content);
        }
    }
}

TEST_F(ThumbnailCacheTest, ClearMakesAForeignFileAnEmptyCacheAndKeepsTheFile)
{
    const std::string foreign = "not a database, but somebody's text\n";
    QV::Test::WriteText(DatabaseFile(), foreign);
    ThumbnailCache cache(DatabasePath());
    ASSERT_EQ(cache.GetCount(), -1);
    const QV::Test::RecordingMessageBoxHost boxes;
    cache.Clear();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "cache.DB3.damaged"), foreign);
    StoreAndWrite(cache, Key(1), *Item(1000));
    EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
}

TEST_F(ThumbnailCacheTest, CorruptDatabaseIsSetAsideAndMadeAnew)
{
    {
        ThumbnailCache cache(DatabasePath());
        for (int i = 0; i < 200; ++i)
            cache.Store(Key(i), *Item(1000, static_cast<uint8_t>(i)));
        cache.GetWriter().WritePending();
        ASSERT_EQ(cache.GetCount(), 200);
    }
    int64_t pageSize = 0;
    int64_t tableRoot = 0;
    {
        RawDatabase raw(DatabaseFile());
        pageSize = raw.Number("pragma page_size");
        tableRoot = raw.Number("select rootpage from sqlite_master where name='thumbnail'");
    }
    {
        // Garbage over the table's root page, header included.
        std::fstream file(DatabaseFile(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>((tableRoot - 1) * pageSize));
        const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    ThumbnailCache cache(DatabasePath());
    EXPECT_FALSE(cache.Lookup(Key(7), *Probe(1000)));
    EXPECT_TRUE(std::filesystem::exists(temp.path / "cache.DB3.damaged"));
    EXPECT_EQ(cache.GetCount(), 0);
    StoreAndWrite(cache, Key(7), *Item(1000));
    EXPECT_TRUE(cache.Lookup(Key(7), *Probe(1000)));
}

TEST_F(ThumbnailCacheTest, DatabaseThatCannotBeOpenedLeavesAWorkingProgram)
{
    ThumbnailCache cache(temp.Wide("missing-folder/cache.DB3"));
    EXPECT_FALSE(cache.Lookup(Key(1), *Probe(1000)));
    StoreAndWrite(cache, Key(1), *Item(1000));
    EXPECT_EQ(cache.GetCount(), -1);
    EXPECT_EQ(cache.Exec("BEGIN"), SQLITE_CANTOPEN);
    EXPECT_FALSE(std::filesystem::exists(temp.path / "missing-folder"));

    // Emptying it once the folder is there makes a working cache; until then the box says why not.
    QV::Test::RecordingMessageBoxHost boxes;
    cache.Clear();
    EXPECT_EQ(boxes.shown.size(), 1u);
    std::filesystem::create_directory(temp.path / "missing-folder");
    cache.Clear();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(cache.GetCount(), 0);
}

TEST_F(ThumbnailCacheTest, TwoCachesWritingOneFileLoseNoRow)
{
    constexpr int kPerCache = 150;
    ThumbnailCache first(DatabasePath());
    ThumbnailCache second(DatabasePath());
    const auto work = [](ThumbnailCache& cache, int base) {
        for (int i = 0; i < kPerCache; ++i) {
            cache.Store(Key(base + i), *Item(1000));
            // Reads between the writes hold the file's shared lock for a moment.
            cache.Lookup(Key(base + i / 2), *Probe(1000));
            if (i % 10 == 9)
                cache.GetWriter().WritePending();
        }
        cache.GetWriter().WritePending();
    };
    std::thread a(work, std::ref(first), 0);
    std::thread b(work, std::ref(second), 10000);
    a.join();
    b.join();
    EXPECT_EQ(first.GetCount(), 2 * kPerCache);
    EXPECT_EQ(second.GetCount(), 2 * kPerCache);
    // Neither connection was left inside a transaction.
    EXPECT_EQ(first.Exec("BEGIN"), SQLITE_OK);
    EXPECT_EQ(first.Exec("COMMIT"), SQLITE_OK);
}

} // namespace
