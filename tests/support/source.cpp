#include "source.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"

namespace {

QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

// A connection of the test's own to the source, or a failure saying why there is none.
::testing::AssertionResult connect(const Source& source, odbc::Connection& connection, LockWait wait) {
    const testenv::Login login = source.login();
    // A server that stopped answering (tests/faults freezes its own) fails the test rather than hanging it.
    connection.setLoginTimeout(10);
    const bool moment = wait == LockWait::AMoment && source.dbms == Dbms::SQLite;
    const odbc::Result r =
        moment ? connection.driverConnect(std::string("DSN=") + source.dsn + ";UID=" + login.uid + ";PWD=" + login.pwd + ";Timeout=50")
               : connection.connect(source.dsn, login.uid, login.pwd);
    if (!r.ok())
        return ::testing::AssertionFailure() << "connect to " << source.dsn << ": " << r.describe();
    return ::testing::AssertionSuccess();
}

}  // namespace

const Source& sqlite() {
    static const Source s{"SQLite", Dbms::SQLite, testenv::kSqliteDsn, [] { return testenv::Login{}; },
                          [] { return QString::fromStdString(testenv::sqliteDatabasePath()); }};
    return s;
}

const Source& postgres() {
    static const Source s{"PostgreSQL", Dbms::PostgreSQL, testenv::kPostgresDsn, testenv::postgresLogin,
                          [] { return env("MARVOLENT_PG_DATABASE"); }};
    return s;
}

const Source& mariadb() {
    static const Source s{"MariaDB", Dbms::MariaDB, testenv::kMariaDbDsn, testenv::mariaDbLogin,
                          [] { return env("MARVOLENT_MARIADB_DATABASE"); }};
    return s;
}

QString dbparm(const Source& source) {
    const testenv::Login login = source.login();
    return QStringLiteral("Connectstring='DSN=%1;UID=%2;PWD=%3;'")
        .arg(QString::fromLatin1(source.dsn), QString::fromStdString(login.uid), QString::fromStdString(login.pwd));
}

::testing::AssertionResult exec(const Source& source, const QStringList& statements, LockWait wait) {
    odbc::Environment environment;
    if (!environment.valid())
        return ::testing::AssertionFailure() << "environment: " << environment.allocation().describe();
    odbc::Connection connection(environment);
    if (::testing::AssertionResult connected = connect(source, connection, wait); !connected)
        return connected;
    for (const QString& sql : statements) {
        odbc::Statement statement(connection);
        const odbc::Result r = statement.execDirect(sql.toStdString());
        if (!r.ok() && !r.noData())
            return ::testing::AssertionFailure() << source.label << ": " << sql.left(300).toStdString() << ": " << r.describe();
        SQLSMALLINT columns = 0;
        if (r.ok() && statement.numResultCols(columns).ok() && columns > 0)
            while (statement.fetch().ok()) {
            }
    }
    return ::testing::AssertionSuccess();
}

QStringList query(const Source& source, const QString& select) {
    QStringList rows;
    odbc::Environment environment;
    odbc::Connection connection(environment);
    if (::testing::AssertionResult connected = connect(source, connection, LockWait::AsTheServerDoes); !connected) {
        ADD_FAILURE() << connected.message();
        return rows;
    }
    odbc::Statement statement(connection);
    SQLSMALLINT columns = 0;
    odbc::Result r = statement.execDirect(select.toStdString());
    if (r.ok())
        r = statement.numResultCols(columns);
    if (!r.ok()) {
        ADD_FAILURE() << source.label << ": " << select.toStdString() << ": " << r.describe();
        return rows;
    }
    while (statement.fetch().ok()) {
        QStringList values;
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            std::optional<std::string> value;
            statement.getText(c, value);
            values << (value ? QString::fromStdString(*value) : QStringLiteral("<null>"));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

QString uniqueSuffix() { return QString::number(getpid()); }

QString unique(const QString& base) { return base + QStringLiteral("_") + uniqueSuffix(); }
