// SQLite keeps any value in a column of a table that is not STRICT, whatever type the column declares
// (the PROJ database declares INTEGER_OR_TEXT and keeps codes such as EARTH there), and holds a STRICT
// table's columns to their types itself. The grid refuses nothing SQLite takes, sends what was typed
// as it was typed, and leaves a STRICT table's refusal to the save, which reports it.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "grid/data_grid.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

// Made like PROJ's celestial_body: a key of two columns, one of them INTEGER_OR_TEXT, and checks.
QStringList celestialBody(const QString& name, bool keyed) {
    return {"DROP TABLE IF EXISTS " + name,
            "CREATE TABLE " + name +
                " (auth_name TEXT NOT NULL CHECK (length(auth_name) >= 1),"
                " code INTEGER_OR_TEXT NOT NULL CHECK (length(code) >= 1),"
                " name TEXT NOT NULL CHECK (length(name) >= 2),"
                " semi_major_axis FLOAT NOT NULL CHECK (semi_major_axis > 0)" +
                (keyed ? QStringLiteral(", CONSTRAINT pk_%1 PRIMARY KEY (auth_name, code)) WITHOUT ROWID").arg(name)
                       : QStringLiteral(")")),
            "INSERT INTO " + name + " VALUES ('PROJ', 'EARTH', 'Earth', 6378137.0)",
            "INSERT INTO " + name + " VALUES ('PROJ', 'MOON', 'Moon', 1737400.0)",
            "INSERT INTO " + name + " VALUES ('IAU_2015', 19900, 'Mercury', 2440530.0)"};
}

class SqliteTypes : public ::testing::Test {
protected:
    ~SqliteTypes() override {
        for (const QString& name : made_)
            exec(sqlite(), {"DROP TABLE IF EXISTS " + name});
    }
    QString make(const QString& base, const QStringList& sql) {
        made_ << base;
        EXPECT_TRUE(exec(f.source(), sql));
        return base;
    }
    WColumn* open(const QString& name) {
        WColumn* sheet = f.open(name);
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(f.dialogs().shown().empty());
        return sheet;
    }
    // Types each (column, text) into a new row at the end.
    void insert(WColumn* sheet, const std::vector<std::pair<int, QString>>& values) {
        grid::DataGrid* dw = sheet->dw_1;
        const long row = dw->InsertRow(0);
        dw->ScrollToRow(row);
        for (const auto& [column, text] : values)
            EXPECT_TRUE(dw->acceptUserText(row, column, text)) << column << ": " << text.toStdString();
    }
    QStringList save() {
        f.dialogs().clear();
        f.menu().m_table.m_save->Clicked();
        QStringList texts;
        for (const auto& box : f.dialogs().messageBoxes())
            texts << box.title + ": " + box.text;
        f.dialogs().clear();
        return texts;
    }

    SheetFixture f;
    QStringList made_;
};

struct TypedCase {
    const char* label;
    int column;  // 2 code (INTEGER_OR_TEXT), 4 semi_major_axis (FLOAT)
    const char* typed;
    const char* stored;  // typeof() and the value, as a second connection reads them
};

std::string PrintToString(const TypedCase& c) { return c.label; }

class NewRow : public SqliteTypes, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(NewRow, TakesWhatSqliteTakesAndStoresItAsTyped) {
    const TypedCase& c = GetParam();
    const QString name = make("body_new_" + uniqueSuffix(), celestialBody("body_new_" + uniqueSuffix(), true));
    WColumn* sheet = open(name);
    ASSERT_NE(sheet, nullptr);
    std::vector<std::pair<int, QString>> values{{1, "TEST"}, {2, "C1"}, {3, "Probe"}, {4, "1.5"}};
    values[static_cast<std::size_t>(c.column - 1)].second = QString::fromUtf8(c.typed);
    insert(sheet, values);
    EXPECT_EQ(sheet->dw_1->GetItem(4, c.column), QString::fromUtf8(c.typed));
    EXPECT_EQ(save(), QStringList{"Marvolent: Record Saved !"});
    const QString column = c.column == 2 ? "code" : "semi_major_axis";
    EXPECT_EQ(query(f.source(), "SELECT typeof(" + column + "), " + column + " FROM " + name + " WHERE auth_name = 'TEST'"),
              QStringList{QString::fromUtf8(c.stored)});
    EXPECT_EQ(query(f.source(), "SELECT COUNT(*) FROM " + name), QStringList{"4"});
}

