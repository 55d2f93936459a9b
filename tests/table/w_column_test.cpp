#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "grid/data_grid.h"
#include "runtime/list_box.h"
#include "runtime/menu_binder.h"
#include "memory_limit_env.h"
#include "sheet_fixture.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

QString t(const QString& base) { return base + "_" + uniqueSuffix(); }

// Rows 1..n of a two-column table, built in one statement.
QStringList tableOf(const QString& name, int rows) {
    QStringList sql{"DROP TABLE IF EXISTS " + name, "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, label VARCHAR(40) NOT NULL)"};
    if (rows > 0)
        // INSERT first: the SQLite driver runs a statement that starts with WITH only as far as it is
        // fetched. PostgreSQL takes the same statement.
        sql << "INSERT INTO " + name + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   QString::number(rows) + ") SELECT i, 'row ' || i FROM n";
    return sql;
}

struct MenuState {
    bool del, next, previous, first, last, sort;
};

MenuState menuState(MUtama& m) {
    return {m.m_edit.m_delete->enabled(), m.m_table.m_next->enabled(), m.m_table.m_previous->enabled(),
            m.m_table.m_first->enabled(), m.m_table.m_last->enabled(), m.m_table.m_sort->enabled()};
}

struct CountCase {
    int rows;
    MenuState expected;
};

class FirstRetrieval : public ::testing::TestWithParam<CountCase> {};

TEST_P(FirstRetrieval, SetsTheCountsTheStatusLineAndTheMenu) {
    const QString name = t("counted") + QString::number(GetParam().rows);
    ASSERT_TRUE(exec(sqlite(), tableOf(name, GetParam().rows)));
    SheetFixture f;
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Table " + name);
    EXPECT_EQ(sheet->il_nrow, GetParam().rows);
    EXPECT_EQ(sheet->il_row, GetParam().rows > 0 ? 1 : 0);
    EXPECT_EQ(sheet->dw_1->RowCount(), GetParam().rows);
    EXPECT_EQ(f.frame().microHelp(), "Number of rows : " + QString::number(GetParam().rows));
    const MenuState s = menuState(f.menu());
    const MenuState e = GetParam().expected;
    EXPECT_EQ(s.del, e.del);
    EXPECT_EQ(s.next, e.next);
    EXPECT_EQ(s.previous, e.previous);
    EXPECT_EQ(s.first, e.first);
    EXPECT_EQ(s.last, e.last);
    EXPECT_EQ(s.sort, e.sort);
    EXPECT_TRUE(f.menu().m_edit.m_insert->enabled());
    EXPECT_TRUE(f.menu().m_table.m_retrieve->enabled());
    EXPECT_TRUE(f.menu().m_file.m_print->enabled());
    EXPECT_FALSE(f.menu().m_table.m_save->enabled());
    EXPECT_EQ(f.menu().m_table.m_retrieve->toolbaritemname(), "Retrieve5!");
    EXPECT_TRUE(f.dialogs().shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, FirstRetrieval, ::testing::Values(
    CountCase{0, {false, false, false, false, false, false}},
    CountCase{1, {true, false, false, true, true, true}},
    CountCase{3, {true, true, false, true, true, true}},
    CountCase{2000, {true, true, false, true, true, true}}));

// The sheet's steps on the embedded default and on a real server.
class Sheet : public ::testing::TestWithParam<Source> {
protected:
    void TearDown() override {
        for (const QString& name : made_)
            exec(GetParam(), {"DROP TABLE " + name});
    }
    void make(const QString& name, int rows) {
        made_ << name;
        for (const QString& sql : tableOf(name, rows)) {
            ASSERT_TRUE(exec(GetParam(), {sql}));
        }
    }
    void edit(WColumn* sheet, long row, int column, const QString& text) {
        ASSERT_TRUE(sheet->dw_1->acceptUserText(row, column, text));
    }
    QStringList made_;
    QStringList boxTexts(SheetFixture& f) {
        QStringList texts;
        for (const auto& box : f.dialogs().messageBoxes())
            texts << box.title + ": " + box.text;
        return texts;
    }
};

TEST_P(Sheet, CancellingALongRetrievalKeepsTheRowsAndTheReportOnce) {
    const QString name = t("long");
    make(name, 5000);
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    // The user presses the Retrieve button (showing Cancel) while row 250 arrives.
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrieverow, sheet, [&](long row) {
        if (row == 249)
            f.menu().m_table.m_retrieve->Clicked();
    });
    QStringList tips;
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrievestart, sheet,
                     [&] { tips << f.menu().m_table.m_retrieve->toolbaritemname(); });
    f.menu().m_table.m_retrieve->Clicked();  // ue_retrieve
    EXPECT_EQ(tips, QStringList{"RetrieveCancel!"});
    EXPECT_EQ(sheet->il_nrow, 250);
    EXPECT_EQ(sheet->dw_1->RowCount(), 250);
    EXPECT_EQ(f.frame().microHelp(), "Retrieval Canceled at row : 250");
    EXPECT_EQ(f.menu().m_table.m_retrieve->toolbaritemname(), "Retrieve5!");
    EXPECT_EQ(f.menu().m_table.m_retrieve->toolbaritemtext(), "Retrieve Rows");
    EXPECT_FALSE(f.state().gb_stop);
    // The report survives the one refresh after the cancel, not the next.
    sheet->TriggerEvent("activate");
    EXPECT_EQ(f.frame().microHelp(), "Number of rows : 250");
}

