#include "folder/thumbnail_cache.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "imaging/image_archive.h"
#include "platform/file_handle.h"
#include "platform/file_time.h"
#include "platform/resource.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr unsigned kSchemaResourceId = 177;
constexpr const wchar_t* kSchemaResourceType = L"SQL";
constexpr const wchar_t* kFolderName = L"Quorvandale";
constexpr const wchar_t* kDatabaseName = L"QuorvandaleDatabase.DB3";
constexpr uint32_t kWriterStopMilliseconds = 30000;
// How often a write waiting for another connection's lock tries again.
constexpr uint32_t kBusyRetryMilliseconds = 10;
// Added after the first schema: a database of an older run gains it.
constexpr const char* kAddSizeColumn = "ALTER TABLE thumbnail ADD COLUMN fileSize INTEGER64";

// Resets the statement when the scope ends, so that no read of the database
// stays open (it would keep other connections from committing).
class ResetOnExit {
public:
    explicit ResetOnExit(ThumbnailCacheStatement& statement) : m_statement(statement) {}
    ~ResetOnExit() { m_statement.Reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    ThumbnailCacheStatement& m_statement;
};

bool IsDamage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }
bool IsBusy(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

// True when the thumbnail table has the column (false when it cannot be read).
bool HasColumn(sqlite3* database, std::string_view column)
{
    try {
        ThumbnailCacheStatement query;
        query.Prepare(database, "PRAGMA table_info(thumbnail);");
        while (query.Step()) {
            if (query.GetText(1) == column)
                return true;
        }
    } catch (const database_exception&) {
    }
    return false;
}

} // namespace

std::wstring ThumbnailCacheKey(std::wstring path)
{
    NormalizePath(path);
    return path;
}

std::wstring ThumbnailCacheKey(const FolderItem& item) { return ThumbnailCacheKey(item.GetFilePath()); }

int32_t ThumbnailNameHash(const std::wstring& key)
{
    uint32_t hash = 0;
    const auto add = [&hash](uint32_t unit) { hash = hash * 17u + unit; };
    for (const wchar_t c : key) {
        const auto code = static_cast<uint32_t>(c);
        // Lone surrogates (bytes of file names that are not UTF-8) are single units too.
        if (code < 0x10000u) {
            add(code);
        } else {
            add(0xD800u + ((code - 0x10000u) >> 10));
            add(0xDC00u + ((code - 0x10000u) & 0x3FFu));
        }
    }
    return static_cast<int32_t>(hash);
}

bool ThumbnailCacheLookup(ThumbnailCacheStatements& statements, FolderItem& item)
{
    return ThumbnailCacheLookup(statements, ThumbnailCacheKey(item), item);
}

bool ThumbnailCacheLookup(ThumbnailCacheStatements& statements, const std::wstring& key, FolderItem& item)
{
    // The name goes in and comes back as the path's bytes on disk, so that
    // names that are not UTF-8 keep apart.
    const std::string name = Platform::WideToFileName(key);
    ThumbnailCacheStatement& select = statements.select;
    select.Reset();
    ResetOnExit reset(select);
    select.BindInt(1, ThumbnailNameHash(key));
    while (select.Step()) {
        // Rows of another name with the same hash are passed over.
        if (select.GetTextView(0) != name)
            continue;
        item.m_cacheRow = select.GetInt64(4);
        const FILETIME written = Platform::TicksToFileTime(static_cast<uint64_t>(select.GetInt64(1)));
        if (Platform::CompareFileTime(written, item.m_lastWriteTime) != 0)
            continue;
        // A row of an older run has no size: it cannot tell a replaced file.
        if (select.IsNull(5) || static_cast<uint64_t>(select.GetInt64(5)) != item.m_size)
            continue;
        // Read where SQLite holds it, without a copy.
        const std::span<const uint8_t> stored = select.GetBlobView(3);
        if (stored.empty())
            continue;
        ThumbnailBlobToImage(stored, item, statements.inflate);
        item.SetFlags(0, FolderItem::Loaded | FolderItem::Changed);
        return true;
    }
    return false;
}

void ThumbnailCacheStore(ThumbnailCacheStatements& statements, FolderItem& item)
{
    ThumbnailCacheStore(statements, ThumbnailCacheKey(item), item);
}

