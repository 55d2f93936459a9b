#include "odbc/core/statement.h"

#include <sqlucode.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "odbc/core/connection.h"
#include "odbc/core/text.h"

namespace odbc {

namespace {

// First piece of a long value; later pieces are sized from the length the driver reports.
constexpr std::size_t kPieceUnits = 4096;

// Merges the records of one piece of a value into the whole read, minus the 01004 "data truncated"
// warnings that only announce the next piece.
void keepWarnings(std::vector<DiagRecord>& kept, const Result& piece) {
    for (const auto& d : piece.diagnostics)
        if (d.sqlstate != "01004") kept.push_back(d);
}

Result finished(std::vector<DiagRecord> warnings) {
    Result result;
    result.rc = warnings.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    result.diagnostics = std::move(warnings);
    return result;
}

// A whole value of any length by SQLGetData in pieces of cType, into buffer, which grows from the
// length the driver reports after each cut piece. terminator: the units the driver adds after
// text (1), none for binary. read tells whether a value (not NULL, no error) is in buffer.
template <typename Buffer, typename Check>
Result readPieces(SQLHSTMT handle, const Check& check, SQLUSMALLINT column, SQLSMALLINT cType, std::size_t terminator,
                  Buffer& buffer, bool& read) {
    using Unit = typename Buffer::value_type;
    constexpr std::size_t unit = sizeof(Unit);
    read = false;
    // The first piece goes to a buffer of the thread's own, so a short value costs no allocation and
    // no clearing of a piece's worth of memory, only the copy of its bytes.
    thread_local std::vector<Unit> first(kPieceUnits * sizeof(SQLWCHAR) / unit);
    Unit* into = first.data();
    std::size_t size = first.size();
    std::size_t filled = 0;
    std::vector<DiagRecord> warnings;
    for (bool firstPiece = true;; firstPiece = false) {
        SQLLEN indicator = 0;
        const std::size_t room = size - filled;  // in units, terminator included
        SQLRETURN rc = SQLGetData(handle, column, cType, into + filled, static_cast<SQLLEN>(room * unit), &indicator);
        Result piece = check(rc);
        if (rc == SQL_NO_DATA && !firstPiece) break;
        if (!piece.ok()) return piece;
        keepWarnings(warnings, piece);
        if (indicator == SQL_NULL_DATA) return finished(std::move(warnings));
        const std::size_t fits = room - terminator;
        if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) / unit <= fits) {
            filled += static_cast<std::size_t>(indicator) / unit;
            break;
        }
        // Cut: the piece filled the buffer up to its terminator.
        filled += fits;
        const std::size_t rest = indicator == SQL_NO_TOTAL ? size : static_cast<std::size_t>(indicator) / unit - fits;
        if (firstPiece) buffer.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(filled));
        buffer.resize(filled + rest + terminator);
        into = buffer.data();
        size = buffer.size();
    }
    if (into == first.data())
        buffer.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(filled));
    else
        buffer.resize(filled);
    read = true;
    return finished(std::move(warnings));
}

}  // namespace

Statement::Statement(Connection& connection) {
    if (!connection.valid()) {
        allocation_ = Result::noHandle("connection");
        return;
    }
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &handle_);
    allocation_ = Result::of(rc, SQL_HANDLE_DBC, connection.handle());
    if (!allocation_.ok()) handle_ = SQL_NULL_HSTMT;
}

Statement::~Statement() { free(); }

Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), allocation_(std::move(other.allocation_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        free();
        handle_ = std::exchange(other.handle_, nullptr);
        allocation_ = std::move(other.allocation_);
    }
    return *this;
}

Result Statement::check(SQLRETURN rc) const { return Result::of(rc, SQL_HANDLE_STMT, handle_); }

Result Statement::tables(const Name& catalog, const Name& schema, const Name& table, const Name& tableType) {
    if (!valid()) return Result::noHandle("statement");
    WideArg c(catalog), s(schema), t(table), y(tableType);
    return check(SQLTablesW(handle_, c.data(), c.smallLength(), s.data(), s.smallLength(), t.data(),
                            t.smallLength(), y.data(), y.smallLength()));
}

Result Statement::columns(const Name& catalog, const Name& schema, const Name& table, const Name& column) {
    if (!valid()) return Result::noHandle("statement");
    WideArg c(catalog), s(schema), t(table), n(column);
    return check(SQLColumnsW(handle_, c.data(), c.smallLength(), s.data(), s.smallLength(), t.data(),
                             t.smallLength(), n.data(), n.smallLength()));
}

