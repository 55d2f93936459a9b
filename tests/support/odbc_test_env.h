#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testenv {

// User DSNs in the private odbc.ini that installPrivateOdbcIni() writes; the system odbc.ini is empty.
inline constexpr const char* kSqliteDsn = "Marvolent Test SQLite";
inline constexpr const char* kPostgresDsn = "Marvolent Test PostgreSQL";
inline constexpr const char* kMariaDbDsn = "Marvolent Test MariaDB";

// Driver names in the private odbcinst.ini.
inline constexpr const char* kSqliteDriver = "SQLite3";
inline constexpr const char* kPostgresDriver = "PostgreSQL Unicode";
inline constexpr const char* kMariaDbDriver = "MariaDB Unicode";

struct Login {
    std::string uid;
    std::string pwd;
};

// Call once, before any ODBC call: points ODBCSYSINI and ODBCINI at fresh ini files in a temporary
// directory (removed at exit) so no test reads or writes the machine's own ODBC configuration.
void installPrivateOdbcIni();

std::string odbcIniPath();     // the user odbc.ini holding the test DSNs
std::string odbcSysIniDir();   // holds odbcinst.ini and the empty system odbc.ini
std::string sqliteDatabasePath();

// From MARVOLENT_PG_USER/PASSWORD and MARVOLENT_MARIADB_USER/PASSWORD. When they are not set this
// throws, which fails the calling test with a message naming `scripts/servers start`.
Login postgresLogin();
Login mariaDbLogin();

// Connects to dsn and runs each statement in order; a failure names the statement and its diagnostics.
::testing::AssertionResult execSql(const std::string& dsn, const Login& login,
                                   const std::vector<std::string>& statements);
::testing::AssertionResult execSql(const std::string& dsn, const std::vector<std::string>& statements);

// A DSN added to the private odbc.ini for one scope; the file is put back as it was afterwards.
class ScopedDsn {
public:
    ScopedDsn(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys);
    ~ScopedDsn();
    ScopedDsn(const ScopedDsn&) = delete;
    ScopedDsn& operator=(const ScopedDsn&) = delete;

private:
    std::string previous_;
};

}  // namespace testenv
