// A sheet shows and writes only the table in its title, whatever table was opened before it: a table
// whose columns the catalog does not give is looked up another way, and one that no way can describe
// opens no sheet and says why.
#include <QPushButton>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "app/w_utama.h"
#include "grid/data_grid.h"
#include "grid/definition.h"
#include "runtime/list_box.h"
#include "sheet_fixture.h"
#include "table/table_catalog.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

struct TargetCase {
    const char* label;
    TableEntry table;  // what the picker looked up
    const char* catalog;
    const char* schema;
    const char* name;  // the update target read from the SELECT
    bool kept;
};

std::string PrintToString(const TargetCase& c) { return c.label; }

class UpdateTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(UpdateTarget, StaysOnlyWhenItIsTheLookedUpTable) {
    const TargetCase& c = GetParam();
    grid::GridDefinition d;
    d.select = QStringLiteral("SELECT a FROM x");
    d.columns.push_back(grid::ColumnDef{QStringLiteral("a")});
    d.updateCatalog = QString::fromUtf8(c.catalog);
    d.updateSchema = QString::fromUtf8(c.schema);
    d.updateTable = QString::fromUtf8(c.name);
    QString error;
    const auto out = grid::parseDefinition(writableOnlyAs(d.toText(), c.table), error);
    ASSERT_TRUE(out) << error.toStdString();
    EXPECT_EQ(out->updatable(), c.kept);
    EXPECT_EQ(out->columns, d.columns);
    EXPECT_EQ(out->select, d.select);
}

INSTANTIATE_TEST_SUITE_P(Targets, UpdateTarget, ::testing::Values(
    TargetCase{"BareInTheCurrentScope", {"shop", "public", "t"}, "", "", "t", true},
    TargetCase{"QualifiedAsListed", {"shop", "sales", "t"}, "", "sales", "t", true},
    TargetCase{"OtherDatabaseAsListed", {"performance_schema", "", "global_status"}, "performance_schema", "", "global_status", true},
    TargetCase{"OtherDatabase", {"performance_schema", "", "global_status"}, "marvolent_test", "", "global_status", false},
    TargetCase{"OtherTable", {"", "", "t"}, "", "", "sbtest1", false},
    TargetCase{"OtherSchema", {"shop", "sales", "t"}, "", "public", "t", false},
    TargetCase{"NoTableLookedUp", {}, "", "", "t", false}),
    [](const auto& info) { return std::string(info.param.label); });

// The picker of a connected program, driven as the user does.
struct Picking {
    SheetFixture& f;

    WTable& picker() { return *f.state().w_table; }
    bool listed(const QString& shown) { return !picker().lb_table->findItems(shown, Qt::MatchExactly).isEmpty(); }
    void list(const QString& name) {
        if (!listed(name))
            picker().listTables({{QString(), QString(), name}}, CatalogScope{});
    }
    // Opens the listed entry; the sheet it opened, or null when none was.
    WColumn* open(const QString& shown) {
        const auto hits = picker().lb_table->findItems(shown, Qt::MatchExactly);
        EXPECT_EQ(hits.size(), 1) << shown.toStdString();
        if (hits.isEmpty())
            return nullptr;
        picker().lb_table->setCurrentItem(hits.front());
        picker().cb_open->click();
        auto* sheet = qobject_cast<WColumn*>(f.frame().GetActiveSheet());
        if (sheet)
            SheetFixture::settle(sheet);
        return sheet;
    }
    // Opens another table, shows it and closes it again, leaving its SELECT behind in the program.
    void openAndClose(const QString& other, long rows) {
        WColumn* sheet = open(other);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->dw_1->RowCount(), rows);
        EXPECT_TRUE(sheet->Close());
        EXPECT_TRUE(listed(other));
    }
    QStringList texts() {
        QStringList out;
        for (const auto& box : f.dialogs().messageBoxes())
            out << box.title + ": " + box.text;
        f.dialogs().clear();
        return out;
    }
};

QString quoted(const Source& source, const QString& name) {
    const QString q = source.dbms == Dbms::MariaDB ? QStringLiteral("`") : QStringLiteral("\"");
    return q + name + q;
}

// The other table: rows of its own that must never show under another title nor take its edits.
void makeOther(const Source& source, const QString& name) {
    for (const QString& sql : {"DROP TABLE IF EXISTS " + quoted(source, name),
                               "CREATE TABLE " + quoted(source, name) + " (id INTEGER PRIMARY KEY, k INTEGER, pad VARCHAR(20))",
                               "INSERT INTO " + quoted(source, name) + " VALUES (1, 10, 'other a'), (2, 20, 'other b'), (3, 30, 'other c')"}) {
        ASSERT_TRUE(exec(source, {sql}));
    }
}

