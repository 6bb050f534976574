#include "folder/thumbnail_cache.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/file_fixtures.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "imaging/image_archive.h"
#include "platform/file_time.h"
#include "platform/text.h"
#include "support/test_labels.h"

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

constexpr uint64_t kSize = 4096;

RefPtr<FolderItem> Item(uint64_t writeTicks, uint8_t shade = 0x40, uint64_t size = kSize)
{
    RefPtr<FolderItem> item(new RefObj<FolderItem>());
    item->m_lastWriteTime = Platform::TicksToFileTime(writeTicks);
    item->m_size = size;
    item->m_image = Thumbnail(shade);
    return item;
}

// A job's fresh copy of an item: its time and size, no thumbnail, no cache row.
RefPtr<FolderItem> Probe(uint64_t writeTicks, uint64_t size = kSize)
{
    RefPtr<FolderItem> item(new RefObj<FolderItem>());
    item->m_lastWriteTime = Platform::TicksToFileTime(writeTicks);
    item->m_size = size;
    return item;
}

// Another process, forked to run `work`, which talks to this one through two
// pipes and ends with _exit. Killed and reaped when it goes out of scope.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<void(int toParent, int fromParent)>& work)
    {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            work(up[1], down[0]);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_fromChild = up[0];
        m_toChild = down[1];
    }
    ~ChildProcess()
    {
        Kill();
        ::close(m_fromChild);
        if (m_toChild >= 0)
            ::close(m_toChild);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The child's next byte; 0 once it closed its end or ended, or when it
    // said nothing for a minute (a child that hangs fails the test, never
    // hangs it).
    char Read()
    {
        pollfd ready{m_fromChild, POLLIN, 0};
        if (::poll(&ready, 1, 60000) != 1)
            return '\0';
        char byte = 0;
        return ::read(m_fromChild, &byte, 1) == 1 ? byte : '\0';
    }
    // The child's read of its pipe returns (end of file).
    void Release()
    {
        ::close(m_toChild);
        m_toChild = -1;
    }
    // Ends the child at once (SIGKILL) and reaps it; its exit status when it
    // had ended by itself.
    int Kill()
    {
        if (m_pid <= 0)
            return -1;
        ::kill(m_pid, SIGKILL);
        return Wait();
    }
    int Wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_fromChild = -1;
    int m_toChild = -1;
};

void Tell(int pipe, char byte)
{
    if (::write(pipe, &byte, 1) != 1)
        ::_exit(2);
}

void WaitForParent(int pipe)
{
    char byte = 0;
    while (::read(pipe, &byte, 1) > 0) {
    }
}

