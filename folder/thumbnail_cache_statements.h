// Thin wrappers over SQLite's prepared statements for the thumbnail cache: one
// statement with its connection (for the error text), and the set of the three
// statements the cache reads and writes rows with. Every value from outside goes
// in as a bound parameter. Any unexpected SQLite result throws
// database_exception with the connection's error text. Not locked: the cache
// serialises every use under its own lock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/blob.h"
#include "base/compress_file.h"
#include "base/exceptions.h"

struct sqlite3;
struct sqlite3_stmt;

namespace QV {

// Throws database_exception with the connection's current error text (or
// `fallback` without a connection).
[[noreturn]] void ThrowDatabaseError(sqlite3* connection, const char* fallback = "no database");

class ThumbnailCacheStatement {
public:
    ThumbnailCacheStatement() = default;
    // Finalizes the statement, ignoring SQLite's answer.
    ~ThumbnailCacheStatement();
    ThumbnailCacheStatement(const ThumbnailCacheStatement&) = delete;
    ThumbnailCacheStatement& operator=(const ThumbnailCacheStatement&) = delete;

    // Prepares the whole text (UTF-8) on the connection.
    void Prepare(sqlite3* connection, std::string_view sql);
    void Reset();
    void BindInt(int parameter, int32_t value);
    void BindInt64(int parameter, int64_t value);
    // Text and blobs are copied by SQLite. Text goes in as the bytes given.
    void BindText(int parameter, std::string_view text);
    void BindBlob(int parameter, const void* data, std::size_t size);
    // True for a row, false when the statement is done.
    bool Step();
    // Column values of the current row. Text comes back as the bytes stored;
    // a NULL or zero-length blob gives an empty blob.
    std::string GetText(int column);
    // The same in place, valid until the statement steps, is reset or finalized.
    std::string_view GetTextView(int column);
    std::span<const uint8_t> GetBlobView(int column);
    int64_t GetInt64(int column);
    bool IsNull(int column);
    Blob GetBlob(int column);
    // The connection's row id of the last insert, and the rows the last
    // insert, update or delete changed.
    int64_t GetLastInsertRowId() const;
    int64_t GetChanges() const;
    // Finalizes the statement; throws when SQLite reports an error for it (the
    // statement is gone all the same).
    void Finalize();

    bool IsPrepared() const { return m_statement != nullptr; }

private:
    void Check(int result);

    sqlite3_stmt* m_statement = nullptr;
    sqlite3* m_connection = nullptr;
};

// The three statements of the cache, prepared together: a failing prepare
// leaves none prepared and throws.
class ThumbnailCacheStatements {
public:
    explicit ThumbnailCacheStatements(sqlite3* connection);
    ThumbnailCacheStatements(const ThumbnailCacheStatements&) = delete;
    ThumbnailCacheStatements& operator=(const ThumbnailCacheStatements&) = delete;

    // Finalizes all three, each even when another fails; throws afterwards
    // when any failed.
    void Finalize();

    ThumbnailCacheStatement select;
    ThumbnailCacheStatement insert;
    ThumbnailCacheStatement update;
    // The compressor the written thumbnails go through and the decompressor
    // the read ones come back through, each one for every row.
    DeflateState deflate;
    InflateState inflate;
};

} // namespace QV
