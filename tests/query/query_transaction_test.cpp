// What a query sheet's statements change waits in the sheet's own transaction: shown above the rows
// until Commit (F11) or Rollback (F12), asked about when the sheet closes, never committed by
// another sheet's Save. Every outcome is read on the test's own connection.
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/m_utama.h"
#include "app/w_utama.h"
#include "grid/data_grid.h"
#include "qt_printers.h"
#include "query/sql_editor.h"
#include "query/w_query.h"
#include "query_fixture.h"
#include "table/w_column.h"

namespace {

class QueryTransaction : public ::testing::TestWithParam<const Source& (*)()> {
protected:
    void SetUp() override {
        table_ = unique("qtx");
        other_ = unique("qtx_other");
        drop();
        for (const QString& t : {table_, other_})
            for (const QString& sql : {"CREATE TABLE " + t + " (id INTEGER PRIMARY KEY, label VARCHAR(20), note TEXT)",
                                       "INSERT INTO " + t + " VALUES (1, 'one', 'a')", "INSERT INTO " + t + " VALUES (2, 'two', 'b')"})
                ASSERT_TRUE(exec(source(), {sql}));
    }
    void TearDown() override {
        f_.reset();
        drop();
    }
    void drop() {
        exec(source(), {"DROP TABLE " + table_});
        exec(source(), {"DROP TABLE " + other_});
        exec(source(), {"DROP TABLE " + table_ + "_made"});
    }
    const Source& source() const { return GetParam()(); }
    bool onSqlite() const { return source().dbms == Dbms::SQLite; }
    QueryFixture& f() {
        if (!f_) f_ = std::make_unique<QueryFixture>(source());
        return *f_;
    }
    WQuery* open() {
        WQuery* sheet = f().open();
        if (sheet) sheet->editor->setFocus();
        return sheet;
    }
    QStringList ids() { return query(f().source(), "SELECT id FROM " + table_ + " ORDER BY id"); }
    QStringList boxes() {
        QStringList out;
        for (const auto& box : f().dialogs().messageBoxes()) out << box.title + ": " + box.text;
        return out;
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), k, m); }
    static QString pendingText(WQuery* sheet) {
        return sheet->pendingLine->parentWidget()->isVisible() ? sheet->pendingLine->text() : QString();
    }

    QString table_, other_;
    std::unique_ptr<QueryFixture> f_;
};

TEST_P(QueryTransaction, ChangesWaitUntilCommitOrRollback) {
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QueryFixture::run(sheet, "INSERT INTO " + table_ + " VALUES (10, 'ten', 'x')");
    EXPECT_EQ(sheet->pendingStatements(), 1) << sheet->messages().toStdString();
    EXPECT_EQ(pendingText(sheet), "Not committed : 1 statement, 1 row changed");
    EXPECT_TRUE(sheet->messages().contains("1 row inserted.")) << sheet->messages().toStdString();
    EXPECT_EQ(ids(), (QStringList{"1", "2"})) << "nothing is committed before Commit";
    key(Qt::Key_F11);
    EXPECT_EQ(sheet->pendingStatements(), 0);
    EXPECT_EQ(pendingText(sheet), QString());
    EXPECT_EQ(ids(), (QStringList{"1", "2", "10"}));

    QueryFixture::run(sheet, "UPDATE " + table_ + " SET label = 'changed' WHERE id <= 2");
    EXPECT_TRUE(sheet->messages().contains("2 rows updated.")) << sheet->messages().toStdString();
    EXPECT_EQ(pendingText(sheet), "Not committed : 1 statement, 2 rows changed");
    // The sheet's own SELECT sees its own work.
    QueryFixture::run(sheet, "SELECT id, label FROM " + table_ + " WHERE id = 1");
    ASSERT_EQ(sheet->dw_1->RowCount(), 1);
    EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), "changed");
    EXPECT_EQ(sheet->pendingStatements(), 1);
    key(Qt::Key_F12);
    EXPECT_EQ(sheet->pendingStatements(), 0);
    EXPECT_EQ(query(f().source(), "SELECT id, label FROM " + table_ + " ORDER BY id"), (QStringList{"1|one", "2|two", "10|ten"}));
    // The Commit and Rollback buttons do the same.
    QueryFixture::run(sheet, "DELETE FROM " + table_ + " WHERE id = 10");
    QTest::mouseClick(sheet->cb_rollback, Qt::LeftButton);
    EXPECT_EQ(ids(), (QStringList{"1", "2", "10"}));
    QueryFixture::run(sheet, "DELETE FROM " + table_ + " WHERE id = 10");
    EXPECT_TRUE(sheet->messages().contains("1 row deleted."));
    QTest::mouseClick(sheet->cb_commit, Qt::LeftButton);
    EXPECT_EQ(ids(), (QStringList{"1", "2"}));
    EXPECT_TRUE(f().dialogs().messageBoxes().empty()) << boxes().join('\n').toStdString();
}

