#include "odbc/core/result.h"

namespace odbc {

std::string Result::sqlstate() const { return diagnostics.empty() ? std::string() : diagnostics.front().sqlstate; }

bool Result::hasSqlstate(std::string_view state) const {
    for (const auto& d : diagnostics)
        if (d.sqlstate == state) return true;
    return false;
}

std::string Result::message() const {
    std::string text;
    for (const auto& d : diagnostics) {
        if (!text.empty()) text += '\n';
        text += d.message;
    }
    return text;
}

std::string Result::describe() const {
    std::string text = "rc=" + std::to_string(rc);
    for (const auto& d : diagnostics)
        text += " [" + d.sqlstate + "] (" + std::to_string(d.nativeError) + ") " + d.message;
    return text;
}

Result Result::of(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    Result result;
    result.rc = rc;
    if (rc != SQL_SUCCESS && rc != SQL_INVALID_HANDLE) result.diagnostics = readDiagnostics(handleType, handle);
    return result;
}

Result Result::noHandle(std::string_view what) {
    Result result;
    result.rc = SQL_INVALID_HANDLE;
    // Reported as a function sequence error so callers that switch on SQLSTATE need no extra case.
    result.diagnostics.push_back({"HY010", 0, "no " + std::string(what) + " handle is allocated"});
    return result;
}

}  // namespace odbc
