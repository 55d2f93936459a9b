// Export to CSV: fields as both database clients quote them, the file compared with the clients'
// own CSV of the same table, the rows as edited and sorted (or only those selected), and the ways an
// export ends without a file.
#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "grid/csv_export.h"
#include "grid/grid_context_menu.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

TEST(CsvFields, QuotesOnlyWhatAReaderWouldMisreadAndKeepsEmptyApartFromNull) {
    struct Case {
        std::string value;
        const char* written;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"", "\"\""},                        // the empty string; NULL is an empty field
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"l1\nl2", "\"l1\nl2\""},
        {"l1\r\nl2", "\"l1\r\nl2\""},
        {"cr\r", "\"cr\r\""},
        {" lead and trail ", " lead and trail "},  // spaces are part of the field
        {"tab\tx", "tab\tx"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},  // UTF-8 as it is
        {"\\.", "\"\\.\""},                      // would end a COPY's data
        {"\\.x", "\\.x"},
        {"-12.50", "-12.50"},
    };
    for (const Case& c : cases) {
        std::string out;
        grid::appendCsvText(out, c.value);
        EXPECT_EQ(out, c.written) << c.value;
    }
}

TEST(CsvFields, WritesBinaryAsHexPairsAfterBackslashX) {
    struct Case {
        std::string bytes;
        const char* written;
    };
    const Case cases[] = {
        {std::string("\x00\xff\x41", 3), "\\x00ff41"},
        {"", "\\x"},
        {"\"", "\\x22"},
        {std::string("\n,\x10", 3), "\\x0a2c10"},
    };
    for (const Case& c : cases) {
        std::string out;
        grid::appendCsvBinary(out, c.bytes);
        EXPECT_EQ(out, c.written);
    }
}

// A CSV file read back: a field is nullopt when empty and unquoted (NULL), "" when quoted.
using Record = std::vector<std::optional<std::string>>;

std::vector<Record> parseCsv(const QByteArray& data, QString& error) {
    std::vector<Record> records;
    Record record;
    std::string field;
    bool quoted = false, inQuotes = false, any = false;
    const auto endField = [&] {
        if (quoted || !field.empty())
            record.emplace_back(field);
        else
            record.emplace_back(std::nullopt);
        field.clear();
        quoted = false;
    };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        any = true;
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < data.size() && data[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field.push_back(c);
            }
        } else if (c == '"') {
            if (!field.empty() || quoted) error = QStringLiteral("quote inside an unquoted field at byte %1").arg(i);
            inQuotes = quoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n') {
            endField();
            records.push_back(std::move(record));
            record.clear();
            any = false;
        } else {
            field.push_back(c);
        }
    }
    if (inQuotes) error = QStringLiteral("a quoted field does not end");
    if (any) error = QStringLiteral("the last row has no line end");
    return records;
}

QString describe(const std::vector<Record>& records) {
    QStringList lines;
    for (const Record& r : records) {
        QStringList fields;
        for (const auto& f : r) fields << (f ? QStringLiteral("[%1]").arg(QString::fromStdString(*f)) : QStringLiteral("NULL"));
        lines << fields.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// psql writes NULL so when asked, which keeps it apart from the empty string it writes as an empty field.
const char kPsqlNull[] = "<NULL>";

// What the database's own client writes for a query, as CSV with a header.
QByteArray clientCsv(Dbms dbms, const QString& select, bool markNull = false) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (dbms == Dbms::SQLite) {
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-header"),
                                            QString::fromStdString(testenv::sqliteDatabasePath()), select});
    } else {
        env.insert(QStringLiteral("PGPASSWORD"), env.value(QStringLiteral("MARVOLENT_PG_PASSWORD")));
        env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
        p.setProcessEnvironment(env);
        QStringList arguments{QStringLiteral("--csv"), QStringLiteral("-X"), QStringLiteral("-h"), env.value(QStringLiteral("MARVOLENT_PG_HOST")),
                              QStringLiteral("-p"), env.value(QStringLiteral("MARVOLENT_PG_PORT")), QStringLiteral("-U"),
                              env.value(QStringLiteral("MARVOLENT_PG_USER")), QStringLiteral("-d"),
                              env.value(QStringLiteral("MARVOLENT_PG_DATABASE")), QStringLiteral("-c"), select};
        if (markNull) arguments << QStringLiteral("-P") << QStringLiteral("null=") + QLatin1String(kPsqlNull);
        p.start(QStringLiteral("psql"), arguments);
    }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << "client failed: " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The client's CSV of a query as records that tell NULL from the empty string.
