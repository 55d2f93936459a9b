// The filter's comparisons, patterns and NULL tests: how they read what is typed, the rows they show
// over every common type on each server, rows edited and retrieved under them, and "Filter by this
// value" and "Filter out this value" from the grid's menu.
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <sql.h>
#include <sqlext.h>

#include "grid/filter_condition.h"
#include "grid/find_bar.h"
#include "grid/grid_context_menu.h"
#include "grid/pattern_match.h"
#include "grid/value.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

TEST(PatternMatch, FitsTheWholeCellWithStarsAndQuestionMarks) {
    struct Case {
        const char* pattern;
        const char* cell;
        bool matchCase;
        bool fits;
    };
    const Case cases[] = {
        {"Ann*", "Anna", false, true},
        {"Ann*", "Ann", false, true},
        {"Ann*", "joann", false, false},  // the whole cell, not a part of it
        {"*ann", "Joann", false, true},
        {"*ann", "Joanna", false, false},
        {"*nn*", "Joanna", false, true},
        {"ANN*", "anna", false, true},
        {"ANN*", "anna", true, false},
        {"?nn", "Ann", false, true},
        {"?nn", "nn", false, false},
        {"?nn", "Annn", false, false},
        {"a*b*c", "aXbYbZc", false, true},
        {"a*b*c", "aXbYcZ", false, false},
        {"*", "", false, true},
        {"?", "", false, false},
        {"**x", "abx", false, true},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
        // Escaped wildcards stand for themselves.
        {"\\*", "*", false, true},
        {"\\*", "x", false, false},
        {"a\\?", "a?", false, true},
        {"a\\?", "ab", false, false},
        {"*\\\\*", "C:\\dir", false, true},
        {"C:\\d*", "C:\\dir", false, true},  // a backslash before anything else is a backslash
        // ? is one character, however many bytes it takes.
        {"Zo?", "Zoë", false, true},
        {"Gr??e", "Größe", false, true},
        {"GRÖ*", "größe", false, true},
        {"GRÖ*", "größe", true, false},
        {"?", "日", true, true},
        {"*本", "日本", false, true},
        {"\u212A*", "kelvin", false, true},  // the Kelvin sign folds to k
        {"k*", "\u212Aelvin", false, true},
        {"é*", "ecole", false, false},
        {"*<b>*", "a <b>bold</b> word", false, true},  // what reads as a comparison, found inside a cell
        {"first*", "first\nsecond", false, true},  // * runs over a line break
        {"*?second", "first\nsecond", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " on " << c.cell << (c.matchCase ? " (match case)" : ""));
        EXPECT_TRUE(grid::PatternMatch::isPattern(QString::fromUtf8(c.pattern)));
        EXPECT_EQ(grid::PatternMatch(QString::fromUtf8(c.pattern), c.matchCase)(c.cell), c.fits);
    }
    EXPECT_FALSE(grid::PatternMatch::isPattern(QStringLiteral("plain text")));
}

