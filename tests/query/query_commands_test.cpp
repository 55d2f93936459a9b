// The query sheet's own commands, through their keys and menus: the picker's "Query this table"
// with names quoted as the server needs them, the history of the session, .sql files through the
// dialogs, and the frame's menu acting on the sheet's rows as on a table sheet's.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/m_utama.h"
#include "app/w_utama.h"
#include "grid/data_grid.h"
#include "qt_printers.h"
#include "query/error_place.h"
#include "query/query_history.h"
#include "query/sql_editor.h"
#include "query/w_query.h"
#include "query_fixture.h"
#include "runtime/list_box.h"
#include "table/w_table.h"

namespace {

class QueryCommands : public ::testing::TestWithParam<const Source& (*)()> {
protected:
    void SetUp() override {
        table_ = unique("qcmd");
        exec(source(), {"DROP TABLE " + table_});
        for (const QString& sql : {"CREATE TABLE " + table_ + " (id INTEGER PRIMARY KEY, label VARCHAR(20))",
                                   "INSERT INTO " + table_ + " VALUES (1, 'one')", "INSERT INTO " + table_ + " VALUES (2, 'two')",
                                   "INSERT INTO " + table_ + " VALUES (3, 'three')"})
            ASSERT_TRUE(exec(source(), {sql}));
    }
    void TearDown() override {
        exec(source(), {"DROP TABLE " + table_});
        if (!quotedTable_.isEmpty()) exec(source(), {"DROP TABLE " + quotedTable_});
    }
    const Source& source() const { return GetParam()(); }
    bool maria() const { return source().dbms == Dbms::MariaDB; }
    QString quote(const QString& name) const { return maria() ? "`" + name + "`" : "\"" + name + "\""; }
    QString table_, quotedTable_;
};

TEST_P(QueryCommands, QueryThisTableFillsInItsSelectWithNamesQuotedAsTheServerNeedsThem) {
    // A name with a blank and a column named by a reserved word must be quoted; a plain one must not.
    const QString name = "Q Cmd " + uniqueSuffix();
    quotedTable_ = quote(name);
    for (const QString& sql : {"CREATE TABLE " + quotedTable_ + " (id INTEGER PRIMARY KEY, " + quote("order") + " VARCHAR(10), plain INTEGER)",
                               "INSERT INTO " + quotedTable_ + " VALUES (7, 'first', 70)"})
        ASSERT_TRUE(exec(source(), {sql}));
    QueryFixture f(source());
    WTable* picker = f.sheets.state().w_table;
    ASSERT_NE(picker, nullptr);
    // Listed at connect; listed here when the catalog was read before it was made.
    if (picker->lb_table->findItems(name, Qt::MatchExactly).isEmpty()) picker->listTables({{QString(), QString(), name}}, picker->scope());
    const auto hits = picker->lb_table->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(hits.size(), 1);
    picker->lb_table->setCurrentItem(hits.front());
    picker->lb_table->setFocus();
    f.sheets.frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.sheets.frame()));
    QTest::keyClick(picker->lb_table, Qt::Key_Return, Qt::ShiftModifier);
    auto* sheet = qobject_cast<WQuery*>(f.sheets.frame().GetActiveSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QueryFixture::settle(sheet));
    EXPECT_EQ(sheet->editor->text(), "SELECT id, " + quote("order") + ", plain FROM " + quotedTable_);
    EXPECT_EQ(picker->lb_table->findItems(name, Qt::MatchExactly).size(), 1) << "the table stays in the list";
    sheet->editor->setFocus();
    QTest::keyClick(sheet->editor, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sheet->dw_1->RowCount(), 1) << sheet->messages().toStdString();
    EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), "first");
    EXPECT_EQ(sheet->readOnlyReason(), QString()) << "a table with its key is edited";

    // The list's context menu offers both commands, New query with the frame's key.
    QStringList offered;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) offered << a->text() + "|" + a->shortcut().toString();
            menu->close();
        }
    });
    emit picker->lb_table->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(offered, (QStringList{"New query|Ctrl+Shift+N", "Query this table|Shift+Return"}));
}

