#include "grid_fixture.h"

#include <QApplication>
#include <QTest>

namespace gridtest {

const QString GridTest::kGrid =
    QStringLiteral("Style(Type=Grid) Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700)");
const QString GridTest::kForm = QStringLiteral(
    "Style(Type=Form) Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700 Alignment=0 Border=0) Column(Border=5)");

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

void GridTest::show(Window window, QSize size) {
    if (window == Window::Hidden) return;
    if (size.isValid()) grid->resize(size);
    grid->show();
    if (window == Window::Exposed) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    } else if (window == Window::Active) {
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    }
}

void GridTest::open(const QString& select, const QString& style, long rows, Window window, QSize size) {
    ASSERT_NO_FATAL_FAILURE(define(select, style));
    ASSERT_NO_FATAL_FAILURE(show(window, size));
    if (rows < 0) {
        ASSERT_GE(grid->Retrieve(), 0) << grid->errorText().toStdString();
    } else {
        ASSERT_EQ(grid->Retrieve(), rows) << grid->errorText().toStdString();
    }
    if (window != Window::Hidden) QApplication::processEvents();
}

}  // namespace gridtest
