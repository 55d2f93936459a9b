#include "engine_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include "odbc/core/connection.h"
#include "odbc/core/statement.h"

namespace gridtest {

void EngineTest::SetUp() {
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.AutoCommit = false;
    sqlca.DBParm = dbparm(source());
    ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText.toStdString();
}

void EngineTest::TearDown() {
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

void EngineTest::createTable(const QString& name, const QString& columns, const QStringList& inserts) {
    if (!tables.contains(name)) tables << name;
    const QString options = dbms() == Dbms::MariaDB ? QStringLiteral(" DEFAULT CHARSET=utf8mb4") : QString();
    QStringList statements{QStringLiteral("DROP TABLE IF EXISTS %1").arg(name),
                           QStringLiteral("CREATE TABLE %1 (%2)%3").arg(name, columns, options)};
    statements << inserts;
    ASSERT_TRUE(exec(source(), statements));
}

QString EngineTest::createNumbered(const QString& base, int rows) {
    const QString t = unique(base);
    const QString fill =
        dbms() == Dbms::PostgreSQL
            ? QStringLiteral("INSERT INTO %1 SELECT i, 'row ' || i, 'note ' || i, i / 4.0 FROM generate_series(1, %2) i")
        : dbms() == Dbms::MariaDB
            ? QStringLiteral("INSERT INTO %1 SELECT seq, CONCAT('row ', seq), CONCAT('note ', seq), seq / 4.0 FROM seq_1_to_%2")
            : QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                             "SELECT i, 'row ' || i, 'note ' || i, i / 4.0 FROM n");
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, label VARCHAR(20), note TEXT, f %1")
                       .arg(QLatin1String(pick("DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE"))),
                {fill.arg(t).arg(rows)});
    return t;
}

void EngineTest::define(const QString& select) {
    QString why;
    const QString syntax = sqlca.SyntaxFromSQL(select, QStringLiteral("Style(Type=Grid)"), why);
    ASSERT_FALSE(syntax.isEmpty()) << why.toStdString();
    const grid::EngineResult made = engine.create(syntax);
    ASSERT_TRUE(made.ok()) << made.error().message.toStdString();
    ASSERT_TRUE(engine.setTransaction(sqlca).ok());
}

long EngineTest::retrieve() {
    error_.reset();
    QEventLoop loop;
    const QMetaObject::Connection ended = QObject::connect(&engine, &grid::GridEngine::retrieveEnded, &loop, &QEventLoop::quit);
    const grid::EngineResult started = engine.retrieve();
    if (started.ok() && engine.retrieving()) loop.exec();
    QObject::disconnect(ended);
    if (!started.ok()) {
        error_ = started.error();
        return -1;
    }
    error_ = engine.retrieved().error;
    return error_ ? -1 : engine.retrieved().rows;
}

long EngineTest::rowOf(const QString& key) const {
    for (long r = 1; r <= engine.rowCount(); ++r)
        if (model().item(r, 1) == key) return r;
    return 0;
}

void EngineTest::type(long row, int column, const QString& text) {
    const grid::GridModel::UserEntry entry = model().checkUserText(row, column, text);
    ASSERT_TRUE(entry.accepted) << entry.refusal.toStdString();
    model().keepUserEntry(row, column, entry, text);
}

long EngineTest::insertRow() {
    const long at = engine.rowCount() + 1;
    model().insertRow(at);
    return at;
}

void EngineTest::deleteRow(long row) { model().deleteRow(row); }

QStringList EngineTest::engineRows() const {
    QStringList rows;
    for (long r = 1; r <= engine.rowCount(); ++r) {
        QStringList values;
        for (int c = 1; c <= static_cast<int>(engine.definition()->columns.size()); ++c) values << value(r, c);
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

QStringList EngineTest::table(const QString& t) const {
    QStringList rows = query(source(), QStringLiteral("SELECT * FROM %1").arg(t));
    rows.sort();
    return rows;
}

QString EngineTest::count(const QString& t, const QString& where) const {
    return query(source(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(t, where)).value(0);
}

QString EngineTest::sessionId() {
    if (dbms() == Dbms::SQLite) return {};
    std::optional<std::string> session;
    {
        odbc::Statement s(*sqlca.connection());
        const odbc::Result r = s.execDirect(dbms() == Dbms::PostgreSQL ? "SELECT pg_backend_pid()" : "SELECT CONNECTION_ID()");
        EXPECT_TRUE(r.ok()) << r.describe();
        if (r.ok() && s.fetch().ok()) s.getText(1, session);
    }
    return session ? QString::fromStdString(*session) : QString();
}

::testing::AssertionResult EngineTest::endSession(const QString& id) {
    if (id.isEmpty()) return ::testing::AssertionFailure() << "no session number";
    const bool pg = dbms() == Dbms::PostgreSQL;
    ::testing::AssertionResult ended =
        exec(source(), {pg ? QStringLiteral("SELECT pg_terminate_backend(%1)").arg(id) : QStringLiteral("KILL %1").arg(id)});
    if (!ended) return ended;
    const QString still = pg ? QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(id)
                             : QStringLiteral("SELECT count(*) FROM information_schema.processlist WHERE id = %1").arg(id);
    QElapsedTimer waited;
    waited.start();
    while (query(source(), still) != QStringList{QStringLiteral("0")}) {
        if (waited.elapsed() > 10000) return ::testing::AssertionFailure() << "session " << id.toStdString() << " did not end";
        QThread::msleep(20);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace gridtest
