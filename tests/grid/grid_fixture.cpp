#include "grid_fixture.h"

#include <unistd.h>

#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"

namespace gridtest {

const QString GridTest::kGrid =
    QStringLiteral("Style(Type=Grid) Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700)");
const QString GridTest::kForm = QStringLiteral(
    "Style(Type=Form) Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700 Alignment=0 Border=0) Column(Border=5)");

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

void GridTest::SetUp() {
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.AutoCommit = false;
    sqlca.DBParm = dbparm(source());
    ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText.toStdString();
    grid = std::make_unique<grid::DataGrid>(dialogs);
    grid->Resize(2400, 1200);
}

void GridTest::TearDown() {
    grid.reset();
    if (sqlca.connected()) {
        sqlca.Rollback();
        sqlca.Disconnect();
    }
    QStringList drops;
    for (const QString& t : tables) drops << QStringLiteral("DROP TABLE IF EXISTS %1").arg(t);
    if (!drops.isEmpty()) {
        EXPECT_TRUE(exec(source(), drops));
    }
}

void GridTest::createTable(const QString& name, const QString& columns, const QStringList& inserts) {
    if (!tables.contains(name)) tables << name;
    QStringList statements{QStringLiteral("DROP TABLE IF EXISTS %1").arg(name),
                           QStringLiteral("CREATE TABLE %1 (%2)%3").arg(name, columns, tableOptions())};
    statements << inserts;
    ASSERT_TRUE(exec(source(), statements));
}

QString GridTest::createNumberedTable(const QString& base, int rows) {
    const QString t = unique(base);
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, label VARCHAR(20)"),
                {QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < %2) SELECT i, NULL FROM n")
                     .arg(t)
                     .arg(rows)});
    return t;
}

QString GridTest::tableOptions() const {
    return source().dbms == Dbms::MariaDB ? QStringLiteral(" DEFAULT CHARSET=utf8mb4") : QString();
}

void GridTest::define(const QString& select, const QString& style) {
    QString error;
    const QString syntax = sqlca.SyntaxFromSQL(select, style, error);
    ASSERT_FALSE(syntax.isEmpty()) << error.toStdString();
    QString error2;
    ASSERT_EQ(grid->Create(syntax, error2), 1) << error2.toStdString();
    ASSERT_EQ(grid->SetTransObject(sqlca), 1);
}

}  // namespace gridtest