void ThumbnailCacheStore(ThumbnailCacheStatements& statements, const std::wstring& key, FolderItem& item)
{
    const auto readTicks = static_cast<int64_t>(Platform::FileTimeToTicks(Platform::GetSystemTimeAsFileTime()));
    const auto bindValues = [&](ThumbnailCacheStatement& statement) {
        statement.BindInt(1, ThumbnailNameHash(key));
        statement.BindText(2, Platform::WideToFileName(key));
        statement.BindInt64(3, static_cast<int64_t>(Platform::FileTimeToTicks(item.m_lastWriteTime)));
        statement.BindInt64(4, readTicks);
        ThumbnailImageToBlob(item.m_image, statement, statements.deflate);
        statement.BindInt64(6, static_cast<int64_t>(item.m_size));
    };
    if (item.m_cacheRow != -1) {
        ThumbnailCacheStatement& update = statements.update;
        update.Reset();
        ResetOnExit reset(update);
        bindValues(update);
        update.BindInt64(7, item.m_cacheRow);
        update.Step();
        // A row emptied away since it was looked up takes the thumbnail as a new row.
        if (update.GetChanges() > 0)
            return;
    }
    ThumbnailCacheStatement& insert = statements.insert;
    insert.Reset();
    ResetOnExit reset(insert);
    bindValues(insert);
    insert.Step();
    item.m_cacheRow = insert.GetLastInsertRowId();
}

void ThumbnailImageToBlob(const Image& image, ThumbnailCacheStatement& statement, DeflateState& deflate)
{
    // Rows are many and small: no zlib state is set up per row.
    const Blob stored = ImageArchive::StoreImage(image, deflate, kDeflateStoreLevel);
    statement.BindBlob(5, stored.Data(), stored.Size());
}

namespace {

void TakeRestoredImage(Image& image, FolderItem& item)
{
    item.m_image = std::move(image);
    if (!item.m_image->Pages.empty())
        item.SetFlags(0, FolderItem::Image);
}

} // namespace

void ThumbnailBlobToImage(const Blob& blob, FolderItem& item)
{
    Image image;
    ImageArchive::RestoreImage(blob, image);
    TakeRestoredImage(image, item);
}

void ThumbnailBlobToImage(std::span<const uint8_t> stored, FolderItem& item, InflateState& inflate)
{
    Image image;
    ImageArchive::RestoreImage(stored.data(), stored.size(), image, inflate);
    TakeRestoredImage(image, item);
}

ThumbnailCacheThread::ThumbnailCacheThread(ThumbnailCache& owner) : m_owner(owner)
{
    m_priority = Platform::THREAD_PRIORITY_IDLE;
}

void ThumbnailCacheThread::Run()
{
    g_Application.Log(L"Thumbnail Cache thread started");
    while (!IsStopRequested()) {
        const uint32_t woken = Platform::Event::WaitForAny({&m_wake, &g_StopEvent});
        if (woken == Platform::WAIT_OBJECT_0)
            WritePending();
        else
            RequestStop();
    }
}

void ThumbnailCacheThread::WritePending()
{
    std::vector<ThumbnailCacheEntry> entries;
    if (IsStopRequested() || !m_owner.TakePending(entries))
        return;
    // Immediate: the write lock is taken (waiting for another running instance,
    // without holding the cache's lock) before any row is read, so two writers
    // cannot lock each other out.
    if (m_owner.ExecWhenFree("BEGIN IMMEDIATE", this) != SQLITE_OK)
        return;
    m_owner.MakeSchemaIfMissing();
    // The lock is taken per row, so lookups run between two rows. A stop ends
    // the batch between two rows (what was written is kept): the owner waits
    // for the writer only so long before it closes the database.
    for (ThumbnailCacheEntry& entry : entries) {
        if (IsStopRequested())
            break;
        m_owner.WriteItem(entry.key, *entry.item);
    }
    // A transaction left open would make every later BEGIN fail. Readers of
    // other connections may hold the commit off for a moment.
    if (m_owner.ExecWhenFree("COMMIT", this) != SQLITE_OK)
        m_owner.Exec("ROLLBACK");
}

