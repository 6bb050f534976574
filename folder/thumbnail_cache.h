// Decoded thumbnails kept between runs in an SQLite database under the user's
// cache folder (the folder and the file the user's alone), keyed by the image
// file's path and checked against its last-write time and size. Loading jobs
// look thumbnails up before decoding a file and store what they decoded at the
// default size; stores wait in a queue in memory that a low-priority writer
// thread writes in one transaction when it grows past 64 entries or a
// thumbnail pass ends. The database file is outside input: a file that is
// damaged or not a database never stops the program, and SQLite empties it in
// place. Other running instances share the file: while one holds it, lookups
// miss at once and only the writer waits, without holding the cache's lock.
// Owned by the application state; safe from any thread (one lock guards the
// queue and every use of the connection).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/referenced.h"
#include "base/thread.h"
#include "folder/folder_item.h"
#include "folder/thumbnail_cache_statements.h"
#include "platform/critical_section.h"
#include "platform/event.h"

struct sqlite3;

namespace QV {

class ThumbnailCache;

// The cache key of an item: its full path with one trailing '/' removed. Paths
// are case-sensitive here, so two names that differ in case are two keys.
std::wstring ThumbnailCacheKey(const FolderItem& item);
// The same from a full path, for callers that hold it already.
std::wstring ThumbnailCacheKey(std::wstring path);
// h := h × 17 + c over the key's UTF-16 code units, wrapping in 32 bits; read
// as a signed value ("ABC" gives 19974).
int32_t ThumbnailNameHash(const std::wstring& key);

// The database side of a lookup: true when a row for the item's key,
// last-write time and size held a usable thumbnail, which then fills the item's image
// (flags loaded and changed, image when it has a page). A row of the key sets
// the item's cache row whether or not its thumbnail is usable. Throws
// database_exception, and QV::invalid_file for a blob that does not decode.
bool ThumbnailCacheLookup(ThumbnailCacheStatements& statements, FolderItem& item);
bool ThumbnailCacheLookup(ThumbnailCacheStatements& statements, const std::wstring& key, FolderItem& item);
// Writes the item's row: an insert when it has no cache row yet (the item then
// takes the new row's id), else an update of its row, or an insert when that
// row is gone (emptied meanwhile, here or by another running instance).
void ThumbnailCacheStore(ThumbnailCacheStatements& statements, FolderItem& item);
void ThumbnailCacheStore(ThumbnailCacheStatements& statements, const std::wstring& key, FolderItem& item);
// Binds the image's stored form (an image archive in a zlib stream of stored
// blocks: deflate gains a few per cent on thumbnails of photographs and costs
// every read) as parameter 5 (the item's size is parameter 6), written through
// `deflate`, which is kept for the next row.
void ThumbnailImageToBlob(const Image& image, ThumbnailCacheStatement& statement, DeflateState& deflate);
// Fills the item's image from a stored form (any level of compression), with
// the image flag when it has a page. Throws QV::invalid_file for damaged data
// (the item's image is then left as it was).
void ThumbnailBlobToImage(const Blob& blob, FolderItem& item);
// The same straight from the bytes, through `inflate`, kept for the next row.
void ThumbnailBlobToImage(std::span<const uint8_t> stored, FolderItem& item, InflateState& inflate);

// Writes the cache's queue when woken; ends on its stop flag or the process's
// stop event. Runs at idle priority.
class ThumbnailCacheThread : public Thread {
public:
    explicit ThumbnailCacheThread(ThumbnailCache& owner);

    Platform::Event& GetWakeEvent() { return m_wake; }
    // Takes the queue and writes it in one transaction; a failed commit is
    // rolled back. Once a stop is requested no further row is written.
    void WritePending();

protected:
    void Run() override;

private:
    Platform::Event m_wake{false, false};
    ThumbnailCache& m_owner;
};

// A queued thumbnail: the copy of the item that made it, under its key.
struct ThumbnailCacheEntry {
    std::wstring key;
    RefPtr<FolderItem> item;
};

class ThumbnailCache {
public:
    // Stores wake the writer once the queue holds more than this many thumbnails.
    static constexpr std::size_t kBatchSize = 64;
    // How long a write waits for another connection's lock before it gives up.
    static constexpr uint32_t kBusyTimeoutMilliseconds = 5000;

