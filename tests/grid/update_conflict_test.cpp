// What a save does when another session got to the row first, which rows a key-less table's save
// finds, and a save after a commit whose outcome is unknown: on every real driver, each case checked
// against what a second connection reads.
#include <cstdlib>

#include "grid/retriever.h"
#include "grid/row_buffer.h"
#include "grid/updater.h"
#include "save_fixture.h"
#include "odbc/core/connection.h"

namespace gridtest {
namespace {

const char* envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// psqlODBC without UseDeclareFetch reads a whole result before the first row. (A DSN name has at most
// 32 characters.)
const Source& postgresPlain() {
    static const Source s{"PostgreSQLWholeResult", Dbms::PostgreSQL, "Marvolent Test PG Whole", postgres().login,
                          postgres().database};
    return s;
}

// Its data source is added for the whole program, before the first connection: unixODBC reads the
// ini file once a second at most, so one added later may not be seen yet.
class PlainPostgresDsn : public ::testing::Environment {
public:
    void SetUp() override {
        dsn_ = std::make_unique<testenv::ScopedDsn>(
            postgresPlain().dsn, std::vector<std::pair<std::string, std::string>>{
                                     {"Driver", testenv::kPostgresDriver},
                                     {"Servername", envOr("MARVOLENT_PG_HOST", "127.0.0.1")},
                                     {"Port", envOr("MARVOLENT_PG_PORT", "55432")},
                                     {"Database", envOr("MARVOLENT_PG_DATABASE", "marvolent_test")}});
    }
    void TearDown() override { dsn_.reset(); }

private:
    std::unique_ptr<testenv::ScopedDsn> dsn_;
};
[[maybe_unused]] ::testing::Environment* const kPlainPostgresDsn = ::testing::AddGlobalTestEnvironment(new PlainPostgresDsn);

// ---------------------------------------------------------------------------------------------------
// Another session changed or deleted row 2 since the retrieval; this one changes column c of it.

enum class Meanwhile { SameColumn, OtherColumn, Deleted };

struct ColumnCase {
    const char* label;
    const char* sqliteType;
    const char* postgresType;
    const char* mariaType;
    // SQL expressions, each for SQLite, PostgreSQL and MariaDB.
    const char* original[3];
    const char* theirs[3];
    const char* mine[3];
    QString typed;  // what this session types into the cell: the value of mine
};

QString repeated(const char* two, int times) { return QString::fromLatin1(two).repeated(times); }

const std::vector<ColumnCase>& columnCases() {
    static const std::vector<ColumnCase> cases{
        {"integer", "INTEGER", "INTEGER", "INTEGER", {"10", "10", "10"}, {"20", "20", "20"}, {"30", "30", "30"}, "30"},
        {"text", "TEXT", "TEXT", "TEXT", {"'first'", "'first'", "'first'"}, {"'theirs'", "'theirs'", "'theirs'"},
         {"'mine'", "'mine'", "'mine'"}, "mine"},
        // Only the case: MariaDB's default collation and a NOCASE column in SQLite call them equal.
        {"textcase", "TEXT COLLATE NOCASE", "TEXT", "TEXT", {"'first'", "'first'", "'first'"},
         {"'FIRST'", "'FIRST'", "'FIRST'"}, {"'mine'", "'mine'", "'mine'"}, "mine"},
        {"longtext", "TEXT", "TEXT", "LONGTEXT",
         {"replace(hex(zeroblob(50000)), '00', 'ab')", "repeat('ab', 50000)", "repeat('ab', 50000)"},
         {"replace(hex(zeroblob(50000)), '00', 'cd')", "repeat('cd', 50000)", "repeat('cd', 50000)"},
         {"replace(hex(zeroblob(50000)), '00', 'ef')", "repeat('ef', 50000)", "repeat('ef', 50000)"},
         repeated("ef", 50000)},
        // 0.1 has no exact binary form: its text must not be what finds the row.
        {"float", "DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE", {"0.1", "0.1", "0.1"}, {"0.2", "0.2", "0.2"},
         {"2.5", "2.5", "2.5"}, "2.5"},
        {"decimal", "NUMERIC(12,4)", "NUMERIC(12,4)", "DECIMAL(12,4)", {"12.5", "12.5", "12.5"},
         {"7.75", "7.75", "7.75"}, {"99.25", "99.25", "99.25"}, "99.25"},
        {"date", "DATE", "DATE", "DATE", {"'2024-01-31'", "'2024-01-31'", "'2024-01-31'"},
         {"'2023-03-15'", "'2023-03-15'", "'2023-03-15'"}, {"'2025-02-28'", "'2025-02-28'", "'2025-02-28'"},
         "2025-02-28"},
        {"binary", "BLOB", "BYTEA", "LONGBLOB", {"X'0102'", "decode('0102', 'hex')", "X'0102'"},
         {"X'0304'", "decode('0304', 'hex')", "X'0304'"}, {"X'ff00ee'", "decode('ff00ee', 'hex')", "X'ff00ee'"},
         "ff 00 ee"},
    };
    return cases;
}

class Conflict : public SaveTest {};

TEST_P(Conflict, ASaveNeverOverwritesAnotherSessionsChangeAndMergesAChangeToAnotherColumn) {
    const int at = static_cast<int>(dbms());
    for (const ColumnCase& c : columnCases()) {
        for (Meanwhile meanwhile : {Meanwhile::SameColumn, Meanwhile::OtherColumn, Meanwhile::Deleted}) {
            const char* what = meanwhile == Meanwhile::SameColumn ? "same column" : meanwhile == Meanwhile::OtherColumn ? "other column" : "deleted";
            SCOPED_TRACE(std::string(c.label) + ", the other session: " + what);
            const QString t = unique(QStringLiteral("g_lost_%1").arg(QLatin1String(c.label)));
            createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, c %1, o VARCHAR(20)")
                               .arg(QLatin1String(pick(c.sqliteType, c.postgresType, c.mariaType))),
                        {QStringLiteral("INSERT INTO %1 VALUES (1, %2, 'a')").arg(t, QLatin1String(c.original[at])),
                         QStringLiteral("INSERT INTO %1 VALUES (2, %2, 'b')").arg(t, QLatin1String(c.original[at])),
                         QStringLiteral("INSERT INTO %1 VALUES (3, %2, 'c')").arg(t, QLatin1String(c.original[at]))});
            define(QStringLiteral("SELECT id, c, o FROM %1").arg(t));
            ASSERT_EQ(grid->Retrieve(), 3);
            long row = rowOf(QStringLiteral("2"));
            ASSERT_GT(row, 0);
            ASSERT_EQ(grid->SetItem(row, 2, c.typed), 1);
            const std::optional<QString> kept = grid->GetItem(row, 2);

            const QString other = meanwhile == Meanwhile::SameColumn
                                      ? QStringLiteral("UPDATE %1 SET c = %2 WHERE id = 2").arg(t, QLatin1String(c.theirs[at]))
                                  : meanwhile == Meanwhile::OtherColumn ? QStringLiteral("UPDATE %1 SET o = 'theirs' WHERE id = 2").arg(t)
                                                                        : QStringLiteral("DELETE FROM %1 WHERE id = 2").arg(t);
            ASSERT_TRUE(exec(source(), {other}));

            const QString mineHeld = QStringLiteral("id = 2 AND c = %1").arg(QLatin1String(c.mine[at]));
            const QString theirsHeld = QStringLiteral("id = 2 AND c = %1").arg(QLatin1String(c.theirs[at]));
            if (meanwhile == Meanwhile::OtherColumn) {
                // Only the changed column is written and compared: both changes stay.
                ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
                ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
                EXPECT_EQ(count(t, mineHeld + QStringLiteral(" AND o = 'theirs'")), QStringLiteral("1"));
                // The grid holds what the database made of the value (NUMERIC(12,4) writes 99.2500).
                const std::optional<QString> saved = grid->GetItem(rowOf(QStringLiteral("2")), 2);
                EXPECT_EQ(grid::compareValues(grid->definition()->columns[1].kind(), saved.value_or(QString()).toStdString(),
                                        kept.value_or(QString()).toStdString()), 0);
                ASSERT_EQ(grid->Retrieve(), 3);
                EXPECT_EQ(grid->GetItem(rowOf(QStringLiteral("2")), 2), saved) << "a retrieval after the save changes no cell";
                continue;
            }
            EXPECT_EQ(grid->Update(), -1);
            EXPECT_TRUE(grid->errorText().contains(QStringLiteral("changed or deleted by someone else since it was retrieved")))
                << grid->errorText().toStdString();
            ASSERT_EQ(sqlca.Rollback(), 0);
            row = rowOf(QStringLiteral("2"));
            EXPECT_EQ(grid->GetItem(row, 2), kept);
            EXPECT_EQ(grid->GetRowStatus(row), grid::RowStatus::DataModified);
            EXPECT_EQ(count(t, QStringLiteral("id <> 2 AND c = %1").arg(QLatin1String(c.original[at]))), QStringLiteral("2"));
            if (meanwhile == Meanwhile::Deleted) {
                EXPECT_EQ(count(t, QStringLiteral("id = 2")), QStringLiteral("0"));
                continue;
            }
            EXPECT_EQ(count(t, theirsHeld), QStringLiteral("1"));
            // Retrieved again, the same edit goes through.
            ASSERT_EQ(grid->Retrieve(), 3);
            row = rowOf(QStringLiteral("2"));
            ASSERT_EQ(grid->SetItem(row, 2, c.typed), 1);
            ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
            ASSERT_EQ(sqlca.Commit(), 0);
            EXPECT_EQ(count(t, mineHeld), QStringLiteral("1"));
        }
    }
}

// A float read back exactly as retrieved, an unchanged row saved twice in one transaction, and a
// NULL: the comparison must not see a change where there is none.
TEST_P(Conflict, AnUntouchedRowSavesWhateverItsTypes) {
    const QString t = unique(QStringLiteral("g_nochange"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, f %1, r REAL, lt %2, b %3")
                       .arg(QLatin1String(pick("DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE")),
                            QLatin1String(pick("TEXT", "TEXT", "LONGTEXT")), QLatin1String(pick("BLOB", "BYTEA", "LONGBLOB"))),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 0.1, 1.1, 'x', NULL)").arg(t),
                 QStringLiteral("INSERT INTO %1 VALUES (2, 3.141592653589793, NULL, NULL, NULL)").arg(t)});
    define(QStringLiteral("SELECT id, f, r, lt, b FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 2);
    for (const char* key : {"1", "2"}) {
        const long row = rowOf(QLatin1String(key));
        ASSERT_EQ(grid->SetItem(row, 2, QStringLiteral("4.5")), 1);
        ASSERT_EQ(grid->SetItem(row, 3, QStringLiteral("5.5")), 1);
        ASSERT_EQ(grid->SetItem(row, 4, QStringLiteral("y")), 1);
        ASSERT_EQ(grid->SetItem(row, 5, QStringLiteral("0a")), 1);
    }
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    // Saved once, the written values are what the next save compares with.
    ASSERT_EQ(grid->SetItem(rowOf(QStringLiteral("1")), 2, QStringLiteral("6.5")), 1);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(count(t, QStringLiteral("f = 6.5 AND r = 5.5 AND lt = 'y'")), QStringLiteral("1"));
    EXPECT_EQ(count(t, QStringLiteral("f = 4.5 AND r = 5.5 AND lt = 'y'")), QStringLiteral("1"));
}

// The change meanwhile comes from another connection, from this one through another grid, or from
// another connection while this one was connected again; the save writes an untouched row first, so
// a check that trusted the first write would let the second overwrite.
enum class Writer { OtherConnection, OtherGrid, AfterReconnect };

TEST_P(Conflict, AChangeMeanwhileIsFoundWhoeverMadeItAndWhereverTheRowComesInTheSave) {
    for (Writer writer : {Writer::OtherConnection, Writer::OtherGrid, Writer::AfterReconnect}) {
        SCOPED_TRACE(writer == Writer::OtherConnection ? "another connection" : writer == Writer::OtherGrid ? "another grid" : "after a reconnect");
        const QString t = unique(QStringLiteral("g_whoever"));
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, c %1").arg(QLatin1String(pick("TEXT", "TEXT", "TEXT"))),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'one')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (2, 'two')").arg(t)});
        const QString select = QStringLiteral("SELECT id, c FROM %1 ORDER BY id").arg(t);
        define(select);
        ASSERT_EQ(grid->Retrieve(), 2);
        grid::DataGrid other(dialogs);
        if (writer == Writer::OtherGrid) {
            QString error;
            ASSERT_EQ(other.Create(sqlca.SyntaxFromSQL(select, kGrid, error), error), 1) << error.toStdString();
            ASSERT_EQ(other.SetTransObject(sqlca), 1);
            ASSERT_EQ(other.Retrieve(), 2);
            ASSERT_EQ(other.SetItem(2, 2, QStringLiteral("theirs")), 1);
            ASSERT_EQ(other.Update(), 1) << other.errorText().toStdString();
        } else {
            if (writer == Writer::AfterReconnect) {
                ASSERT_EQ(sqlca.Disconnect(), 0);
                ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText.toStdString();
            }
            ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET c = 'theirs' WHERE id = 2").arg(t)}));
        }
        ASSERT_EQ(grid->SetItem(rowOf(QStringLiteral("1")), 2, QStringLiteral("ONE")), 1);
        ASSERT_EQ(grid->SetItem(rowOf(QStringLiteral("2")), 2, QStringLiteral("mine")), 1);
        EXPECT_EQ(grid->Update(), -1);
        EXPECT_TRUE(grid->errorText().contains(QStringLiteral("changed or deleted by someone else"))) << grid->errorText().toStdString();
        EXPECT_EQ(grid->GetItem(rowOf(QStringLiteral("2")), 2), QStringLiteral("mine"));
        // What the other grid saved is kept; this grid's save is undone whole.
        if (writer == Writer::OtherGrid) {
            ASSERT_EQ(sqlca.Rollback(), 0);
            EXPECT_EQ(count(t, QStringLiteral("id = 2 AND c = 'two'")), QStringLiteral("1"));
        } else {
            ASSERT_EQ(sqlca.Rollback(), 0);
            EXPECT_EQ(count(t, QStringLiteral("id = 2 AND c = 'theirs'")), QStringLiteral("1"));
        }
        EXPECT_EQ(count(t, QStringLiteral("id = 1 AND c = 'one'")), QStringLiteral("1"));
    }
}