TEST_P(Sheet, RetrieveWithUnsavedChangesAsksAndNoKeepsEverything) {
    const QString name = t("asked");
    make(name, 3);
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name);
    edit(sheet, 2, 2, "changed");
    EXPECT_TRUE(sheet->ib_modified);
    EXPECT_TRUE(f.menu().m_table.m_save->enabled());

    f.dialogs().answerMessageBoxes({2});
    f.menu().m_table.m_retrieve->Clicked();
    ASSERT_EQ(f.dialogs().messageBoxes().size(), 1u);
    const auto box = f.dialogs().messageBoxes()[0];
    EXPECT_EQ(box.title, "Table " + name);
    EXPECT_EQ(box.text, "Unsaved Changes !\n\nRetrieve anyway ?");
    EXPECT_EQ(box.icon, runtime::MessageIcon::Question);
    EXPECT_EQ(box.buttons, runtime::MessageButtons::YesNo);
    EXPECT_TRUE(sheet->ib_modified);
    EXPECT_EQ(sheet->dw_1->GetItemString(2, 2), "changed");

    f.dialogs().answerMessageBoxes({1});
    f.menu().m_table.m_retrieve->Clicked();
    EXPECT_FALSE(sheet->ib_modified);
    EXPECT_EQ(sheet->dw_1->GetItemString(2, 2), "row 2");
    EXPECT_FALSE(f.menu().m_table.m_save->enabled());
}

TEST_P(Sheet, AnInsertedRowNobodyTypedIntoIsNeitherAskedAboutNorWritten) {
    const QString name = t("blank");
    make(name, 2);
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name);
    f.menu().m_edit.m_insert->Clicked();
    EXPECT_EQ(sheet->dw_1->RowCount(), 3);
    EXPECT_EQ(sheet->dw_1->GetRow(), 3);
    EXPECT_TRUE(sheet->Close());
    EXPECT_TRUE(f.dialogs().shown().empty());
    EXPECT_EQ(query(f.source(), "SELECT count(*) FROM " + name), QStringList{"2"});
}

TEST_P(Sheet, AnEditIsSavedCommittedAndSeenByAnotherConnection) {
    const QString name = t("saved");
    make(name, 3);
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name);
    edit(sheet, 2, 2, "Grüße, Welt");
    f.menu().m_table.m_save->Clicked();
    EXPECT_EQ(boxTexts(f), QStringList{"Marvolent: Record Saved !"});
    EXPECT_FALSE(sheet->ib_modified);
    EXPECT_FALSE(f.menu().m_table.m_save->enabled());
    EXPECT_EQ(query(f.source(), "SELECT label FROM " + name + " WHERE id = 2"), QStringList{"Grüße, Welt"});
}

TEST_P(Sheet, ADeletedRowIsGoneAfterTheSave) {
    const QString name = t("deleted");
    make(name, 3);
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name);
    sheet->dw_1->ScrollToRow(2);
    f.menu().m_edit.m_delete->Clicked();
    EXPECT_TRUE(sheet->ib_modified);
    EXPECT_TRUE(f.menu().m_table.m_save->enabled());
    f.menu().m_table.m_save->Clicked();
    EXPECT_EQ(boxTexts(f), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f.source(), "SELECT id FROM " + name + " ORDER BY id"), (QStringList{"1", "3"}));
    EXPECT_EQ(sheet->il_nrow, 2);
}

