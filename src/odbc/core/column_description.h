#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace odbc {

// What SQLDescribeCol tells about one result column.
struct ColumnDescription {
    std::string name;
    SQLSMALLINT sqlType = SQL_UNKNOWN_TYPE;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
};

}  // namespace odbc