std::wstring ThumbnailCache::GetDatabasePath()
{
    std::wstring path = Platform::GetUserCacheFolder();
    // A shared folder would show other accounts the thumbnails and paths of
    // private pictures: without a cache folder of its own the program runs
    // without a cache.
    if (path.empty())
        return {};
    AppendPath(path, kFolderName);
    CreateFolderPath(path);
    // The owner's alone, also when an older run made it open to others.
    std::error_code error;
    std::filesystem::permissions(Platform::WideToFileName(path), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (error)
        g_Application.Log(L"Thumbnail cache folder not made private: " + Platform::Utf8ToWide(error.message()));
    AppendPath(path, kDatabaseName);
    return path;
}

ThumbnailCache::ThumbnailCache(const std::wstring& path)
    : m_path(path), m_writer(new RefObj<ThumbnailCacheThread>(*this))
{
    CAutoLock lock(m_lock);
    try {
        Open();
    } catch (...) {
        Close();
        throw;
    }
}

ThumbnailCache::~ThumbnailCache()
{
    if (m_writerStarted) {
        StopWriter();
        // The writer leaves between two rows and every wait of its own ends on
        // the stop: only one SQLite call (a slow disk) can hold it past the
        // wait. It uses this object, which must not go before it ends.
        if (!m_writer->WaitForEnd(0)) {
            g_Application.Log(L"Thumbnail cache waits for its writer to end");
            m_writer->WaitForEnd(Platform::INFINITE_WAIT);
        }
    }
    Close();
}

std::wstring ThumbnailCache::GetPath() const
{
    CAutoLock lock(m_lock);
    return m_path;
}

void ThumbnailCache::Open()
{
    if (m_path.empty()) {
        g_Application.Log(L"Thumbnail cache off: no cache folder");
        return;
    }
    const std::string native = Platform::WideToFileName(m_path);
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(native.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        g_Application.Log(L"Thumbnail cache not opened: " +
                          Platform::Utf8ToWide(database != nullptr ? sqlite3_errmsg(database) : "out of memory"));
        sqlite3_close(database);
        m_database = nullptr;
        return;
    }
    m_database = database;
    // Thumbnails and the paths of private pictures: the owner's alone. SQLite
    // writes nothing before the schema below, and its journals take the
    // file's mode.
    std::error_code error;
    std::filesystem::permissions(native, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error);
    if (error)
        g_Application.Log(L"Thumbnail cache not made private: " + Platform::Utf8ToWide(error.message()));
    // No busy time-out: a lookup misses at once while another connection holds
    // the file; only writes wait, without holding the cache's lock (ExecWhenFree).
    m_schemaMade = false;
    const int result = MakeSchema();
    if (result == SQLITE_OK || IsBusy(result))
        return;
    // A run killed while it made the file, or a file that is no database at
    // the cache's own path: the cache is made anew in its place.
    if (IsDamage(result)) {
        ResetDamaged(sqlite3_errmsg(m_database));
        return;
    }
    throw std::runtime_error("Failed to create Thumabnail Cache");
}

int ThumbnailCache::MakeSchema()
{
    CAutoLock lock(m_lock);
    if (m_database == nullptr)
        return SQLITE_CANTOPEN;
    const Platform::ResourceEntry* schema =
        Platform::FindResource(Platform::ProgramModule(), kSchemaResourceId, kSchemaResourceType);
    if (schema == nullptr)
        throw std::runtime_error("Failed to load bitmap resource");
    const std::string script(reinterpret_cast<const char*>(schema->data), schema->size);
    // Inside the writer's transaction already, or in one of its own, so that
    // two instances starting together add the size column once. Nothing waits
    // here under the lock: while another connection holds the file, the writer
    // makes the schema inside its next transaction.
    const bool ownTransaction = sqlite3_get_autocommit(m_database) != 0;
    int result = ownTransaction ? sqlite3_exec(m_database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_OK;
    if (result == SQLITE_OK)
        result = sqlite3_exec(m_database, script.c_str(), nullptr, nullptr, nullptr);
    if (result == SQLITE_OK && !HasColumn(m_database, "fileSize"))
        result = sqlite3_exec(m_database, kAddSizeColumn, nullptr, nullptr, nullptr);
    if (ownTransaction && result == SQLITE_OK)
        result = sqlite3_exec(m_database, "COMMIT", nullptr, nullptr, nullptr);
    if (ownTransaction && result != SQLITE_OK && sqlite3_get_autocommit(m_database) == 0)
        sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
    m_schemaMade = result == SQLITE_OK;
    return result;
}

void ThumbnailCache::MakeSchemaIfMissing()
{
    CAutoLock lock(m_lock);
    if (!m_schemaMade && m_database != nullptr)
        MakeSchema();
}

void ThumbnailCache::ResetDamaged(const std::string& reason)
{
    CAutoLock lock(m_lock);
    g_Application.Log(L"Thumbnail cache damaged (" + Platform::Utf8ToWide(reason) + L"): made anew");
    try {
        FinalizeStatements();
    } catch (const database_exception&) {
        // The file is being emptied; what its statements say no longer matters.
    }
    if (m_database == nullptr)
        return;
    // The writer's batch is lost with the file.
    if (sqlite3_get_autocommit(m_database) == 0)
        sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
    // SQLite empties the file itself, under its locks, so another running
    // instance that has it open sees a valid empty database, never a file
    // renamed or replaced beneath it.
    sqlite3_db_config(m_database, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
    const int reset = sqlite3_exec(m_database, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_db_config(m_database, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
    if (reset != SQLITE_OK) {
        g_Application.Log(L"Thumbnail cache not made anew: " + Platform::Utf8ToWide(sqlite3_errmsg(m_database)));
        return;
    }
    if (MakeSchema() != SQLITE_OK)
        g_Application.Log(L"Thumbnail cache not made anew: " + Platform::Utf8ToWide(sqlite3_errmsg(m_database)));
}

void ThumbnailCache::OnDatabaseError()
{
    if (m_database != nullptr && IsDamage(sqlite3_errcode(m_database)))
        ResetDamaged(sqlite3_errmsg(m_database));
}

bool ThumbnailCache::Lookup(FolderItem& item) { return Lookup(ThumbnailCacheKey(item), item); }

bool ThumbnailCache::Lookup(const std::wstring& key, FolderItem& item)
{
    CAutoLock lock(m_lock);
    // A queued thumbnail is the newest there is, as long as it was made of the
    // file as it is now (time and size).
    const auto queued = m_pending.find(key);
    if (queued != m_pending.end() &&
        Platform::CompareFileTime(queued->second->m_lastWriteTime, item.m_lastWriteTime) == 0 &&
        queued->second->m_size == item.m_size) {
        item.m_image = queued->second->m_image;
        if (!item.m_image->Pages.empty())
            item.SetFlags(0, FolderItem::Image);
        item.SetFlags(0, FolderItem::Loaded | FolderItem::Changed);
        return true;
    }
    try {
        return ThumbnailCacheLookup(GetStatements(), key, item);
    } catch (const database_exception&) {
        // Busy (another connection writes) or damaged: a miss either way.
        OnDatabaseError();
    } catch (const invalid_file&) {
        // A damaged row: the thumbnail is decoded again and the row overwritten.
    } catch (const std::bad_alloc&) {
        // A damaged row that claims more than memory holds: the same.
    }
    return false;
}

void ThumbnailCache::Store(const FolderItem& item) { Store(ThumbnailCacheKey(item), item); }

void ThumbnailCache::Store(const std::wstring& key, const FolderItem& item)
{
    if (item.m_image->Pages.empty())
        return;
    RefPtr<FolderItem> copy(new RefObj<FolderItem>(item));
    CAutoLock lock(m_lock);
    m_pending[key] = std::move(copy);
    if (m_pending.size() > kBatchSize)
        m_writer->GetWakeEvent().Set();
}

int ThumbnailCache::GetCount()
{
    CAutoLock lock(m_lock);
    try {
        ThumbnailCacheStatement count;
        count.Prepare(m_database, "SELECT COUNT(*) FROM thumbnail;");
        const int rows = count.Step() ? static_cast<int>(static_cast<uint32_t>(count.GetInt64(0))) : 0;
        count.Finalize();
        return rows;
    } catch (const database_exception&) {
        return -1;
    }
}

void ThumbnailCache::Clear()
{
    {
        CAutoLock lock(m_lock);
        try {
            FinalizeStatements();
        } catch (const database_exception&) {
            // The statements are gone either way; the delete below tells whether the database works.
        }
        // A cache that could not be opened (its folder was missing) is opened again.
        if (m_database == nullptr)
            Open();
    }
    int result = ExecWhenFree("delete from thumbnail");
    if (result != SQLITE_OK && !IsBusy(result) && result != SQLITE_CANTOPEN) {
        // Damage is emptied by SQLite; a table dropped by somebody is made
        // again. A database that another instance holds is left as it is.
        {
            CAutoLock lock(m_lock);
            if (IsDamage(result))
                ResetDamaged(sqlite3_errmsg(m_database));
            else
                MakeSchema();
        }
        result = ExecWhenFree("delete from thumbnail");
    }
    if (result == SQLITE_OK)
        return;
    std::string error = "no database";
    {
        CAutoLock lock(m_lock);
        if (m_database != nullptr)
            error = sqlite3_errstr(result);
    }
    CMessageBox().ShowText(Platform::Utf8ToWide(error), MB_ICONHAND);
}

void ThumbnailCache::Compact()
{
    CAutoLock lock(m_lock);
    try {
        FinalizeStatements();
    } catch (const database_exception&) {
        // Compacting does not depend on them.
    }
    Exec("VACUUM");
}

void ThumbnailCache::Close()
{
    CAutoLock lock(m_lock);
    try {
        FinalizeStatements();
    } catch (const database_exception&) {
        // The connection closes all the same.
    }
    sqlite3_close_v2(m_database);
    m_database = nullptr;
}

void ThumbnailCache::FinalizeStatements()
{
    CAutoLock lock(m_lock);
    if (!m_statements)
        return;
    const std::unique_ptr<ThumbnailCacheStatements> statements = std::move(m_statements);
    statements->Finalize();
}

ThumbnailCacheStatements& ThumbnailCache::GetStatements()
{
    CAutoLock lock(m_lock);
    if (!m_statements) {
        if (m_database == nullptr)
            ThrowDatabaseError(nullptr);
        m_statements = std::make_unique<ThumbnailCacheStatements>(m_database);
    }
    return *m_statements;
}

int ThumbnailCache::Exec(const char* sql)
{
    CAutoLock lock(m_lock);
    if (m_database == nullptr)
        return SQLITE_CANTOPEN;
    return sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr);
}

int ThumbnailCache::ExecWhenFree(const char* sql, const Thread* stopping)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMilliseconds);
    for (;;) {
        const int result = Exec(sql);
        if (!IsBusy(result) || std::chrono::steady_clock::now() >= deadline)
            return result;
        if (stopping != nullptr && stopping->IsStopRequested())
            return result;
        // Waits outside the cache's lock, so lookups go on meanwhile; the
        // process's stop ends the wait.
        if (g_StopEvent.Wait(kBusyRetryMilliseconds))
            return result;
    }
}

bool ThumbnailCache::TakePending(std::vector<ThumbnailCacheEntry>& items)
{
    CAutoLock lock(m_lock);
    if (m_pending.empty())
        return false;
    for (auto& [key, item] : m_pending)
        items.push_back(ThumbnailCacheEntry{key, std::move(item)});
    m_pending.clear();
    return true;
}

void ThumbnailCache::WriteItem(const std::wstring& key, FolderItem& item)
{
    CAutoLock lock(m_lock);
    try {
        ThumbnailCacheStore(GetStatements(), key, item);
        return;
    } catch (const database_exception&) {
        OnDatabaseError();
    } catch (const invalid_file&) {
        // The thumbnail could not be compressed: the row is dropped.
    } catch (const std::bad_alloc&) {
        // No memory for its stored form: the row is dropped.
    }
    try {
        FinalizeStatements();
    } catch (const database_exception&) {
        // The next write prepares them again all the same.
    }
}

void ThumbnailCache::StartWriter()
{
    m_writer->Start();
    m_writerStarted = true;
}

void ThumbnailCache::StopWriter()
{
    {
        CAutoLock lock(m_lock);
        m_pending.clear();
    }
    m_writer->RequestStop();
    // Also without the process's stop event the writer leaves its wait.
    m_writer->GetWakeEvent().Set();
    m_writer->WaitForEnd(kWriterStopMilliseconds);
}

void ThumbnailCache::WakeWriter() { m_writer->GetWakeEvent().Set(); }

} // namespace QV
