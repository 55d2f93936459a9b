// Update on every real driver: values of every kind written back exactly, rows found with and without
// keys, conflicts and constraint violations that lose nothing.
#include <functional>

#include "grid_fixture.h"

namespace gridtest {
namespace {

class Update : public GridTest {
protected:
    bool sqlite() const { return source().dbms == Dbms::SQLite; }
    int messageBoxesTitled(const QString& title) const {
        int n = 0;
        for (const auto& m : dialogs.messageBoxes()) n += m.title == title;
        return n;
    }
};

struct TypedColumn {
    const char* name;
    const char* sqliteType;
    const char* postgresType;
    const char* mariaType;
};

const TypedColumn kColumns[] = {
    {"id", "INTEGER PRIMARY KEY", "INTEGER PRIMARY KEY", "INTEGER PRIMARY KEY"},
    {"t", "VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)"},
    {"e", "VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)"},
    {"u", "VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)"},
    {"d", "NUMERIC(20,6)", "NUMERIC(20,6)", "DECIMAL(20,6)"},
    {"f", "DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE"},
    {"dt", "DATE", "DATE", "DATE"},
    {"tm", "TIME", "TIME", "TIME"},
    {"ts", "TIMESTAMP", "TIMESTAMP", "DATETIME"},
    {"lt", "TEXT", "TEXT", "LONGTEXT"},
    {"b", "BLOB", "BYTEA", "LONGBLOB"},
};

TEST_P(Update, WritesBackEveryKindOfValueExactly) {
    const QString t = unique(QStringLiteral("g_types"));
    QStringList columns, names;
    for (const TypedColumn& c : kColumns) {
        const char* type = source().dbms == Dbms::SQLite ? c.sqliteType : source().dbms == Dbms::PostgreSQL ? c.postgresType : c.mariaType;
        columns << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(type));
        names << QLatin1String(c.name);
    }
    // SQLite keeps no more than 15 digits of a NUMERIC: its own rounding is not the engine's.
    const QString d1 = sqlite() ? QStringLiteral("1234.5") : QStringLiteral("12345678901234.123456");
    const QString d2 = sqlite() ? QStringLiteral("-98.25") : QStringLiteral("-98765432109876.000001");
    createTable(t, columns.join(QStringLiteral(", ")),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'plain', NULL, 'x', %2, 0.25, '2024-02-29', '13:45:56', "
                                "'2024-02-29 13:45:56', 'short long text', NULL)").arg(t, d1),
                 QStringLiteral("INSERT INTO %1 (id, t) VALUES (2, 'second')").arg(t)});
    define(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(names.join(QStringLiteral(", ")), t));
    ASSERT_EQ(grid->Retrieve(), 2);
    const QStringList before{"1", "plain", "<null>", "x", d1, "0.25", "2024-02-29", "13:45:56", "2024-02-29 13:45:56", "short long text", "<null>"};
    for (int c = 1; c <= before.size(); ++c) EXPECT_EQ(column(1, c), before[c - 1]) << names[c - 1].toStdString();

    const QString unicode = QStringLiteral("\u00fcn\u00ef \u65e5\u672c \U0001F600");
    QString longText;
    for (int i = 0; i < 20000; ++i) longText += QStringLiteral("line %1 \u00e9\n").arg(i);
    QString hex;
    for (int i = 0; i < 300; ++i) hex += QStringLiteral("%1 ").arg(i % 256, 2, 16, QLatin1Char('0'));
    hex = hex.trimmed();
    const QStringList after{"1", "changed", "", unicode, d2, "1.5", "1999-12-31", "23:59:58", "2000-01-01 00:00:01", longText, hex};
    for (int c = 2; c <= after.size(); ++c) ASSERT_EQ(grid->SetItem(1, c, after[c - 1]), 1) << names[c - 1].toStdString();
    ASSERT_EQ(grid->SetItem(2, 2, std::nullopt), 1);
    EXPECT_EQ(grid->GetRowStatus(1), grid::RowStatus::DataModified);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(grid->GetRowStatus(1), grid::RowStatus::NotModified);
    EXPECT_FALSE(grid->GetItemModified(1, 2));
    ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();

    EXPECT_EQ(query(source(), QStringLiteral("SELECT t, e, u, dt, tm, ts FROM %1 ORDER BY id").arg(t)),
              (QStringList{QStringList{"changed", "", unicode, "1999-12-31", "23:59:58", "2000-01-01 00:00:01"}.join('|'),
                           "<null>|<null>|<null>|<null>|<null>|<null>"}));
    ASSERT_EQ(grid->Retrieve(), 2);
    for (int c = 1; c <= after.size(); ++c) EXPECT_EQ(column(1, c), after[c - 1]) << names[c - 1].toStdString();
    EXPECT_EQ(column(2, 2), QStringLiteral("<null>"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_P(Update, ChangesOnlyTheEditedRowOfATableWithoutKey) {
    const QString t = unique(QStringLiteral("g_nokeyup"));
    createTable(t, QStringLiteral("x INTEGER, v VARCHAR(10), f DOUBLE PRECISION"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'a', 0.1)").arg(t), QStringLiteral("INSERT INTO %1 VALUES (1, 'b', 0.1)").arg(t),
                 QStringLiteral("INSERT INTO %1 VALUES (2, NULL, 0.1)").arg(t)});
    define(QStringLiteral("SELECT x, v, f FROM %1 ORDER BY x, v").arg(t));
    ASSERT_EQ(grid->Retrieve(), 3);
    // Sorted NULL first by the server or last: find the rows by value.
    long nullRow = 0, bRow = 0;
    for (long r = 1; r <= 3; ++r) {
        if (!grid->GetItem(r, 2)) nullRow = r;
        if (grid->GetItem(r, 2) == QStringLiteral("b")) bRow = r;
    }
    ASSERT_TRUE(nullRow && bRow);
    grid->SetItem(nullRow, 2, QStringLiteral("c"));
    grid->SetItem(bRow, 3, QStringLiteral("9.5"));
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT x, v, f FROM %1 ORDER BY x, v").arg(t)),
              (QStringList{"1|a|0.1", "1|b|9.5", "2|c|0.1"}));
}