TEST(CompareAsKind, OrdersValuesAsTheirTypeAndNothingElse) {
    using grid::ValueKind;
    struct Case {
        ValueKind kind;
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    const Case cases[] = {
        {ValueKind::Integer, "5", "5.0", 0},
        {ValueKind::Integer, "5", "5e0", 0},
        {ValueKind::Integer, "-3", "2.5", -1},
        {ValueKind::Integer, "500001", "500000", 1},
        {ValueKind::Integer, "99999999999999999999", "99999999999999999998", 1},  // past a double's digits
        {ValueKind::Integer, "abc", "1", std::nullopt},
        {ValueKind::Decimal, "1.50", "1.5", 0},
        {ValueKind::Decimal, "-0.00", "0", 0},
        {ValueKind::Decimal, "12345.67", "12345.670001", -1},
        {ValueKind::Float, "0.1", "1e-1", 0},
        {ValueKind::Float, "-1.5", "-1.25", -1},
        {ValueKind::Float, "NaN", "1", std::nullopt},
        {ValueKind::Date, "2024-01-31", "2024-02-01", -1},
        {ValueKind::Date, "2024-01-31", "31.01.2024", std::nullopt},
        {ValueKind::Time, "10:00:00.500", "10:00:00.5", 0},
        {ValueKind::Time, "10:00:00", "10:00:00.000", 0},
        {ValueKind::Time, "10:00:00.25", "10:00:00.5", -1},
        {ValueKind::Timestamp, "2024-01-31", "2024-01-31 00:00:00", 0},
        {ValueKind::Timestamp, "2024-01-31T10:00:00", "2024-01-31 10:00:00.000000", 0},
        {ValueKind::Timestamp, "2024-01-31 10:00:00.5", "2024-01-31 10:00:00.49", 1},
        {ValueKind::Timestamp, "2024-01-30 23:59:59", "2024-01-31", -1},
        {ValueKind::Timestamp, "yesterday", "2024-01-31", std::nullopt},
        {ValueKind::Text, "Ann", "ann", -1},
        {ValueKind::Text, "é", "z", 1},  // by code point
        {ValueKind::Binary, "\x01", "\xff", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
        EXPECT_EQ(grid::compareAsKind(c.kind, c.a, c.b), c.order);
        if (c.order) {
            EXPECT_EQ(grid::compareAsKind(c.kind, c.b, c.a), -*c.order) << "the other way round";
        }
    }
}

// Columns as a definition holds them, for reading conditions without a database.
std::vector<grid::ColumnDef> typedColumns() {
    auto column = [](const char* name, int sqlType) {
        grid::ColumnDef c;
        c.name = QString::fromLatin1(name);
        c.sqlType = sqlType;
        return c;
    };
    return {column("qty", SQL_INTEGER), column("price", SQL_DECIMAL), column("ratio", SQL_DOUBLE),
            column("name", SQL_VARCHAR),  column("born", SQL_TYPE_DATE), column("made", SQL_TYPE_TIMESTAMP),
            column("at", SQL_TYPE_TIME),  column("data", SQL_VARBINARY), column("flag", SQL_BIT)};
}

TEST(FilterCondition, SaysWhyAValueDoesNotSuitItsColumn) {
    struct Case {
        const char* text;
        int column;  // 0: every column
        const char* why;  // "": read
    };
    const Case cases[] = {
        {"> abc", 1, "qty holds numbers: 'abc' is not a number."},
        {"= 1,5", 2, "price holds numbers: '1,5' is not a number."},
        {"< 1.5.1", 3, "ratio holds numbers: '1.5.1' is not a number."},
        {">", 1, "Type a value after >."},
        {">=   ", 4, "Type a value after >=."},
        {"= 31.01.2024", 5, "born holds dates: '31.01.2024' is not a date (yyyy-mm-dd)."},
        {"= 2024-02-30", 5, "born holds dates: '2024-02-30' is not a date (yyyy-mm-dd)."},
        {"> noon", 6, "made holds dates and times: 'noon' is not a date and time (yyyy-mm-dd hh:mm:ss)."},
        {"< 25:00", 7, "at holds times: '25:00' is not a time (hh:mm:ss)."},
        {"= zz", 8, "data holds binary data: 'zz' is not pairs of hexadecimal digits (00 ff 1a)."},
        {"= maybe", 9, "flag holds 0 or 1: 'maybe' is neither."},
        {"= NULL", 1, "NULL is no value to compare with: type is null, or is not null."},
        {"<> null", 5, "NULL is no value to compare with: type is null, or is not null."},
        {"= null", 4, ""},  // a text column may hold the word
        {"= 'a much longer text than any number could ever be written in'", 1,
         "qty holds numbers: 'a much longer text than any number could...' is not a number."},
        // What reads.
        {"> 2.5", 1, ""},
        {"= 1e3", 2, ""},
        {"<> -0.5", 3, ""},
        {"> abc", 4, ""},
        {"= ''", 4, ""},
        {"= 2024-01-31", 5, ""},
        {"> 2024-01-31 10:00", 5, ""},
        {"= 2024-01-31", 6, ""},
        {"<= 2024-01-31T10:00:00.5", 6, ""},
        {"> 10:30", 7, ""},
        {"= 0x00ff", 8, ""},
        {"= 00 FF", 8, ""},
        {"= true", 9, ""},
        {"is null", 1, ""},
        {"  IS   NOT   NULL ", 8, ""},
        {"*", 1, ""},
        {"> abc", 0, ""},  // in every column: compared in the text column
        {"= 5", 0, ""},
    };
    const std::vector<grid::ColumnDef> columns = typedColumns();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in column " << c.column);
        QString why;
        const auto read = grid::FilterCondition::read(QString::fromUtf8(c.text), false, columns, c.column, why);
        EXPECT_EQ(read.has_value(), !*c.why);
        EXPECT_EQ(why, QString::fromUtf8(c.why));
    }
    // No text column to compare a word with.
    const std::vector<grid::ColumnDef> numbers(columns.begin(), columns.begin() + 3);
    QString why;
    EXPECT_FALSE(grid::FilterCondition::read(QStringLiteral("= abc"), false, numbers, 0, why));
    EXPECT_EQ(why, QStringLiteral("No column takes a value like 'abc'."));
    EXPECT_FALSE(grid::FilterCondition::read(QStringLiteral("= null"), false, numbers, 0, why));
    EXPECT_EQ(why, QStringLiteral("NULL is no value to compare with: type is null, or is not null."));
}

TEST(FilterCondition, ReadsWhichTestAndWhichColumnsInEveryColumn) {
    using Test = grid::FilterCondition::Test;
    struct Case {
        const char* text;
        Test test;
        const char* asked;  // a letter per column: x asked, . not
    };
    const Case cases[] = {
        {"ann", Test::Contains, "xxxxxxxxx"},
        {" = ann", Test::Equal, "...x....."},
        {"=5", Test::Equal, "xxx.....x"},  // numbers in the number columns
        {"!= 5", Test::NotEqual, "xxx.....x"},
        {"<> 2024-01-31", Test::NotEqual, "....xx..."},
        {">= 2024-01-31 08:00", Test::GreaterOrEqual, "....xx..."},
        {"< 10:30:00", Test::Less, "......x.."},
        {"<= 'it''s'", Test::LessOrEqual, "...x....."},
        {"a*", Test::Pattern, "xxxxxxxxx"},
        {"is null", Test::IsNull, "xxxxxxxxx"},
        {"is not null", Test::IsNotNull, "xxxxxxxxx"},
        {"is nothing", Test::Contains, "xxxxxxxxx"},
    };
    const std::vector<grid::ColumnDef> columns = typedColumns();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const auto read = grid::FilterCondition::read(QString::fromUtf8(c.text), false, columns, 0, why);
        ASSERT_TRUE(read) << why.toStdString();
        EXPECT_EQ(read->test(), c.test);
        QString asked;
        for (std::size_t i = 0; i < columns.size(); ++i) asked += read->asks(i) ? QLatin1Char('x') : QLatin1Char('.');
        EXPECT_EQ(asked, QString::fromLatin1(c.asked));
    }
}

