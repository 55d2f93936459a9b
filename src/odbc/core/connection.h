#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "odbc/core/result.h"

namespace odbc {

class Environment;

// One database connection. It must be freed before its Environment, and its Statements before it;
// the destructor disconnects (rolling back an open transaction) and frees, and never throws.
//
// For a driver without W entry points (Debian's SQLite one) unixODBC converts the text of W calls
// (SQL, names, messages) itself, through UCS-2 and the charset of the locale current at connect: the
// program must have called setlocale (QApplication does) under a UTF-8 locale, and characters past
// U+FFFF cannot pass that way; data in SQL_C_WCHAR parameters and columns is the driver's own
// business and is unaffected.
class Connection {
public:
    Connection() = default;
    // Allocates the handle on env; check valid() or allocation() before use.
    explicit Connection(Environment& env);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool valid() const { return handle_ != SQL_NULL_HDBC; }
    const Result& allocation() const { return allocation_; }
    SQLHDBC handle() const { return handle_; }
    bool connected() const { return connected_; }
    // Differs for every connect this process made, so a value a server keeps per connection can be
    // told from the same value of an earlier connection; 0 before the first.
    std::uint64_t session() const { return session_; }

    // Takes effect only for a connect made after it.
    Result setLoginTimeout(SQLUINTEGER seconds);
    Result setAttribute(SQLINTEGER attribute, SQLULEN value);
    Result getAttribute(SQLINTEGER attribute, SQLULEN& value);

    Result connect(std::string_view dsn, std::string_view uid, std::string_view pwd);
    // Never prompts. When completed is given it receives the driver's completed connection string.
    Result driverConnect(std::string_view connectString, std::string* completed = nullptr);
    // Logs in with a connection string that may carry a typed user id or password, so that no such
    // value can add or change an attribute (see loginRouteOf); env is the one this connection lives on,
    // asked which driver the string names.
    Result login(Environment& env, std::string_view connectString, SQLUINTEGER loginTimeoutSeconds);
    Result disconnect();

    Result setAutocommit(bool on);
    Result commit();
    Result rollback();

    // Text info types (SQL_KEYWORDS, SQL_IDENTIFIER_QUOTE_CHAR, SQL_DATABASE_NAME, ...), read whole.
    Result getInfo(SQLUSMALLINT infoType, std::string& value);
    // Numeric info types; the caller picks the width the info type is defined with.
    Result getInfo(SQLUSMALLINT infoType, SQLUSMALLINT& value);
    Result getInfo(SQLUSMALLINT infoType, SQLUINTEGER& value);

    Result free();

private:
    Result endTransaction(SQLSMALLINT completion);

    SQLHDBC handle_ = SQL_NULL_HDBC;
    Result allocation_;
    bool connected_ = false;
    std::uint64_t session_ = 0;
};

}  // namespace odbc
