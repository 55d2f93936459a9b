// Awkward values and awkward tables on every real driver, opened from the picker into a table sheet
// as the user does: each shows what it holds, and a save of an edit elsewhere in the row leaves every
// value the user did not touch exactly as it was stored.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

#include "qt_printers.h"

#include "grid/data_grid.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

// Bytes as a binary literal of the dialect.
QString binaryLiteral(Dbms db, const QByteArray& bytes) {
    const QString hex = QString::fromLatin1(bytes.toHex());
    return db == Dbms::PostgreSQL ? QStringLiteral("decode('%1', 'hex')").arg(hex) : QStringLiteral("X'%1'").arg(hex);
}

// The stored bytes of a column as hex digits, lower case on every server.
QString hexOf(Dbms db, const QString& column) {
    switch (db) {
    case Dbms::PostgreSQL: return QStringLiteral("encode(%1, 'hex')").arg(column);
    case Dbms::MariaDB: return QStringLiteral("LOWER(HEX(%1))").arg(column);
    case Dbms::SQLite: break;
    }
    return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE lower(hex(%1)) END").arg(column);
}

// Equality of long texts, told by size and the first difference rather than printed whole.
::testing::AssertionResult same(const std::optional<QString>& actual, const QString& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    if (!actual) return ::testing::AssertionFailure() << "NULL where " << expected.size() << " characters were expected";
    qsizetype at = 0;
    while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual->size() << " characters where " << expected.size()
                                         << " were expected, first differing at " << at << ": "
                                         << actual->mid(at, 40).toStdString() << " for " << expected.mid(at, 40).toStdString();
}
::testing::AssertionResult same(const QStringList& actual, const QStringList& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " rows where " << expected.size() << " were expected";
    for (qsizetype i = 0; i < actual.size(); ++i)
        if (auto r = same(actual[i], expected[i]); !r) return r << " (row " << i + 1 << ")";
    return ::testing::AssertionSuccess();
}

// What the grid's editor shows for bytes: hex pairs.
QString pairs(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

class BadData {
protected:
    explicit BadData(const Source& source) : source_(source), db_(source.dbms) {}
    ~BadData() {
        for (const QString& name : made_) exec(source_, {"DROP TABLE " + quoted(name)});
    }

    QString quoted(const QString& name) const {
        const QString q = db_ == Dbms::MariaDB ? QStringLiteral("`") : QStringLiteral("\"");
        return q + name + q;
    }
    void make(const QString& name, const QString& columns, const QStringList& inserts = {}) {
        made_ << name;
        exec(source_, {"DROP TABLE IF EXISTS " + quoted(name)});
        QStringList sql{"CREATE TABLE " + quoted(name) + " (" + columns + ")" +
                        (db_ == Dbms::MariaDB ? QStringLiteral(" DEFAULT CHARSET=utf8mb4") : QString())};
        sql << inserts;
        for (const QString& s : sql) {
            ASSERT_TRUE(exec(source_, {s}));
        }
    }
    QString longText() const { return db_ == Dbms::MariaDB ? QStringLiteral("LONGTEXT") : QStringLiteral("TEXT"); }
    QString longBinary() const {
        return db_ == Dbms::PostgreSQL ? QStringLiteral("BYTEA") : db_ == Dbms::MariaDB ? QStringLiteral("LONGBLOB") : QStringLiteral("BLOB");
    }
    // Saves through the menu and expects the sheet's report of success and nothing else.
    void save(SheetFixture& f) {
        f.dialogs().clear();
        f.menu().m_table.m_save->Clicked();
        QStringList texts;
        for (const auto& box : f.dialogs().messageBoxes()) texts << box.title + ": " + box.text;
        EXPECT_EQ(texts, QStringList{"Marvolent: Record Saved !"});
        f.dialogs().clear();
    }
    // Retrieves again through the menu; nothing is left unsaved, so nothing is asked.
    void retrieve(SheetFixture& f, WColumn* sheet) {
        f.menu().m_table.m_retrieve->Clicked();
        SheetFixture::settle(sheet);
        EXPECT_TRUE(f.dialogs().shown().empty());
    }
    void edit(WColumn* sheet, long row, int column, const QString& text) {
        ASSERT_TRUE(sheet->dw_1->acceptUserText(row, column, text)) << row << ", " << column;
    }
    QStringList headers(WColumn* sheet) const {
        QStringList names;
        const QAbstractItemModel* model = sheet->dw_1->view()->model();
        for (int c = 0; c < model->columnCount(); ++c) names << model->headerData(c, Qt::Horizontal).toString();
        return names;
    }

    const Source& source_;
    const Dbms db_;
    QStringList made_;
};

// The sheet's SELECT has no ORDER BY: a server may give the rows back in another order after a save.
long rowWithId(const grid::DataGrid* dw, int id) {
    for (long row = 1; row <= dw->RowCount(); ++row)
        if (dw->GetItem(row, 1) == QString::number(id)) return row;
    return 0;
}

class OnDriver : public BadData, public ::testing::TestWithParam<Source> {
protected:
    OnDriver() : BadData(GetParam()) {}
};

// About a megabyte of text in many lines with characters of two and three bytes, and of bytes of every
// value (NUL included).
QString megabyteOfText() {
    QString text;
    for (int i = 0; text.size() < 900000; ++i) text += QStringLiteral("line %1: gr\u00fc\u00dfe \u2192 caf\u00e9\n").arg(i);
    return text;
}
QByteArray megabyteOfBytes() {
    QByteArray bytes(1 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + i / 256) % 256);
    return bytes;
}

