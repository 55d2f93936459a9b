#include "catalog_fixture.h"

#include <cstdlib>
#include <unistd.h>

#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"

namespace {
QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }
}  // namespace

const DataSourceCase& sqliteCase() {
    static const DataSourceCase c{"SQLite", testenv::kSqliteDsn, [] { return testenv::Login{}; },
                                  [] { return QString::fromStdString(testenv::sqliteDatabasePath()); }};
    return c;
}

const DataSourceCase& postgresCase() {
    static const DataSourceCase c{"PostgreSQL", testenv::kPostgresDsn, [] { return testenv::postgresLogin(); },
                                  [] { return env("MARVOLENT_PG_DATABASE"); }};
    return c;
}

const DataSourceCase& mariaDbCase() {
    static const DataSourceCase c{"MariaDB", testenv::kMariaDbDsn, [] { return testenv::mariaDbLogin(); },
                                  [] { return env("MARVOLENT_MARIADB_DATABASE"); }};
    return c;
}

QString uniqueSuffix() { return QString::number(getpid()); }

bool runsOn(const DataSourceCase& source, const QString& sql, std::string* error) {
    const testenv::Login login = source.login();
    odbc::Environment env;
    odbc::Connection connection(env);
    odbc::Result r = connection.connect(source.dsn, login.uid, login.pwd);
    if (r.ok()) {
        odbc::Statement statement(connection);
        r = statement.execDirect(sql.toStdString());
        if (r.ok()) {
            while (statement.fetch().ok()) {
            }
        }
    }
    if (!r.ok() && error)
        *error = r.describe();
    return r.ok();
}