// A cell's own filter text fits that cell, and "filter out" fits every other cell but NULL.
TEST(FilterCondition, AValuesFilterTextFitsExactlyThatValue) {
    struct Case {
        int sqlType;
        grid::Value value;
        const char* text;
        grid::Value other;  // a value the "by" text does not fit
    };
    const Case cases[] = {
        {SQL_VARCHAR, std::string("Ann"), "= Ann", std::string("Anna")},
        {SQL_VARCHAR, std::string(" Ann "), "= ' Ann '", std::string("Ann")},
        {SQL_VARCHAR, std::string(""), "= ''", std::string(" ")},
        {SQL_VARCHAR, std::string("'quoted'"), "= '''quoted'''", std::string("quoted")},
        {SQL_VARCHAR, std::string("it's"), "= it's", std::string("its")},
        {SQL_VARCHAR, std::string("a*b?"), "= a*b?", std::string("aXbY")},
        {SQL_VARCHAR, std::string("is null"), "= is null", std::string("")},
        {SQL_VARCHAR, std::string("> 5"), "= > 5", std::string("6")},
        {SQL_WLONGVARCHAR, std::string("first\nsecond"), "= first\nsecond", std::string("first second")},
        {SQL_WLONGVARCHAR, std::string("line\n"), "= 'line\n'", std::string("line")},
        {SQL_CHAR, std::string("ab   "), "= 'ab   '", std::string("abc  ")},
        {SQL_INTEGER, std::string("-3"), "= -3", std::string("3")},
        {SQL_DECIMAL, std::string("1.50"), "= 1.50", std::string("1.51")},
        {SQL_DOUBLE, std::string("0.1"), "= 0.1", std::string("0.10000000000000002")},
        {SQL_TYPE_DATE, std::string("2024-01-31"), "= 2024-01-31", std::string("2024-02-01")},
        {SQL_TYPE_TIMESTAMP, std::string("2024-01-31 10:00:00.5"), "= 2024-01-31 10:00:00.5", std::string("2024-01-31 10:00:00")},
        {SQL_VARBINARY, std::string("\x00\xff", 2), "= 0x00ff", std::string("\x00", 1)},
        {SQL_VARBINARY, std::string(), "= 0x", std::string("\x00", 1)},
        {SQL_INTEGER, std::nullopt, "is null", std::string("0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        grid::ColumnDef column;
        column.name = QStringLiteral("c");
        column.sqlType = c.sqlType;
        const QString by = grid::valueFilterText(column, c.value, false);
        const QString out = grid::valueFilterText(column, c.value, true);
        EXPECT_EQ(by, QString::fromUtf8(c.text));
        QString why;
        const auto fitsBy = grid::FilterCondition::read(by, true, {column}, 1, why);
        ASSERT_TRUE(fitsBy) << why.toStdString();
        const auto fitsOut = grid::FilterCondition::read(out, true, {column}, 1, why);
        ASSERT_TRUE(fitsOut) << why.toStdString();
        auto cell = [](const grid::Value& v, std::string_view& bytes) -> const std::string_view* {
            if (!v) return nullptr;
            bytes = *v;
            return &bytes;
        };
        std::string_view bytes;
        EXPECT_TRUE(fitsBy->fits(0, cell(c.value, bytes)));
        EXPECT_FALSE(fitsOut->fits(0, cell(c.value, bytes)));
        EXPECT_FALSE(fitsBy->fits(0, cell(c.other, bytes)));
        EXPECT_TRUE(fitsOut->fits(0, cell(c.other, bytes)));
    }
}

// Six rows over every common type, one of them NULL in every column but its key; the types as each
// server names them.
class FilterOperators : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        if (HasFatalFailure()) return;
        table = unique(QStringLiteral("g_filter_ops"));
        const Dbms dbms = source().dbms;
        const QString columns =
            dbms == Dbms::PostgreSQL
                ? QStringLiteral("id INTEGER PRIMARY KEY, i INTEGER, d NUMERIC(10,2), f DOUBLE PRECISION, r REAL, "
                                 "t VARCHAR(20), x TEXT, c CHAR(5), dt DATE, ts TIMESTAMP(3), b BYTEA")
            : dbms == Dbms::MariaDB
                ? QStringLiteral("id INTEGER PRIMARY KEY, i INTEGER, d DECIMAL(10,2), f DOUBLE, r FLOAT, "
                                 "t VARCHAR(20), x TEXT, c CHAR(5), dt DATE, ts DATETIME(3), b VARBINARY(16)")
                // SQLite's driver calls NUMERIC a double, and DECIMAL text.
                : QStringLiteral("id INTEGER PRIMARY KEY, i INTEGER, d NUMERIC(10,2), f DOUBLE, r REAL, "
                                 "t VARCHAR(20), x TEXT, c CHAR(5), dt DATE, ts TIMESTAMP, b BLOB");
        auto bytes = [dbms](const char* hex) {
            return dbms == Dbms::PostgreSQL ? QStringLiteral("decode('%1', 'hex')").arg(QLatin1String(hex))
                                            : QStringLiteral("X'%1'").arg(QLatin1String(hex));
        };
        const QString line = dbms == Dbms::MariaDB ? QStringLiteral("'first\\nsecond'") : QStringLiteral("'first\nsecond'");
        const QString insert = QStringLiteral("INSERT INTO %1 VALUES ").arg(table);
        createTable(table, columns,
                    {insert + QStringLiteral("(1, 5, 1.50, 2.25, 0.1, 'Ann', 'Größe', 'ab', '2024-01-31', "
                                             "'2024-01-31 10:00:00', %1)").arg(bytes("00ff")),
                     insert + QStringLiteral("(2, -3, -0.5, -0.001, 2.5, 'bob', %1, 'AB', '2023-12-01', "
                                             "'2024-01-31 00:00:00', %2)").arg(line, bytes("0102")),
                     insert + QStringLiteral("(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
                     insert + QStringLiteral("(4, 500000, 12345.67, 100, -0.25, 'Anna', '', 'abc', '2024-02-29', "
                                             "'2024-02-01 08:30:00', %1)").arg(bytes("")),
                     insert + QStringLiteral("(5, 0, 0, 1.5, 0.1, 'ANN', 'ÉTÉ', 'x', '2024-01-30', "
                                             "'2023-12-31 23:59:59', %1)").arg(bytes("00ff")),
                     insert + QStringLiteral("(6, 10, 10, 0.1, 1, 'Zoë', 'naïve*?', 'ab', '2024-01-31', "
                                             "'2024-01-31 10:00:00.5', %1)").arg(bytes("ff"))});
    }
    void open(const QString& style = kGrid) {
        GridTest::open(QStringLiteral("SELECT id, i, d, f, r, t, x, c, dt, ts, b FROM %1 ORDER BY id").arg(table), style, 6);
    }
    int columnOf(const char* name) const {
        if (!*name) return 0;
        const int at = grid->definition()->columnIndex(QString::fromLatin1(name));
        EXPECT_GE(at, 0) << name;
        return at + 1;
    }
    QAbstractItemModel* shown() const { return grid->view()->model(); }
    QStringList shownIds() const {
        QStringList ids;
        for (int r = 0; r < shown()->rowCount(); ++r) ids << shown()->index(r, 0).data().toString();
        return ids;
    }

    QString table;
};

TEST_P(FilterOperators, ShowTheRowsWhoseCellsFitComparedAsTheColumnsType) {
    open();

    struct Case {
        const char* column;  // "": every column
        const char* text;
        QStringList ids;
        bool matchCase = false;
    };
    const Case cases[] = {
        // INTEGER
        {"i", "= 5", {"1"}},
        {"i", "=5", {"1"}},
        {"i", "= 5.0", {"1"}},
        {"i", "= 5e0", {"1"}},
        {"i", "<> 5", {"2", "4", "5", "6"}},  // NULL is unlike and like nothing
        {"i", "!= 5", {"2", "4", "5", "6"}},
        {"i", "> 5", {"4", "6"}},  // 10 after 5, as a number and not as text
        {"i", ">= 5", {"1", "4", "6"}},
        {"i", "< 0", {"2"}},
        {"i", "<= 0", {"2", "5"}},
        {"i", "> 2.5", {"1", "4", "6"}},
        {"i", "> 500000", {}},
        {"i", ">= 500000", {"4"}},
        {"i", "is null", {"3"}},
        {"i", "is not null", {"1", "2", "4", "5", "6"}},
        {"i", "5*", {"1", "4"}},
        {"i", "1?", {"6"}},
        {"i", "5", {"1", "4"}},  // a plain text: a part of the cell, as always
        // DECIMAL / NUMERIC
        {"d", "= 1.5", {"1"}},
        {"d", "= 1.50", {"1"}},
        {"d", "= 0", {"5"}},
        {"d", "< 0", {"2"}},
        {"d", "> 100", {"4"}},
        {"d", ">= 10.001", {"4"}},
        {"d", "<> 10", {"1", "2", "4", "5"}},
        // DOUBLE
        {"f", "= 2.25", {"1"}},
        {"f", "= 1e2", {"4"}},
        {"f", "= 0.1", {"6"}},
        {"f", "> 1.5", {"1", "4"}},
        {"f", ">= 1.5", {"1", "4", "5"}},
        {"f", "< 0", {"2"}},
        {"f", "< -0.0001", {"2"}},
        // REAL / FLOAT: the server's shortest text of the single-precision value
        {"r", "= 0.1", {"1", "5"}},
        {"r", "> 0.1", {"2", "6"}},
        {"r", "< 0", {"4"}},
        {"r", "= 1", {"6"}},
        // VARCHAR, without and with Match case
        {"t", "= ann", {"1", "5"}},
        {"t", "= Ann", {"1"}, true},
        {"t", "= 'Ann'", {"1", "5"}},
        {"t", "<> ann", {"2", "4", "6"}},
        {"t", "< b", {"1", "4", "5"}},
        {"t", "> anna", {"2", "6"}},
        {"t", "< a", {"1", "4", "5", "6"}, true},  // "A" and "Z" come before "a"
        {"t", "Ann*", {"1", "4", "5"}},
        {"t", "Ann*", {"1", "4"}, true},
        {"t", "?nn", {"1", "5"}},
        {"t", "*ë", {"6"}},
        {"t", "zo?", {"6"}},
        // TEXT
        {"x", "= größe", {"1"}},
        {"x", "= été", {"5"}},
        {"x", "= ''", {"4"}},
        {"x", "<> ''", {"1", "2", "5", "6"}},
        {"x", "first*", {"2"}},
        {"x", "*second", {"2"}},
        {"x", "*\\*\\?", {"6"}},
        {"x", "is null", {"3"}},
        // CHAR(5): the blanks that pad it count for nothing
        {"c", "= ab", {"1", "2", "6"}},
        {"c", "= ab", {"1", "6"}, true},
        {"c", "= abc", {"4"}},
        {"c", "*b", {"1", "2", "6"}},
        {"c", "> ab", {"4", "5"}},
        // DATE
        {"dt", "= 2024-01-31", {"1", "6"}},
        {"dt", "> 2024-01-31", {"4"}},
        {"dt", "< 2024-01-01", {"2"}},
        {"dt", ">= 2024-01-30", {"1", "4", "5", "6"}},
        {"dt", "> 2024-01-30 12:00", {"1", "4", "6"}},  // a date is its midnight
        {"dt", "2024-01*", {"1", "5", "6"}},
        {"dt", "is null", {"3"}},
        // TIMESTAMP, with a fraction of a second
        {"ts", "= 2024-01-31 10:00:00", {"1"}},
        {"ts", "= 2024-01-31", {"2"}},
        {"ts", "> 2024-01-31", {"1", "4", "6"}},
        {"ts", ">= 2024-01-31 10:00", {"1", "4", "6"}},
        {"ts", "< 2024-01-01", {"5"}},
        {"ts", "= 2024-01-31 10:00:00.5", {"6"}},
        {"ts", "= 2024-01-31T10:00:00.500", {"6"}},
        {"ts", "2024-01-31*", {"1", "2", "6"}},
        // binary: its bytes, typed as hex
        {"b", "= 0x00ff", {"1", "5"}},
        {"b", "= 00 FF", {"1", "5"}},
        {"b", "<> 0x00ff", {"2", "4", "6"}},
        {"b", "= 0x", {"4"}},
        {"b", "> 0x01", {"2", "6"}},
        {"b", "is null", {"3"}},
        {"b", "*00 ff", {"1", "5"}},  // a pattern looks at what the cell shows
        // every column: each value in the columns of its type
        {"", "= 5", {"1", "5"}},  // i of row 1, id of row 5
        {"", "= 10", {"6"}},
        {"", "= 0.1", {"1", "5", "6"}},
        {"", "> 100", {"4"}},
        {"", "= ann", {"1", "5"}},
        {"", "= 2024-01-31", {"1", "2", "6"}},
        {"", "is null", {"3"}},
        {"", "is not null", {"1", "2", "3", "4", "5", "6"}},  // a cell of row 3, its key, is not NULL
        {"", "Ann*", {"1", "4", "5"}},
        {"", "ann", {"1", "4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.text << (c.matchCase ? " (match case)" : ""));
        const int column = columnOf(c.column);
        ASSERT_EQ(grid->SetFilter(QString::fromUtf8(c.text), c.matchCase, column), 1) << grid->errorText().toStdString();
        EXPECT_EQ(shownIds(), c.ids);
        EXPECT_EQ(grid->filterCountText(), QStringLiteral("%1 of 6 rows").arg(c.ids.size()));
        EXPECT_EQ(grid->findBar()->filterText(), QString::fromUtf8(c.text));
        EXPECT_EQ(grid->findBar()->filterColumn(), column);
    }
}

// A value its column's type does not take is said in the bar, where the count was, and every row is
// shown: nothing is hidden on a filter that is none.
TEST_P(FilterOperators, AValueTheColumnCannotTakeIsSaidInTheBar) {
    open();
    grid->resize(1400, 400);
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->view()->setFocus();
    grid::FindBar* bar = grid->findBar();
    QTest::keyClick(grid->view(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* filter = bar->findChild<QLineEdit*>(QStringLiteral("filter_text"));
    auto* combo = bar->findChild<QComboBox*>(QStringLiteral("filter_column"));
    auto* count = bar->findChild<QLabel*>(QStringLiteral("filter_count"));
    ASSERT_TRUE(filter && combo && count);
    ASSERT_EQ(QApplication::focusWidget(), filter);
    // The column from the keyboard: "i" is the second column, after "id".
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), QStringLiteral("i"));
    struct Step {
        const char* typed;
        const char* said;
        int shown;
    };
    const Step steps[] = {
        {"> 4", "3 of 6 rows", 3},
        {"> abc", "i holds numbers: 'abc' is not a number.", 6},
        {">", "Type a value after >.", 6},
        {"<= 0", "2 of 6 rows", 2},
        {"< 2024-01-31", "i holds numbers: '2024-01-31' is not a number.", 6},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        filter->setFocus();
        filter->selectAll();
        QTest::keyClicks(filter, QString::fromUtf8(s.typed));
        QTest::keyClick(filter, Qt::Key_Return);
        EXPECT_EQ(count->text(), QString::fromUtf8(s.said));
        EXPECT_EQ(shown()->rowCount(), s.shown);
        EXPECT_EQ(grid->filterActive(), s.shown < 6);
    }
    // The same text on a column that takes it: the column's choice applies it again.
    combo->setFocus();
    for (int i = 0; i < 7; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), QStringLiteral("dt"));
    EXPECT_EQ(count->text(), QStringLiteral("2 of 6 rows"));
    EXPECT_EQ(shownIds(), (QStringList{"2", "5"}));
    // Called, the refusal is the call's error.
    EXPECT_EQ(grid->SetFilter(QStringLiteral("< x"), false, columnOf("f")), -1);
    EXPECT_EQ(grid->errorText(), QStringLiteral("f holds numbers: 'x' is not a number."));
    EXPECT_EQ(count->text(), grid->errorText());
    EXPECT_FALSE(grid->filterActive());
}

// Typed into under a comparison, a row that no longer fits stays until the filter changes; a new row
// stays too; what is saved is what was typed, read back by key.
TEST_P(FilterOperators, RowsEditedAndInsertedUnderAComparisonStayShownAndSave) {
    open();
    grid->resize(1400, 400);
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    ASSERT_EQ(grid->SetFilter(QStringLiteral("> 4"), false, columnOf("i")), 1);
    ASSERT_EQ(shownIds(), (QStringList{"1", "4", "6"}));
    auto* view = grid->view();
    auto typeInto = [&](int shownRow, int column, const QString& text) {
        const QModelIndex cell = shown()->index(shownRow, column - 1);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        ASSERT_EQ(view->currentIndex(), cell);
        // Each key to what has the focus: the first opens the cell's editor.
        for (QChar k : text) QTest::keyClicks(QApplication::focusWidget(), QString(k));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, view) << "no editor opened";
        QTest::keyClick(editor, Qt::Key_Return);
        // The item delegate ends the entry on Enter through a queued call.
        QApplication::processEvents();
    };
    // Row 4 (500000) down to 1: it no longer fits, and stays.
    typeInto(1, columnOf("i"), QStringLiteral("1"));
    EXPECT_EQ(grid->GetItem(4, columnOf("i")), QStringLiteral("1"));
    EXPECT_EQ(shownIds(), (QStringList{"1", "4", "6"}));
    // A float typed into row 6 under a filter on it.
    ASSERT_EQ(grid->SetFilter(QStringLiteral("< 1"), false, columnOf("f")), 1);
    ASSERT_EQ(shownIds(), (QStringList{"2", "6"}));
    typeInto(1, columnOf("f"), QStringLiteral("7.75"));
    EXPECT_EQ(shownIds(), (QStringList{"2", "6"}));
    // Set to NULL under "is not null" on the TEXT column.
    ASSERT_EQ(grid->SetFilter(QStringLiteral("is not null"), false, columnOf("x")), 1);
    ASSERT_EQ(shownIds(), (QStringList{"1", "2", "4", "5", "6"}));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(shown()->index(0, columnOf("x") - 1)).center());
    ASSERT_EQ(grid->GetRow(), 1);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid->GetItem(1, columnOf("x")), std::nullopt);
    EXPECT_EQ(shownIds(), (QStringList{"1", "2", "4", "5", "6"}));
    // A new row fits nothing and is shown.
    const long added = grid->InsertRow(0);
    ASSERT_EQ(grid->SetItem(added, 1, QStringLiteral("7")), 1);
    EXPECT_EQ(shownIds(), (QStringList{"1", "2", "4", "5", "6", "7"}));
    // Another filter: the rows edited are judged again.
    ASSERT_EQ(grid->SetFilter(QStringLiteral("is null"), false, columnOf("x")), 1);
    EXPECT_EQ(shownIds(), (QStringList{"1", "3", "7"}));
    ASSERT_EQ(grid->SetFilter(QStringLiteral("> 4"), false, columnOf("i")), 1);
    EXPECT_EQ(shownIds(), (QStringList{"1", "6", "7"}));

    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
    // Every row; the floats by value, as each server writes them its own way.
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, i, t, x, CASE WHEN f IS NULL THEN 'null' WHEN f = 7.75 THEN '7.75' "
                                             "WHEN f = 100 THEN '100' WHEN f = 2.25 THEN '2.25' WHEN f = 1.5 THEN '1.5' "
                                             "WHEN f < -0.0009 AND f > -0.0011 THEN '-0.001' ELSE 'other' END FROM %1 ORDER BY id")
                                  .arg(table)),
              (QStringList{"1|5|Ann|<null>|2.25", "2|-3|bob|first\nsecond|-0.001", "3|<null>|<null>|<null>|null",
                           "4|1|Anna||100", "5|0|ANN|ÉTÉ|1.5", "6|10|Zoë|naïve*?|7.75", "7|<null>|<null>|<null>|null"}));
}