// PostgreSQL has no "=" for json, xml or point: such a column is read again and compared as read.
class ConflictPostgreSQL : public SaveTest {};

TEST_P(ConflictPostgreSQL, ATypeWithoutEqualsIsReadAgainAndCompared) {
    struct Case {
        const char* type;
        const char* original;
        const char* theirs;
        const char* typed;
    };
    const Case cases[] = {
        {"json", "'{\"a\": 1}'", "'{\"a\": 2}'", "{\"a\": 3}"},
        {"xml", "'<a>1</a>'", "'<a>2</a>'", "<a>3</a>"},
        {"point", "'(1,2)'", "'(3,4)'", "(5,6)"},
    };
    for (const Case& c : cases) {
        for (bool theyChangedIt : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + (theyChangedIt ? ", changed meanwhile" : ", unchanged"));
            const QString t = unique(QStringLiteral("g_noeq"));
            createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, c %1").arg(QLatin1String(c.type)),
                        {QStringLiteral("INSERT INTO %1 VALUES (1, %2)").arg(t, QLatin1String(c.original)),
                         QStringLiteral("INSERT INTO %1 VALUES (2, %2)").arg(t, QLatin1String(c.original))});
            define(QStringLiteral("SELECT id, c FROM %1").arg(t));
            EXPECT_FALSE(grid->definition()->columns[1].comparable);
            ASSERT_EQ(grid->Retrieve(), 2);
            if (theyChangedIt) {
                ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET c = %2 WHERE id = 2").arg(t, QLatin1String(c.theirs))}));
            }
            ASSERT_EQ(grid->SetItem(rowOf(QStringLiteral("2")), 2, QLatin1String(c.typed)), 1);
            if (theyChangedIt) {
                EXPECT_EQ(grid->Update(), -1);
                EXPECT_TRUE(grid->errorText().contains(QStringLiteral("changed or deleted by someone else"))) << grid->errorText().toStdString();
                ASSERT_EQ(sqlca.Rollback(), 0);
                EXPECT_EQ(count(t, QStringLiteral("id = 2 AND c::text = (%1)::%2::text").arg(QLatin1String(c.theirs), QLatin1String(c.type))), QStringLiteral("1"));
            } else {
                ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
                ASSERT_EQ(sqlca.Commit(), 0);
                EXPECT_EQ(count(t, QStringLiteral("id = 2 AND c::text = '%1'::%2::text").arg(QLatin1String(c.typed), QLatin1String(c.type))), QStringLiteral("1"));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, Conflict, ::testing::Values(sqlite(), postgres(), postgresPlain(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(Drivers, ConflictPostgreSQL, ::testing::Values(postgres(), postgresPlain()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------------
// Rows found only by what identifies them.

struct KeyCase {
    const char* label;
    QStringList create;  // %1 is the table
    const char* select;  // %1 is the table
    const char* editedKey;  // first column of the row to edit
    const char* value;  // typed into column 2
    const char* expected;  // every row after the save, "|"-joined, ordered by all columns
    grid::KeySource keySource;
    const char* rowId;
};

class KeysSQLite : public SaveTest {};

TEST_P(KeysSQLite, ARowIsFoundByAUniqueKeyOrItsRowidNeverByANonUniqueIndex) {
    const std::vector<KeyCase> cases{
        // Like PROJ's alias_name: no key, an index on code that rows share.
        {"keyless with a non-unique index",
         {"CREATE TABLE %1 (code TEXT NOT NULL, alt_name TEXT NOT NULL, source TEXT)", "CREATE INDEX %1_code ON %1 (code)",
          "INSERT INTO %1 VALUES ('6326', 'WGS 84', 'EPSG')", "INSERT INTO %1 VALUES ('6326', 'WGS84', 'EPSG')",
          "INSERT INTO %1 VALUES ('6326', 'World Geodetic System 1984', NULL)"},
         "SELECT code, alt_name, source FROM %1 WHERE alt_name = 'WGS84'", "6326", "WGS-84",
         "6326|WGS 84|EPSG,6326|WGS-84|EPSG,6326|World Geodetic System 1984|<null>", grid::KeySource::RowId, "rowid"},
        // Like PROJ's WITHOUT ROWID tables: a key of two columns.
        {"without rowid",
         {"CREATE TABLE %1 (auth_name TEXT NOT NULL, code TEXT NOT NULL, name TEXT, PRIMARY KEY (auth_name, code)) WITHOUT ROWID",
          "INSERT INTO %1 VALUES ('EPSG', '1', 'one')", "INSERT INTO %1 VALUES ('EPSG', '2', 'two')",
          "INSERT INTO %1 VALUES ('ESRI', '1', 'uno')"},
         "SELECT auth_name, name, code FROM %1 WHERE code = '1' AND auth_name = 'EPSG'", "EPSG", "ONE",
         "EPSG|2|two,EPSG|1|ONE,ESRI|1|uno", grid::KeySource::PrimaryKey, ""},
        {"a unique index",
         {"CREATE TABLE %1 (code TEXT NOT NULL, name TEXT)", "CREATE UNIQUE INDEX %1_u ON %1 (code)",
          "INSERT INTO %1 VALUES ('a', 'x')", "INSERT INTO %1 VALUES ('b', 'x')"},
         "SELECT code, name FROM %1", "b", "y", "a|x,b|y", grid::KeySource::RowId, ""},
        // A column that takes the rowid's name: the rowid answers to another.
        {"a column named rowid",
         {"CREATE TABLE %1 (rowid TEXT, v TEXT)", "INSERT INTO %1 VALUES ('same', 'p')",
          "INSERT INTO %1 VALUES ('same', 'q')"},
         "SELECT rowid, v FROM %1 WHERE v = 'q'", "same", "r", "same|p,same|r", grid::KeySource::RowId, "_rowid_"},
        {"every column of twins",
         {"CREATE TABLE %1 (x INTEGER, v TEXT)", "INSERT INTO %1 VALUES (1, 'a')", "INSERT INTO %1 VALUES (1, 'a')"},
         "SELECT * FROM %1 LIMIT 1", "1", "b", "1|a,1|b", grid::KeySource::RowId, "rowid"},
    };
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.label);
        const QString t = unique(QStringLiteral("g_key"));
        tables.removeAll(t);
        QStringList create;
        for (const QString& s : k.create) create << s.arg(t);
        ASSERT_TRUE(exec(source(), {QStringLiteral("DROP TABLE IF EXISTS %1").arg(t)}));
        tables << t;
        ASSERT_TRUE(exec(source(), create));
        const QString select = QString::fromLatin1(k.select).arg(t);
        define(select);
        const grid::GridDefinition& d = *grid->definition();
        EXPECT_EQ(d.keySource, k.keySource);
        EXPECT_EQ(d.rowIdColumn, QLatin1String(k.rowId));
        // The rowid is fetched, never shown: the grid's columns are the SELECT's.
        EXPECT_EQ(d.select, select);
        ASSERT_GE(grid->Retrieve(), 1);
        const long row = rowOf(QLatin1String(k.editedKey));
        ASSERT_GT(row, 0);
        const int shown = static_cast<int>(d.columns.size());
        EXPECT_FALSE(grid->GetItem(row, shown + 1).has_value());
        ASSERT_EQ(grid->SetItem(row, 2, QLatin1String(k.value)), 1);
        ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Commit(), 0);
        // Read back through a second connection.
        QStringList all = query(source(), QStringLiteral("SELECT * FROM %1").arg(t));
        all.sort();
        QStringList expected = QString::fromLatin1(k.expected).split(QLatin1Char(','));
        expected.sort();
        EXPECT_EQ(all, expected);
        exec(source(), {QStringLiteral("DROP TABLE %1").arg(t)});
    }
}

// A view has no rowid to find its rows by: its comparable columns do.
TEST_P(KeysSQLite, AViewIsFoundByItsColumns) {
    const QString t = unique(QStringLiteral("g_viewed"));
    const QString v = unique(QStringLiteral("g_view"));
    createTable(t, QStringLiteral("x INTEGER, v TEXT"), {QStringLiteral("INSERT INTO %1 VALUES (1, 'a')").arg(t)});
    ASSERT_TRUE(exec(source(), {QStringLiteral("DROP VIEW IF EXISTS %1").arg(v), QStringLiteral("CREATE VIEW %1 AS SELECT x, v FROM %2").arg(v, t)}));
    define(QStringLiteral("SELECT x, v FROM %1").arg(v));
    EXPECT_EQ(grid->definition()->keySource, grid::KeySource::AllColumns);
    EXPECT_TRUE(grid->definition()->rowIdColumn.isEmpty());
    ASSERT_TRUE(exec(source(), {QStringLiteral("DROP VIEW %1").arg(v)}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, KeysSQLite, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

// On the servers a unique index identifies rows where a plain one does not.
class Keys : public SaveTest {};

TEST_P(Keys, AUniqueIndexIdentifiesRowsAndAPlainOneDoesNot) {
    const QString t = unique(QStringLiteral("g_uniq"));
    createTable(t, QStringLiteral("code VARCHAR(10) NOT NULL, grp VARCHAR(10), name VARCHAR(20)"),
                {QStringLiteral("CREATE INDEX %1_grp ON %1 (grp)").arg(t), QStringLiteral("CREATE UNIQUE INDEX %1_code ON %1 (code)").arg(t),
                 QStringLiteral("INSERT INTO %1 VALUES ('a', 'g', 'x')").arg(t), QStringLiteral("INSERT INTO %1 VALUES ('b', 'g', 'x')").arg(t)});
    define(QStringLiteral("SELECT code, name, grp FROM %1").arg(t));
    const grid::GridDefinition& d = *grid->definition();
    // MariaDB takes the first unique index of NOT NULL columns for the primary key.
    EXPECT_EQ(d.keySource, dbms() == Dbms::MariaDB ? grid::KeySource::PrimaryKey : grid::KeySource::RowId);
    ASSERT_EQ(d.columns.size(), 3u);
    EXPECT_TRUE(d.columns[0].key);
    EXPECT_FALSE(d.columns[2].key);
    ASSERT_EQ(grid->Retrieve(), 2);
    ASSERT_EQ(grid->SetItem(rowOf(QStringLiteral("b")), 2, QStringLiteral("y")), 1);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT code, name FROM %1 ORDER BY code").arg(t)), (QStringList{"a|x", "b|y"}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, Keys, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------------
// A save after a COMMIT whose answer was lost: the database is asked what it holds, row by row by
// what the lost save read back before its COMMIT, and only the rest is sent.

class OutcomeUnknown : public SaveTest {
protected:
    // Saves what the grid keeps and ends the transaction as the COMMIT whose answer was lost did:
    // made or not.
    void saveAndLoseTheAnswer(bool made) {
        ASSERT_EQ(grid->Update(false), 1) << grid->errorText().toStdString();
        ASSERT_EQ(made ? sqlca.Commit() : sqlca.Rollback(), 0) << sqlca.SQLErrText.toStdString();
        grid->setOutcomeUnknown();
    }
    // The next save as the sheet makes it: committed and reset when it worked, rolled back if not.
    int saveAgain() {
        const int saved = grid->Update(false);
        if (saved == 1) {
            EXPECT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
            grid->ResetUpdate();
        } else {
            sqlca.Rollback();
        }
        return saved;
    }
    const char* floatType() const { return pick("DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE"); }
};

// What the database is found to hold, an insert known by its key and a delete that never takes the
// row that took its key are the engine's, tested on it alone (tests/grid/engine/engine_save_test.cpp);
// the question below is the grid's box.

// A table with neither key nor rowid: whether the lost save went through cannot be told, so the
// user is asked, and nothing is sent on a guess. SQLite's rowid tells it.
TEST_P(OutcomeUnknown, WithoutAKeyTheUserIsAskedAndNothingIsSentOnAGuess) {
    struct Case {
        const char* label;
        int answer;  // Yes 1, No 2, Cancel 3
        int saved;
        const char* copies;  // rows (2, 'b') afterwards
        bool kept;           // the insert still waits for a save
    };
    const std::vector<Case> cases{
        {"Cancel", 3, -1, "1", true},
        {"No: counted as saved", 2, 1, "1", false},
        {"Yes: sent again", 1, 1, "2", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const QString t = unique(QStringLiteral("g_unknown_ins"));
        createTable(t, QStringLiteral("x INTEGER, v TEXT, f %1").arg(QLatin1String(floatType())), {QStringLiteral("INSERT INTO %1 VALUES (1, 'a', 0.5)").arg(t)});
        define(QStringLiteral("SELECT x, v, f FROM %1").arg(t));
        ASSERT_EQ(grid->Retrieve(), 1);
        const long added = grid->InsertRow(0);
        ASSERT_EQ(grid->SetItem(added, 1, QStringLiteral("2")), 1);
        ASSERT_EQ(grid->SetItem(added, 2, QStringLiteral("b")), 1);
        ASSERT_EQ(grid->SetItem(added, 3, QStringLiteral("1.5")), 1);
        ASSERT_NO_FATAL_FAILURE(saveAndLoseTheAnswer(true));
        dialogs.clear();
        if (dbms() == Dbms::SQLite) {
            // The rowid the insert took finds it: held, and nothing to ask.
            ASSERT_EQ(saveAgain(), 1) << grid->errorText().toStdString();
            EXPECT_TRUE(dialogs.messageBoxes().empty());
            EXPECT_EQ(count(t, QStringLiteral("x = 2 AND v = 'b'")), QStringLiteral("1"));
            return;
        }
        dialogs.answerMessageBoxes({k.answer});
        EXPECT_EQ(saveAgain(), k.saved) << grid->errorText().toStdString();
        ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
        const runtime::MessageBoxRequest asked = dialogs.messageBoxes()[0];
        EXPECT_EQ(asked.buttons, runtime::MessageButtons::YesNoCancel);
        EXPECT_EQ(asked.defaultButton, 3) << "Enter saves nothing";
        EXPECT_TRUE(asked.text.contains(QLatin1String("cannot be told"))) << asked.text.toStdString();
        EXPECT_EQ(count(t, QStringLiteral("x = 2 AND v = 'b'")), QLatin1String(k.copies));
        EXPECT_EQ(grid->hasChanges(), k.kept);
        EXPECT_EQ(grid->outcomeUnknown(), k.kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, OutcomeUnknown, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