struct GoneCase {
    Source source;
    // What the server says of a table that is not there, in part.
    const char* reason;
};

std::string PrintToString(const GoneCase& c) { return c.source.label; }

class ListedButGone : public ::testing::TestWithParam<GoneCase> {};

// The list was read at connect; the table went before Open.
TEST_P(ListedButGone, SaysWhyAndOpensNoSheet) {
    const Source& source = GetParam().source;
    const QString other = "other_" + uniqueSuffix(), gone = "gone_" + uniqueSuffix();
    makeOther(source, other);
    ASSERT_TRUE(exec(source, {"CREATE TABLE " + quoted(source, gone) + " (id INTEGER)"}));
    SheetFixture f(source);
    Picking p{f};
    ASSERT_TRUE(p.listed(other) && p.listed(gone));
    p.openAndClose(other, 3);
    ASSERT_TRUE(exec(source, {"DROP TABLE " + quoted(source, gone)}));
    f.dialogs().clear();

    EXPECT_EQ(p.open(gone), nullptr);
    const auto boxes = f.dialogs().messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].title.startsWith("SQLColumns ODBC : ")) << boxes[0].title.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(GetParam().reason), Qt::CaseInsensitive))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(p.listed(gone)) << "the entry stays for another try";
    EXPECT_EQ(f.frame().GetActiveSheet(), &p.picker());
    EXPECT_TRUE(f.state().gs_sqlselect.isEmpty());
    EXPECT_EQ(f.state().odbc.connection(), nullptr) << "the lookup's connection is not left open";
    exec(source, {"DROP TABLE " + quoted(source, other)});
}

INSTANTIATE_TEST_SUITE_P(Drivers, ListedButGone, ::testing::Values(
    GoneCase{sqlite(), "no such table"}, GoneCase{postgres(), "does not exist"},
    GoneCase{mariadb(), "doesn't exist"}),
    [](const auto& info) { return std::string(info.param.source.label); });

TEST(OpenTable, ATableWithoutColumnsOpensNoSheet) {
    const QString other = "other_" + uniqueSuffix(), empty = "nocolumns_" + uniqueSuffix();
    makeOther(postgres(), other);
    ASSERT_TRUE(exec(postgres(), {"DROP TABLE IF EXISTS " + empty}));
    ASSERT_TRUE(exec(postgres(), {"CREATE TABLE " + empty + " ()"}));
    SheetFixture f(postgres());
    Picking p{f};
    p.openAndClose(other, 3);
    f.dialogs().clear();
    EXPECT_EQ(p.open(empty), nullptr);
    EXPECT_EQ(p.texts(), QStringList{"Marvolent: The table " + empty + " has no columns to show."});
    EXPECT_TRUE(p.listed(empty));
    exec(postgres(), {"DROP TABLE " + empty});
    exec(postgres(), {"DROP TABLE " + other});
}

// The SQLite3 driver's wide SQLColumnsW finds no columns for a name with a character outside the BMP.
TEST(OpenTable, AnEmojiNamedSqliteTableShowsAndSavesItsOwnRows) {
    const QString other = "other_" + uniqueSuffix(), planets = QStringLiteral("planets \U0001F30D ") + uniqueSuffix();
    makeOther(sqlite(), other);
    SheetFixture f;
    EXPECT_TRUE(exec(f.source(), {"DROP TABLE IF EXISTS \"" + planets + "\"",
            "CREATE TABLE \"" + planets + "\" (id INTEGER PRIMARY KEY, name TEXT, moons INTEGER)",
            "INSERT INTO \"" + planets + "\" VALUES (1, 'Earth', 1), (2, 'Mars', 2)"}));
    Picking p{f};
    p.list(planets);
    p.openAndClose(other, 3);
    f.dialogs().clear();

    WColumn* sheet = p.open(planets);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(f.dialogs().shown().empty());
    EXPECT_EQ(sheet->title(), "Table " + planets);
    grid::DataGrid* dw = sheet->dw_1;
    ASSERT_EQ(dw->RowCount(), 2);
    ASSERT_EQ(dw->definition()->columns.size(), 3u);
    EXPECT_EQ(dw->definition()->updateTable, planets);
    EXPECT_EQ(dw->GetItem(1, 2), "Earth");
    EXPECT_EQ(dw->GetItem(2, 3), "2");

    ASSERT_TRUE(dw->acceptUserText(2, 3, "3"));
    dw->ScrollToRow(dw->InsertRow(0));
    ASSERT_TRUE(dw->acceptUserText(3, 1, "3"));
    ASSERT_TRUE(dw->acceptUserText(3, 2, "Venus"));
    f.menu().m_table.m_save->Clicked();
    EXPECT_EQ(p.texts(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f.source(), "SELECT id, name, moons FROM \"" + planets + "\" ORDER BY id"),
              (QStringList{"1|Earth|1", "2|Mars|3", "3|Venus|<null>"}));
    EXPECT_EQ(query(f.source(), "SELECT id, k, pad FROM " + other + " ORDER BY id"),
              (QStringList{"1|10|other a", "2|20|other b", "3|30|other c"}));
    EXPECT_TRUE(sheet->Close());
    EXPECT_TRUE(exec(f.source(), {"DROP TABLE \"" + planets + "\"", "DROP TABLE " + other}));
}

