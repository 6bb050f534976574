#include "folder/thumbnail_cache.h"

#include <sqlite3.h>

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
// Where a damaged database is set aside before a new one is made.
constexpr const char* kDamagedSuffix = ".damaged";
// Another running instance may hold the file's lock while it commits a batch.
constexpr int kBusyTimeoutMilliseconds = 5000;
constexpr uint32_t kWriterStopMilliseconds = 30000;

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

// The user's cache folder as XDG names it: $XDG_CACHE_HOME when it is an
// absolute path, else ~/.cache; empty when neither can be had.
std::wstring UserCacheFolder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome != nullptr && cacheHome[0] == '/')
        return Platform::FileNameToWide(cacheHome);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return Platform::FileNameToWide(home) + L"/.cache";
    return {};
}

bool IsDamage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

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
        if (select.GetText(0) != name)
            continue;
        item.m_cacheRow = select.GetInt64(4);
        const FILETIME written = Platform::TicksToFileTime(static_cast<uint64_t>(select.GetInt64(1)));
        if (Platform::CompareFileTime(written, item.m_lastWriteTime) != 0)
            continue;
        const Blob stored = select.GetBlob(3);
        if (stored.IsEmpty())
            continue;
        ThumbnailBlobToImage(stored, item);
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
        ThumbnailImageToBlob(item.m_image, statement);
    };
    if (item.m_cacheRow != -1) {
        ThumbnailCacheStatement& update = statements.update;
        update.Reset();
        ResetOnExit reset(update);
        bindValues(update);
        update.BindInt64(6, item.m_cacheRow);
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

void ThumbnailImageToBlob(const Image& image, ThumbnailCacheStatement& statement)
{
    const Blob stored = ImageArchive::StoreImage(image);
    statement.BindBlob(5, stored.Data(), stored.Size());
}

void ThumbnailBlobToImage(const Blob& blob, FolderItem& item)
{
    Image image;
    ImageArchive::RestoreImage(blob, image);
    item.m_image = image;
    if (!item.m_image.Pages.empty())
        item.SetFlags(0, FolderItem::Image);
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
    // Immediate: the write lock is taken (waiting for another running instance)
    // before any row is read, so two writers cannot lock each other out.
    if (m_owner.Exec("BEGIN IMMEDIATE") != SQLITE_OK)
        return;
    // The lock is taken per row, so lookups run between two rows. A stop ends
    // the batch between two rows (what was written is kept): the owner waits
    // for the writer only so long before it closes the database.
    for (ThumbnailCacheEntry& entry : entries) {
        if (IsStopRequested())
            break;
        m_owner.WriteItem(entry.key, *entry.item);
    }
    // A transaction left open would make every later BEGIN fail.
    if (m_owner.Exec("COMMIT") != SQLITE_OK)
        m_owner.Exec("ROLLBACK");
}

std::wstring ThumbnailCache::GetDatabasePath()
{
    std::wstring path = UserCacheFolder();
    if (path.empty())
        path = Platform::GetTempPath();
    AppendPath(path, kFolderName);
    CreateFolderPath(path);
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
    if (m_writerStarted)
        StopWriter();
    Close();
}

std::wstring ThumbnailCache::GetPath() const
{
    CAutoLock lock(m_lock);
    return m_path;
}

void ThumbnailCache::Open()
{
    const std::string native = Platform::WideToFileName(m_path);
    std::error_code error;
    const bool existed = std::filesystem::exists(native, error);
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(native.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        g_Application.Log(L"Thumbnail cache not opened: " +
                          Platform::Utf8ToWide(database != nullptr ? sqlite3_errmsg(database) : "out of memory"));
        sqlite3_close(database);
        m_database = nullptr;
        return;
    }
    m_database = database;
    sqlite3_busy_timeout(m_database, kBusyTimeoutMilliseconds);
    if (!existed)
        CreateSchema();
}

void ThumbnailCache::CreateSchema()
{
    const Platform::ResourceEntry* schema =
        Platform::FindResource(Platform::ProgramModule(), kSchemaResourceId, kSchemaResourceType);
    if (schema == nullptr)
        throw std::runtime_error("Failed to load bitmap resource");
    const std::string script(reinterpret_cast<const char*>(schema->data), schema->size);
    if (sqlite3_exec(m_database, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("Failed to create Thumabnail Cache");
}

bool ThumbnailCache::HasSchema()
{
    try {
        ThumbnailCacheStatement query;
        query.Prepare(m_database, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='thumbnail';");
        const bool found = query.Step() && query.GetInt64(0) > 0;
        query.Finalize();
        return found;
    } catch (const database_exception&) {
        return false;
    }
}

void ThumbnailCache::Rebuild(const char* reason)
{
    g_Application.Log(L"Thumbnail cache damaged (" + Platform::Utf8ToWide(reason) + L"): made anew");
    try {
        FinalizeStatements();
    } catch (const database_exception&) {
        // The file is being replaced; what its statements say no longer matters.
    }
    sqlite3_close_v2(m_database);
    m_database = nullptr;
    const std::string native = Platform::WideToFileName(m_path);
    std::error_code error;
    std::filesystem::rename(native, native + kDamagedSuffix, error);
    // Without a file there is nothing to set aside: a new one is made all the same.
    if (error && error != std::errc::no_such_file_or_directory) {
        g_Application.Log(L"Thumbnail cache not set aside: " + Platform::Utf8ToWide(error.message()));
        return;
    }
    try {
        Open();
    } catch (const std::runtime_error& e) {
        g_Application.Log(Platform::Utf8ToWide(e.what()));
        sqlite3_close_v2(m_database);
        m_database = nullptr;
    }
}

void ThumbnailCache::OnDatabaseError(const database_exception& error)
{
    if (m_database != nullptr && sqlite3_errcode(m_database) == SQLITE_CORRUPT)
        Rebuild(error.what());
}

bool ThumbnailCache::Lookup(FolderItem& item) { return Lookup(ThumbnailCacheKey(item), item); }

bool ThumbnailCache::Lookup(const std::wstring& key, FolderItem& item)
{
    CAutoLock lock(m_lock);
    // A queued thumbnail is the newest there is: its time is not compared.
    const auto queued = m_pending.find(key);
    if (queued != m_pending.end()) {
        item.m_image = queued->second->m_image;
        if (!item.m_image.Pages.empty())
            item.SetFlags(0, FolderItem::Image);
        item.SetFlags(0, FolderItem::Loaded | FolderItem::Changed);
        return true;
    }
    try {
        return ThumbnailCacheLookup(GetStatements(), key, item);
    } catch (const database_exception& e) {
        OnDatabaseError(e);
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
    if (item.m_image.Pages.empty())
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
    CAutoLock lock(m_lock);
    try {
        FinalizeStatements();
    } catch (const database_exception&) {
        // The statements are gone either way; the delete below tells whether the database works.
    }
    if (Exec("delete from thumbnail") == SQLITE_OK)
        return;
    std::string error = m_database != nullptr ? sqlite3_errmsg(m_database) : "no database";
    // A file that is no cache database (damaged, foreign, emptied) cannot be
    // emptied row by row; emptying the cache then means making it anew.
    if (m_database == nullptr || IsDamage(sqlite3_errcode(m_database)) || !HasSchema()) {
        Rebuild(error.c_str());
        if (m_database != nullptr && HasSchema())
            return;
        if (m_database != nullptr)
            error = sqlite3_errmsg(m_database);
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
    } catch (const database_exception& e) {
        OnDatabaseError(e);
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