TEST_P(Sheet, ARefusedSaveLosesNothingAndClosingStillAsks) {
    const QString name = t("refused");
    make(name, 3);
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name);
    // A second row with the key of the first: the database refuses the save.
    edit(sheet, 2, 1, "1");
    f.menu().m_table.m_save->Clicked();
    QStringList texts = boxTexts(f);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.back(), "Marvolent: Could not save data");
    EXPECT_TRUE(sheet->ib_modified) << "the changes are still unsaved";
    EXPECT_TRUE(f.menu().m_table.m_save->enabled());
    EXPECT_EQ(sheet->dw_1->GetItemString(2, 1), "1");
    EXPECT_EQ(query(f.source(), "SELECT id FROM " + name + " ORDER BY id"), (QStringList{"1", "2", "3"}));

    // Yes saves again, fails again, and the sheet stays open with its change.
    f.dialogs().clear();
    f.dialogs().answerMessageBoxes({1});
    EXPECT_FALSE(sheet->Close());
    texts = boxTexts(f);
    EXPECT_EQ(texts.front(), "Table " + name + ": Unsaved Changes !\n\nSave your changes before exiting ?");
    EXPECT_EQ(texts.back(), "Marvolent: Could not save data");
    EXPECT_EQ(sheet->dw_1->GetItemString(2, 1), "1");

    // Fixing the value lets the next save write it.
    edit(sheet, 2, 1, "22");
    f.dialogs().clear();
    f.menu().m_table.m_save->Clicked();
    EXPECT_EQ(boxTexts(f).back(), "Marvolent: Record Saved !");
    EXPECT_EQ(query(f.source(), "SELECT id FROM " + name + " ORDER BY id"), (QStringList{"1", "3", "22"}));
}

struct CloseCase {
    int answer;
    bool closes;
    const char* label;
};

class CloseQuery : public ::testing::TestWithParam<CloseCase> {
protected:
    void make(const QString& name, int rows) { ASSERT_TRUE(exec(sqlite(), tableOf(name, rows))); }
    void edit(WColumn* sheet, long row, int column, const QString& text) {
        ASSERT_TRUE(sheet->dw_1->acceptUserText(row, column, text));
    }
};