    // "$XDG_CACHE_HOME/Quorvandale/QuorvandaleDatabase.DB3" (or below
    // ~/.cache), its folder made on the way, readable by its owner only.
    // Empty when the user has no cache folder: the program then runs without
    // a cache rather than in a folder others can read.
    static std::wstring GetDatabasePath();

    // Opens the database (mode 0600) and makes its table and index when they
    // are missing (a run killed while it made the file); a table of an older
    // run gains the size column. A file that is damaged or no database at all
    // is emptied by SQLite and made anew. An empty path or a file that cannot
    // be opened leaves a cache that misses every lookup and drops every store.
    // Throws std::runtime_error when the schema cannot be made for another
    // reason or the schema resource is missing.
    explicit ThumbnailCache(const std::wstring& path);
    // Stops the writer if it still runs, then closes the database; queued
    // thumbnails are not written.
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    std::wstring GetPath() const;

    // True when the item's image was filled from the queue or the database,
    // made from the file at the item's last-write time and size; a database
    // error, a database another connection holds, or a damaged row is a miss.
    bool Lookup(FolderItem& item);
    // Queues a copy of the item (its image shared) under its key, replacing a
    // queued one; more than kBatchSize queued wakes the writer. An image
    // without pages is not stored.
    void Store(const FolderItem& item);
    // The same under a key the caller made (ThumbnailCacheKey of the item's path).
    bool Lookup(const std::wstring& key, FolderItem& item);
    void Store(const std::wstring& key, const FolderItem& item);

    // The number of rows; -1 when the database cannot answer.
    int GetCount();
    // Deletes every row (queued thumbnails stay queued). A damaged database is
    // emptied by SQLite, a missing table made again; an error box tells when
    // that fails too (also while another instance holds the file).
    void Clear();
    // Rebuilds the file without free space; errors are ignored.
    void Compact();
    // Finalizes the statements and closes the database; later calls miss.
    void Close();

    // The statements are prepared on first use and again after this.
    void FinalizeStatements();
    ThumbnailCacheStatements& GetStatements();
    // Runs SQL that holds no outside value; SQLite's result code.
    int Exec(const char* sql);
    // The same, tried again while another connection holds the file, for up to
    // kBusyTimeoutMilliseconds, outside the cache's lock; a stop of `stopping`
    // or of the process ends the wait.
    int ExecWhenFree(const char* sql, const Thread* stopping = nullptr);
    // Makes the schema when the last attempt found the file busy (the writer,
    // inside its transaction).
    void MakeSchemaIfMissing();
    // Moves every queued item into `items` in key order; false when none was queued.
    bool TakePending(std::vector<ThumbnailCacheEntry>& items);
    // Writes one row; a database error drops it and re-prepares the statements.
    void WriteItem(const std::wstring& key, FolderItem& item);

    // The writer runs from StartWriter until StopWriter, which empties the
    // queue first (what is queued is not written) and waits up to 30 seconds.
    void StartWriter();
    void StopWriter();
    // Wakes the writer, which writes whatever is queued (the end of a pass).
    void WakeWriter();
    ThumbnailCacheThread& GetWriter() { return *m_writer; }

private:
    void Open();
    // The table, its index and the size column, when missing; SQLite's result
    // code (busy when another connection holds the file). Never waits.
    int MakeSchema();
    // After SQLite reported the file damaged or no database: SQLite empties
    // it in place and the schema is made again (reported in the log).
    void ResetDamaged(const std::string& reason);
    // Empties a damaged file after the last call failed; nothing for others.
    void OnDatabaseError();

    sqlite3* m_database = nullptr;
    mutable CComAutoCriticalSection m_lock;
    std::wstring m_path;
    std::unique_ptr<ThumbnailCacheStatements> m_statements;
    RefPtr<RefObj<ThumbnailCacheThread>> m_writer;
    std::map<std::wstring, RefPtr<FolderItem>> m_pending;
    bool m_writerStarted = false;
    bool m_schemaMade = false;
};

} // namespace QV
