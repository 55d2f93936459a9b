#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testenv {

// User DSNs in the private odbc.ini that installPrivateOdbcIni() writes; the system odbc.ini is empty.
// Tests reach them, with their logins, as the Sources of source.h.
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

enum class IniFile { User, System };
std::string iniFilePath(IniFile file);
std::string readIniFile(IniFile file);

// A DSN added to the private odbc.ini (or the private system one) for one scope; the file is put back
// as it was afterwards.
class ScopedDsn {
public:
    ScopedDsn(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys,
              IniFile file = IniFile::User);
    ~ScopedDsn();
    ScopedDsn(const ScopedDsn&) = delete;
    ScopedDsn& operator=(const ScopedDsn&) = delete;

private:
    IniFile file_;
    std::string previous_;
};

// Both private odbc.ini files put back as they were at construction, whatever wrote them meanwhile,
// and any copy the program kept beside the user one removed.
class KeptIniFiles {
public:
    KeptIniFiles();
    ~KeptIniFiles();
    KeptIniFiles(const KeptIniFiles&) = delete;
    KeptIniFiles& operator=(const KeptIniFiles&) = delete;

private:
    std::string user_;
    std::string system_;
};

// Runs the real odbcinst program with these arguments (no shell) under the private ini files; its
// standard output, and its exit code in *exitCode when asked.
std::string odbcinst(const std::vector<std::string>& args, int* exitCode = nullptr);

}  // namespace testenv