namespace {

// Argument of a one-byte catalog call: a null pointer for nullopt.
struct NarrowArg {
    explicit NarrowArg(const std::optional<std::string>& utf8) : text(utf8) {}
    SQLCHAR* data() { return text ? reinterpret_cast<SQLCHAR*>(text->data()) : nullptr; }
    SQLSMALLINT length() const {
        return text ? static_cast<SQLSMALLINT>(std::min<std::size_t>(text->size(), std::numeric_limits<SQLSMALLINT>::max()))
                    : SQLSMALLINT{0};
    }
    std::optional<std::string> text;
};

}  // namespace

Result Statement::columnsNarrow(const Name& catalog, const Name& schema, const Name& table, const Name& column) {
    if (!valid()) return Result::noHandle("statement");
    NarrowArg c(catalog), s(schema), t(table), n(column);
    return check(SQLColumns(handle_, c.data(), c.length(), s.data(), s.length(), t.data(), t.length(), n.data(),
                            n.length()));
}

Result Statement::primaryKeys(const Name& catalog, const Name& schema, const std::string& table) {
    if (!valid()) return Result::noHandle("statement");
    WideArg c(catalog), s(schema), t{std::string_view(table)};
    return check(SQLPrimaryKeysW(handle_, c.data(), c.smallLength(), s.data(), s.smallLength(), t.data(),
                                 t.smallLength()));
}

Result Statement::statistics(const Name& catalog, const Name& schema, const std::string& table, SQLUSMALLINT unique,
                             SQLUSMALLINT reserved) {
    if (!valid()) return Result::noHandle("statement");
    WideArg c(catalog), s(schema), t{std::string_view(table)};
    return check(SQLStatisticsW(handle_, c.data(), c.smallLength(), s.data(), s.smallLength(), t.data(),
                                t.smallLength(), unique, reserved));
}

Result Statement::specialColumns(SQLUSMALLINT identifierType, const Name& catalog, const Name& schema,
                                 const std::string& table, SQLUSMALLINT scope, SQLUSMALLINT nullable) {
    if (!valid()) return Result::noHandle("statement");
    WideArg c(catalog), s(schema), t{std::string_view(table)};
    return check(SQLSpecialColumnsW(handle_, identifierType, c.data(), c.smallLength(), s.data(),
                                    s.smallLength(), t.data(), t.smallLength(), scope, nullable));
}

Result Statement::execDirect(std::string_view sql) {
    if (!valid()) return Result::noHandle("statement");
    WideArg text(sql);
    return check(SQLExecDirectW(handle_, text.data(), text.length()));
}

Result Statement::prepare(std::string_view sql) {
    if (!valid()) return Result::noHandle("statement");
    WideArg text(sql);
    return check(SQLPrepareW(handle_, text.data(), text.length()));
}

Result Statement::execute() {
    if (!valid()) return Result::noHandle("statement");
    return check(SQLExecute(handle_));
}

Result Statement::moreResults() {
    if (!valid()) return Result::noHandle("statement");
    return check(SQLMoreResults(handle_));
}

Result Statement::numResultCols(SQLSMALLINT& count) {
    count = 0;
    if (!valid()) return Result::noHandle("statement");
    return check(SQLNumResultCols(handle_, &count));
}

Result Statement::numParams(SQLSMALLINT& count) {
    count = 0;
    if (!valid()) return Result::noHandle("statement");
    return check(SQLNumParams(handle_, &count));
}

Result Statement::rowCount(SQLLEN& count) {
    count = 0;
    if (!valid()) return Result::noHandle("statement");
    return check(SQLRowCount(handle_, &count));
}

Result Statement::describeColumn(SQLUSMALLINT column, ColumnDescription& description) {
    description = {};
    if (!valid()) return Result::noHandle("statement");
    std::u16string name(128, u'\0');
    const std::size_t limit = std::numeric_limits<SQLSMALLINT>::max();
    for (;;) {
        SQLSMALLINT nameLength = 0;
        SQLRETURN rc = SQLDescribeColW(handle_, column, sqlText(name), static_cast<SQLSMALLINT>(name.size()),
                                       &nameLength, &description.sqlType, &description.columnSize,
                                       &description.decimalDigits, &description.nullable);
        Result result = check(rc);
        if (!result.ok()) return result;
        const std::size_t whole = std::max<SQLSMALLINT>(nameLength, 0);
        // unixODBC in front of a driver without W entry points cuts silently and reports the cut
        // length, so a full buffer counts as cut too.
        const bool cut = whole + 1 >= name.size() || result.hasSqlstate("01004");
        if (!cut || name.size() >= limit) {
            const std::size_t n = std::min({whole, name.size(), std::char_traits<char16_t>::length(name.data())});
            description.name = toUtf8(std::u16string_view(name.data(), n));
            return result;
        }
        name.assign(std::min(std::max(whole + 1, name.size() * 2), limit), u'\0');
    }
}