TEST_P(Update, RefusesToChangeTwoRowsThatLookTheSame) {
    const QString t = unique(QStringLiteral("g_twins"));
    createTable(t, QStringLiteral("x INTEGER, v VARCHAR(10)"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'a')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (1, 'a')").arg(t)});
    define(QStringLiteral("SELECT x, v FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 2);
    grid->SetItem(1, 2, QStringLiteral("z"));
    if (sqlite()) {
        // The rowid tells them apart.
        ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Commit(), 0);
        EXPECT_EQ(query(source(), QStringLiteral("SELECT x, v FROM %1 ORDER BY v").arg(t)), (QStringList{"1|a", "1|z"}));
        return;
    }
    EXPECT_EQ(grid->Update(), -1);
    EXPECT_TRUE(grid->errorText().contains(QStringLiteral("2 rows"))) << grid->errorText().toStdString();
    EXPECT_EQ(messageBoxesTitled(QStringLiteral("Update Error")), 1);
    EXPECT_EQ(grid->GetItemString(1, 2), QStringLiteral("z"));
    ASSERT_EQ(sqlca.Rollback(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT x, v FROM %1").arg(t)), (QStringList{"1|a", "1|a"}));
}

TEST_P(Update, FindsRowsByACompositeKeyAndDeletes) {
    const QString t = unique(QStringLiteral("g_comp"));
    createTable(t, QStringLiteral("a INTEGER NOT NULL, b VARCHAR(5) NOT NULL, v VARCHAR(10), PRIMARY KEY (a, b)"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'x', 'one')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (1, 'y', 'two')").arg(t),
                 QStringLiteral("INSERT INTO %1 VALUES (2, 'x', 'three')").arg(t)});
    define(QStringLiteral("SELECT a, b, v FROM %1 ORDER BY a, b").arg(t));
    ASSERT_EQ(grid->Retrieve(), 3);
    grid->SetItem(2, 2, QStringLiteral("z"));  // part of the key
    grid->SetItem(2, 3, QStringLiteral("TWO"));
    ASSERT_EQ(grid->DeleteRow(3), 1);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->DeletedCount(), 1);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(grid->DeletedCount(), 0);
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT a, b, v FROM %1 ORDER BY a, b").arg(t)), (QStringList{"1|x|one", "1|z|TWO"}));
}

TEST_P(Update, AChangeMadeMeanwhileFailsTheSaveLosesNothingAndARetrievedRetryWorks) {
    const QString t = unique(QStringLiteral("g_conflict"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v VARCHAR(10)"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'old')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (2, 'keep')").arg(t)});
    define(QStringLiteral("SELECT id, v FROM %1 ORDER BY id").arg(t));
    ASSERT_EQ(grid->Retrieve(), 2);
    ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET v = 'theirs' WHERE id = 1").arg(t)}));
    grid->SetItem(1, 2, QStringLiteral("mine"));
    const long added = grid->InsertRow(0);
    grid->SetItem(added, 1, QStringLiteral("3"));
    grid->SetItem(added, 2, QStringLiteral("new"));
    EXPECT_EQ(grid->Update(), -1);
    EXPECT_TRUE(grid->errorText().contains(QStringLiteral("changed or deleted"))) << grid->errorText().toStdString();
    EXPECT_EQ(grid->GetItemString(1, 2), QStringLiteral("mine"));
    EXPECT_EQ(grid->GetRowStatus(1), grid::RowStatus::DataModified);
    EXPECT_EQ(grid->GetRowStatus(added), grid::RowStatus::NewModified);
    // Nothing lost: after the caller's rollback, the same save sends everything once the cause is gone.
    ASSERT_EQ(sqlca.Rollback(), 0);
    ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET v = 'old' WHERE id = 1").arg(t)}));
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, v FROM %1 ORDER BY id").arg(t)), (QStringList{"1|mine", "2|keep", "3|new"}));
    // Someone else's change, then a fresh retrieval: the edit goes through.
    ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET v = 'theirs' WHERE id = 2").arg(t)}));
    grid->SetItem(2, 2, QStringLiteral("lost?"));
    EXPECT_EQ(grid->Update(), -1);
    ASSERT_EQ(sqlca.Rollback(), 0);
    ASSERT_EQ(grid->Retrieve(), 3);
    EXPECT_EQ(grid->GetItemString(2, 2), QStringLiteral("theirs"));
    grid->SetItem(2, 2, QStringLiteral("mine too"));
    ASSERT_EQ(grid->Update(), 1);
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT v FROM %1 WHERE id = 2").arg(t)), QStringList{"mine too"});
}

TEST_P(Update, AConstraintViolationReportsTheDatabaseErrorAndKeepsTheBuffers) {
    const QString t = unique(QStringLiteral("g_violate"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v VARCHAR(10) NOT NULL"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'one')").arg(t)});
    define(QStringLiteral("SELECT id, v FROM %1 ORDER BY id").arg(t));
    ASSERT_EQ(grid->Retrieve(), 1);
    grid->SetItem(1, 2, QStringLiteral("ONE"));
    const long added = grid->InsertRow(0);
    grid->SetItem(added, 1, QStringLiteral("1"));  // the key of row 1
    grid->SetItem(added, 2, QStringLiteral("dup"));
    grid->InsertRow(0);  // nobody types into this one
    EXPECT_EQ(grid->Update(), -1);
    EXPECT_EQ(sqlca.SQLCode, -1);
    EXPECT_FALSE(sqlca.SQLErrText.isEmpty());
    EXPECT_FALSE(sqlca.SQLState.isEmpty());
    if (source().dbms == Dbms::PostgreSQL) {
        EXPECT_EQ(sqlca.SQLState, QStringLiteral("23505"));
    }
    if (source().dbms == Dbms::MariaDB) {
        EXPECT_EQ(sqlca.SQLDBCode, 1062);  // duplicate entry
    }
    ASSERT_EQ(messageBoxesTitled(QStringLiteral("Update Error")), 1);
    EXPECT_TRUE(dialogs.messageBoxes().back().text.contains(sqlca.SQLErrText.left(15))) << dialogs.messageBoxes().back().text.toStdString();
    ASSERT_EQ(sqlca.Rollback(), 0);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->ModifiedCount(), 2);
    EXPECT_EQ(grid->GetItemString(1, 2), QStringLiteral("ONE"));
    grid->SetItem(added, 1, QStringLiteral("2"));
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, v FROM %1 ORDER BY id").arg(t)), (QStringList{"1|ONE", "2|dup"}));
    EXPECT_EQ(grid->GetRowStatus(3), grid::RowStatus::New);
}