INSTANTIATE_TEST_SUITE_P(Values, NewRow, ::testing::Values(
    TypedCase{"TextCode", 2, "EARTH", "text|EARTH"},
    TypedCase{"CodeThatLooksLikeANumberBecomesOne", 2, "4326", "integer|4326"},
    TypedCase{"CodeWithBlanksKeepsThem", 2, " MARS ", "text| MARS "},
    TypedCase{"TextInAFloatColumn", 4, "unknown", "text|unknown"},
    TypedCase{"Float", 4, "1737400.5", "real|1737400.5"}),
    [](const auto& info) { return std::string(info.param.label); });

struct DeclaredCase {
    const char* label;
    const char* declared;
    const char* typed;
    const char* stored;
};

std::string PrintToString(const DeclaredCase& c) { return c.label; }

class Declared : public SqliteTypes, public ::testing::WithParamInterface<DeclaredCase> {};

// Whatever type a column declares, the value goes to SQLite as typed and SQLite's affinity decides.
TEST_P(Declared, AnyTypedValueGoesToSqliteAsTyped) {
    const DeclaredCase& c = GetParam();
    const QString name = "declared_" + uniqueSuffix();
    make(name, {"DROP TABLE IF EXISTS " + name,
                "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, v " + QString::fromUtf8(c.declared) + ")"});
    WColumn* sheet = open(name);
    ASSERT_NE(sheet, nullptr);
    insert(sheet, {{1, "1"}, {2, QString::fromUtf8(c.typed)}});
    EXPECT_TRUE(f.dialogs().shown().empty());
    EXPECT_EQ(save(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f.source(), "SELECT typeof(v), " + QString(c.declared == std::string("BLOB") ? "CAST(v AS TEXT)" : "v") +
                      " FROM " + name),
              QStringList{QString::fromUtf8(c.stored)});
}

INSTANTIATE_TEST_SUITE_P(Types, Declared, ::testing::Values(
    DeclaredCase{"IntegerTakesText", "INTEGER", "EARTH", "text|EARTH"},
    DeclaredCase{"IntegerTakesAFraction", "INTEGER", "1.5", "real|1.5"},
    DeclaredCase{"IntegerTakesAWholeNumber", "INTEGER", "42", "integer|42"},
    DeclaredCase{"DateTakesAnyText", "DATE", "sometime in 2001", "text|sometime in 2001"},
    DeclaredCase{"DateTakesADayThatIsNot", "DATE", "2001-02-30", "text|2001-02-30"},
    DeclaredCase{"TimestampTakesText", "TIMESTAMP", "now", "text|now"},
    DeclaredCase{"BooleanTakesText", "BOOLEAN", "yes", "text|yes"},
    DeclaredCase{"NumericTakesText", "NUMERIC(10,2)", "n/a", "text|n/a"},
    DeclaredCase{"NumericKeepsANumber", "NUMERIC(10,2)", "12.50", "real|12.5"},
    DeclaredCase{"DoubleTakesText", "DOUBLE", "-", "text|-"},
    DeclaredCase{"BlobTakesHexPairs", "BLOB", "41 42", "blob|AB"}),
    [](const auto& info) { return std::string(info.param.label); });

class ExistingRows : public SqliteTypes, public ::testing::WithParamInterface<bool> {};

