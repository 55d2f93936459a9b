#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>
#include <vector>

#include "odbc/core/diagnostics.h"

namespace odbc {

// The outcome of one ODBC call: its return code and the records its own handle posted. A warning
// (SQL_SUCCESS_WITH_INFO) is success whose records are kept for the caller to show.
struct Result {
    SQLRETURN rc = SQL_SUCCESS;
    std::vector<DiagRecord> diagnostics;

    bool ok() const { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }
    bool noData() const { return rc == SQL_NO_DATA; }
    bool hasWarnings() const { return rc == SQL_SUCCESS_WITH_INFO; }
    explicit operator bool() const { return ok(); }

    // The first record's SQLSTATE, or "" when there is none.
    std::string sqlstate() const;
    bool hasSqlstate(std::string_view state) const;
    // All messages, one per line, for an error report.
    std::string message() const;
    // "rc=-1 [28P01] message..." for logs and test failures.
    std::string describe() const;

    // Reads the handle's records unless rc is SQL_SUCCESS (which leaves none worth reading).
    static Result of(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);
    // A call refused before reaching the driver manager because the object holds no handle.
    static Result noHandle(std::string_view what);
};

}  // namespace odbc
