#include "folder/thumbnail_cache_statements.h"

#include <sqlite3.h>

#include <climits>

namespace QV {

// The cache's rows are read and written through these three, and nothing else
// runs with values from outside. A row matches its file by the file's
// last-write time and size: a file replaced by another of the same time (a
// copy that keeps times, an archive unpacked) is told apart by its size.
constexpr std::string_view kSelectSql =
    "select filename, lastWriteTime, lastReadTime, imageData, id, fileSize from thumbnail where fileNameHash=?";
constexpr std::string_view kInsertSql =
    "insert into thumbnail (fileNameHash, fileName, lastWriteTime, lastReadTime, imageData, fileSize) "
    "values (?, ?, ?, ?, ?, ?);";
constexpr std::string_view kUpdateSql =
    "update thumbnail set fileNameHash=?, fileName=?, lastWriteTime=?, lastReadTime=?, imageData=?, fileSize=? "
    "where id=?;";

void ThrowDatabaseError(sqlite3* connection, const char* fallback)
{
    throw database_exception(connection != nullptr ? sqlite3_errmsg(connection) : fallback);
}

ThumbnailCacheStatement::~ThumbnailCacheStatement() { sqlite3_finalize(m_statement); }

void ThumbnailCacheStatement::Check(int result)
{
    if (result != SQLITE_OK)
        ThrowDatabaseError(m_connection);
}

void ThumbnailCacheStatement::Prepare(sqlite3* connection, std::string_view sql)
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_connection = connection;
    if (connection == nullptr)
        ThrowDatabaseError(nullptr);
    Check(sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr));
    // An empty text prepares to no statement at all.
    if (m_statement == nullptr)
        throw database_exception("empty statement");
}

void ThumbnailCacheStatement::Reset()
{
    // sqlite3_reset repeats the error of a failed last step, which was thrown
    // already; the statement is reset all the same.
    sqlite3_reset(m_statement);
}

void ThumbnailCacheStatement::BindInt(int parameter, int32_t value)
{
    Check(sqlite3_bind_int(m_statement, parameter, value));
}

void ThumbnailCacheStatement::BindInt64(int parameter, int64_t value)
{
    Check(sqlite3_bind_int64(m_statement, parameter, value));
}

void ThumbnailCacheStatement::BindText(int parameter, std::string_view text)
{
    if (text.size() > INT_MAX)
        throw database_exception("text too long");
    Check(sqlite3_bind_text(m_statement, parameter, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void ThumbnailCacheStatement::BindBlob(int parameter, const void* data, std::size_t size)
{
    Check(sqlite3_bind_blob64(m_statement, parameter, data, size, SQLITE_TRANSIENT));
}

bool ThumbnailCacheStatement::Step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    ThrowDatabaseError(m_connection);
}

std::string ThumbnailCacheStatement::GetText(int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

std::string_view ThumbnailCacheStatement::GetTextView(int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    return text != nullptr ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view();
}

std::span<const uint8_t> ThumbnailCacheStatement::GetBlobView(int column)
{
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    return data != nullptr && bytes > 0 ? std::span<const uint8_t>(data, static_cast<std::size_t>(bytes))
                                        : std::span<const uint8_t>();
}

int64_t ThumbnailCacheStatement::GetInt64(int column) { return sqlite3_column_int64(m_statement, column); }

bool ThumbnailCacheStatement::IsNull(int column) { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

Blob ThumbnailCacheStatement::GetBlob(int column)
{
    const void* data = sqlite3_column_blob(m_statement, column);
    const int bytes = sqlite3_column_bytes(m_statement, column);
    Blob blob;
    if (data != nullptr && bytes > 0)
        blob.Assign(static_cast<std::size_t>(bytes), data);
    return blob;
}

int64_t ThumbnailCacheStatement::GetLastInsertRowId() const { return sqlite3_last_insert_rowid(m_connection); }

int64_t ThumbnailCacheStatement::GetChanges() const { return sqlite3_changes64(m_connection); }

void ThumbnailCacheStatement::Finalize()
{
    sqlite3_stmt* statement = m_statement;
    m_statement = nullptr;
    Check(sqlite3_finalize(statement));
}

ThumbnailCacheStatements::ThumbnailCacheStatements(sqlite3* connection)
{
    // A statement that fails to prepare throws here, and the members already
    // prepared are finalized by their destructors.
    select.Prepare(connection, kSelectSql);
    insert.Prepare(connection, kInsertSql);
    update.Prepare(connection, kUpdateSql);
}

void ThumbnailCacheStatements::Finalize()
{
    bool failed = false;
    std::string error;
    for (ThumbnailCacheStatement* statement : {&select, &insert, &update}) {
        try {
            statement->Finalize();
        } catch (const database_exception& e) {
            if (!failed)
                error = e.what();
            failed = true;
        }
    }
    if (failed)
        throw database_exception(error);
}

} // namespace QV