std::vector<Record> clientRecords(Dbms dbms, const QString& select, QString& error) {
    std::vector<Record> records = parseCsv(clientCsv(dbms, select, true), error);
    if (dbms == Dbms::PostgreSQL) {
        for (Record& r : records)
            for (auto& f : r) {
                if (!f) f = std::string();
                else if (*f == kPsqlNull) f.reset();
            }
    }
    return records;
}

class CsvExport : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        table = unique(QStringLiteral("g_csv"));
        path = dir.filePath(QStringLiteral("rows.csv"));
    }
    QString binaryType() const {
        switch (source().dbms) {
        case Dbms::SQLite: return QStringLiteral("BLOB");
        case Dbms::PostgreSQL: return QStringLiteral("BYTEA");
        case Dbms::MariaDB: return QStringLiteral("VARBINARY(16)");
        }
        return {};
    }
    QString binary(const char* hex) const {
        if (source().dbms == Dbms::PostgreSQL) return QStringLiteral("'\\x%1'::bytea").arg(QLatin1String(hex));
        return QStringLiteral("X'%1'").arg(QLatin1String(hex));
    }
    QString textLiteral(const QString& s) const {
        QString q = s;
        q.replace(QLatin1Char('\''), QLatin1String("''"));
        if (source().dbms == Dbms::MariaDB) q.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        if (source().dbms == Dbms::PostgreSQL && q.contains(QLatin1Char('\n'))) return QStringLiteral("E'%1'").arg(q.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r")));
        return QLatin1Char('\'') + q + QLatin1Char('\'');
    }
    // id, a text, an exact decimal, an integer, a date, a timestamp and binary.
    void makeEveryTypeTable() {
        const QString ts = source().dbms == Dbms::SQLite ? QStringLiteral("TIMESTAMP") : source().dbms == Dbms::MariaDB ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
        const QStringList texts = {QStringLiteral("plain"), QString(), QStringLiteral("a,b"), QStringLiteral("say \"hi\""),
                                   QStringLiteral("l1\nl2"), QStringLiteral("crlf\r\nend"), QStringLiteral(" lead"),
                                   QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("\\.")};
        const QStringList floats = {QStringLiteral("0.1"), QStringLiteral("1.5"), QStringLiteral("-2.25"), QStringLiteral("1e20"),
                                    QStringLiteral("NULL"), QStringLiteral("3.141592653589793"), QStringLiteral("100"), QStringLiteral("1e-7")};
        QStringList inserts;
        int id = 1;
        for (const QString& t : texts) {
            inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5, %6, %7, %8, %9)")
                           .arg(table, QString::number(id), textLiteral(t),
                                id % 3 == 0 ? QStringLiteral("NULL") : QStringLiteral("%1.%2").arg(id * 7 - 20).arg(id * 11 % 100, 2, 10, QLatin1Char('0')),
                                id % 4 == 0 ? QStringLiteral("NULL") : QString::number(id * 1000 - 4000),
                                id % 5 == 0 ? QStringLiteral("NULL") : QStringLiteral("'2024-0%1-1%2'").arg(id).arg(id),
                                id % 2 == 0 ? QStringLiteral("NULL") : QStringLiteral("'2023-12-3%1 0%2:04:05'").arg(id % 2).arg(id),
                                id % 3 == 1 ? QStringLiteral("NULL") : binary(id % 3 == 0 ? "00ff41" : "2c0a22"),
                                floats[id % floats.size()]);
            ++id;
        }
        inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)").arg(table).arg(id);
        // The empty string sits beside NULL.
        inserts[1] = QStringLiteral("INSERT INTO %1 VALUES (2, '', 0.00, 0, NULL, NULL, %2, 0)").arg(table, binary(""));
        createTable(table,
                    QStringLiteral("id INTEGER PRIMARY KEY, t VARCHAR(40), n DECIMAL(10,2), i INTEGER, d DATE, ts %1, b %2, f DOUBLE PRECISION").arg(ts, binaryType()),
                    inserts);
    }
    int exportTo(const QString& to) {
        dialogs.answerSaveFile(to);
        return grid->ExportCsv();
    }
    std::vector<Record> exported(QString& error) { return parseCsv(readAll(path), error); }
    QStringList lines() const { return QString::fromUtf8(readAll(path)).split(QLatin1Char('\n')); }

    QTemporaryDir dir;
    QString table;
    QString path;
};