Result Statement::columnText(SQLUSMALLINT column, SQLUSMALLINT field, std::string& value) {
    value.clear();
    if (!valid()) return Result::noHandle("statement");
    std::u16string text(128, u'\0');
    const std::size_t limit = std::numeric_limits<SQLSMALLINT>::max() / sizeof(char16_t);
    for (;;) {
        SQLSMALLINT bytes = 0;
        const SQLRETURN rc = SQLColAttributeW(handle_, column, field, text.data(),
                                              static_cast<SQLSMALLINT>(text.size() * sizeof(char16_t)), &bytes, nullptr);
        Result result = check(rc);
        if (!result.ok()) return result;
        const std::size_t whole = static_cast<std::size_t>(std::max<SQLSMALLINT>(bytes, 0)) / sizeof(char16_t);
        const bool cut = whole + 1 >= text.size() || result.hasSqlstate("01004");
        if (!cut || text.size() >= limit) {
            const std::size_t n = std::min({whole, text.size(), std::char_traits<char16_t>::length(text.data())});
            value = toUtf8(std::u16string_view(text.data(), n));
            return result;
        }
        text.assign(std::min(std::max(whole + 1, text.size() * 2), limit), u'\0');
    }
}

Result Statement::getText(SQLUSMALLINT column, std::optional<std::string>& value) {
    value.reset();
    if (!valid()) return Result::noHandle("statement");
    std::u16string text;
    bool read = false;
    Result r = readPieces(handle_, [this](SQLRETURN rc) { return check(rc); }, column, SQL_C_WCHAR, 1, text, read);
    if (read) value = toUtf8(text);
    return r;
}

Result Statement::getBinary(SQLUSMALLINT column, std::optional<std::vector<unsigned char>>& value) {
    value.reset();
    if (!valid()) return Result::noHandle("statement");
    std::vector<unsigned char> bytes;
    bool read = false;
    Result r = readPieces(handle_, [this](SQLRETURN rc) { return check(rc); }, column, SQL_C_BINARY, 0, bytes, read);
    if (read) value = std::move(bytes);
    return r;
}

Result Statement::getChars(SQLUSMALLINT column, std::optional<std::string>& value) {
    value.reset();
    if (!valid()) return Result::noHandle("statement");
    std::string bytes;
    bool read = false;
    Result r = readPieces(handle_, [this](SQLRETURN rc) { return check(rc); }, column, SQL_C_CHAR, 1, bytes, read);
    if (read) value = std::move(bytes);
    return r;
}

Result Statement::setAttribute(SQLINTEGER attribute, SQLULEN value) {
    if (!valid()) return Result::noHandle("statement");
    return check(SQLSetStmtAttrW(handle_, attribute, reinterpret_cast<SQLPOINTER>(value), 0));
}

Result Statement::setAttributePointer(SQLINTEGER attribute, SQLPOINTER value) {
    if (!valid()) return Result::noHandle("statement");
    return check(SQLSetStmtAttrW(handle_, attribute, value, 0));
}

Result Statement::getAttribute(SQLINTEGER attribute, SQLULEN& value) {
    value = 0;
    if (!valid()) return Result::noHandle("statement");
    return check(SQLGetStmtAttrW(handle_, attribute, &value, 0, nullptr));
}

Result Statement::bindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN bufferLength,
                             SQLLEN* indicator) {
    if (!valid()) return Result::noHandle("statement");
    return check(SQLBindCol(handle_, column, cType, buffer, bufferLength, indicator));
}

Result Statement::bindParameter(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType, SQLSMALLINT sqlType,
                                SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER value,
                                SQLLEN bufferLength, SQLLEN* indicator) {
    if (!valid()) return Result::noHandle("statement");
    return check(SQLBindParameter(handle_, number, ioType, cType, sqlType, columnSize, decimalDigits, value,
                                  bufferLength, indicator));
}

Result Statement::unbindColumns() {
    if (!valid()) return Result::noHandle("statement");
    return check(SQLFreeStmt(handle_, SQL_UNBIND));
}

Result Statement::closeCursor() {
    if (!valid()) return Result::noHandle("statement");
    return check(SQLFreeStmt(handle_, SQL_CLOSE));
}

Result Statement::cancel() {
    const SQLHSTMT handle = handle_;
    if (handle == SQL_NULL_HSTMT) return Result::noHandle("statement");
    // The handle's records belong to the call running on the owner's thread; reading them here would
    // race with it, so only the return code comes back.
    Result result;
    result.rc = SQLCancel(handle);
    return result;
}

Result Statement::free() {
    if (!valid()) return {};
    Result result = check(SQLFreeHandle(SQL_HANDLE_STMT, handle_));
    // SQL_INVALID_HANDLE: the driver manager already freed it with its connection.
    if (result.ok() || result.rc == SQL_INVALID_HANDLE) handle_ = SQL_NULL_HSTMT;
    return result;
}

}  // namespace odbc
