// A save touches exactly the rows the user changed, however another session moved the rest, and
// afterwards the grid holds what the database holds: each case checked against every row of the table
// on a connection of the test's own, and against a retrieval right after the save.
#include "save_fixture.h"

namespace gridtest {
namespace {

// ---------------------------------------------------------------------------------------------------
// What is not a row's identity: SQLite's rowid alone, a unique index over a nullable column, a
// partial unique index.

struct IdentityCase {
    const char* label;
    std::vector<Dbms> on;
    const char* columns;
    QStringList setUp;      // %1 is the table
    QStringList meanwhile;  // another session, after the retrieval
    const char* target;     // first column of the row the user acts on
    bool remove;            // delete it, or type "mine" into its second column
    QStringList after;      // every row of the table after the refused save
};

class RowIdentity : public SaveTest {};

TEST_P(RowIdentity, ASaveRefusesWhereWhatFoundTheRowNoLongerFindsIt) {
    const std::vector<IdentityCase> cases{
        {"VACUUM renumbers the rowids, then a delete", {Dbms::SQLite}, "v TEXT, n INTEGER",
         {"INSERT INTO %1 VALUES ('a', 1), ('b', 2), ('c', 3), ('d', 4), ('e', 5)", "DELETE FROM %1 WHERE v = 'b'"},
         {"VACUUM"}, "c", true, {"a|1", "c|3", "d|4", "e|5"}},
        {"VACUUM renumbers the rowids, then an edit", {Dbms::SQLite}, "v TEXT, n TEXT",
         {"INSERT INTO %1 VALUES ('a', '1'), ('b', '2'), ('c', '3'), ('d', '4'), ('e', '5')", "DELETE FROM %1 WHERE v = 'b'"},
         {"VACUUM"}, "c", false, {"a|1", "c|3", "d|4", "e|5"}},
        {"the last row's rowid taken by a new one", {Dbms::SQLite}, "v TEXT, n INTEGER",
         {"INSERT INTO %1 VALUES ('a', 1), ('b', 2), ('c', 3)"},
         {"DELETE FROM %1 WHERE v = 'c'", "INSERT INTO %1 VALUES ('z', 9)"}, "c", true, {"a|1", "b|2", "z|9"}},
        {"a unique index over a nullable column", {Dbms::SQLite, Dbms::PostgreSQL, Dbms::MariaDB}, "v VARCHAR(10), u INTEGER",
         {"CREATE UNIQUE INDEX %1_u ON %1 (u)", "INSERT INTO %1 VALUES ('a', NULL)", "INSERT INTO %1 VALUES ('b', NULL)",
          "INSERT INTO %1 VALUES ('c', 1)"},
         {"DELETE FROM %1 WHERE v = 'a'"}, "a", true, {"b|<null>", "c|1"}},
        {"a partial unique index", {Dbms::SQLite, Dbms::PostgreSQL}, "code VARCHAR(10) NOT NULL, active INTEGER, name VARCHAR(10)",
         {"CREATE UNIQUE INDEX %1_code ON %1 (code) WHERE active = 1", "INSERT INTO %1 VALUES ('p', 0, 'a')",
          "INSERT INTO %1 VALUES ('p', 0, 'b')", "INSERT INTO %1 VALUES ('q', 1, 'c')"},
         {"DELETE FROM %1 WHERE name = 'a'"}, "p", true, {"p|0|b", "q|1|c"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const IdentityCase& k = cases[i];
        if (std::find(k.on.begin(), k.on.end(), dbms()) == k.on.end()) continue;
        SCOPED_TRACE(k.label);
        const QString t = unique(QStringLiteral("g_ident%1").arg(i));
        QStringList setUp;
        for (const QString& s : k.setUp) setUp << s.arg(t);
        createTable(t, QLatin1String(k.columns), setUp);
        define(QStringLiteral("SELECT * FROM %1").arg(t));
        for (const grid::ColumnDef& c : grid->definition()->columns) EXPECT_FALSE(c.key) << c.name.toStdString() << " is no key";
        ASSERT_GE(grid->Retrieve(), 2);
        // The first of several twins by the first column, as the user sees it: the one they click.
        const long row = rowOf(QLatin1String(k.target));
        ASSERT_GT(row, 0);
        QStringList meanwhile;
        for (const QString& s : k.meanwhile) meanwhile << s.arg(t);
        ASSERT_TRUE(exec(source(), meanwhile));
        if (k.remove) {
            ASSERT_EQ(grid->DeleteRow(row), 1);
        } else {
            ASSERT_EQ(grid->SetItem(row, 2, QStringLiteral("mine")), 1);
        }
        EXPECT_EQ(grid->Update(), -1) << "saved, though the row was not the one retrieved";
        EXPECT_TRUE(grid->errorText().contains(QLatin1String("changed or deleted by someone else"))) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Rollback(), 0);
        EXPECT_EQ(table(t), k.after);
        EXPECT_TRUE(grid->hasChanges()) << "the change stays kept";
    }
}

// A delete checks every value of the row, as an update checks the values it changes: a row another
// session changed since is not deleted on what the user saw of it.
TEST_P(RowIdentity, ADeleteChecksTheWholeRow) {
    const QString t = unique(QStringLiteral("g_delcheck"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v TEXT, f %1").arg(QLatin1String(pick("REAL", "DOUBLE PRECISION", "DOUBLE"))),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'one', 0.1)").arg(t), QStringLiteral("INSERT INTO %1 VALUES (2, 'two', 0.1)").arg(t)});
    define(QStringLiteral("SELECT id, v, f FROM %1").arg(t));
    for (const char* theirs : {"v = 'TWO'", "f = 0.2"}) {
        SCOPED_TRACE(theirs);
        ASSERT_EQ(grid->Retrieve(), 2);
        ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET %2 WHERE id = 2").arg(t, QLatin1String(theirs))}));
        ASSERT_EQ(grid->DeleteRow(rowOf(QStringLiteral("2"))), 1);
        EXPECT_EQ(grid->Update(), -1);
        ASSERT_EQ(sqlca.Rollback(), 0);
        EXPECT_EQ(count(t, QStringLiteral("id = 2")), QStringLiteral("1"));
        ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET v = 'two', f = 0.1 WHERE id = 2").arg(t)}));
    }
    // Unchanged, it goes.
    ASSERT_EQ(grid->Retrieve(), 2);
    ASSERT_EQ(grid->DeleteRow(rowOf(QStringLiteral("2"))), 1);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(table(t), (QStringList{"1|one|0.1"}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, RowIdentity, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------------
// After a save the grid holds what the database holds.

class ReadBack : public SaveTest {
protected:
    // The grid as it stands equals a retrieval right after, and the next edit of the row saves.
    void expectRetrievalChangesNothing(long rows) {
        const QStringList shown = gridRows();
        ASSERT_EQ(grid->Retrieve(), rows);
        EXPECT_EQ(gridRows(), shown) << "a retrieval after the save changed cells";
    }
    int save() {
        const int saved = grid->Update();
        EXPECT_EQ(saved == 1 ? sqlca.Commit() : sqlca.Rollback(), 0);
        return saved;
    }
};

// A generated key, the DEFAULT of a column not typed, a float typed as 999 and 2.50 and a decimal
// typed as 1.5: the grid shows each as stored, and the row saves again after.
TEST_P(ReadBack, GeneratedKeysDefaultsAndTheColumnsOwnFormsAreReadBack) {
    const QString t = unique(QStringLiteral("g_readback"));
    createTable(t, QStringLiteral("id %1, tag VARCHAR(10) DEFAULT 'new', f %2, n DECIMAL(10,2), body TEXT")
                       .arg(QLatin1String(pick("INTEGER PRIMARY KEY", "SERIAL PRIMARY KEY", "INTEGER AUTO_INCREMENT PRIMARY KEY")),
                            QLatin1String(pick("REAL", "DOUBLE PRECISION", "DOUBLE"))),
                {QStringLiteral("INSERT INTO %1 (tag, f, n, body) VALUES ('old', 0.5, 1.50, 'first')").arg(t)});
    define(QStringLiteral("SELECT id, tag, f, n, body FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 1);
    ASSERT_EQ(grid->SetItem(1, 3, QStringLiteral("2.50")), 1);
    ASSERT_EQ(grid->SetItem(1, 4, QStringLiteral("1.5")), 1);
    const long added = grid->InsertRow(0);
    ASSERT_EQ(grid->SetItem(added, 3, QStringLiteral("999")), 1);
    ASSERT_EQ(grid->SetItem(added, 5, QStringLiteral("hello")), 1);
    ASSERT_EQ(save(), 1) << grid->errorText().toStdString();
    const long inserted = added;
    EXPECT_TRUE(grid->GetItem(inserted, 1).has_value()) << "the generated key is shown";
    EXPECT_EQ(grid->GetItem(inserted, 2), QStringLiteral("new"));
    // SQLite keeps 1.5 as a REAL under its NUMERIC affinity.
    EXPECT_EQ(grid->GetItem(1, 4), QLatin1String(pick("1.5", "1.50", "1.50")));
    EXPECT_EQ(table(t), gridRows()) << "the grid holds what the database holds";
    ASSERT_NO_FATAL_FAILURE(expectRetrievalChangesNothing(2));
    // Found again by what was read back: edited and deleted without a false conflict.
    const QString key = grid->GetItem(inserted, 1).value_or(QString());
    ASSERT_EQ(grid->SetItem(rowOf(key), 5, QStringLiteral("edited")), 1);
    ASSERT_EQ(grid->SetItem(rowOf(key), 3, QStringLiteral("7")), 1);
    ASSERT_EQ(save(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(table(t), gridRows());
    ASSERT_EQ(grid->DeleteRow(rowOf(key)), 1);
    ASSERT_EQ(save(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(table(t).size(), 1);
}

// What a trigger makes of a row shows after the save, and the next save of the row compares with it.
TEST_P(ReadBack, ATriggersChangeIsReadBack) {
    const QString t = unique(QStringLiteral("g_trig"));
    const QString fn = unique(QStringLiteral("g_trig_fn"));
    QStringList trigger;
    if (dbms() == Dbms::SQLite) {
        trigger << QStringLiteral("CREATE TRIGGER %1_t AFTER UPDATE OF v ON %1 BEGIN UPDATE %1 SET stamp = 'by trigger ' || NEW.v "
                                  "WHERE id = NEW.id; END").arg(t);
    } else if (dbms() == Dbms::PostgreSQL) {
        trigger << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN NEW.stamp := 'by trigger ' || NEW.v; "
                                  "RETURN NEW; END $$ LANGUAGE plpgsql").arg(fn)
                << QStringLiteral("CREATE TRIGGER %1_t BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION %2()").arg(t, fn);
    } else {
        trigger << QStringLiteral("CREATE TRIGGER %1_t BEFORE UPDATE ON %1 FOR EACH ROW SET NEW.stamp = CONCAT('by trigger ', NEW.v)").arg(t);
    }
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v TEXT, stamp TEXT"),
                QStringList{QStringLiteral("INSERT INTO %1 VALUES (1, 'one', NULL)").arg(t), QStringLiteral("INSERT INTO %1 VALUES (2, 'two', NULL)").arg(t)} +
                    trigger);
    define(QStringLiteral("SELECT id, v, stamp FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 2);
    for (const char* typed : {"mine", "again"}) {
        SCOPED_TRACE(typed);
        ASSERT_EQ(grid->SetItem(rowOf(QStringLiteral("2")), 2, QLatin1String(typed)), 1);
        ASSERT_EQ(save(), 1) << grid->errorText().toStdString();
        EXPECT_EQ(grid->GetItem(rowOf(QStringLiteral("2")), 3), QStringLiteral("by trigger %1").arg(QLatin1String(typed)));
        EXPECT_EQ(table(t), gridRows());
    }
    ASSERT_NO_FATAL_FAILURE(expectRetrievalChangesNothing(2));
    if (dbms() == Dbms::PostgreSQL) exec(source(), {QStringLiteral("DROP TABLE %1").arg(t), QStringLiteral("DROP FUNCTION %1()").arg(fn)});
}

// A table with neither key nor a usable index: the row inserted with a DEFAULT is later found as the
// database holds it, not as typed, so its delete takes it and not the older row it was typed like.
TEST_P(ReadBack, AKeylessRowSavedWithADefaultIsFoundAsStored) {
    const QString t = unique(QStringLiteral("g_dflt"));
    createTable(t, QStringLiteral("tag VARCHAR(10) DEFAULT 'new', body TEXT"), {QStringLiteral("INSERT INTO %1 VALUES (NULL, 'hello')").arg(t)});
    define(QStringLiteral("SELECT tag, body FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 1);
    const long added = grid->InsertRow(0);
    ASSERT_EQ(grid->SetItem(added, 2, QStringLiteral("hello")), 1);
    ASSERT_EQ(save(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(table(t), (QStringList{"<null>|hello", "new|hello"}));
    EXPECT_EQ(gridRows(), table(t));
    ASSERT_EQ(grid->DeleteRow(rowOf(QStringLiteral("new"))), 1);
    ASSERT_EQ(save(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(table(t), (QStringList{"<null>|hello"}));
}

// An update that leaves the stored value as it was (1.50 typed as 1.5) matches its row: MariaDB,
// which counts changed rows unless the connection asks for found rows, must not call it a conflict.
TEST_P(ReadBack, AnUpdateThatChangesNoStoredValueIsNoConflict) {
    std::vector<const char*> options{""};
    if (dbms() == Dbms::MariaDB) options.push_back("OPTION=0;");
    for (const char* option : options) {
        SCOPED_TRACE(*option ? "changed rows counted" : "the data source's options");
        if (*option) {
            sqlca.Disconnect();
            sqlca.DBParm = dbparm(source()).chopped(1) + QLatin1String(option) + QLatin1Char('\'');
            ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText.toStdString();
        }
        const QString t = unique(QStringLiteral("g_found"));
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, n DECIMAL(10,2), v TEXT"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 1.50, 'same')").arg(t)});
        define(QStringLiteral("SELECT id, n, v FROM %1").arg(t));
        ASSERT_EQ(grid->Retrieve(), 1);
        ASSERT_EQ(grid->SetItem(1, 2, QStringLiteral("1.5")), 1);
        EXPECT_EQ(save(), 1) << grid->errorText().toStdString();
        EXPECT_EQ(grid->GetItem(1, 2), QLatin1String(pick("1.5", "1.50", "1.50")));
        EXPECT_FALSE(grid->hasChanges());
        EXPECT_EQ(table(t), gridRows());
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReadBack, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------------
// A value the server cannot store as it is.

class Unstorable : public SaveTest {};

// PostgreSQL's text holds no NUL, and psqlODBC and the SQLite driver would send the text up to it:
// refused before anything is sent. MariaDB keeps the whole value.
TEST_P(Unstorable, ANulInTextIsSavedWholeOrRefusedBeforeAnythingIsSent) {
    const QString t = unique(QStringLiteral("g_nul"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v TEXT"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'one')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (2, 'two')").arg(t)});
    define(QStringLiteral("SELECT id, v FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 2);
    const QString withNul = QStringLiteral("n") + QChar(0) + QStringLiteral("ul");
    ASSERT_EQ(grid->SetItem(rowOf(QStringLiteral("1")), 2, QStringLiteral("ONE")), 1);
    ASSERT_EQ(grid->SetItem(rowOf(QStringLiteral("2")), 2, withNul), 1);
    if (dbms() != Dbms::MariaDB) {
        EXPECT_EQ(grid->Update(), -1);
        EXPECT_TRUE(grid->errorText().contains(QLatin1String("NUL"))) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Rollback(), 0);
        EXPECT_EQ(table(t), (QStringList{"1|one", "2|two"})) << "nothing was sent";
        EXPECT_EQ(grid->GetItem(rowOf(QStringLiteral("2")), 2), withNul);
        return;
    }
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT length(v) FROM %1 WHERE id = 2").arg(t)), (QStringList{"4"}));
    EXPECT_EQ(grid->GetItem(rowOf(QStringLiteral("2")), 2), withNul);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Unstorable, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