// What a process that holds the database file does: it takes SQLite's
// exclusive lock, says 'L', and keeps the lock until this process lets it go.
std::function<void(int, int)> ExclusiveLockHolder(const std::string& file)
{
    return [file](int toParent, int fromParent) {
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(1);
        Tell(toParent, 'L');
        WaitForParent(fromParent);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
}

unsigned FileMode(const std::filesystem::path& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// The process's file-creation mask for the scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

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
    std::vector<uint8_t> ImageData(int64_t id)
    {
        sqlite3_stmt* statement = nullptr;
        std::vector<uint8_t> bytes;
        if (sqlite3_prepare_v2(m_db, "select imageData from thumbnail where id = ?", -1, &statement, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_int64(statement, 1, id);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 0));
                bytes.assign(data, data + sqlite3_column_bytes(statement, 0));
            }
        }
        sqlite3_finalize(statement);
        return bytes;
    }
    int SetImageData(int64_t id, const std::vector<uint8_t>& bytes)
    {
        sqlite3_stmt* statement = nullptr;
        int result = sqlite3_prepare_v2(m_db, "update thumbnail set imageData = ? where id = ?", -1, &statement, nullptr);
        if (result == SQLITE_OK) {
            sqlite3_bind_blob(statement, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(statement, 2, id);
            result = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
        sqlite3_finalize(statement);
        return result;
    }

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

TEST_F(ThumbnailCacheTest, FirstRunMakesAPrivateFolderAndFileEveryRunMakesWhatIsMissing)
{
    // Nothing of the cache may be readable by other accounts, whatever the
    // mask, and also when an older run made the folder open to them.
    const ScopedUmask openMask(0);
    const QV::Test::ScopedEnv cacheHome("XDG_CACHE_HOME", (temp.path / "cache-home").string());
    std::filesystem::create_directories(temp.path / "cache-home" / "Quorvandale");
    std::filesystem::permissions(temp.path / "cache-home" / "Quorvandale", std::filesystem::perms::all);
    const std::wstring path = ThumbnailCache::GetDatabasePath();
    EXPECT_EQ(path, temp.Wide("cache-home/Quorvandale/QuorvandaleDatabase.DB3"));
    EXPECT_EQ(FileMode(temp.path / "cache-home" / "Quorvandale"), 0700u);
    const std::filesystem::path file = Platform::WideToFileName(path);
    {
        ThumbnailCache cache(path);
        EXPECT_EQ(cache.GetPath(), path);
        EXPECT_EQ(cache.GetCount(), 0);
        StoreAndWrite(cache, Key(1), *Item(1000));
    }
    EXPECT_EQ(FileMode(file), 0600u);
    {
        RawDatabase raw(file);
        EXPECT_EQ(raw.Number("select count(*) from sqlite_master where type='table' and name='thumbnail'"), 1);
        EXPECT_EQ(raw.Number("select count(*) from sqlite_master where type='index' and name='imageNameIndex'"), 1);
        // A run killed while it made the schema leaves part of it.
        ASSERT_EQ(raw.Exec("drop index imageNameIndex"), SQLITE_OK);
    }
    // A file of an older run, open to all, is made private.
    std::filesystem::permissions(file, std::filesystem::perms::all);
    {
        ThumbnailCache cache(path);
        EXPECT_EQ(cache.GetCount(), 1);
        EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
    }
    EXPECT_EQ(FileMode(file), 0600u);
    RawDatabase raw(file);
    EXPECT_EQ(raw.Number("select count(*) from sqlite_master where type='index' and name='imageNameIndex'"), 1);
}

TEST_F(ThumbnailCacheTest, WithoutACacheFolderTheProgramRunsWithoutACache)
{
    // No shared fallback (a temporary folder others can list).
    const QV::Test::ScopedEnv cacheHome("XDG_CACHE_HOME", nullptr);
    const QV::Test::ScopedEnv home("HOME", nullptr);
    const QV::Test::ScopedEnv tmp("TMPDIR", temp.path.string());
    const std::wstring path = ThumbnailCache::GetDatabasePath();
    EXPECT_TRUE(path.empty());
    ThumbnailCache cache(path);
    StoreAndWrite(cache, Key(1), *Item(1000));
    EXPECT_FALSE(cache.Lookup(Key(1), *Probe(1000)));
    EXPECT_EQ(cache.GetCount(), -1);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path));
}

TEST_F(ThumbnailCacheTest, StoredThumbnailComesBackInTheNextRun)
{
    const RefPtr<FolderItem> item = Item(1000, 0x7F);
    item->m_image->Flags = ImageFlagExif;
    {
        ThumbnailCache cache(DatabasePath());
        StoreAndWrite(cache, Key(1), *item);
        EXPECT_EQ(cache.GetCount(), 1);
    }
    ThumbnailCache cache(DatabasePath());
    const RefPtr<FolderItem> probe = Probe(1000);
    ASSERT_TRUE(cache.Lookup(Key(1), *probe));
    EXPECT_TRUE(probe->m_image->IsEqual(item->m_image));
    EXPECT_EQ(probe->GetFlags(), DWORD{FolderItem::Loaded | FolderItem::Changed | FolderItem::Image});
    EXPECT_EQ(probe->m_cacheRow, 1);

    RawDatabase raw(DatabaseFile());
    EXPECT_EQ(raw.Number("select fileNameHash from thumbnail"), ThumbnailNameHash(Key(1)));
    EXPECT_EQ(raw.Number("select lastWriteTime from thumbnail"), 1000);
    EXPECT_GT(raw.Number("select lastReadTime from thumbnail"), 0);
    // Another key, even one of the same hash, misses.
    EXPECT_FALSE(cache.Lookup(Key(2), *Probe(1000)));
}