class BigValues : public BadData, public ::testing::TestWithParam<std::tuple<Source, bool>> {
protected:
    BigValues() : BadData(std::get<0>(GetParam())) {}
    bool form() const { return std::get<1>(GetParam()); }
};

TEST_P(BigValues, AreReadWholeShownShortAndKeptWhenAnotherColumnIsSaved) {
    const QString name = "bigvalues_" + uniqueSuffix();
    const QString text = megabyteOfText();
    const QByteArray bytes = megabyteOfBytes();
    ASSERT_GE(text.toUtf8().size(), 1 << 20);
    make(name, "id INTEGER PRIMARY KEY, note VARCHAR(20), body " + longText() + ", data " + longBinary(),
         {"INSERT INTO " + name + " VALUES (1, 'first', '" + text + "', " + binaryLiteral(db_, bytes) + ")",
          "INSERT INTO " + name + " VALUES (2, 'second', 'short', NULL)"});
    SheetFixture f(source_);
    WColumn* sheet = f.open(name, form());
    ASSERT_NE(sheet, nullptr);
    grid::DataGrid* dw = sheet->dw_1;
    ASSERT_EQ(dw->RowCount(), 2);
    EXPECT_TRUE(same(dw->GetItem(1, 3), text));
    EXPECT_TRUE(same(dw->GetItem(1, 4), pairs(bytes)));

    const QString shownText = dw->displayValue(1, 3);
    EXPECT_LE(shownText.size(), 2100);
    EXPECT_TRUE(shownText.startsWith(text.left(200))) << shownText.left(200).toStdString();
    EXPECT_TRUE(shownText.endsWith("...")) << "the cell says there is more";
    const QString shownBytes = dw->displayValue(1, 4);
    EXPECT_LE(shownBytes.size(), 100);
    EXPECT_TRUE(shownBytes.startsWith("(binary, 1048576 bytes) " + pairs(bytes.left(8)))) << shownBytes.toStdString();

    // Opening the long cells' editors and leaving them unchanged changes nothing.
    if (!form()) {
        QAbstractItemView* view = dw->view();
        for (int column : {3, 4}) {
            view->edit(view->model()->index(0, column - 1));
            dw->AcceptText();
            EXPECT_FALSE(dw->GetItemModified(1, column)) << column;
        }
    }
    EXPECT_EQ(dw->ModifiedCount(), 0);
    EXPECT_TRUE(f.dialogs().shown().empty());

    dw->ScrollToRow(1);
    edit(sheet, 1, 2, "edited");
    save(f);
    EXPECT_TRUE(same(query(f.source(), "SELECT note, body, " + hexOf(db_, "data") + " FROM " + name + " ORDER BY id"),
                     {"edited|" + text + "|" + QString::fromLatin1(bytes.toHex()), "second|short|<null>"}));
    retrieve(f, sheet);
    ASSERT_EQ(dw->RowCount(), 2);
    const long first = rowWithId(dw, 1);
    EXPECT_EQ(dw->GetItem(first, 2), "edited");
    EXPECT_TRUE(same(dw->GetItem(first, 3), text));
    EXPECT_TRUE(same(dw->GetItem(first, 4), pairs(bytes)));
}