// The rows are found again by their text codes, with the key and without one.
TEST_P(ExistingRows, TakeTextAndNumbersAndAreFoundByTheirTextCodes) {
    const QString name = "body_old_" + uniqueSuffix() + (GetParam() ? "_k" : "_n");
    make(name, celestialBody(name, GetParam()));
    WColumn* sheet = open(name);
    ASSERT_NE(sheet, nullptr);
    grid::DataGrid* dw = sheet->dw_1;
    ASSERT_EQ(dw->RowCount(), 3);
    const auto rowOf = [&](const QString& code) {
        for (long row = 1; row <= dw->RowCount(); ++row)
            if (dw->GetItem(row, 2) == code) return row;
        return 0L;
    };
    const long earth = rowOf("EARTH"), moon = rowOf("MOON"), mercury = rowOf("19900");
    ASSERT_TRUE(earth && moon && mercury);
    // Retyping what a cell holds was always taken; typing something new must be too.
    EXPECT_TRUE(dw->acceptUserText(earth, 2, "EARTH"));
    EXPECT_TRUE(dw->acceptUserText(earth, 3, "Terra"));
    EXPECT_TRUE(dw->acceptUserText(moon, 2, "LUNA"));
    EXPECT_TRUE(dw->acceptUserText(mercury, 2, "MERCURY"));
    EXPECT_TRUE(dw->acceptUserText(mercury, 4, "about 2440 km"));
    EXPECT_TRUE(f.dialogs().shown().empty());
    EXPECT_EQ(save(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f.source(), "SELECT auth_name, typeof(code), code, name, typeof(semi_major_axis), semi_major_axis FROM " + name +
                      " ORDER BY name"),
              (QStringList{"IAU_2015|text|MERCURY|Mercury|text|about 2440 km", "PROJ|text|LUNA|Moon|real|1737400.0",
                           "PROJ|text|EARTH|Terra|real|6378137.0"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, ExistingRows, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithKey" : "WithoutKey"); });

// A STRICT table refuses a value that is not of its column's type: the save says what SQLite said, and
// every change stays in the grid to be put right and sent again.
TEST_F(SqliteTypes, AStrictTableRefusesAtTheSaveWithItsReasonAndNothingIsLost) {
    const QString name = "strict_" + uniqueSuffix();
    make(name, {"DROP TABLE IF EXISTS " + name,
                "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, n INTEGER, label TEXT, anything ANY) STRICT",
                "INSERT INTO " + name + " VALUES (1, 10, 'one', 'x')"});
    const QString select = "SELECT id, typeof(n), n, label, typeof(anything), anything FROM " + name + " ORDER BY id";
    WColumn* sheet = open(name);
    ASSERT_NE(sheet, nullptr);
    grid::DataGrid* dw = sheet->dw_1;
    ASSERT_TRUE(dw->acceptUserText(1, 3, "uno"));
    insert(sheet, {{1, "2"}, {2, "abc"}, {3, "two"}, {4, "EARTH"}});
    EXPECT_TRUE(f.dialogs().shown().empty()) << "SQLite, not the grid, tells what a STRICT column takes";

    const QStringList refused = save();
    ASSERT_EQ(refused.size(), 2) << refused.join('\n').toStdString();
    EXPECT_TRUE(refused[0].startsWith("Update Error: ")) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains("cannot store TEXT value in INTEGER column")) << refused[0].toStdString();
    EXPECT_EQ(refused[1], "Marvolent: Could not save data");
    EXPECT_EQ(query(f.source(), select), QStringList{"1|integer|10|one|text|x"});
    ASSERT_EQ(dw->RowCount(), 2);
    EXPECT_EQ(dw->GetItem(1, 3), "uno");
    EXPECT_EQ(dw->GetItem(2, 2), "abc");
    EXPECT_EQ(dw->GetRowStatus(1), grid::RowStatus::DataModified);
    EXPECT_EQ(dw->GetRowStatus(2), grid::RowStatus::NewModified);

    ASSERT_TRUE(dw->acceptUserText(2, 2, "12"));
    EXPECT_EQ(save(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f.source(), select), (QStringList{"1|integer|10|uno|text|x", "2|integer|12|two|text|EARTH"}));
}

// The one column SQLite holds to its type outside STRICT: a lone INTEGER PRIMARY KEY is the rowid
// and refuses text ("datatype mismatch"), so the grid refuses it as it is typed. Without a rowid the
// same declaration keeps text like any column.
struct KeyCase {
    const char* label;
    const char* suffix;
    bool refused;
};

std::string PrintToString(const KeyCase& c) { return c.label; }

class IntegerKey : public SqliteTypes, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(IntegerKey, IsHeldToWholeNumbersOnlyWhereItIsTheRowid) {
    const KeyCase& c = GetParam();
    const QString name = "intkey_" + uniqueSuffix();
    make(name, {"DROP TABLE IF EXISTS " + name,
                "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, label TEXT)" + QString::fromUtf8(c.suffix),
                "INSERT INTO " + name + " VALUES (1, 'one')"});
    WColumn* sheet = open(name);
    ASSERT_NE(sheet, nullptr);
    f.dialogs().answerMessageBoxes({1});
    const long row = sheet->dw_1->InsertRow(0);
    sheet->dw_1->ScrollToRow(row);
    EXPECT_EQ(sheet->dw_1->acceptUserText(row, 1, "EARTH"), !c.refused);
    const QStringList shown = [&] {
        QStringList texts;
        for (const auto& box : f.dialogs().messageBoxes()) texts << box.title;
        return texts;
    }();
    EXPECT_EQ(shown, c.refused ? QStringList{"Data Entry Error"} : QStringList{}) << shown.join('\n').toStdString();
    if (c.refused) {
        f.dialogs().clear();
        ASSERT_TRUE(sheet->dw_1->acceptUserText(row, 1, "2"));
    }
    ASSERT_TRUE(sheet->dw_1->acceptUserText(row, 2, "two"));
    EXPECT_EQ(save(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f.source(), "SELECT typeof(id), id FROM " + name + " WHERE label = 'two'"),
              QStringList{c.refused ? "integer|2" : "text|EARTH"});
}

INSTANTIATE_TEST_SUITE_P(Tables, IntegerKey, ::testing::Values(
    KeyCase{"WithARowid", "", true},
    KeyCase{"WithoutRowid", " WITHOUT ROWID", false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