QV_TEST_STARTS_THREADS(ThumbnailCacheTest, KeyMatchesByTheItemsOwnPath);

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
    struct Case {
        const char* name;
        uint64_t ticks;
        uint64_t size;
    };
    // A file replaced by another of the same time (a copy that keeps times,
    // an archive unpacked) differs in its size.
    const Case cases[] = {{"newer time", 2000, kSize}, {"same time, other size", 1000, kSize + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(DatabaseFile());
        ThumbnailCache cache(DatabasePath());
        StoreAndWrite(cache, Key(1), *Item(1000, 0x10));
        ASSERT_EQ(cache.GetCount(), 1);

        // The file changed since: the row is not used, but the job learns its id.
        const RefPtr<FolderItem> probe = Probe(c.ticks, c.size);
        EXPECT_FALSE(cache.Lookup(Key(1), *probe));
        EXPECT_EQ(probe->m_cacheRow, 1);
        EXPECT_FALSE(probe->IsLoaded());

        probe->m_image = Thumbnail(0x90);
        StoreAndWrite(cache, Key(1), *probe);
        EXPECT_EQ(cache.GetCount(), 1);
        const RefPtr<FolderItem> again = Probe(c.ticks, c.size);
        ASSERT_TRUE(cache.Lookup(Key(1), *again));
        EXPECT_EQ(again->m_cacheRow, 1);
        EXPECT_TRUE(again->m_image->IsEqual(Thumbnail(0x90)));
        EXPECT_FALSE(cache.Lookup(Key(1), *Probe(1000, kSize)));
    }
}

TEST_F(ThumbnailCacheTest, RowsOfAnOlderDatabaseWithoutSizesAreMadeAgain)
{
    {
        RawDatabase raw(DatabaseFile());
        ASSERT_EQ(raw.Exec("CREATE TABLE thumbnail (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                           "fileNameHash INTEGER, fileName TEXT, lastWriteTime INTEGER64, lastReadTime INTEGER64, "
                           "imageData BLOB); CREATE INDEX imageNameIndex ON thumbnail(fileNameHash);"),
                  SQLITE_OK);
    }
    {
        // A row of the older program, written through this one and stripped of its size.
        ThumbnailCache cache(DatabasePath());
        StoreAndWrite(cache, Key(1), *Item(1000));
        RawDatabase raw(DatabaseFile());
        ASSERT_EQ(raw.Exec("update thumbnail set fileSize = NULL"), SQLITE_OK);
    }
    ThumbnailCache cache(DatabasePath());
    const RefPtr<FolderItem> probe = Probe(1000);
    EXPECT_FALSE(cache.Lookup(Key(1), *probe));
    EXPECT_EQ(probe->m_cacheRow, 1);
    probe->m_image = Thumbnail(0x21);
    StoreAndWrite(cache, Key(1), *probe);
    EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
    EXPECT_EQ(cache.GetCount(), 1);
}

// Thumbnails of every kind the loaders make, noisy as photographs are.
Image NoisyThumbnail(PixelFormat format, int width, int height, uint32_t seed)
{
    Image image;
    const Page page = image.Create(width, height, format);
    std::mt19937 noise(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.GetRow(y);
        for (int x = 0; x < page.GetStride(); ++x)
            row[x] = static_cast<uint8_t>(x * 3 + y + (noise() & 7));
    }
    image.Title = L"thumb " + std::to_wstring(seed);
    return image;
}