TEST_P(OnDriver, NamesAsLongAsTheServerAllowsOpenShowWholeAndSave) {
    // SQLite has no limit worth the name; PostgreSQL keeps 63 bytes, MariaDB 64 characters.
    const int room = db_ == Dbms::SQLite ? 300 : db_ == Dbms::PostgreSQL ? 62 : 64;  // é takes two bytes
    auto longName = [&](const QString& start) {
        const QString head = start + uniqueSuffix() + "_";
        return head + QString(room - head.size() - 1, 'x') + QString::fromUtf8("é");
    };
    const QString table = longName("t"), key = longName("k"), value = longName("v");
    ASSERT_EQ(table.size(), room);
    if (db_ == Dbms::PostgreSQL) {
        ASSERT_EQ(table.toUtf8().size(), 63);
    }
    make(table, quoted(key) + " INTEGER PRIMARY KEY, " + quoted(value) + " VARCHAR(20)",
         {"INSERT INTO " + quoted(table) + " VALUES (1, 'one')", "INSERT INTO " + quoted(table) + " VALUES (2, 'two')"});
    SheetFixture f(source_);
    WColumn* sheet = f.open(table);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Table " + table);
    EXPECT_EQ(headers(sheet), (QStringList{key, value}));
    ASSERT_EQ(sheet->dw_1->RowCount(), 2);
    EXPECT_TRUE(sheet->dw_1->definition()->updatable());
    edit(sheet, 2, 2, "changed");
    save(f);
    EXPECT_EQ(query(f.source(), "SELECT " + quoted(key) + ", " + quoted(value) + " FROM " + quoted(table) + " ORDER BY 1"),
              (QStringList{"1|one", "2|changed"}));
    retrieve(f, sheet);
    EXPECT_EQ(sheet->dw_1->GetItem(rowWithId(sheet->dw_1, 2), 2), "changed");
}

TEST_P(OnDriver, ATableOfFiveHundredColumnsOpensWithEveryHeaderAndSavesOneEdit) {
    const QString name = "wide_" + uniqueSuffix();
    // Whole numbers: MariaDB keeps a row of this many strings on one page no longer.
    QStringList columns{"id INTEGER PRIMARY KEY"}, expectedHeaders{"id"};
    for (int c = 1; c < 500; ++c) {
        expectedHeaders << QStringLiteral("c%1").arg(c, 3, 10, QLatin1Char('0'));
        columns << expectedHeaders.back() + " INTEGER";
    }
    QStringList inserts;
    for (int row = 1; row <= 3; ++row) {
        QStringList values{QString::number(row)};
        for (int c = 1; c < 500; ++c) values << QString::number(row * 1000 + c);
        inserts << "INSERT INTO " + name + " VALUES (" + values.join(", ") + ")";
    }
    make(name, columns.join(", "), inserts);
    SheetFixture f(source_);
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    grid::DataGrid* dw = sheet->dw_1;
    EXPECT_EQ(headers(sheet), expectedHeaders);
    EXPECT_EQ(qobject_cast<QTableView*>(dw->view())->horizontalHeader()->count(), 500);
    ASSERT_EQ(dw->RowCount(), 3);
    const long second = rowWithId(dw, 2);
    ASSERT_GT(second, 0);
    EXPECT_EQ(dw->GetItem(second, 500), "2499");
    edit(sheet, second, 251, "-7");
    save(f);
    EXPECT_EQ(query(f.source(), "SELECT c249, c250, c251 FROM " + name + " ORDER BY id"),
              (QStringList{"1249|1250|1251", "2249|-7|2251", "3249|3250|3251"}));
    retrieve(f, sheet);
    EXPECT_EQ(dw->GetItem(rowWithId(dw, 2), 251), "-7");
    EXPECT_EQ(dw->GetItem(rowWithId(dw, 2), 500), "2499");
}

TEST_P(OnDriver, AnEmptyTableOpensWithoutAnErrorAndTakesANewRow) {
    const QString name = "empty_" + uniqueSuffix();
    make(name, "id INTEGER PRIMARY KEY, label VARCHAR(20)");
    SheetFixture f(source_);
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->dw_1->RowCount(), 0);
    EXPECT_EQ(sheet->dw_1->shownError(), "");
    EXPECT_EQ(sheet->dw_1->errorText(), "");
    EXPECT_EQ(f.frame().microHelp(), "Number of rows : 0");
    EXPECT_TRUE(f.dialogs().shown().empty());
    f.menu().m_edit.m_insert->Clicked();
    ASSERT_EQ(sheet->dw_1->RowCount(), 1);
    edit(sheet, 1, 1, "7");
    edit(sheet, 1, 2, "first");
    save(f);
    EXPECT_EQ(query(f.source(), "SELECT id, label FROM " + name), QStringList{"7|first"});
    retrieve(f, sheet);
    EXPECT_EQ(sheet->dw_1->RowCount(), 1);
    EXPECT_EQ(sheet->dw_1->GetItem(1, 2), "first");
}