// The database's client wrote the same table: each field the same, NULL and the empty string
// apart. sqlite3 writes a blob's raw bytes, so it is asked for the hex form; psql writes the empty
// string as an empty field, as it writes NULL, so it is asked to write NULL as a mark.
class CsvExportAgainstClient : public CsvExport {};

TEST_P(CsvExportAgainstClient, WritesWhatTheDatabasesOwnClientWrites) {
    makeEveryTypeTable();
    define(QStringLiteral("SELECT id, t, n, i, d, ts, b, f FROM %1 ORDER BY id").arg(table));
    ASSERT_EQ(grid->Retrieve(), 10);
    // Through the menu, as the user exports.
    dialogs.answerSaveFile(path);
    QAction* command = grid->contextMenu().action(QStringLiteral("grid_export_csv"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(grid->contextMenu().menu()->actions().contains(command));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(QFile::exists(path)) << grid->errorText().toStdString();

    const QString client =
        source().dbms == Dbms::SQLite
            ? QStringLiteral("SELECT id, t, n, i, d, ts, CASE WHEN b IS NULL THEN NULL ELSE '\\x' || lower(hex(b)) END AS b, f FROM %1 ORDER BY id")
            : QStringLiteral("SELECT id, t, n, i, d, ts, b, f FROM %1 ORDER BY id");
    const QByteArray ours = readAll(path);
    ASSERT_FALSE(ours.startsWith("\xef\xbb\xbf")) << "no byte order mark";
    QString ourError, theirError;
    std::vector<Record> mine = parseCsv(ours, ourError);
    std::vector<Record> expected = clientRecords(source().dbms, client.arg(table), theirError);
    ASSERT_TRUE(ourError.isEmpty()) << ourError.toStdString();
    ASSERT_TRUE(theirError.isEmpty()) << theirError.toStdString();
    EXPECT_EQ(describe(mine), describe(expected)) << "ours:\n" << ours.toStdString();
    // The empty string and NULL stay apart in our file: row 2 holds '', row 10 NULL.
    ASSERT_EQ(parseCsv(ours, ourError).size(), 11u);
    EXPECT_EQ(parseCsv(ours, ourError)[2][1], std::optional<std::string>(""));
    EXPECT_EQ(parseCsv(ours, ourError)[10][1], std::nullopt);
    if (source().dbms == Dbms::PostgreSQL) {
        // Without an empty string in it, the file is psql's byte for byte.
        const QString noEmpty = QStringLiteral("SELECT id, t, n, i, d, ts, b, f FROM %1 WHERE id <> 2 ORDER BY id").arg(table);
        define(noEmpty);
        ASSERT_EQ(grid->Retrieve(), 9);
        ASSERT_EQ(exportTo(path), 1);
        EXPECT_EQ(readAll(path).toStdString(), clientCsv(source().dbms, noEmpty).toStdString());
    }
}

// Edits saved and read back by the client: the export before the save and the client's CSV after
// it hold the same fields, so what the file says is what the database keeps.
TEST_P(CsvExportAgainstClient, TheRowsExportedBeforeASaveAreTheRowsTheClientReadsAfterIt) {
    createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, t VARCHAR(40), i INTEGER"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'one', 1)").arg(table), QStringLiteral("INSERT INTO %1 VALUES (2, 'two', NULL)").arg(table),
                 QStringLiteral("INSERT INTO %1 VALUES (3, NULL, 3)").arg(table), QStringLiteral("INSERT INTO %1 VALUES (4, 'four', 4)").arg(table)});
    const QString select = QStringLiteral("SELECT id, t, i FROM %1 ORDER BY id").arg(table);
    define(select);
    ASSERT_EQ(grid->Retrieve(), 4);
    ASSERT_EQ(grid->SetItem(1, 2, QString()), 1);                                  // the empty string
    ASSERT_EQ(grid->SetItem(2, 2, std::nullopt), 1);                               // NULL
    ASSERT_EQ(grid->SetItem(3, 2, QStringLiteral("a \"q\",\nb\r\nc")), 1);  // quotes, a comma, line breaks
    ASSERT_EQ(grid->SetItem(2, 3, QStringLiteral("22")), 1);
    ASSERT_EQ(grid->DeleteRow(4), 1);
    const long row = grid->InsertRow(0);
    ASSERT_EQ(grid->SetItem(row, 1, QStringLiteral("9")), 1);
    ASSERT_EQ(grid->SetItem(row, 2, QStringLiteral("x,y")), 1);
    ASSERT_EQ(exportTo(path), 1);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();

    QString ourError, theirError;
    const std::vector<Record> mine = exported(ourError);
    const std::vector<Record> theirs = clientRecords(source().dbms, select, theirError);
    ASSERT_TRUE(ourError.isEmpty() && theirError.isEmpty()) << ourError.toStdString() << theirError.toStdString();
    EXPECT_EQ(describe(mine), describe(theirs));
    EXPECT_EQ(describe(mine), QStringLiteral("[id] [t] [i]\n[1] [] [1]\n[2] NULL [22]\n[3] [a \"q\",\nb\r\nc] [3]\n[9] [x,y] NULL"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, CsvExportAgainstClient, ::testing::Values(sqlite(), postgres()),
                         [](const auto& info) { return std::string(info.param.label); });

// Edits in every form, then a sort: the file holds the rows as the sheet shows them.
TEST_P(CsvExport, WritesTheRowsAsEditedInTheirSortedOrderOrOnlyTheSelectedOnes) {
    createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, t VARCHAR(20), i INTEGER"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 'one', 10)").arg(table), QStringLiteral("INSERT INTO %1 VALUES (2, 'two', 20)").arg(table),
                 QStringLiteral("INSERT INTO %1 VALUES (3, 'three', NULL)").arg(table),
                 QStringLiteral("INSERT INTO %1 VALUES (4, 'four', 40)").arg(table)});
    define(QStringLiteral("SELECT id, t, i FROM %1 ORDER BY id").arg(table));
    ASSERT_EQ(grid->Retrieve(), 4);
    ASSERT_EQ(grid->SetItem(1, 2, QStringLiteral("one, edited")), 1);
    ASSERT_EQ(grid->SetItem(2, 3, std::nullopt), 1);
    ASSERT_EQ(grid->SetItem(3, 2, QString()), 1);
    ASSERT_EQ(grid->DeleteRow(4), 1);
    const long inserted = grid->InsertRow(0);
    ASSERT_EQ(grid->SetItem(inserted, 1, QStringLiteral("5")), 1);
    ASSERT_EQ(grid->SetItem(inserted, 2, QStringLiteral("new \"five\"")), 1);

    struct Case {
        const char* sort;  // nullptr: as retrieved
        std::vector<long> select;
        QStringList lines;
    };
    const QString header = QStringLiteral("id,t,i");
    const Case cases[] = {
        {nullptr, {}, {header, "1,\"one, edited\",10", "2,two,", "3,\"\",", "5,\"new \"\"five\"\"\",", ""}},
        {"t D", {}, {header, "2,two,", "1,\"one, edited\",10", "5,\"new \"\"five\"\"\",", "3,\"\",", ""}},
        {"id D", {2, 4}, {header, "3,\"\",", "1,\"one, edited\",10", ""}},
        {"id A", {4}, {header, "5,\"new \"\"five\"\"\",", ""}},
    };
    for (const Case& c : cases) {
        if (c.sort) {
            ASSERT_EQ(grid->SetSort(QString::fromLatin1(c.sort)), 1);
            ASSERT_EQ(grid->Sort(), 1);
        }
        QItemSelectionModel* selection = grid->view()->selectionModel();
        selection->clearSelection();
        for (long row : c.select)
            selection->select(grid->view()->model()->index(static_cast<int>(row - 1), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(exportTo(path), 1) << grid->errorText().toStdString();
        EXPECT_EQ(lines(), c.lines) << (c.sort ? c.sort : "as retrieved");
    }
    // Nothing was saved: the table holds what it held.
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, t, i FROM %1 ORDER BY id").arg(table)),
              (QStringList{"1|one|10", "2|two|20", "3|three|<null>", "4|four|40"}));
}