TEST_P(CloseQuery, YesSavesNoDropsCancelKeeps) {
    const QString name = t("closing") + QString::number(GetParam().answer);
    make(name, 2);
    SheetFixture f;
    WColumn* sheet = f.open(name);
    edit(sheet, 1, 2, "edited");
    f.dialogs().answerMessageBoxes({GetParam().answer});
    EXPECT_EQ(sheet->Close(), GetParam().closes);
    const auto boxes = f.dialogs().messageBoxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, runtime::MessageButtons::YesNoCancel);
    const QString stored = query(f.source(), "SELECT label FROM " + name + " WHERE id = 1").value(0);
    EXPECT_EQ(stored, GetParam().answer == 1 ? "edited" : "row 1");
    if (!GetParam().closes)
        EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), "edited");
    else
        EXPECT_EQ(f.state().w_table->lb_table->findItems(name, Qt::MatchExactly).size(), 1) << "back in the picker";
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseQuery,
                         ::testing::Values(CloseCase{1, true, "Yes"}, CloseCase{2, true, "No"}, CloseCase{3, false, "Cancel"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(Sheet, NavigationWalksThreeRowsAndKeepsNextAndPreviousRight) {
    const QString name = t("walked");
    make(name, 3);
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name);
    MUtama& m = f.menu();
    m.m_table.m_next->Clicked();
    EXPECT_EQ(sheet->il_row, 2);
    EXPECT_EQ(sheet->dw_1->GetRow(), 2);
    EXPECT_TRUE(m.m_table.m_next->enabled());
    EXPECT_TRUE(m.m_table.m_previous->enabled());
    m.m_table.m_next->Clicked();
    EXPECT_EQ(sheet->il_row, 3);
    EXPECT_FALSE(m.m_table.m_next->enabled());
    EXPECT_TRUE(m.m_table.m_previous->enabled());
    m.m_table.m_previous->Clicked();
    m.m_table.m_previous->Clicked();
    EXPECT_EQ(sheet->il_row, 1);
    EXPECT_FALSE(m.m_table.m_previous->enabled());
    m.m_table.m_last->Clicked();
    EXPECT_EQ(sheet->dw_1->GetRow(), 3);
    EXPECT_FALSE(m.m_table.m_next->enabled());
    m.m_table.m_first->Clicked();
    EXPECT_EQ(sheet->dw_1->GetRow(), 1);
    EXPECT_FALSE(m.m_table.m_previous->enabled());
    emit sheet->dw_1->clicked(2);
    EXPECT_EQ(f.frame().microHelp(), "Row number : 2");
    EXPECT_TRUE(m.m_table.m_next->enabled() && m.m_table.m_previous->enabled());
}

TEST_P(Sheet, TwoSheetsEachSetTheMenuWhenActiveAndCascadeGoesWithTheLastButOne) {
    const QString one = t("one"), three = t("three");
    make(one, 1);
    make(three, 3);
    SheetFixture f(GetParam());
    WColumn* a = f.open(one);
    WColumn* b = f.open(three);
    EXPECT_TRUE(f.menu().m_table.m_next->enabled());
    f.frame().mdiArea()->setActiveSubWindow(a->sheetFrame());
    EXPECT_FALSE(f.menu().m_table.m_next->enabled());
    EXPECT_EQ(f.frame().microHelp(), "Number of rows : 1");
    f.frame().mdiArea()->setActiveSubWindow(b->sheetFrame());
    EXPECT_TRUE(f.menu().m_table.m_next->enabled());
    EXPECT_EQ(f.frame().microHelp(), "Number of rows : 3");

    EXPECT_TRUE(f.menu().m_window.m_cascade->enabled());
    b->Close();
    EXPECT_TRUE(f.menu().m_window.m_cascade->enabled()) << "two sheets stay open";
    a->Close();
    EXPECT_FALSE(f.menu().m_window.m_cascade->enabled());
    EXPECT_FALSE(f.menu().m_window.m_tile->enabled());
    EXPECT_EQ(f.state().w_table->lb_table->findItems(one, Qt::MatchExactly).size(), 1);
    EXPECT_EQ(f.state().w_table->lb_table->findItems(three, Qt::MatchExactly).size(), 1);
}

TEST_P(Sheet, ClosingTheFrameDuringARetrievalStopsItThenClosesEverything) {
    const QString name = t("racing");
    make(name, 20000);
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name);
    bool asked = false;
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrieverow, sheet, [&](long row) {
        if (row == 100 && !asked) {
            asked = true;
            f.frame().close();
        }
    });
    f.menu().m_table.m_retrieve->Clicked();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.frame().isVisible(); }, 10000));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(f.frame().isVisible());
    EXPECT_FALSE(f.state().SQLCA.connected());
}

