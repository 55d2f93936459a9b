#include "sources.h"

#include <unistd.h>

#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"

namespace gridtest {

const Source& sqlite() {
    static const Source s{"SQLite", Dbms::SQLite, testenv::kSqliteDsn, [] { return testenv::Login{}; }};
    return s;
}
const Source& postgres() {
    static const Source s{"PostgreSQL", Dbms::PostgreSQL, testenv::kPostgresDsn, testenv::postgresLogin};
    return s;
}
const Source& mariadb() {
    static const Source s{"MariaDB", Dbms::MariaDB, testenv::kMariaDbDsn, testenv::mariaDbLogin};
    return s;
}

QString unique(const QString& base) { return base + QStringLiteral("_") + QString::number(getpid()); }

QString dbparm(const Source& source) {
    const testenv::Login login = source.login();
    return QStringLiteral("Connectstring='DSN=%1;UID=%2;PWD=%3;'")
        .arg(QString::fromLatin1(source.dsn), QString::fromStdString(login.uid), QString::fromStdString(login.pwd));
}

::testing::AssertionResult exec(const Source& source, const QStringList& statements) {
    std::vector<std::string> all;
    for (const QString& s : statements) all.push_back(s.toStdString());
    return testenv::execSql(source.dsn, source.login(), all);
}

bool writesAtOnce(const Source& source, const QString& sql) {
    odbc::Environment env;
    odbc::Connection connection(env);
    const testenv::Login login = source.login();
    const std::string connect = std::string("DSN=") + source.dsn + ";UID=" + login.uid + ";PWD=" + login.pwd +
                                (source.dbms == Dbms::SQLite ? ";Timeout=50" : "");
    if (!connection.driverConnect(connect).ok()) return false;
    odbc::Statement statement(connection);
    return statement.execDirect(sql.toStdString()).ok();
}

QStringList query(const Source& source, const QString& select) {
    QStringList rows;
    odbc::Environment env;
    odbc::Connection connection(env);
    const testenv::Login login = source.login();
    odbc::Result r = connection.connect(source.dsn, login.uid, login.pwd);
    if (!r.ok()) {
        ADD_FAILURE() << "connect: " << r.describe();
        return rows;
    }
    odbc::Statement statement(connection);
    r = statement.execDirect(select.toStdString());
    if (!r.ok()) {
        ADD_FAILURE() << select.toStdString() << ": " << r.describe();
        return rows;
    }
    SQLSMALLINT n = 0;
    statement.numResultCols(n);
    while (statement.fetch().ok()) {
        QStringList values;
        for (SQLUSMALLINT c = 1; c <= n; ++c) {
            std::optional<std::string> v;
            statement.getText(c, v);
            values << (v ? QString::fromStdString(*v) : QStringLiteral("<null>"));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace gridtest