// The retrieval's box and the save's box both show the driver's records below their message, each
// as "SQLSTATE = ..." and its text, and the transaction keeps every record the box shows.
TEST_P(Update, EveryErrorBoxShowsEachDriverRecordTheSameWay) {
    const QString t = unique(QStringLiteral("g_boxes"));
    struct Case {
        const char* title;
        std::function<long()> fails;
    };
    const Case cases[] = {
        {"Update Error",
         [&]() -> long {
             define(QStringLiteral("SELECT id, v FROM %1 ORDER BY id").arg(t));
             if (grid->Retrieve() != 1) return 0L;
             const long added = grid->InsertRow(0);
             grid->SetItem(added, 1, QStringLiteral("1"));  // the key of row 1
             grid->SetItem(added, 2, QStringLiteral("dup"));
             return grid->Update();
         }},
        {"Retrieve Error",
         [&]() -> long {
             define(QStringLiteral("SELECT id, v FROM %1 ORDER BY id").arg(t));
             if (!exec(source(), {QStringLiteral("DROP TABLE %1").arg(t)})) return 0L;
             return grid->Retrieve();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v VARCHAR(10)"), {QStringLiteral("INSERT INTO %1 VALUES (1, 'one')").arg(t)});
        dialogs.clear();
        ASSERT_EQ(c.fails(), -1);
        ASSERT_EQ(messageBoxesTitled(QString::fromLatin1(c.title)), 1);
        const QString box = dialogs.messageBoxes().back().text;
        const grid::EngineError& error = sqlca.lastError();
        ASSERT_TRUE(error.fromDriver());
        EXPECT_EQ(error.sqlstate(), sqlca.SQLState);
        EXPECT_EQ(error.nativeCode(), sqlca.SQLDBCode);
        EXPECT_EQ(error.driverText(), sqlca.SQLErrText);
        for (const auto& r : error.records)
            EXPECT_TRUE(box.contains(QStringLiteral("SQLSTATE = %1\n%2").arg(QString::fromStdString(r.sqlstate), QString::fromStdString(r.message))))
                << box.toStdString();
        ASSERT_EQ(sqlca.Rollback(), 0);
    }
}

TEST_P(Update, ChangesWaitForCommitOrRollbackAndARetrievalLeavesThemWaiting) {
    const QString t = unique(QStringLiteral("g_wait"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v VARCHAR(10)"), {QStringLiteral("INSERT INTO %1 VALUES (1, 'a')").arg(t)});
    define(QStringLiteral("SELECT id, v FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 1);
    grid->SetItem(1, 2, QStringLiteral("b"));
    ASSERT_EQ(grid->Update(), 1);
    ASSERT_EQ(grid->Retrieve(), 1);
    EXPECT_EQ(grid->GetItemString(1, 2), QStringLiteral("b"));  // this connection sees its own change
    EXPECT_EQ(query(source(), QStringLiteral("SELECT v FROM %1").arg(t)), QStringList{"a"});
    ASSERT_EQ(sqlca.Rollback(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT v FROM %1").arg(t)), QStringList{"a"});
    ASSERT_EQ(grid->Retrieve(), 1);
    grid->SetItem(1, 2, QStringLiteral("c"));
    ASSERT_EQ(grid->Update(), 1);
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT v FROM %1").arg(t)), QStringList{"c"});
}

INSTANTIATE_TEST_SUITE_P(Drivers, Update, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

class UpdateSQLite : public Update {};

TEST_P(UpdateSQLite, ValuesOfAnotherTypeReadAsTheyAreAndStayUnlessEdited) {
    const QString t = unique(QStringLiteral("g_stray"));
    // No key: the stray values themselves must find the row.
    createTable(t, QStringLiteral("n INTEGER, at DATETIME, r REAL, v VARCHAR(3)"),
                {QStringLiteral("INSERT INTO %1 VALUES ('abc', 12345, 'x', 'far longer than three')").arg(t)});
    define(QStringLiteral("SELECT n, at, r, v FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 1);
    EXPECT_EQ(grid->GetItemString(1, 1), QStringLiteral("abc"));
    EXPECT_EQ(grid->GetItemString(1, 2), QStringLiteral("12345"));
    EXPECT_EQ(grid->GetItemString(1, 3), QStringLiteral("x"));
    EXPECT_EQ(grid->GetItemString(1, 4), QStringLiteral("far longer than three"));
    grid->SetItem(1, 4, QStringLiteral("new"));
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT n, typeof(n), at, typeof(at), r, v FROM %1").arg(t)),
              QStringList{"abc|text|12345|integer|x|new"});
}

TEST_P(UpdateSQLite, ASheetThatOnlyShowsRowsLeavesTheTableToOtherWriters) {
    const QString t = unique(QStringLiteral("g_lock"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v VARCHAR(10)"), {QStringLiteral("INSERT INTO %1 VALUES (1, 'a')").arg(t)});
    QString error;
    EXPECT_FALSE(sqlca.SyntaxFromSQL(QStringLiteral("SELECT id, v FROM %1").arg(t), kGrid, error).isEmpty());
    EXPECT_TRUE(exec(source(), {QStringLiteral("INSERT INTO %1 VALUES (2, 'b')").arg(t)}, LockWait::AMoment));
    define(QStringLiteral("SELECT id, v FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 2);
    EXPECT_TRUE(exec(source(), {QStringLiteral("INSERT INTO %1 VALUES (3, 'c')").arg(t)}, LockWait::AMoment));
    // A save holds the table until the sheet commits, a retrieval in between or not.
    grid->SetItem(1, 2, QStringLiteral("z"));
    ASSERT_EQ(grid->Update(), 1);
    ASSERT_EQ(grid->Retrieve(), 3);
    EXPECT_FALSE(exec(source(), {QStringLiteral("INSERT INTO %1 VALUES (4, 'd')").arg(t)}, LockWait::AMoment));
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_TRUE(exec(source(), {QStringLiteral("INSERT INTO %1 VALUES (4, 'd')").arg(t)}, LockWait::AMoment));
}

INSTANTIATE_TEST_SUITE_P(Drivers, UpdateSQLite, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