TEST_P(QueryTransaction, ClosingWithChangesWaitingAsksYesNoOrCancel) {
    struct Case {
        const char* what;
        int answer;
        QStringList idsAfter;
        bool closed;
    };
    const Case cases[] = {
        {"Yes commits and closes", 1, {"1", "2", "11"}, true},
        {"No rolls back and closes", 2, {"1", "2"}, true},
        {"Cancel keeps the sheet and its work", 3, {"1", "2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(source(), {"DELETE FROM " + table_ + " WHERE id = 11"});
        f_.reset();
        WQuery* sheet = open();
        ASSERT_NE(sheet, nullptr);
        QPointer<WQuery> alive(sheet);
        QueryFixture::run(sheet, "INSERT INTO " + table_ + " VALUES (11, 'eleven', 'x')");
        ASSERT_EQ(sheet->pendingStatements(), 1);
        f().dialogs().clear();
        f().dialogs().answerMessageBoxes({c.answer});
        key(Qt::Key_W, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(boxes(), QStringList{"Query 1: Changes Not Committed !\n\nCommit your changes before closing ?"});
        EXPECT_EQ(alive.isNull(), c.closed);
        EXPECT_EQ(ids(), c.idsAfter);
        if (!c.closed) {
            EXPECT_EQ(sheet->pendingStatements(), 1);
            key(Qt::Key_F12);
            EXPECT_EQ(ids(), (QStringList{"1", "2"}));
        }
    }
}

TEST_P(QueryTransaction, ExitCancelledAtTheQuestionKeepsTheProgramAndTheWork) {
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QueryFixture::run(sheet, "INSERT INTO " + table_ + " VALUES (12, 'twelve', 'x')");
    f().dialogs().answerMessageBoxes({3});
    f().sheets.menu().m_file.m_exit->Clicked();
    QApplication::processEvents();
    EXPECT_EQ(boxes(), QStringList{"Query 1: Changes Not Committed !\n\nCommit your changes before closing ?"});
    ASSERT_TRUE(f().sheets.frame().isVisible()) << "the program stays";
    EXPECT_EQ(f().sheets.frame().GetActiveSheet(), sheet);
    EXPECT_EQ(sheet->pendingStatements(), 1);
    EXPECT_EQ(ids(), (QStringList{"1", "2"}));
    // Exit again, Yes: the work is committed and the program ends.
    f().dialogs().clear();
    f().dialogs().answerMessageBoxes({1});
    f().sheets.menu().m_file.m_exit->Clicked();
    QApplication::processEvents();
    EXPECT_EQ(ids(), (QStringList{"1", "2", "12"}));
}

TEST_P(QueryTransaction, AnotherSheetsSaveLeavesThisSheetsWorkUncommitted) {
    // SQLite: the same database file, with the driver's wait for a lock cut from 100 s to half a second.
    std::unique_ptr<testenv::ScopedDsn> quick;
    static const Source quickLock{"SQLite", Dbms::SQLite, "Marvolent Test SQLite quick lock", [] { return testenv::Login{}; },
                                  [] { return QString::fromStdString(testenv::sqliteDatabasePath()); }};
    if (onSqlite()) {
        quick = std::make_unique<testenv::ScopedDsn>(
            quickLock.dsn, std::vector<std::pair<std::string, std::string>>{
                               {"Driver", testenv::kSqliteDriver}, {"Database", testenv::sqliteDatabasePath()}, {"StepAPI", "1"}, {"Timeout", "500"}});
        f_ = std::make_unique<QueryFixture>(quickLock);
    }
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QueryFixture::run(sheet, "INSERT INTO " + table_ + " VALUES (13, 'thirteen', 'x')");
    ASSERT_EQ(sheet->pendingStatements(), 1);
    // A table sheet of the program's own connection saves a change of another table.
    f().sheets.state().SQLCA.UpdateTimeout = 1;
    WColumn* table = f().sheets.open(other_);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->dw_1->acceptUserText(1, 2, "saved elsewhere"));
    f().dialogs().clear();
    f().sheets.menu().m_table.m_save->Clicked();
    if (onSqlite()) {
        // One SQLite database takes one writer at a time: the save waits out the data source's
        // Timeout and keeps its change.
        EXPECT_EQ(boxes().back(), "Marvolent: Could not save data");
        EXPECT_EQ(query(f().source(), "SELECT label FROM " + other_ + " WHERE id = 1"), QStringList{"one"});
    } else {
        EXPECT_EQ(boxes(), QStringList{"Marvolent: Record Saved !"});
        EXPECT_EQ(query(f().source(), "SELECT label FROM " + other_ + " WHERE id = 1"), QStringList{"saved elsewhere"});
    }
    EXPECT_EQ(ids(), (QStringList{"1", "2"})) << "the other sheet's commit took none of this sheet's work";
    EXPECT_EQ(sheet->pendingStatements(), 1);
    // Committed here, the work is there; the other sheet's change then saves too.
    f().sheets.frame().mdiArea()->setActiveSubWindow(sheet->sheetFrame());
    sheet->commit();
    EXPECT_EQ(ids(), (QStringList{"1", "2", "13"}));
    if (onSqlite()) {
        f().sheets.frame().mdiArea()->setActiveSubWindow(table->sheetFrame());
        f().dialogs().clear();
        f().sheets.menu().m_table.m_save->Clicked();
        EXPECT_EQ(boxes(), QStringList{"Marvolent: Record Saved !"});
        EXPECT_EQ(query(f().source(), "SELECT label FROM " + other_ + " WHERE id = 1"), QStringList{"saved elsewhere"});
    }
    // And the query sheet's own Save refuses while its statements' work waits.
    f().sheets.frame().mdiArea()->setActiveSubWindow(sheet->sheetFrame());
    QueryFixture::run(sheet, "UPDATE " + table_ + " SET note = 'y' WHERE id = 13");
    QueryFixture::run(sheet, "SELECT id, label FROM " + table_ + " WHERE id = 13");
    ASSERT_TRUE(sheet->dw_1->acceptUserText(1, 2, "typed"));
    f().dialogs().clear();
    f().sheets.menu().m_table.m_save->Clicked();
    ASSERT_EQ(f().dialogs().messageBoxes().size(), 1u);
    EXPECT_TRUE(f().dialogs().messageBoxes().front().text.startsWith("Changes Not Committed !"));
    EXPECT_EQ(query(f().source(), "SELECT label, note FROM " + table_ + " WHERE id = 13"), QStringList{"thirteen|x"});
    sheet->rollback();
    f().dialogs().clear();
    f().sheets.menu().m_table.m_save->Clicked();
    EXPECT_EQ(boxes(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f().source(), "SELECT label, note FROM " + table_ + " WHERE id = 13"), QStringList{"typed|x"});
}

TEST_P(QueryTransaction, AScriptStopsAtTheErrorInItsThirdStatement) {
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    const QString script = "INSERT INTO " + table_ + " VALUES (20, 'a', 'x');\nINSERT INTO " + table_ +
                           " VALUES (21, 'b', 'x');\nINSERT INTO " + table_ + "_missing VALUES (22, 'c', 'x');\nINSERT INTO " +
                           table_ + " VALUES (23, 'd', 'x');\n";
    QueryFixture::run(sheet, script);
    const QString said = sheet->messages();
    EXPECT_TRUE(said.contains("Error in statement 3:")) << said.toStdString();
    // The SQLite driver posts every error of its library as HY000; the servers' own classes come through.
    EXPECT_TRUE(said.contains(onSqlite() ? "SQLSTATE HY000" : "SQLSTATE 42")) << said.toStdString();
    EXPECT_TRUE(said.contains("The script stopped at statement 3: 1 statement after it did not run.")) << said.toStdString();
    EXPECT_EQ(sheet->editor->markedText(), table_ + "_missing");
    EXPECT_TRUE(said.contains("The server points at line 3: " + table_ + "_missing")) << said.toStdString();
    EXPECT_EQ(sheet->pendingStatements(), 2) << "the first two statements' work survives the error: " << said.toStdString();
    EXPECT_EQ(ids(), (QStringList{"1", "2"}));
    sheet->commit();
    EXPECT_EQ(ids(), (QStringList{"1", "2", "20", "21"}));
    // The mark goes with the next edit.
    QTest::keyClick(sheet->editor, Qt::Key_End);
    QTest::keyClicks(sheet->editor, " ");
    EXPECT_FALSE(sheet->editor->hasErrorMark());
}

TEST_P(QueryTransaction, CommitAndRollbackTypedInAScriptAreTheSheets) {
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QueryFixture::run(sheet, "INSERT INTO " + table_ + " VALUES (30, 'a', 'x'); COMMIT; INSERT INTO " + table_ +
                                 " VALUES (31, 'b', 'x'); ROLLBACK; INSERT INTO " + table_ + " VALUES (32, 'c', 'x')");
    EXPECT_EQ(sheet->pendingStatements(), 1) << sheet->messages().toStdString();
    EXPECT_EQ(ids(), (QStringList{"1", "2", "30"}));
    sheet->rollback();
    EXPECT_EQ(ids(), (QStringList{"1", "2", "30"}));
    // Nothing after the typed ROLLBACK went in on its own: the next change waits again.
    QueryFixture::run(sheet, "INSERT INTO " + table_ + " VALUES (33, 'd', 'x')");
    EXPECT_EQ(ids(), (QStringList{"1", "2", "30"}));
    sheet->rollback();
}

// MariaDB commits before data definition; the others keep it in the transaction (ChangesWait...).
class MariaDbTransaction : public QueryTransaction {};

TEST_P(MariaDbTransaction, AStatementTheServerCommitsBeforeIsAskedAbout) {
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QueryFixture::run(sheet, "INSERT INTO " + table_ + " VALUES (40, 'a', 'x')");
    f().dialogs().answerMessageBoxes({2});
    QueryFixture::run(sheet, "CREATE TABLE " + table_ + "_made (a INT)");
    ASSERT_EQ(f().dialogs().messageBoxes().size(), 1u);
    EXPECT_TRUE(f().dialogs().messageBoxes().front().text.startsWith("Changes Not Committed !\n\nThe server commits the work"));
    EXPECT_EQ(sheet->pendingStatements(), 1);
    EXPECT_EQ(ids(), (QStringList{"1", "2"}));
    f().dialogs().answerMessageBoxes({1});
    QueryFixture::run(sheet, "CREATE TABLE " + table_ + "_made (a INT)");
    EXPECT_EQ(sheet->pendingStatements(), 0);
    EXPECT_EQ(ids(), (QStringList{"1", "2", "40"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, QueryTransaction, ::testing::Values(&sqlite, &postgres, &mariadb),
                         [](const auto& info) { return std::string(info.param().label); });
INSTANTIATE_TEST_SUITE_P(Servers, MariaDbTransaction, ::testing::Values(&mariadb),
                         [](const auto& info) { return std::string(info.param().label); });

}  // namespace
