#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "odbc/core/column_description.h"
#include "odbc/core/result.h"

namespace odbc {

class Connection;

// One statement handle. It must be freed before its Connection. Every call but cancel() belongs to
// the thread that owns the object.
class Statement {
public:
    // A catalog argument: nullopt is a null pointer, which the catalog functions read as "any".
    using Name = std::optional<std::string>;

    Statement() = default;
    // Allocates the handle on connection; check valid() or allocation() before use.
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return handle_ != SQL_NULL_HSTMT; }
    const Result& allocation() const { return allocation_; }
    SQLHSTMT handle() const { return handle_; }

    // Catalog result sets. Table and column arguments of tables() and columns() are search
    // patterns (_ and % match), the others plain names.
    Result tables(const Name& catalog, const Name& schema, const Name& table, const Name& tableType);
    Result columns(const Name& catalog, const Name& schema, const Name& table, const Name& column);
    // The same through the one-byte entry point, names as UTF-8: the SQLite3 driver finds no columns
    // through the wide call for a table whose name holds a character outside the BMP.
    Result columnsNarrow(const Name& catalog, const Name& schema, const Name& table, const Name& column);
    Result primaryKeys(const Name& catalog, const Name& schema, const std::string& table);
    // identifierType SQL_BEST_ROWID or SQL_ROWVER; scope SQL_SCOPE_*; nullable SQL_NO_NULLS or SQL_NULLABLE.
    Result specialColumns(SQLUSMALLINT identifierType, const Name& catalog, const Name& schema,
                          const std::string& table, SQLUSMALLINT scope, SQLUSMALLINT nullable);
    // unique SQL_INDEX_UNIQUE or SQL_INDEX_ALL; reserved SQL_QUICK or SQL_ENSURE.
    Result statistics(const Name& catalog, const Name& schema, const std::string& table, SQLUSMALLINT unique,
                      SQLUSMALLINT reserved);

    Result execDirect(std::string_view sql);
    Result prepare(std::string_view sql);
    Result execute();
    Result moreResults();

    Result numResultCols(SQLSMALLINT& count);
    Result numParams(SQLSMALLINT& count);
    Result rowCount(SQLLEN& count);
    Result describeColumn(SQLUSMALLINT column, ColumnDescription& description);
    // A text field of a result column's descriptor (SQL_DESC_TYPE_NAME, SQL_DESC_BASE_TABLE_NAME, ...),
    // read whole.
    Result columnText(SQLUSMALLINT column, SQLUSMALLINT field, std::string& value);

    // Inline, with the common outcome built in place: a retrieval makes these calls once per row
    // array, or per row where the driver fetches one at a time.
    Result fetch() { return valid() ? checked(SQLFetch(handle_)) : Result::noHandle("statement"); }
    // orientation SQL_FETCH_ABSOLUTE etc.; needs a scrollable cursor for any but SQL_FETCH_NEXT.
    Result fetchScroll(SQLSMALLINT orientation, SQLLEN offset) {
        return valid() ? checked(SQLFetchScroll(handle_, orientation, offset)) : Result::noHandle("statement");
    }
    // Makes row (1-based) of the fetched row array the current one, so SQLGetData reads its values
    // (SQLSetPos with SQL_POSITION, no lock).
    Result setPosition(SQLSETPOSIROW row) {
        return valid() ? checked(SQLSetPos(handle_, row, SQL_POSITION, SQL_LOCK_NO_CHANGE)) : Result::noHandle("statement");
    }
    // Whole values of any length, read in pieces; nullopt for NULL.
    Result getText(SQLUSMALLINT column, std::optional<std::string>& value);
    Result getBinary(SQLUSMALLINT column, std::optional<std::vector<unsigned char>>& value);
    // Narrow text (SQL_C_CHAR) byte for byte as the driver gives it, bytes that are not UTF-8 kept.
    Result getChars(SQLUSMALLINT column, std::optional<std::string>& value);

    // Attributes such as SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_CURSOR_TYPE.
    Result setAttribute(SQLINTEGER attribute, SQLULEN value);
    // Pointer attributes such as SQL_ATTR_ROWS_FETCHED_PTR and SQL_ATTR_ROW_STATUS_PTR.
    Result setAttributePointer(SQLINTEGER attribute, SQLPOINTER value);
    // An integer attribute as the driver holds it now, e.g. the cursor type it settled on after
    // refusing the one asked for (01S02).
    Result getAttribute(SQLINTEGER attribute, SQLULEN& value);

    // Bound buffers stay in use by every later fetch or execute until unbound: the caller keeps them
    // alive and in place. With a row array, buffer and indicator hold one element per row.
    Result bindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN bufferLength,
                      SQLLEN* indicator);
    Result bindParameter(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType, SQLSMALLINT sqlType,
                         SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                         SQLLEN* indicator);
    Result unbindColumns();

    // Ends the result set; the statement may then run again.
    Result closeCursor();
    // The one call another thread may make, while the owner runs a call on this statement (the
    // object must not be freed or moved meanwhile). The running call then fails, usually HY008.
    // Its Result holds the return code only.
    Result cancel();
    Result free();

private:
    Result check(SQLRETURN rc) const;
    // check() with SQL_SUCCESS, which has no records to read, answered without the call.
    Result checked(SQLRETURN rc) const { return rc == SQL_SUCCESS ? Result{} : check(rc); }

    SQLHSTMT handle_ = SQL_NULL_HSTMT;
    Result allocation_;
};

}  // namespace odbc