TEST_F(ThumbnailCacheTest, ThumbnailsWrittenInOnePassComeBackPixelForPixelBesideRowsOfTheOlderForm)
{
    const std::vector<Image> images = {
        NoisyThumbnail(PixelFormat24, 160, 120, 1), NoisyThumbnail(PixelFormat32, 100, 75, 2),
        NoisyThumbnail(PixelFormat24, 1, 1, 3),     NoisyThumbnail(PixelFormat24, 320, 240, 4),
        Thumbnail(0x10),
    };
    {
        // One writer pass: the rows go through one compressor, one after another.
        ThumbnailCache cache(DatabasePath());
        for (std::size_t i = 0; i < images.size(); ++i) {
            const RefPtr<FolderItem> item = Item(1000 + i);
            item->m_image = images[i];
            cache.Store(Key(static_cast<int>(i)), *item);
        }
        cache.GetWriter().WritePending();
    }
    {
        // A row as the older writer stored it (the best level, a fresh stream).
        const Image old = NoisyThumbnail(PixelFormat24, 100, 75, 9);
        const Blob stored = ImageArchive::StoreImage(old);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DatabaseFile().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "insert into thumbnail (fileNameHash, fileName, lastWriteTime, lastReadTime, "
                                     "imageData, fileSize) values (?, ?, 2000, 0, ?, ?)",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        const std::string name = Platform::WideToFileName(Key(99));
        sqlite3_bind_int(insert, 1, ThumbnailNameHash(Key(99)));
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, stored.Data(), static_cast<int>(stored.Size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, static_cast<int64_t>(kSize));
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    ThumbnailCache cache(DatabasePath());
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const RefPtr<FolderItem> probe = Probe(1000 + i);
        ASSERT_TRUE(cache.Lookup(Key(static_cast<int>(i)), *probe));
        EXPECT_TRUE(probe->m_image->IsEqual(images[i]));
    }
    const RefPtr<FolderItem> old = Probe(2000);
    ASSERT_TRUE(cache.Lookup(Key(99), *old));
    EXPECT_TRUE(old->m_image->IsEqual(NoisyThumbnail(PixelFormat24, 100, 75, 9)));
    // A row written now is a whole zlib stream (zlib's own reader takes it)
    // holding the archive that the older rows' reader reads.
    const std::vector<uint8_t> row = RawDatabase(DatabaseFile()).ImageData(1);
    ASSERT_FALSE(row.empty());
    std::vector<Bytef> plain(1 << 20);
    uLongf plainSize = plain.size();
    EXPECT_EQ(uncompress(plain.data(), &plainSize, row.data(), row.size()), Z_OK);
    Blob stored;
    stored.Assign(row.size(), row.data());
    Image back;
    ImageArchive::RestoreImage(stored, back);
    EXPECT_TRUE(back.IsEqual(images[0]));
}