struct BytesCase {
    const char* hex;
    bool null;
};

const BytesCase kBytes[] = {{"00", false}, {"0000", false}, {"00410042", false}, {"ff00ff00ff", false},
                            {"", false},   {"", true}};

TEST_P(OnDriver, BytesWithNulsComeBackAsTheyWereAndAsTheyWereTyped) {
    const QString name = "nulbytes_" + uniqueSuffix();
    QStringList inserts;
    for (int i = 0; i < static_cast<int>(std::size(kBytes)); ++i)
        inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, 'row', %3)")
                       .arg(name)
                       .arg(i + 1)
                       .arg(kBytes[i].null ? QStringLiteral("NULL") : binaryLiteral(db_, QByteArray::fromHex(kBytes[i].hex)));
    make(name, "id INTEGER PRIMARY KEY, note VARCHAR(10), data " + longBinary(), inserts);
    SheetFixture f(source_);
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    grid::DataGrid* dw = sheet->dw_1;
    ASSERT_EQ(dw->RowCount(), static_cast<long>(std::size(kBytes)));
    QStringList stored;
    for (int i = 0; i < static_cast<int>(std::size(kBytes)); ++i) {
        const BytesCase& c = kBytes[i];
        if (c.null) {
            EXPECT_EQ(dw->GetItem(i + 1, 3), std::nullopt);
        } else {
            EXPECT_EQ(dw->GetItem(i + 1, 3), pairs(QByteArray::fromHex(c.hex))) << c.hex;
            EXPECT_TRUE(dw->displayValue(i + 1, 3).startsWith(QStringLiteral("(binary, %1 bytes)").arg(qstrlen(c.hex) / 2)));
        }
        edit(sheet, i + 1, 2, "edited");
        stored << QStringLiteral("%1|edited|%2").arg(i + 1).arg(c.null ? "<null>" : c.hex);
    }
    // Typed as hex pairs, NULs at both ends.
    edit(sheet, 3, 3, "00 00 7f 00");
    stored[2] = "3|edited|00007f00";
    save(f);
    EXPECT_EQ(query(f.source(), "SELECT id, note, " + hexOf(db_, "data") + " FROM " + name + " ORDER BY id"), stored);
    retrieve(f, sheet);
    EXPECT_EQ(dw->GetItem(rowWithId(dw, 3), 3), "00 00 7f 00");
    EXPECT_EQ(dw->GetItem(rowWithId(dw, 1), 3), "00");
}

// A type of each kind the driver has; row 1 holds NULL in every one, row 2 a value (shown as given
// here; nullptr where the server's settings decide).
struct TypedNull {
    const char* type;
    const char* value;
    const char* shown;
};