INSTANTIATE_TEST_SUITE_P(Sources, Sheet, ::testing::Values(sqlite(), postgres()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

void makeSqlite(const QString& name, int rows) { ASSERT_TRUE(exec(sqlite(), tableOf(name, rows))); }

TEST(SheetMends, ACancelAskedAfterTheLastRowDoesNotCancelTheNextRetrieval) {
    const QString name = t("late");
    makeSqlite(name, 50);
    SheetFixture f;
    WColumn* sheet = f.open(name);
    // The user presses Cancel just as the last row of the first retrieval arrives: too late for it.
    bool pressed = false;
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrieverow, sheet, [&](long row) {
        if (row == 50 && !pressed && f.menu().m_table.m_retrieve->toolbaritemname() == "RetrieveCancel!") {
            pressed = true;
            f.state().gb_stop = true;
        }
    });
    f.menu().m_table.m_retrieve->Clicked();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(sheet->il_nrow, 50);
    f.menu().m_table.m_retrieve->Clicked();
    EXPECT_EQ(sheet->dw_1->RowCount(), 50) << "the next retrieval runs to its end";
    EXPECT_EQ(f.frame().microHelp(), "Number of rows : 50");
}

TEST(SheetMends, ClosedSheetsLeaveNoPicturesInTheStyleCache) {
    // The style keeps the header and scroll bar pictures it draws under the palette's cache key: with a
    // palette of each sheet's own, every sheet ever opened would keep its pictures in the cache.
    const QString name = t("pictures");
    makeSqlite(name, 3);
    SheetFixture f;
    qint64 keys[2] = {};
    for (qint64& key : keys) {
        WColumn* sheet = f.open(name);
        ASSERT_NE(sheet, nullptr);
        auto* table = qobject_cast<QTableView*>(sheet->dw_1->view());
        ASSERT_NE(table, nullptr);
        key = table->horizontalHeader()->palette().cacheKey();
        EXPECT_EQ(sheet->grab().toImage().pixelColor(2, 2), QColor(192, 192, 192)) << "the sheet is still silver";
        ASSERT_TRUE(sheet->Close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(keys[0], keys[1]);
}

TEST(SheetMends, ARetrievalThatFindsNoRowsCountsNone) {
    const QString name = t("emptied");
    makeSqlite(name, 3);
    SheetFixture f;
    WColumn* sheet = f.open(name);
    ASSERT_TRUE(exec(sqlite(), {"DELETE FROM " + name}));
    f.menu().m_table.m_retrieve->Clicked();
    EXPECT_EQ(sheet->il_nrow, 0);
    EXPECT_EQ(sheet->il_row, 0);
    EXPECT_FALSE(f.menu().m_edit.m_delete->enabled());
    EXPECT_EQ(f.frame().microHelp(), "Number of rows : 0");
}

}  // namespace

namespace {

// Exit given up at a table sheet's unsaved-changes question leaves the connection as it was: the
// picker still opens another table, and both sheets retrieve and save.
class CancelledExit : public ::testing::TestWithParam<Source> {
protected:
    void TearDown() override {
        for (const QString& name : made_)
            exec(GetParam(), {"DROP TABLE " + name});
    }
    // Plain SQL that all three servers take.
    void make(const QString& name) {
        made_ << name;
        for (const QString& sql : {"DROP TABLE IF EXISTS " + name,
                                   "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, label VARCHAR(40) NOT NULL)",
                                   "INSERT INTO " + name + " VALUES (1, 'row 1'), (2, 'row 2'), (3, 'row 3')"}) {
            ASSERT_TRUE(exec(GetParam(), {sql}));
        }
    }
    static QStringList boxTexts(SheetFixture& f) {
        QStringList texts;
        for (const auto& box : f.dialogs().messageBoxes())
            texts << box.title + ": " + box.text;
        return texts;
    }
    QStringList made_;
};

TEST_P(CancelledExit, LeavesOpenRetrieveAndSaveWorking) {
    const QString edited = t("exitedit"), next = t("exitnext");
    make(edited);
    make(next);
    SheetFixture f(GetParam());
    WColumn* first = f.open(edited);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->dw_1->acceptUserText(1, 2, "kept"));

    f.dialogs().answerMessageBoxes({3});
    f.menu().m_file.m_exit->Clicked();
    EXPECT_EQ(boxTexts(f), QStringList{"Table " + edited + ": Unsaved Changes !\n\nSave your changes before exiting ?"});
    EXPECT_TRUE(f.frame().isVisible());
    EXPECT_EQ(f.frame().sheets().size(), 2) << "the picker and the sheet stay";
    EXPECT_TRUE(f.state().SQLCA.connected());

    f.dialogs().clear();
    WColumn* second = f.open(next);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(f.dialogs().shown().empty()) << boxTexts(f).join("\n").toStdString();
    EXPECT_EQ(second->il_nrow, 3);
    f.menu().m_table.m_retrieve->Clicked();
    SheetFixture::settle(second);
    EXPECT_EQ(second->dw_1->RowCount(), 3);
    ASSERT_TRUE(second->dw_1->acceptUserText(2, 2, "saved after exit"));
    f.menu().m_table.m_save->Clicked();
    EXPECT_EQ(boxTexts(f), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f.source(), "SELECT label FROM " + next + " WHERE id = 2"), QStringList{"saved after exit"});

    // The sheet that kept Exit from ending still saves its change, and Exit then ends everything.
    f.dialogs().clear();
    f.frame().mdiArea()->setActiveSubWindow(first->sheetFrame());
    f.menu().m_table.m_save->Clicked();
    EXPECT_EQ(boxTexts(f), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(query(f.source(), "SELECT label FROM " + edited + " WHERE id = 1"), QStringList{"kept"});
    f.dialogs().clear();
    f.menu().m_file.m_exit->Clicked();
    EXPECT_TRUE(f.dialogs().shown().empty()) << boxTexts(f).join("\n").toStdString();
    EXPECT_FALSE(f.frame().isVisible());
    EXPECT_FALSE(f.state().SQLCA.connected());
    EXPECT_FALSE(f.state().odbc.henv());
}

INSTANTIATE_TEST_SUITE_P(Sources, CancelledExit, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// A sheet whose retrieval would pass the memory limit stops, reports it as a cancel at that row,
// says why once, and goes on working: a save, and a retrieval once the limit allows every row.
class SheetAtTheMemoryLimit : public ::testing::TestWithParam<Source> {
protected:
    void TearDown() override {
        if (!made_.isEmpty()) exec(GetParam(), {"DROP TABLE " + made_});
    }
    void make(const QString& name, int rows) {
        made_ = name;
        const QString label = std::string_view(GetParam().label) == "MariaDB"
                                  ? "INSERT INTO " + name + " SELECT seq, CONCAT('row ', seq) FROM seq_1_to_" + QString::number(rows)
                                  : tableOf(name, rows).last();
        for (const QString& sql : {tableOf(name, rows)[0], tableOf(name, rows)[1], label}) {
            ASSERT_TRUE(exec(GetParam(), {sql}));
        }
    }
    QString made_;
};

TEST_P(SheetAtTheMemoryLimit, StopsReportsTheRowAsACancelAndWorksAfter) {
    const QString name = t("limited");
    constexpr int kRows = 100000;  // about 2.5 MB held
    make(name, kRows);
    SheetFixture f(GetParam());
    WColumn* sheet = nullptr;
    long kept = 0;
    {
        const MemoryLimitMb limit(1);
        f.dialogs().answerMessageBoxes({1});
        sheet = f.open(name);
        ASSERT_NE(sheet, nullptr);
        kept = sheet->dw_1->RowCount();
        ASSERT_GT(kept, 0);
        ASSERT_LT(kept, kRows);
        EXPECT_EQ(sheet->il_nrow, kept);
        EXPECT_EQ(f.frame().microHelp(), "Retrieval Canceled at row : " + QString::number(kept));
        ASSERT_EQ(f.dialogs().messageBoxes().size(), 1u);
        EXPECT_EQ(f.dialogs().messageBoxes().front().text, MemoryLimitMb::stopText(kept, 1));
        for (long row = 1; row <= kept; ++row)
            ASSERT_EQ(sheet->dw_1->GetItemString(row, 1), QString::number(row)) << "at row " << row;
        EXPECT_EQ(f.menu().m_table.m_retrieve->toolbaritemname(), "Retrieve5!");
        EXPECT_EQ(f.menu().m_table.m_retrieve->toolbaritemtext(), "Retrieve Rows");
        // As after a cancel, the report survives the one refresh after it.
        sheet->TriggerEvent("activate");
        EXPECT_EQ(f.frame().microHelp(), "Number of rows : " + QString::number(kept));

        f.dialogs().clear();
        ASSERT_TRUE(sheet->dw_1->acceptUserText(kept, 2, "saved past the limit"));
        EXPECT_TRUE(sheet->ib_modified);
        f.menu().m_table.m_save->Clicked();
        ASSERT_EQ(f.dialogs().messageBoxes().size(), 1u);
        EXPECT_EQ(f.dialogs().messageBoxes().front().text, "Record Saved !");
        EXPECT_EQ(query(f.source(), "SELECT label FROM " + name + " WHERE id = " + QString::number(kept)), QStringList{"saved past the limit"});
    }
    f.dialogs().clear();
    f.menu().m_table.m_retrieve->Clicked();
    SheetFixture::settle(sheet);
    EXPECT_TRUE(f.dialogs().shown().empty());
    EXPECT_FALSE(sheet->dw_1->stoppedAtMemoryLimit());
    EXPECT_EQ(sheet->dw_1->RowCount(), kRows);
    EXPECT_EQ(f.frame().microHelp(), "Number of rows : " + QString::number(kRows));
    // A server may return the row it rewrote last: found by its key.
    QStringList saved;
    for (long row = 1; row <= kRows; ++row)
        if (sheet->dw_1->GetItemString(row, 1) == QString::number(kept)) saved << sheet->dw_1->GetItemString(row, 2);
    EXPECT_EQ(saved, QStringList{"saved past the limit"});
}

INSTANTIATE_TEST_SUITE_P(Sources, SheetAtTheMemoryLimit, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