TEST_F(ThumbnailCacheTest, QueuedThumbnailAnswersLookupsBeforeItIsWritten)
{
    ThumbnailCache cache(DatabasePath());
    cache.Store(Key(1), *Item(1000, 0x33));
    // A later store of the key replaces the queued one.
    cache.Store(Key(1), *Item(1000, 0x44));
    const RefPtr<FolderItem> probe = Probe(1000);
    ASSERT_TRUE(cache.Lookup(Key(1), *probe));
    EXPECT_TRUE(probe->m_image->IsEqual(Thumbnail(0x44)));
    EXPECT_EQ(probe->GetFlags(), DWORD{FolderItem::Loaded | FolderItem::Changed | FolderItem::Image});
    EXPECT_EQ(cache.GetCount(), 0);
    // A queued thumbnail of the file as it was answers nothing for the file as it is.
    EXPECT_FALSE(cache.Lookup(Key(1), *Probe(2000)));
    EXPECT_FALSE(cache.Lookup(Key(1), *Probe(1000, kSize * 2)));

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

QV_TEST_STARTS_THREADS(ThumbnailCacheTest, WriterThreadWritesTheQueueWhenAPassEnds);

TEST_F(ThumbnailCacheTest, WriterThreadWritesTheQueueWhenAPassEnds)
{
    ThumbnailCache cache(DatabasePath());
    cache.StartWriter();
    for (int i = 0; i < 10; ++i)
        cache.Store(Key(i), *Item(1000));
    cache.WakeWriter();
    // Generous: only a writer that never writes fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
    EXPECT_TRUE(probe->m_image->IsEqual(Thumbnail(0x55)));

    cache.Compact();
    EXPECT_EQ(cache.GetCount(), 2);
}

TEST_F(ThumbnailCacheTest, DamagedBlobIsAMissAndTheRowIsOverwritten)
{
    ThumbnailCache cache(DatabasePath());
    StoreAndWrite(cache, Key(1), *Item(1000));
    StoreAndWrite(cache, Key(2), *Item(1000));
    const RefPtr<FolderItem> noisy = Item(1000);
    noisy->m_image = NoisyThumbnail(PixelFormat24, 100, 75, 5);
    StoreAndWrite(cache, Key(3), *noisy);
    {
        RawDatabase raw(DatabaseFile());
        // Not a zlib stream at all, and a zlib stream cut short.
        ASSERT_EQ(raw.Exec("update thumbnail set imageData = x'0102030405' where id = 1"), SQLITE_OK);
        ASSERT_EQ(raw.Exec("update thumbnail set imageData = substr(imageData, 1, 20) where id = 2"), SQLITE_OK);
        // One pixel byte changed: the stream's checksum tells.
        std::vector<uint8_t> changed = raw.ImageData(3);
        ASSERT_GT(changed.size(), 1000u);
        changed[changed.size() / 2] ^= 0x10;
        ASSERT_EQ(raw.SetImageData(3, changed), SQLITE_OK);
    }
    for (int n : {1, 2, 3}) {
        const RefPtr<FolderItem> probe = Probe(1000);
        EXPECT_FALSE(cache.Lookup(Key(n), *probe)) << n;
        EXPECT_TRUE(probe->m_image->Pages.empty()) << n;
        EXPECT_EQ(probe->m_cacheRow, n);
        probe->m_image = Thumbnail(0x66);
        StoreAndWrite(cache, Key(n), *probe);
    }
    EXPECT_EQ(cache.GetCount(), 3);
    EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
}

TEST_F(ThumbnailCacheTest, DamagedOrEmptyFileAtTheCachePathBecomesAWorkingCache)
{
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"garbage", std::string("This is a text file, not a thumbnail cache.\n") + std::string(4096, 'x')},
        {"zero bytes", ""},
        // A header SQLite accepts over pages it cannot read.
        {"cut short", std::string("SQLite format 3\0", 16) + std::string(84, '\xff')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Test::WriteText(DatabaseFile(), c.content);
        {
            ThumbnailCache cache(DatabasePath());
            EXPECT_EQ(cache.GetCount(), 0);
            EXPECT_FALSE(cache.Lookup(Key(1), *Probe(1000)));
            StoreAndWrite(cache, Key(1), *Item(1000));
            EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
        }
        // Made anew in place: nothing set aside beside it.
        EXPECT_FALSE(std::filesystem::exists(temp.path / "cache.DB3.damaged"));
        ThumbnailCache cache(DatabasePath());
        EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
    }
}

TEST_F(ThumbnailCacheTest, CorruptDatabaseIsMadeAnewInPlace)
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
        // Garbage over the table's root page.
        std::fstream file(DatabaseFile(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>((tableRoot - 1) * pageSize));
        const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    ThumbnailCache cache(DatabasePath());
    EXPECT_FALSE(cache.Lookup(Key(7), *Probe(1000)));
    EXPECT_EQ(cache.GetCount(), 0);
    StoreAndWrite(cache, Key(7), *Item(1000));
    EXPECT_TRUE(cache.Lookup(Key(7), *Probe(1000)));
    EXPECT_FALSE(std::filesystem::exists(temp.path / "cache.DB3.damaged"));
}

QV_TEST_STARTS_THREADS(ThumbnailCacheTest, FileHeldByAnotherProcessMakesLookupsMissAtOnceAndOnlyTheWriterWait);

