// Which results of the user's own SELECT can be edited: rows of one table, read row by row, with its
// primary key, a unique key or SQLite's rowid among the columns. Each editable shape is edited
// through the mouse and the keys, saved with Ctrl+S and read back whole on the test's own
// connection; each other shape says why in the line above its rows once the user types, and
// changes nothing.
#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/w_utama.h"
#include "grid/data_grid.h"
#include "qt_printers.h"
#include "query/w_query.h"
#include "query_fixture.h"

namespace {

enum Server { SQLite = 1, PostgreSQL = 2, MariaDB = 4, All = 7 };
// A shape of one server's own SQL, tried only there.
constexpr int kOnlyThere = 8;

struct ShapeCase {
    const char* label;
    // %t the keyed table (id INTEGER PRIMARY KEY, label, note TEXT, ratio FLOAT; rows 1..3), %o a
    // second table, %v a view of %t, %k a table without key (label, note), %u a table whose rows a
    // unique NOT NULL code tells apart.
    const char* select;
    int editableOn;  // the servers on which the rows can be edited
    // When editable: the column typed into, the row's key (value of the first column) and the value.
    const char* column;
    const char* key;
    const char* typed;
    // What the table holds afterwards, and how it is read ("" when not editable).
    const char* readBack;
    const char* afterEdit;
    // The reason shown when not editable, %t etc. replaced.
    const char* reason;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

const QString kKeyLeftOut = "Read-only: the key of %t (id) is not among the columns, so a change could not be saved to the one row meant.";
const QString kNoKey = "Read-only: nothing tells the rows of %k apart (no primary key or unique index), so a change could not be saved to the one row meant.";

const ShapeCase kCases[] = {
    {"every column", "SELECT * FROM %t", All, "note", "2", "edited note", "SELECT id, label, note, ratio FROM %t ORDER BY id",
     "1|one|first|0.5;2|two|edited note|2.25;3|three|<null>|-1.5", ""},
    {"some columns with the key, filtered", "SELECT id, note FROM %t WHERE id > 1 ORDER BY id DESC", All, "note", "3",
     "now set", "SELECT id, label, note, ratio FROM %t ORDER BY id", "1|one|first|0.5;2|two|second|2.25;3|three|now set|-1.5", ""},
    {"the key left out", "SELECT label, note FROM %t", SQLite, "note", "one", "by rowid",
     "SELECT id, label, note, ratio FROM %t ORDER BY id", "1|one|by rowid|0.5;2|two|second|2.25;3|three|<null>|-1.5", nullptr},
    {"a join", "SELECT a.id, a.label, b.id FROM %t a JOIN %o b ON b.t_id = a.id", 0, "", "", "", "", "",
     "Read-only: the rows come from more than one table."},
    {"grouped", "SELECT label, count(*) FROM %t GROUP BY label", 0, "", "", "", "", "",
     "Read-only: the rows are groups (GROUP BY), not rows of the table."},
    {"distinct", "SELECT DISTINCT label FROM %t", 0, "", "", "", "", "",
     "Read-only: SELECT DISTINCT merges equal rows, so a row here is no one row of the table."},
    {"an aggregate", "SELECT max(id) FROM %t", 0, "", "", "", "", "",
     "Read-only: max(id) is an aggregate, so these values are no row of the table."},
    {"a computed column", "SELECT id, upper(label) FROM %t", 0, "", "", "", "", "",
     "Read-only: the column upper(label) is computed, not read from the table."},
    {"a view", "SELECT * FROM %v", 0, "", "", "", "", "",
     "Read-only: %v is a view; the rows of a query are edited where they come from one table with its key."},
    {"a table without key", "SELECT * FROM %k", SQLite, "note", "alpha", "keyless edit", "SELECT label, note FROM %k ORDER BY label",
     "alpha|keyless edit;beta|b note", nullptr},
    {"SQLite's rowid", "SELECT rowid, label, note FROM %k", SQLite | kOnlyThere, "note", "", "rowid edit", "SELECT label, note FROM %k ORDER BY label",
     "alpha|rowid edit;beta|b note", ""},
    {"a unique key", "SELECT code, label FROM %u", All, "label", "B", "bee", "SELECT code, label FROM %u ORDER BY code",
     "A|ay;B|bee", ""},
};

class EditableRows : public ::testing::TestWithParam<std::tuple<const Source& (*)(), ShapeCase>> {
protected:
    void SetUp() override {
        const QString s = uniqueSuffix();
        names_ = {{"%t", "qe_t_" + s}, {"%o", "qe_o_" + s}, {"%v", "qe_v_" + s}, {"%k", "qe_k_" + s}, {"%u", "qe_u_" + s}};
        drop();
        for (const QString& sql : QStringList{
                 "CREATE TABLE %t (id INTEGER PRIMARY KEY, label VARCHAR(20), note TEXT, ratio FLOAT)",
                 "INSERT INTO %t VALUES (1, 'one', 'first', 0.5)", "INSERT INTO %t VALUES (2, 'two', 'second', 2.25)",
                 "INSERT INTO %t VALUES (3, 'three', NULL, -1.5)", "CREATE TABLE %o (id INTEGER PRIMARY KEY, t_id INTEGER)",
                 "INSERT INTO %o VALUES (10, 1)", "CREATE VIEW %v AS SELECT id, label FROM %t",
                 "CREATE TABLE %k (label VARCHAR(20), note TEXT)", "INSERT INTO %k VALUES ('alpha', 'a note')",
                 "INSERT INTO %k VALUES ('beta', 'b note')", "CREATE TABLE %u (code VARCHAR(10) NOT NULL UNIQUE, label VARCHAR(20))",
                 "INSERT INTO %u VALUES ('A', 'ay')", "INSERT INTO %u VALUES ('B', 'b')"}) {
            ASSERT_TRUE(exec(source(), {named(sql)}));
        }
    }
    void TearDown() override { drop(); }
    void drop() {
        exec(source(), {named("DROP VIEW %v")});
        for (const char* t : {"%t", "%o", "%k", "%u"}) exec(source(), {named(QStringLiteral("DROP TABLE %1").arg(t))});
    }
    QString named(QString sql) const {
        for (const auto& [mark, name] : names_) sql.replace(mark, name);
        return sql;
    }
    const Source& source() const { return std::get<0>(GetParam())(); }
    const ShapeCase& shape() const { return std::get<1>(GetParam()); }
    int server() const {
        const Dbms dbms = source().dbms;
        return dbms == Dbms::SQLite ? SQLite : dbms == Dbms::PostgreSQL ? PostgreSQL : MariaDB;
    }
    std::vector<std::pair<QString, QString>> names_;
};

// The grid's row whose first column holds key; with no key given, the row that holds alpha.
long rowOf(grid::DataGrid* grid, const QString& key) {
    for (long r = 1; r <= grid->RowCount(); ++r)
        for (int c = 1; c <= static_cast<int>(grid->definition()->columns.size()); ++c)
            if ((key.isEmpty() ? QStringLiteral("alpha") : key) == grid->GetItemString(r, key.isEmpty() ? c : 1)) return r;
    return 0;
}

void type(const QString& text) {
    for (QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
}

TEST_P(EditableRows, EditsWhatCanBeSavedAndSaysWhyTheRestCannot) {
    QueryFixture f(source());
    WQuery* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    QueryFixture::run(sheet, named(shape().select));
    ASSERT_GT(sheet->dw_1->RowCount(), 0) << sheet->messages().toStdString();
    const bool editable = (shape().editableOn & server()) != 0;
    QAbstractItemView* view = sheet->dw_1->view();
    ASSERT_NE(view, nullptr);
    f.sheets.frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.sheets.frame()));
    if (!editable) {
        const QString reason = shape().reason ? named(shape().reason)
                                              : named(std::string(shape().label) == "the key left out" ? kKeyLeftOut : kNoKey);
        EXPECT_EQ(sheet->readOnlyReason(), reason);
        view->setFocus();
        const QModelIndex cell = view->model()->index(0, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        type("x");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(sheet->dw_1->shownNotice(), reason) << "said when the user tries to type";
        EXPECT_FALSE(sheet->dw_1->hasChanges());
        EXPECT_FALSE(sheet->ib_modified);
        return;
    }
    EXPECT_EQ(sheet->readOnlyReason(), QString());
    const int column = sheet->dw_1->definition()->columnIndex(shape().column) + 1;
    ASSERT_GT(column, 0);
    const long row = rowOf(sheet->dw_1, shape().key);
    ASSERT_GT(row, 0);
    view->setFocus();
    const QModelIndex cell = view->model()->index(static_cast<int>(row - 1), column - 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    type(shape().typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The cell's editor hands its text over at the next turn of the event loop, as for the user.
    QApplication::processEvents();
    EXPECT_TRUE(sheet->ib_modified);
    f.dialogs().clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QStringList boxes;
    for (const auto& box : f.dialogs().messageBoxes()) boxes << box.title + ": " + box.text;
    EXPECT_EQ(boxes, QStringList{"Marvolent: Record Saved !"});
    EXPECT_FALSE(sheet->ib_modified);
    QStringList expected = QString::fromUtf8(shape().afterEdit).split(';');
    EXPECT_EQ(query(f.source(), named(shape().readBack)), expected);
}

std::vector<std::tuple<const Source& (*)(), ShapeCase>> shapeCases() {
    std::vector<std::tuple<const Source& (*)(), ShapeCase>> out;
    const std::pair<const Source& (*)(), int> servers[] = {{&sqlite, SQLite}, {&postgres, PostgreSQL}, {&mariadb, MariaDB}};
    for (const auto& [source, bit] : servers)
        for (const ShapeCase& c : kCases)
            if (!(c.editableOn & kOnlyThere) || (c.editableOn & bit)) out.emplace_back(source, c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, EditableRows, ::testing::ValuesIn(shapeCases()),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param)().label) + "_" + std::get<1>(info.param).label;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
