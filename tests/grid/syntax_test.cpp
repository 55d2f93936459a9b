// SyntaxFromSQL and Create on every real driver: columns as described, the table and key an update
// needs, and errors shown where the rows would be.
#include <sql.h>
#include <sqlext.h>

#include "grid_fixture.h"

namespace gridtest {
namespace {

class Syntax : public GridTest {
protected:
    grid::GridDefinition definitionOf(const QString& select) {
        QString error;
        const QString syntax = sqlca.SyntaxFromSQL(select, kGrid, error);
        EXPECT_FALSE(syntax.isEmpty()) << error.toStdString();
        const auto d = grid::parseDefinition(syntax, error);
        EXPECT_TRUE(d) << error.toStdString() << "\n" << syntax.toStdString();
        return d.value_or(grid::GridDefinition{});
    }
    QStringList keys(const grid::GridDefinition& d) {
        QStringList out;
        for (const auto& c : d.columns)
            if (c.key) out << c.name;
        return out;
    }
};

TEST_P(Syntax, DescribesEachColumnOfTheSelect) {
    const QString t = unique(QStringLiteral("g_desc"));
    const QString stamp = source().dbms == Dbms::MariaDB ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
    createTable(t, QStringLiteral("id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(30), price NUMERIC(10,2), born DATE, seen %1").arg(stamp),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'a', 1.5, '2024-01-02', '2024-01-02 03:04:05')").arg(t)});
    const grid::GridDefinition d = definitionOf(QStringLiteral("SELECT id, name, price, born, seen FROM %1").arg(t));
    ASSERT_EQ(d.columns.size(), 5u);
    EXPECT_EQ(d.columns[0].name, QStringLiteral("id"));
    EXPECT_EQ(d.columns[0].kind(), grid::ValueKind::Integer);
    EXPECT_EQ(d.columns[1].kind(), grid::ValueKind::Text);
    EXPECT_EQ(d.columns[1].size, 30u);
    // SQLite3 ODBC reports NUMERIC as SQL_DOUBLE; the others keep it exact.
    EXPECT_EQ(d.columns[2].kind(), source().dbms == Dbms::SQLite ? grid::ValueKind::Float : grid::ValueKind::Decimal);
    if (source().dbms != Dbms::SQLite) {
        EXPECT_EQ(d.columns[2].decimals, 2);
    }
    EXPECT_EQ(d.columns[3].kind(), grid::ValueKind::Date);
    EXPECT_EQ(d.columns[4].kind(), grid::ValueKind::Timestamp);
    // SQLite3 ODBC calls every column nullable: the catalog and the primary key tell.
    EXPECT_EQ(d.columns[0].nullable, SQL_NO_NULLS);
    EXPECT_EQ(d.columns[1].nullable, SQL_NULLABLE);
    EXPECT_EQ(d.style, grid::StyleType::Grid);
    EXPECT_EQ(d.attribute(d.text, QStringLiteral("Font.Weight")), QStringLiteral("700"));
    EXPECT_EQ(d.select, QStringLiteral("SELECT id, name, price, born, seen FROM %1").arg(t));
    EXPECT_EQ(sqlca.SQLCode, 0);
}

TEST_P(Syntax, FindsTheKeyFromThePrimaryKeyElseUsesAllColumns) {
    const QString single = unique(QStringLiteral("g_pk"));
    const QString composite = unique(QStringLiteral("g_pk2"));
    const QString none = unique(QStringLiteral("g_nokey"));
    createTable(single, QStringLiteral("id INTEGER PRIMARY KEY, v VARCHAR(10)"));
    createTable(composite, QStringLiteral("a INTEGER NOT NULL, b VARCHAR(5) NOT NULL, v VARCHAR(10), PRIMARY KEY (a, b)"));
    createTable(none, QStringLiteral("x INTEGER, v VARCHAR(10), f DOUBLE PRECISION"));

    grid::GridDefinition d = definitionOf(QStringLiteral("SELECT v, id FROM %1").arg(single));
    EXPECT_EQ(d.updateTable, single);
    EXPECT_EQ(d.keySource, grid::KeySource::PrimaryKey);
    EXPECT_EQ(keys(d), QStringList{"id"});

    d = definitionOf(QStringLiteral("SELECT a, b, v FROM %1 WHERE a > 0 ORDER BY b").arg(composite));
    EXPECT_EQ(d.keySource, grid::KeySource::PrimaryKey);
    EXPECT_EQ(keys(d), (QStringList{"a", "b"}));

    // A key column the SELECT leaves out cannot identify its rows; on SQLite the rowid still does.
    const bool sqlite = source().dbms == Dbms::SQLite;
    const grid::KeySource keyless = sqlite ? grid::KeySource::RowId : grid::KeySource::AllColumns;
    const QString rowId = sqlite ? QStringLiteral("rowid") : QString();
    d = definitionOf(QStringLiteral("SELECT a, v FROM %1").arg(composite));
    EXPECT_EQ(d.keySource, keyless);
    EXPECT_EQ(d.rowIdColumn, rowId);
    EXPECT_TRUE(keys(d).isEmpty());

    d = definitionOf(QStringLiteral("SELECT x, v, f FROM %1").arg(none));
    EXPECT_TRUE(d.updatable());
    EXPECT_EQ(d.keySource, keyless);
    EXPECT_EQ(d.rowIdColumn, rowId);
    EXPECT_EQ(d.columns.size(), 3u);
}

TEST_P(Syntax, LeavesJoinsReadOnly) {
    const QString a = unique(QStringLiteral("g_ja"));
    const QString b = unique(QStringLiteral("g_jb"));
    createTable(a, QStringLiteral("id INTEGER PRIMARY KEY"));
    createTable(b, QStringLiteral("id INTEGER PRIMARY KEY"));
    const grid::GridDefinition d = definitionOf(QStringLiteral("SELECT %1.id FROM %1 JOIN %2 ON %1.id = %2.id").arg(a, b));
    EXPECT_FALSE(d.updatable());
    EXPECT_EQ(d.columns.size(), 1u);
}

TEST_P(Syntax, ARejectedSelectGivesNothingAndTheGridShowsWhy) {
    QString error;
    const QString syntax = sqlca.SyntaxFromSQL(QStringLiteral("SELECT nosuchcolumn FROM %1").arg(unique("g_missing")), kGrid, error);
    EXPECT_TRUE(syntax.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("did not accept"))) << error.toStdString();
    EXPECT_FALSE(sqlca.SQLErrText.isEmpty());
    EXPECT_EQ(sqlca.SQLCode, -1);
    EXPECT_TRUE(error.contains(sqlca.SQLErrText.left(20))) << error.toStdString();
    QString error2;
    EXPECT_EQ(grid->Create(syntax, error2), -1);
    grid->SetTransObject(sqlca);
    EXPECT_TRUE(grid->shownError().contains(sqlca.SQLErrText.left(20))) << grid->shownError().toStdString();
    EXPECT_EQ(grid->Retrieve(), -1);
    // The failed statement leaves the connection usable.
    const QString t = unique(QStringLiteral("g_after"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY"));
    EXPECT_FALSE(sqlca.SyntaxFromSQL(QStringLiteral("SELECT id FROM %1").arg(t), kGrid, error).isEmpty()) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drivers, Syntax, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SyntaxWithoutConnection, SaysTheTransactionIsNotConnected) {
    grid::Transaction sqlca;
    QString error;
    EXPECT_TRUE(sqlca.SyntaxFromSQL(QStringLiteral("SELECT 1"), QStringLiteral("Style(Type=Grid)"), error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("not connected"))) << error.toStdString();
    EXPECT_EQ(sqlca.SQLCode, -1);
    EXPECT_TRUE(grid::SyntaxFromSQL(sqlca, QStringLiteral("SELECT 1"), QStringLiteral("Style(Type=Sheet)"), error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("Sheet"))) << error.toStdString();

    ScriptedDialogs dialogs;
    grid::DataGrid dw(dialogs);
    QString error2;
    EXPECT_EQ(dw.Create(QStringLiteral("Grid(Version=1) Style(Type=Grid)"), error2), -1);
    EXPECT_TRUE(dw.shownError().contains(error2)) << dw.shownError().toStdString();
    EXPECT_FALSE(error2.isEmpty());
}

}  // namespace
}  // namespace gridtest
