#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

#include "odbc/core/result.h"

namespace odbc {

// An ODBC 3 environment. Handles are freed child first: every Statement before its Connection and
// every Connection before this Environment.
class Environment {
public:
    // Allocates the handle; check valid() or allocation() before use.
    Environment();
    ~Environment();
    Environment(Environment&& other) noexcept;
    Environment& operator=(Environment&& other) noexcept;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    bool valid() const { return handle_ != SQL_NULL_HENV; }
    const Result& allocation() const { return allocation_; }
    SQLHENV handle() const { return handle_; }
    Result free();

    // One entry of the driver manager's DSN list: direction is SQL_FETCH_FIRST, SQL_FETCH_FIRST_USER,
    // SQL_FETCH_FIRST_SYSTEM or SQL_FETCH_NEXT; SQL_NO_DATA ends the list. unixODBC lists user DSNs
    // before system ones (a name in both appears twice) and gives the DSN's driver name as description.
    Result dataSource(SQLUSMALLINT direction, std::string& name, std::string& description);

    // The library of the driver a data source uses (as odbcinst.ini gives it, or as odbc.ini does when
    // it names a library rather than a driver); empty when the data source is not listed. Restarts
    // the data-source listing.
    std::string driverLibraryOf(std::string_view dsn);
    // The library odbcinst.ini gives for a driver name; empty when it lists no such driver.
    std::string driverLibrary(std::string_view driver);

private:
    SQLHENV handle_ = SQL_NULL_HENV;
    Result allocation_;
    // Where the current listing started and how many entries it has returned, to step back to an entry
    // after a cut one: the driver manager moves past an entry even when it could not return it whole.
    SQLUSMALLINT listStart_ = SQL_FETCH_FIRST;
    std::size_t listPosition_ = 0;
};

}  // namespace odbc