// Rows a retrieval brings under a comparison, a pattern or a NULL test are filtered as they come,
// whether the filter was set before it or at any row of it; Qt's tester watches the model throughout.
TEST_P(FilterOperators, RowsRetrievedUnderAnOperatorAreFilteredAsTheyCome) {
    const QString t = createNumberedTable(QStringLiteral("g_filter_ops_n"), 50);
    ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET label = 'even' WHERE id % 2 = 0").arg(t)}));
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    QAbstractItemModelTester tester(shown(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        long at;  // the row whose retrieverow sets it; 0: before the retrieval
        const char* text;
        int column;
        QStringList ids;
    };
    const Case cases[] = {
        {0, ">= 48", 1, {"48", "49", "50"}},
        {1, "> 46", 1, {"47", "48", "49", "50"}},
        {25, "<= 3", 1, {"1", "2", "3"}},
        {30, "4?", 1, {"40", "41", "42", "43", "44", "45", "46", "47", "48", "49"}},
        {50, "= 7", 0, {"7"}},
        {10, "is null", 2, {}},  // the 25 odd ids, checked below
        {0, "<> even", 2, {}},   // NULL is not compared: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at row " << c.at);
        ASSERT_EQ(grid->SetFilter(QString()), 1);
        if (c.at == 0) {
            ASSERT_EQ(grid->SetFilter(QString::fromLatin1(c.text), false, c.column), 1);
        }
        auto connection = QObject::connect(grid.get(), &grid::DataGrid::retrieverow, grid.get(), [&](long row) {
            if (row == c.at) {
                EXPECT_EQ(grid->SetFilter(QString::fromLatin1(c.text), false, c.column), 1);
            }
        });
        ASSERT_EQ(grid->Retrieve(), 50);
        QObject::disconnect(connection);
        QStringList expected = c.ids;
        if (QLatin1String(c.text) == QLatin1String("is null"))
            for (int i = 1; i <= 50; i += 2) expected << QString::number(i);
        EXPECT_EQ(shownIds(), expected);
        EXPECT_EQ(grid->filterCountText(), QStringLiteral("%1 of 50 rows").arg(expected.size()));
    }
}

// "Filter by this value" and "Filter out this value" chosen with the mouse from the menu the right
// button opens on a cell: the bar shows the text, on the cell's column, and the rows it fits.
TEST_P(FilterOperators, FilterByAndOutThisValueFromTheMenuOnACell) {
    open();
    grid->resize(1600, 500);
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    QAbstractItemView* view = grid->view();
    struct Case {
        const char* column;
        const char* id;  // the row, found by its key
        bool out;
        const char* text;  // "": "= " and the cell's value as the grid holds it
        QStringList ids;
    };
    const Case cases[] = {
        {"t", "1", false, "= Ann", {"1", "5"}},  // Match case is off: ANN too
        {"t", "1", true, "<> Ann", {"2", "4", "6"}},
        {"i", "3", false, "is null", {"3"}},
        {"i", "3", true, "is not null", {"1", "2", "4", "5", "6"}},
        {"i", "6", true, "<> 10", {"1", "2", "4", "5"}},
        {"d", "1", false, "", {"1"}},
        {"f", "2", false, "= -0.001", {"2"}},
        {"r", "5", false, "= 0.1", {"1", "5"}},
        {"x", "2", false, "= first\nsecond", {"2"}},
        {"x", "4", false, "= ''", {"4"}},
        {"x", "6", true, "<> naïve*?", {"1", "2", "4", "5"}},
        {"c", "1", false, "= ab", {"1", "2", "6"}},
        {"dt", "1", true, "<> 2024-01-31", {"2", "4", "5"}},
        {"ts", "6", false, "", {"6"}},
        {"b", "1", false, "= 0x00ff", {"1", "5"}},
        {"b", "4", true, "<> 0x", {"1", "2", "5", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.out ? "out " : "by ") << c.column << " of row " << c.id);
        ASSERT_EQ(grid->SetFilter(QString()), 1);
        const int column = columnOf(c.column);
        int row = -1;
        for (int r = 0; r < shown()->rowCount(); ++r)
            if (shown()->index(r, 0).data().toString() == QLatin1String(c.id)) row = r;
        ASSERT_GE(row, 0);
        const QModelIndex cell = shown()->index(row, column - 1);
        view->scrollTo(cell);
        const QPoint at = view->visualRect(cell).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &e);
        QApplication::processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(grid->GetRow(), QString::fromLatin1(c.id).toLong()) << "the right button makes the cell current";
        QAction* command = grid->contextMenu().action(c.out ? QStringLiteral("grid_filter_out_value") : QStringLiteral("grid_filter_by_value"));
        ASSERT_TRUE(command && command->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        QString text = *c.text ? QString::fromUtf8(c.text) : QStringLiteral("= ") + *grid->GetItem(QString::fromLatin1(c.id).toLong(), column);
        // PostgreSQL pads CHAR(5): the blanks are kept in quotes, and count for nothing.
        if (source().dbms == Dbms::PostgreSQL && QLatin1String(c.column) == QLatin1String("c")) text = QStringLiteral("= 'ab   '");
        EXPECT_EQ(grid->findBar()->filterText(), text);
        EXPECT_EQ(grid->findBar()->filterColumn(), column);
        EXPECT_TRUE(grid->findBar()->isVisible());
        EXPECT_EQ(shownIds(), c.ids);
        EXPECT_EQ(grid->findBar()->findChild<QLabel*>(QStringLiteral("filter_count"))->text(),
                  QStringLiteral("%1 of 6 rows").arg(c.ids.size()));
        // The current row is one shown.
        EXPECT_TRUE(c.ids.contains(grid->GetItemString(grid->GetRow(), 1)));
    }
    // A value longer than the bar's field takes cannot be a filter: the command is there, disabled.
    ASSERT_EQ(grid->SetFilter(QString()), 1);
    ASSERT_EQ(grid->SetItem(1, columnOf("x"), QString(40000, QLatin1Char('a'))), 1);
    ASSERT_EQ(grid->SetRow(1), 1);
    ASSERT_EQ(grid->SetColumn(columnOf("x")), 1);
    grid->contextMenu().menu();
    EXPECT_FALSE(grid->contextMenu().action(QStringLiteral("grid_filter_by_value"))->isEnabled());
    EXPECT_EQ(grid->FilterByValue(false), -1);
    EXPECT_FALSE(grid->filterActive());
}

// In the form style the value is the field's the user is in, and the keyboard opens the menu.
TEST_P(FilterOperators, FilterByThisValueInTheFormTakesTheFieldTypedInto) {
    open(kForm);
    grid->resize(900, 700);
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    ASSERT_EQ(grid->SetRow(2), 1);
    QApplication::processEvents();
    QWidget* record = grid->view()->indexWidget(grid->view()->currentIndex());
    ASSERT_TRUE(record);
    auto* field = record->findChild<QLineEdit*>(QStringLiteral("field_t"));
    ASSERT_TRUE(field);
    field->setFocus();
    field->selectAll();
    // Typed and not yet left: the value is what was typed, as leaving the field would keep it.
    QTest::keyClicks(field, QStringLiteral("Anna"));
    QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* command = grid->contextMenu().action(QStringLiteral("grid_filter_by_value"));
    ASSERT_TRUE(command->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
    QApplication::processEvents();
    EXPECT_EQ(grid->findBar()->filterText(), QStringLiteral("= Anna"));
    EXPECT_EQ(grid->findBar()->filterColumn(), columnOf("t"));
    EXPECT_EQ(shownIds(), (QStringList{"2", "4"})) << "row 2, typed into, and row 4";
    EXPECT_EQ(grid->GetItem(2, columnOf("t")), QStringLiteral("Anna"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, FilterOperators, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// SQLite keeps any value in any column: a word in an INTEGER column is found by = and <> as text,
// its own "Filter by this value" finds it, and a comparison of order still wants a number.
class AnyValueColumns : public FilterOperators {};

TEST_P(AnyValueColumns, EqualityFindsAValueOfAnotherTypeAsText) {
    ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET i = 'many' WHERE id = 3").arg(table),
                                QStringLiteral("UPDATE %1 SET dt = 'soon' WHERE id = 4").arg(table)}));
    open();
    struct Case {
        const char* column;
        const char* text;
        int result;
        QStringList ids;
    };
    const Case cases[] = {
        {"i", "= many", 1, {"3"}},
        {"i", "= MANY", 1, {"3"}},
        {"i", "<> many", 1, {"1", "2", "4", "5", "6"}},
        {"i", "= 5", 1, {"1"}},
        {"i", "<> 5", 1, {"2", "3", "4", "5", "6"}},  // a word is unlike every number
        {"i", "> 0", 1, {"1", "4", "6"}},              // and neither before nor after one
        {"i", "> many", -1, {"1", "2", "3", "4", "5", "6"}},
        {"dt", "= soon", 1, {"4"}},
        {"dt", ">= 2024-01-31", 1, {"1", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.text);
        EXPECT_EQ(grid->SetFilter(QString::fromUtf8(c.text), false, columnOf(c.column)), c.result) << grid->errorText().toStdString();
        EXPECT_EQ(shownIds(), c.ids);
    }
    ASSERT_EQ(grid->SetFilter(QString()), 1);
    ASSERT_EQ(grid->SetRow(3), 1);
    ASSERT_EQ(grid->SetColumn(columnOf("i")), 1);
    ASSERT_EQ(grid->FilterByValue(false), 1);
    EXPECT_EQ(grid->findBar()->filterText(), QStringLiteral("= many"));
    EXPECT_EQ(shownIds(), QStringList{"3"});
}

INSTANTIATE_TEST_SUITE_P(Drivers, AnyValueColumns, ::testing::Values(sqlite()), [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