TEST_F(ThumbnailCacheTest, FileHeldByAnotherProcessMakesLookupsMissAtOnceAndOnlyTheWriterWait)
{
    ThumbnailCache cache(DatabasePath());
    StoreAndWrite(cache, Key(1), *Item(1000));
    ChildProcess holder(ExclusiveLockHolder(DatabaseFile().string()));
    ASSERT_EQ(holder.Read(), 'L');

    // The writer waits for the file in a thread of its own.
    cache.Store(Key(2), *Item(1000, 0x22));
    std::thread writer([&cache] { cache.GetWriter().WritePending(); });
    // Once it has taken the queue, nothing answers for that key but the file.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (cache.Lookup(Key(2), *Probe(1000)) && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();

    // Ten lookups of a stored row and a store miss or go through while the file
    // is held and the writer waits: none waits for the file (which would take
    // one busy time-out each) nor for the writer's wait.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(cache.Lookup(Key(1), *Probe(1000)));
    EXPECT_EQ(cache.GetCount(), -1);
    cache.Store(Key(3), *Item(1000, 0x33));
    EXPECT_TRUE(cache.Lookup(Key(3), *Probe(1000)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ThumbnailCache::kBusyTimeoutMilliseconds));

    holder.Release();
    writer.join();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
    // The writer waited for the file and wrote its batch.
    EXPECT_TRUE(cache.Lookup(Key(2), *Probe(1000)));
    EXPECT_EQ(cache.GetCount(), 2);
}

TEST_F(ThumbnailCacheTest, ClearOfAFileHeldByAnotherProcessKeepsItsRows)
{
    ThumbnailCache cache(DatabasePath());
    StoreAndWrite(cache, Key(1), *Item(1000));
    ChildProcess holder(ExclusiveLockHolder(DatabaseFile().string()));
    ASSERT_EQ(holder.Read(), 'L');
    const QV::Test::RecordingMessageBoxHost boxes;
    cache.Clear();
    EXPECT_EQ(boxes.shown.size(), 1u);
    holder.Release();
    EXPECT_EQ(holder.Wait(), 0);
    // Busy is no damage: the file was not made anew under the other process.
    EXPECT_EQ(cache.GetCount(), 1);
    EXPECT_TRUE(cache.Lookup(Key(1), *Probe(1000)));
}

TEST_F(ThumbnailCacheTest, WriterKilledAtAnyMomentLeavesACacheThatStoresAndFinds)
{
    const std::wstring path = DatabasePath();
    std::mt19937 random(20261215);
    for (int run = 0; run < 100; ++run) {
        SCOPED_TRACE(run);
        // Every tenth run starts with no database, so that some die making it.
        if (run % 10 == 0) {
            std::filesystem::remove(DatabaseFile());
            std::filesystem::remove(temp.path / "cache.DB3-journal");
        }
        ChildProcess writer([&path, run](int toParent, int) {
            ThumbnailCache cache(path);
            for (int batch = 0;; ++batch) {
                for (int i = 0; i < 16; ++i)
                    cache.Store(Key(run * 100000 + batch * 100 + i), *Item(1000, static_cast<uint8_t>(i)));
                cache.GetWriter().WritePending();
                Tell(toParent, 'B');
            }
        });
        // Killed after a few batches, somewhere inside the next one (or at once).
        const int batches = static_cast<int>(random() % 4);
        for (int b = 0; b < batches; ++b)
            ASSERT_EQ(writer.Read(), 'B');
        writer.Kill();
    }
    ThumbnailCache cache(path);
    EXPECT_GE(cache.GetCount(), 0);
    StoreAndWrite(cache, Key(1), *Item(1000, 0x5A));
    const RefPtr<FolderItem> probe = Probe(1000);
    ASSERT_TRUE(cache.Lookup(Key(1), *probe));
    EXPECT_TRUE(probe->m_image->IsEqual(Thumbnail(0x5A)));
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

QV_TEST_STARTS_THREADS(ThumbnailCacheTest, TwoCachesWritingOneFileLoseNoRow);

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