std::vector<TypedNull> typesOf(Dbms db) {
    switch (db) {
    case Dbms::SQLite:
        return {{"SMALLINT", "12", "12"},
                {"INTEGER", "1234", "1234"},
                {"BIGINT", "9007199254740993", "9007199254740993"},
                {"NUMERIC(12,2)", "12.5", "12.5"},
                {"REAL", "0.5", "0.5"},
                {"DOUBLE", "2.25", "2.25"},
                {"DATE", "'2024-02-29'", "2024-02-29"},
                {"TIME", "'13:45:56'", "13:45:56"},
                {"TIMESTAMP", "'2024-02-29 13:45:56'", "2024-02-29 13:45:56"},
                {"CHAR(4)", "'abcd'", "abcd"},
                {"VARCHAR(20)", "'text'", "text"},
                {"TEXT", "'long text'", "long text"},
                {"BLOB", "X'00ff'", "00 ff"},
                {"BOOLEAN", "1", "1"},
                {"BIT", "0", "0"}};
    case Dbms::PostgreSQL:
        return {{"SMALLINT", "12", "12"},
                {"INTEGER", "1234", "1234"},
                {"BIGINT", "9007199254740993", "9007199254740993"},
                {"NUMERIC(12,2)", "12.5", "12.50"},
                {"REAL", "0.5", "0.5"},
                {"DOUBLE PRECISION", "2.25", "2.25"},
                {"DATE", "'2024-02-29'", "2024-02-29"},
                {"TIME", "'13:45:56'", "13:45:56"},
                {"TIMESTAMP", "'2024-02-29 13:45:56'", "2024-02-29 13:45:56"},
                {"TIMESTAMPTZ", "'2024-02-29 13:45:56+00'", nullptr},
                {"CHAR(4)", "'abcd'", "abcd"},
                {"VARCHAR(20)", "'text'", "text"},
                {"TEXT", "'long text'", "long text"},
                {"BYTEA", "'\\x00ff'", "00 ff"},
                {"BOOLEAN", "true", "1"},
                {"UUID", "'123e4567-e89b-12d3-a456-426614174000'", "123E4567-E89B-12D3-A456-426614174000"}};
    case Dbms::MariaDB:
        return {{"TINYINT", "12", "12"},
                {"SMALLINT", "12", "12"},
                {"INTEGER", "1234", "1234"},
                {"BIGINT", "9007199254740993", "9007199254740993"},
                {"DECIMAL(12,2)", "12.5", "12.50"},
                {"FLOAT", "0.5", "0.5"},
                {"DOUBLE", "2.25", "2.25"},
                {"DATE", "'2024-02-29'", "2024-02-29"},
                {"TIME", "'13:45:56'", "13:45:56"},
                {"DATETIME", "'2024-02-29 13:45:56'", "2024-02-29 13:45:56"},
                {"TIMESTAMP NULL", "'2024-02-29 13:45:56'", "2024-02-29 13:45:56"},
                {"CHAR(4)", "'abcd'", "abcd"},
                {"VARCHAR(20)", "'text'", "text"},
                {"LONGTEXT", "'long text'", "long text"},
                {"LONGBLOB", "X'00ff'", "00 ff"},
                {"BOOLEAN", "1", "1"},
                {"BIT(1)", "b'1'", "1"}};
    }
    return {};
}

