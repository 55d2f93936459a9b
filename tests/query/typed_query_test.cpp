// The query sheet as the user meets it, through real keys: the frame's Ctrl+Shift+N opens "Query 1",
// a statement typed into the editor runs with Ctrl+Enter and its rows stream into the grid, and
// Ctrl+Space completes a table's name from the connection's catalog.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/w_utama.h"
#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "qt_printers.h"
#include "query/sql_editor.h"
#include "query/w_query.h"
#include "query_fixture.h"

namespace {

class TypedQuery : public ::testing::TestWithParam<const Source& (*)()> {
protected:
    void SetUp() override {
        table_ = unique("qtyped") + "_rows";
        exec(source(), {"DROP TABLE " + table_});
        for (const QString& sql : {"CREATE TABLE " + table_ + " (id INTEGER PRIMARY KEY, label VARCHAR(20), note TEXT, ratio FLOAT)",
                                   "INSERT INTO " + table_ + " VALUES (1, 'one', 'first note', 0.5)",
                                   "INSERT INTO " + table_ + " VALUES (2, 'two', NULL, 2.25)",
                                   "INSERT INTO " + table_ + " VALUES (3, 'three', 'third', -1.5)"})
            ASSERT_TRUE(exec(source(), {sql}));
    }
    void TearDown() override { exec(source(), {"DROP TABLE " + table_}); }
    const Source& source() const { return GetParam()(); }
    QString table_;
};

// The grid's row holding this key in column 1, 0 when none does.
long rowOf(grid::DataGrid* grid, const QString& key) {
    for (long r = 1; r <= grid->RowCount(); ++r)
        if (grid->GetItemString(r, 1) == key) return r;
    return 0;
}

TEST_P(TypedQuery, AStatementTypedAndRunWithTheShortcutFillsTheGrid) {
    QueryFixture f(source());
    WQuery* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("Query 1"));
    ASSERT_TRUE(sheet->connected()) << sheet->messages().toStdString();
    // A connection of its own, made as the program's own: the same connect parameters, no auto-commit.
    EXPECT_EQ(sheet->transaction().DBParm, f.sheets.state().SQLCA.DBParm);
    EXPECT_EQ(sheet->transaction().DBMS, f.sheets.state().SQLCA.DBMS);
    EXPECT_FALSE(sheet->transaction().AutoCommit);
    EXPECT_NE(sheet->transaction().connection(), f.sheets.state().SQLCA.connection());
    sheet->editor->setFocus();
    QTest::keyClicks(sheet->editor, "SELECT id, label, note, ratio FROM " + table_ + " WHERE id >= 2");
    QTest::keyClick(sheet->editor, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sheet->dw_1->RowCount(), 2) << sheet->messages().toStdString();
    EXPECT_TRUE(sheet->dw_1->isVisible());
    const long two = rowOf(sheet->dw_1, "2"), three = rowOf(sheet->dw_1, "3");
    ASSERT_GT(two, 0);
    ASSERT_GT(three, 0);
    EXPECT_EQ(sheet->dw_1->GetItemString(two, 2), "two");
    EXPECT_FALSE(sheet->dw_1->GetItem(two, 3).has_value()) << "NULL stays NULL";
    EXPECT_EQ(sheet->dw_1->GetItemString(three, 3), "third");
    EXPECT_DOUBLE_EQ(sheet->dw_1->GetItemString(three, 4).toDouble(), -1.5);
    EXPECT_EQ(f.sheets.frame().microHelp(), QStringLiteral("Number of rows : 2"));
    EXPECT_TRUE(sheet->readOnlyReason().isEmpty()) << sheet->readOnlyReason().toStdString();
    // The keys kept the text as typed, and the statement went into the history.
    ASSERT_EQ(sheet->history().entries().size(), 1u);
    EXPECT_EQ(sheet->history().entries().front().text, "SELECT id, label, note, ratio FROM " + table_ + " WHERE id >= 2");
}

TEST_P(TypedQuery, CtrlSpaceCompletesATableName) {
    QueryFixture f(source());
    WQuery* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    sheet->editor->setFocus();
    // Enough of the name that no other table of the catalog starts so.
    const QString typed = "SELECT label FROM " + table_.left(table_.size() - 3);
    QTest::keyClicks(sheet->editor, typed);
    QTest::keyClick(sheet->editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(sheet->editor->text(), "SELECT label FROM " + table_);
    // A column of it too, and then the statement runs as completed.
    QTest::keyClicks(sheet->editor, " WHERE lab");
    QTest::keyClick(sheet->editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(sheet->editor->text(), "SELECT label FROM " + table_ + " WHERE label");
    QTest::keyClicks(sheet->editor, " = 'two'");
    QTest::keyClick(sheet->editor, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sheet->dw_1->RowCount(), 1) << sheet->messages().toStdString();
    EXPECT_EQ(sheet->dw_1->GetItemString(1, 1), "two");
}

INSTANTIATE_TEST_SUITE_P(Servers, TypedQuery,
                         ::testing::Values(&sqlite, &postgres, &mariadb),
                         [](const auto& info) { return std::string(info.param().label); });

}  // namespace