TEST_P(CsvExport, TakesNoSelectionFromTheCurrentCellAlone) {
    createTable(table, QStringLiteral("t VARCHAR(20)"),
                {QStringLiteral("INSERT INTO %1 VALUES ('a')").arg(table), QStringLiteral("INSERT INTO %1 VALUES ('b')").arg(table)});
    define(QStringLiteral("SELECT t FROM %1 ORDER BY t").arg(table));
    ASSERT_EQ(grid->Retrieve(), 2);
    // One column: the current cell selected is a whole row, yet no row was chosen.
    grid->view()->setCurrentIndex(grid->view()->model()->index(1, 0));
    ASSERT_EQ(exportTo(path), 1);
    EXPECT_EQ(lines(), (QStringList{"t", "a", "b", ""}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, CsvExport, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

class CsvExportEnds : public CsvExport {
protected:
    void SetUp() override {
        CsvExport::SetUp();
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, t VARCHAR(20)"),
                    {QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000) "
                                    "SELECT x, 'row ' || x FROM n").arg(table)});
        define(QStringLiteral("SELECT id, t FROM %1 ORDER BY id").arg(table));
        ASSERT_EQ(grid->Retrieve(), 10000);
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
};

TEST_P(CsvExportEnds, ACancelLeavesNoFileAndAnOldOneAsItWas) {
    struct Case {
        const char* before;  // nullptr: no file there
        int cancelAt;
    };
    const Case cases[] = {{nullptr, 0}, {nullptr, static_cast<int>(grid::kCsvProgressRows)}, {"old contents\n", 8192}, {"old\n", 10000}};
    for (const Case& c : cases) {
        QFile::remove(path);
        if (c.before) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        dialogs.cancelProgressAt(c.cancelAt);
        EXPECT_EQ(exportTo(path), 0) << c.cancelAt;
        EXPECT_EQ(files(), c.before ? QStringList{QStringLiteral("rows.csv")} : QStringList{}) << c.cancelAt;
        if (c.before) {
            EXPECT_EQ(readAll(path), QByteArray(c.before));
        }
        EXPECT_TRUE(dialogs.messageBoxes().empty());
    }
    // Left alone, the same export writes every row and reports its way through them.
    dialogs.clear();
    ASSERT_EQ(exportTo(path), 1);
    EXPECT_EQ(lines().size(), 10002);
    EXPECT_EQ(dialogs.progressValues().back(), (std::vector<int>{0, 4096, 8192, 10000}));
}

TEST_P(CsvExportEnds, APathThatCannotBeWrittenIsReportedAndLeavesNothing) {
    const QString cases[] = {dir.filePath(QStringLiteral("no such folder/rows.csv")), dir.path()};
    for (const QString& to : cases) {
        dialogs.clear();
        EXPECT_EQ(exportTo(to), -1) << to.toStdString();
        const auto boxes = dialogs.messageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << to.toStdString();
        EXPECT_EQ(boxes[0].title, QStringLiteral("Export to CSV"));
        EXPECT_EQ(boxes[0].icon, runtime::MessageIcon::StopSign);
        EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(to))) << boxes[0].text.toStdString();
        EXPECT_EQ(grid->errorText(), boxes[0].text);
        EXPECT_TRUE(files().isEmpty());
    }
}

TEST_P(CsvExportEnds, AChoiceOfNoFileWritesNothing) {
    EXPECT_EQ(exportTo(QString()), 0);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(dialogs.messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, CsvExportEnds, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