// A login of its own with rights on the test database only: MariaDB lists three performance_schema
// tables to it and keeps their columns from the catalog.
class WithoutRights : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string db = std::getenv("MARVOLENT_MARIADB_DATABASE") ? std::getenv("MARVOLENT_MARIADB_DATABASE")
                                                                          : "marvolent_test";
        user_ = "nopriv_" + uniqueSuffix().toStdString();
        const QString user = QString::fromStdString(user_), password = QString::fromStdString(password_);
        ASSERT_TRUE(exec(mariadb(), {"DROP USER IF EXISTS '" + user + "'@'%'",
                                     "CREATE USER '" + user + "'@'%' IDENTIFIED BY '" + password + "'",
                                     "GRANT SELECT, INSERT, UPDATE, DELETE ON `" + QString::fromStdString(db) + "`.* TO '" + user + "'@'%'"}));
        source_ = Source{"MariaDB without rights", Dbms::MariaDB, mariadb().dsn,
                         [this] { return testenv::Login{user_, password_}; }, mariadb().database};
    }
    void TearDown() override { exec(mariadb(), {"DROP USER IF EXISTS '" + QString::fromStdString(user_) + "'@'%'"}); }

    std::string user_;
    const std::string password_ = "no-rights-here";
    Source source_;
};

TEST_F(WithoutRights, APerformanceSchemaTableShowsItsOwnRowsAfterAnotherTable) {
    const QString other = "other_" + uniqueSuffix();
    makeOther(mariadb(), other);
    const QString status = QStringLiteral("performance_schema.global_status");
    {
        SheetFixture f(source_);
        Picking p{f};
        ASSERT_TRUE(p.listed(status));
        EXPECT_EQ(query(f.source(), "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = 'performance_schema' "
                          "AND table_name = 'global_status'"),
                  QStringList{"0"})
            << "the catalog gives this login the columns: the case is not shown";
        p.openAndClose(other, 3);
        f.dialogs().clear();

        WColumn* sheet = p.open(status);
        ASSERT_NE(sheet, nullptr) << p.texts().join('\n').toStdString();
        EXPECT_EQ(sheet->title(), "Table " + status);
        grid::DataGrid* dw = sheet->dw_1;
        const grid::GridDefinition* d = dw->definition();
        ASSERT_NE(d, nullptr) << dw->shownError().toStdString();
        QStringList names;
        for (const auto& c : d->columns)
            names << c.name.toUpper();
        EXPECT_EQ(names, (QStringList{"VARIABLE_NAME", "VARIABLE_VALUE"}));
        EXPECT_TRUE(d->select.endsWith(" FROM performance_schema.global_status")) << d->select.toStdString();
        EXPECT_EQ(dw->RowCount(), query(f.source(), "SELECT * FROM performance_schema.global_status").size());
        EXPECT_EQ(d->updateCatalog, "performance_schema");
        EXPECT_EQ(d->updateTable, "global_status");

        // The server refuses this login a new row here; it goes to this table or nowhere.
        dw->ScrollToRow(dw->InsertRow(0));
        ASSERT_TRUE(dw->acceptUserText(dw->RowCount(), 1, "4"));
        ASSERT_TRUE(dw->acceptUserText(dw->RowCount(), 2, "40"));
        f.menu().m_table.m_save->Clicked();
        const QString said = p.texts().join('\n');
        EXPECT_TRUE(said.contains("global_status") && !said.contains(other)) << said.toStdString();
        EXPECT_TRUE(said.endsWith("Marvolent: Could not save data")) << said.toStdString();
        f.dialogs().answerMessageBoxes({2});
        sheet->Close();
        f.dialogs().clear();
        EXPECT_EQ(query(f.source(), "SELECT id, k, pad FROM " + other + " ORDER BY id"),
                  (QStringList{"1|10|other a", "2|20|other b", "3|30|other c"}));
    }
    exec(mariadb(), {"DROP TABLE " + other});
}

}  // namespace