TEST_P(OnDriver, NullInEveryTypeIsShownBlankKeptAndSavedAsNull) {
    const QString name = "nulls_" + uniqueSuffix();
    const std::vector<TypedNull> types = typesOf(db_);
    QStringList columns{"id INTEGER PRIMARY KEY", "marker VARCHAR(10)"}, names, values;
    for (std::size_t i = 0; i < types.size(); ++i) {
        names << QStringLiteral("v%1").arg(i);
        columns << names.back() + " " + types[i].type;
        values << QLatin1String(types[i].value);
    }
    make(name, columns.join(", "),
         {"INSERT INTO " + name + " (id, marker) VALUES (1, 'nulls')",
          "INSERT INTO " + name + " VALUES (2, 'values', " + values.join(", ") + ")"});
    const QString select = "SELECT " + names.join(", ") + " FROM " + name + " ORDER BY id";
    const QString allNull = QStringList(QList<QString>(names.size(), "<null>")).join('|');

    SheetFixture f(source_);
    ASSERT_EQ(query(f.source(), select).value(0), allNull);
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    grid::DataGrid* dw = sheet->dw_1;
    ASSERT_EQ(dw->RowCount(), 2);
    for (int c = 3; c <= names.size() + 2; ++c) {
        const char* type = types[static_cast<std::size_t>(c - 3)].type;
        EXPECT_EQ(dw->GetItem(1, c), std::nullopt) << type;
        EXPECT_EQ(dw->displayValue(1, c), "") << type;
        const char* shown = types[static_cast<std::size_t>(c - 3)].shown;
        EXPECT_NE(dw->GetItem(2, c), std::nullopt) << type;
        if (shown) {
            EXPECT_EQ(dw->GetItem(2, c), QString::fromUtf8(shown)) << type;
        }
    }
    // Row 1 keeps its NULLs through an edit beside them; row 2 has every value set to NULL.
    edit(sheet, 1, 2, "kept");
    for (int c = 3; c <= names.size() + 2; ++c)
        EXPECT_EQ(dw->SetItem(2, c, std::nullopt), 1) << types[static_cast<std::size_t>(c - 3)].type;
    save(f);
    EXPECT_EQ(query(f.source(), select), (QStringList{allNull, allNull}));
    QStringList nullChecks;
    for (const QString& n : names) nullChecks << n + " IS NULL";
    EXPECT_EQ(query(f.source(), "SELECT COUNT(*) FROM " + name + " WHERE " + nullChecks.join(" AND ")), QStringList{"2"});
    EXPECT_EQ(query(f.source(), "SELECT marker FROM " + name + " ORDER BY id"), (QStringList{"kept", "values"}));
    retrieve(f, sheet);
    for (int c = 3; c <= names.size() + 2; ++c) {
        EXPECT_EQ(dw->GetItem(1, c), std::nullopt);
        EXPECT_EQ(dw->GetItem(2, c), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, OnDriver, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(Drivers, BigValues,
                         ::testing::Combine(::testing::Values(sqlite(), postgres(), mariadb()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + (std::get<1>(info.param) ? "Form" : "Grid");
                         });

// SQLite keeps whatever bytes a text value is given. Bytes that are not UTF-8 show as U+FFFD and go back
// to the table as they came unless the user types over them; without a key they must still find the row.
struct Utf8Case {
    const char* hex;
    const char* ascii;  // what is left of it once the replacement characters are taken out
};

const Utf8Case kInvalid[] = {
    {"41ff42", "AB"},  // a byte UTF-8 never uses
    {"c328", "("},     // a lead byte without its trail
    {"e282", ""},      // cut short
    {"eda080", ""},    // an encoded surrogate
    {"c0af", ""},      // overlong
};

::testing::AssertionResult replaced(const QString& shown, const Utf8Case& c) {
    QString rest = shown;
    rest.remove(QChar(0xFFFD));
    if (shown.contains(QChar(0xFFFD)) && rest == QLatin1String(c.ascii)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << c.hex << " shown as " << shown.toStdString();
}

class InvalidUtf8 : public BadData, public ::testing::TestWithParam<bool> {
protected:
    InvalidUtf8() : BadData(sqlite()) {}
    bool keyed() const { return GetParam(); }
};

TEST_P(InvalidUtf8, ShowsReplacementCharactersAndIsWrittenBackByteForByte) {
    const QString name = "badutf8_" + uniqueSuffix() + (keyed() ? "_k" : "_n");
    QStringList inserts, stored;
    const int n = static_cast<int>(std::size(kInvalid));
    for (int i = 0; i < n; ++i) {
        inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, 'row', CAST(x'%3' AS TEXT), CAST(x'%3' AS TEXT))")
                       .arg(name)
                       .arg(i + 1)
                       .arg(QLatin1String(kInvalid[i].hex));
        stored << QStringLiteral("%1|edited|text|%2|%2").arg(i + 1).arg(QLatin1String(kInvalid[i].hex));
    }
    // Longer than the first buffer of a TEXT column, so it is read in pieces.
    const QString longBad = QString("61").repeated(300) + "ff" + QString("62").repeated(300);
    inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, 'row', CAST(x'%3' AS TEXT), NULL)").arg(name).arg(n + 1).arg(longBad);
    stored << QStringLiteral("%1|edited|text|%2|<null>").arg(n + 1).arg(longBad);
    make(name, QString(keyed() ? "id INTEGER PRIMARY KEY" : "id INTEGER") + ", note VARCHAR(10), t VARCHAR(10), body TEXT",
         inserts);
    SheetFixture f;
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    grid::DataGrid* dw = sheet->dw_1;
    ASSERT_EQ(dw->RowCount(), n + 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(replaced(dw->displayValue(i + 1, 3), kInvalid[i]));
        EXPECT_TRUE(replaced(dw->displayValue(i + 1, 4), kInvalid[i]));
        edit(sheet, i + 1, 2, "edited");
    }
    EXPECT_TRUE(same(dw->GetItem(n + 1, 3), QString(300, 'a') + QChar(0xFFFD) + QString(300, 'b')));
    edit(sheet, n + 1, 2, "edited");
    // The editor shows the replacement characters; leaving it unchanged keeps the bytes.
    QAbstractItemView* view = dw->view();
    view->edit(view->model()->index(0, 2));
    dw->AcceptText();
    EXPECT_FALSE(dw->GetItemModified(1, 3));
    save(f);
    EXPECT_TRUE(same(query(f.source(), "SELECT id, note, typeof(t), " + hexOf(db_, "t") + ", " + hexOf(db_, "body") + " FROM " + name + " ORDER BY id"), stored));
}

INSTANTIATE_TEST_SUITE_P(SQLite, InvalidUtf8, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithKey" : "WithoutKey"); });

}  // namespace
