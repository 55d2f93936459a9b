#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace odbc {

struct DiagRecord {
    std::string sqlstate;
    SQLINTEGER nativeError = 0;
    std::string message;

    bool operator==(const DiagRecord&) const = default;
};

// Every record the handle holds, in order; messages are read whole whatever their length.
std::vector<DiagRecord> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

}  // namespace odbc