TEST_P(QueryCommands, TheHistoryRecallsWhatRanAndKeepsWhatWasBeingWritten) {
    QueryFixture f(source());
    WQuery* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    const QString first = "SELECT id FROM " + table_ + " WHERE id = 1";
    const QString second = "SELECT id FROM " + table_ + " WHERE id = 2";
    QueryFixture::run(sheet, first);
    QueryFixture::run(sheet, second);
    sheet->editor->replaceAll("SELECT half written");
    sheet->editor->setFocus();
    QTest::keyClick(sheet->editor, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(sheet->editor->text(), second);
    QTest::keyClick(sheet->editor, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(sheet->editor->text(), first);
    QTest::keyClick(sheet->editor, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(sheet->editor->text(), first) << "nothing before the oldest";
    QTest::keyClick(sheet->editor, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(sheet->editor, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(sheet->editor->text(), "SELECT half written") << "the text being written is back";
    // Undo takes a recall back as one step.
    sheet->editor->undo();
    EXPECT_EQ(sheet->editor->text(), second);

    // F8 lists them newest first; Enter takes the one chosen.
    QStringList listed;
    f.dialogs().whenModal([&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("query_history_list"));
        for (int i = 0; list && i < list->count(); ++i) listed << list->item(i)->text().mid(10);
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
        return dialog.result();
    });
    QTest::keyClick(sheet->editor, Qt::Key_F8);
    EXPECT_EQ(listed, (QStringList{second, first}));
    EXPECT_EQ(sheet->editor->text(), first);
}

TEST_P(QueryCommands, SqlFilesAreSavedAndLoadedThroughTheDialogs) {
    QueryFixture f(source());
    WQuery* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath("report.sql");
    const QString text = "-- Grüße\r\nSELECT id, label FROM " + table_ + "\r\nWHERE label <> '€';\n";
    sheet->editor->replaceAll(text);
    sheet->editor->setFocus();
    f.dialogs().answerSaveFile(path);
    QTest::keyClick(sheet->editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), text.toUtf8()) << "written byte for byte, line ends kept";
    saved.close();
    // Cancelled: nothing is written.
    f.dialogs().answerSaveFile(QString());
    QTest::keyClick(sheet->editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);

    sheet->editor->replaceAll("something else");
    f.dialogs().answerOpenFile(path);
    QTest::keyClick(sheet->editor, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(sheet->editor->text(), text);
    sheet->editor->undo();
    EXPECT_EQ(sheet->editor->text(), "something else") << "the text a file replaced comes back with Undo";
    // A file that is not UTF-8 text is refused with a box, the editor untouched: Latin-1 bytes, and
    // a UTF-8 sequence cut off at the end of the file (the euro sign's first two bytes).
    const std::pair<const char*, QByteArray> notUtf8[] = {
        {"latin1.sql", QByteArray("SELECT '\xe9t\xe9'")},
        {"cut.sql", QByteArray("SELECT 'x' -- \xe2\x82")},
    };
    for (const auto& [name, bytes] : notUtf8) {
        SCOPED_TRACE(name);
        const QString badPath = dir.filePath(name);
        QFile bad(badPath);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(bytes);
        bad.close();
        f.dialogs().clear();
        f.dialogs().answerOpenFile(badPath);
        QTest::keyClick(sheet->editor, Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(f.dialogs().messageBoxes().size(), 1u);
        EXPECT_EQ(f.dialogs().messageBoxes().front().text, badPath + " is not UTF-8 text, so it is not loaded.");
        EXPECT_EQ(sheet->editor->text(), "something else");
    }
    // Both are on the editor's context menu, with their keys.
    QStringList offered;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) offered << a->text().remove('&').section('\t', 0, 0) + "|" + a->shortcut().toString();
            menu->close();
        }
    });
    sheet->editor->showMenu(sheet->editor->mapToGlobal(QPoint(10, 10)));
    for (const char* command : {"Run statement|Ctrl+Return", "Run script|Ctrl+Shift+Return", "Commit|F11", "Rollback|F12",
                                "Complete|Ctrl+Space", "Previous statement|Ctrl+Up", "Next statement|Ctrl+Down", "History...|F8",
                                "Open SQL file...|Ctrl+O", "Save SQL as...|Ctrl+Shift+S"})
        EXPECT_TRUE(offered.contains(command)) << command << " in " << offered.join(", ").toStdString();
}

TEST_P(QueryCommands, TheMenuActsOnTheRowsAsOnATableSheets) {
    QueryFixture f(source());
    WQuery* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    QueryFixture::run(sheet, "SELECT id, label FROM " + table_ + " ORDER BY id");
    ASSERT_EQ(sheet->dw_1->RowCount(), 3);
    MUtama& m = f.sheets.menu();
    EXPECT_TRUE(m.m_edit.m_insert->enabled());
    EXPECT_FALSE(m.m_table.m_save->enabled());
    EXPECT_FALSE(m.m_table.m_previous->enabled());
    m.m_table.m_last->Clicked();
    EXPECT_EQ(sheet->dw_1->GetRow(), 3);
    EXPECT_FALSE(m.m_table.m_next->enabled());
    m.m_table.m_previous->Clicked();
    EXPECT_EQ(sheet->dw_1->GetRow(), 2);
    m.m_table.m_first->Clicked();
    EXPECT_EQ(sheet->dw_1->GetRow(), 1);
    // Delete and Insert, then Save: one transaction of the grid's own, committed.
    m.m_table.m_next->Clicked();
    m.m_edit.m_delete->Clicked();
    EXPECT_TRUE(m.m_table.m_save->enabled());
    m.m_edit.m_insert->Clicked();
    const long row = sheet->dw_1->GetRow();
    ASSERT_TRUE(sheet->dw_1->acceptUserText(row, 1, "9"));
    ASSERT_TRUE(sheet->dw_1->acceptUserText(row, 2, "nine"));
    f.dialogs().clear();
    m.m_table.m_save->Clicked();
    ASSERT_EQ(f.dialogs().messageBoxes().size(), 1u);
    EXPECT_EQ(f.dialogs().messageBoxes().front().text, "Record Saved !");
    EXPECT_EQ(query(f.source(), "SELECT id, label FROM " + table_ + " ORDER BY id"), (QStringList{"1|one", "3|three", "9|nine"}));
    EXPECT_EQ(sheet->pendingStatements(), 0);
    // Retrieve runs the statement at the cursor again.
    sheet->editor->setCursorOffset(3);
    m.m_table.m_retrieve->Clicked();
    EXPECT_EQ(sheet->dw_1->RowCount(), 3);
    EXPECT_EQ(f.sheets.frame().microHelp(), "Number of rows : 3");
    // The print dialog learns the printer and page from the sheet, as from a table sheet.
    EXPECT_EQ(sheet->TriggerEvent("ue_infoprt"), 1);
    EXPECT_EQ(f.sheets.state().gs_page, "1");
}

INSTANTIATE_TEST_SUITE_P(Servers, QueryCommands, ::testing::Values(&sqlite, &postgres, &mariadb),
                         [](const auto& info) { return std::string(info.param().label); });

TEST(QueryHistory, WalksBackFromTheNewestAndEndsAtTheDraft) {
    querysheet::QueryHistory h;
    EXPECT_FALSE(h.previous("draft"));
    h.add("a");
    h.add("b");
    h.add("b");
    h.add("  ");
    ASSERT_EQ(h.entries().size(), 2u) << "the same text twice in a row, and blanks, are not kept";
    EXPECT_EQ(h.previous("draft"), "b");
    EXPECT_EQ(h.previous("ignored"), "a");
    EXPECT_FALSE(h.previous("ignored"));
    EXPECT_EQ(h.next(), "b");
    EXPECT_EQ(h.next(), "draft");
    EXPECT_FALSE(h.next());
    h.add("c");
    EXPECT_EQ(h.previous("new draft"), "c");
}

struct PlaceCase {
    const char* message;
    const char* statement;
    grid::Dbms dbms;
    const char* marked;  // nullptr: no place
};

TEST(ErrorPlace, IsWhereTheServersMessagePoints) {
    const PlaceCase cases[] = {
        {"ERROR: syntax error at or near \"FORM\";\nError while executing the query", "SELECT a FORM t", grid::Dbms::PostgreSQL, "FORM"},
        {"ERROR: syntax error at end of input", "SELECT a FROM", grid::Dbms::PostgreSQL, "M"},
        {"ERROR: relation \"public.nosuch\" does not exist", "SELECT * FROM public.nosuch", grid::Dbms::PostgreSQL, "nosuch"},
        {"ERROR: column \"Lab\" does not exist", "SELECT \"Lab\", lab FROM t", grid::Dbms::PostgreSQL, "\"Lab\""},
        {"[SQLite]near \"FORM\": syntax error (1)", "SELECT a FORM t", grid::Dbms::SQLite, "FORM"},
        {"[SQLite]no such table: main.nosuch (1)", "SELECT * FROM nosuch", grid::Dbms::SQLite, "nosuch"},
        {"[SQLite]no such column: b (1)", "SELECT a, b FROM t", grid::Dbms::SQLite, "b"},
        {"You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version for the right "
         "syntax to use near 'FORM t' at line 2",
         "SELECT a\nFORM t", grid::Dbms::MariaDB, "FORM"},
        {"Unknown column 'b' in 'field list'", "SELECT a, b FROM t", grid::Dbms::MariaDB, "b"},
        {"Table 'db.nosuch' doesn't exist", "SELECT * FROM nosuch", grid::Dbms::MariaDB, "nosuch"},
        {"ERROR: division by zero", "SELECT 1/0", grid::Dbms::PostgreSQL, nullptr},
        {"ERROR: syntax error at or near \"x\"", "SELECT 'x' y", grid::Dbms::PostgreSQL, nullptr},
    };
    for (const PlaceCase& c : cases) {
        const QString statement = QString::fromUtf8(c.statement);
        const auto place = querysheet::errorPlace(QString::fromUtf8(c.message), statement, c.dbms);
        if (!c.marked) {
            EXPECT_FALSE(place) << c.message;
            continue;
        }
        ASSERT_TRUE(place) << c.message;
        EXPECT_EQ(statement.mid(place->begin, place->end - place->begin), QString::fromUtf8(c.marked)) << c.message;
    }
}

}  // namespace
