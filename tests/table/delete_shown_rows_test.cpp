// Deleting rows in a table sheet touches only rows the user can see, and every delete counts as an
// unsaved change: Edit > Delete and "Delete selected rows" under a filter that hides their rows, and
// "Delete selected rows" followed by Save, a close (Yes, No, Cancel) or Undo. Driven by the mouse and
// the keys on the program on screen; the table is read back on a connection of the test's own.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "app/m_utama.h"
#include "grid/data_grid.h"
#include "grid/grid_context_menu.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

const QStringList kAll{"1|alpha", "2|bravo", "3|charlie", "4|delta"};

class DeleteInSheet : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        name_ = "shown_del_" + uniqueSuffix();
        for (const QString& sql : {"DROP TABLE IF EXISTS " + name_, "CREATE TABLE " + name_ + " (id INTEGER PRIMARY KEY, label TEXT)",
                                   "INSERT INTO " + name_ + " VALUES (1, 'alpha')", "INSERT INTO " + name_ + " VALUES (2, 'bravo')",
                                   "INSERT INTO " + name_ + " VALUES (3, 'charlie')", "INSERT INTO " + name_ + " VALUES (4, 'delta')"})
            ASSERT_TRUE(exec(GetParam(), {sql})) << sql.toStdString();
    }
    void TearDown() override {
        f_.reset();
        exec(GetParam(), {"DROP TABLE IF EXISTS " + name_});
    }

public:
    void open(bool form = false) {
        f_ = std::make_unique<SheetFixture>(GetParam());
        f_->frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f_->frame()));
        sheet_ = f_->open(name_, form);
        ASSERT_NE(sheet_, nullptr);
        sheet_->dw_1->view()->setFocus();
        QApplication::processEvents();
    }
    SheetFixture& f() { return *f_; }
    grid::DataGrid& grid() { return *sheet_->dw_1; }
    long rowOf(int id) {
        for (long r = 1; r <= grid().RowCount(); ++r)
            if (grid().GetItemString(r, 1) == QString::number(id)) return r;
        return 0;
    }
    // The grid's rows (deleted ones gone), by key.
    QStringList gridRows() {
        QMap<int, QString> byId;
        for (long r = 1; r <= grid().RowCount(); ++r) byId[grid().GetItemString(r, 1).toInt()] = grid().GetItemString(r, 2);
        QStringList out;
        for (auto it = byId.cbegin(); it != byId.cend(); ++it) out << QStringLiteral("%1|%2").arg(it.key()).arg(it.value());
        return out;
    }
    QStringList stored() { return query(f().source(), "SELECT id, label FROM " + name_ + " ORDER BY id"); }
    // A click on the label of the row with key id, as the rows are shown now.
    void click(int id, Qt::KeyboardModifiers mods = {}) {
        QAbstractItemView* view = grid().view();
        const bool form = sheet_->dw_1->definition()->style == grid::StyleType::Form;
        const QModelIndex shown = view->model()->index(static_cast<int>(rowOf(id) - 1), form ? 0 : 1);
        ASSERT_TRUE(shown.isValid());
        const QRect at = view->visualRect(shown);
        // In a form, on the record's block beside its fields.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, form ? at.topLeft() + QPoint(4, 4) : at.center());
    }
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), key, mods); }
    void filter(const QString& text) {
        press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        type(text);
        press(Qt::Key_Return);
    }
    // Picked from the grid's context menu, opened from the keyboard where the focus is.
    void command(const char* name) {
        press(Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* action = grid().contextMenu().action(QString::fromLatin1(name));
        ASSERT_TRUE(menu->actions().contains(action)) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        // The offscreen platform leaves the closed menu the active window; a window manager gives
        // the activation back to the frame, and with it the focus to where it was.
        if (!f().frame().isActiveWindow()) QApplication::setActiveWindow(&f().frame());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
    }
    void editLabel(int id, const QString& text) { ASSERT_TRUE(grid().acceptUserText(rowOf(id), 2, text)); }

    QString name_;
    std::unique_ptr<SheetFixture> f_;
    WColumn* sheet_ = nullptr;
};

struct FilteredCase {
    const char* what;
    bool form;
    std::function<void(DeleteInSheet&)> select;  // before the filter
    QString filter;
    bool menuDelete;  // Edit > Delete; otherwise "Delete selected rows"
    bool deletes;
    QStringList saved;  // the table after row 4 is edited and the sheet saved
};

TEST_P(DeleteInSheet, UnderAFilterOnlyARowTheUserCanSeeIsDeleted) {
    const FilteredCase cases[] = {
        {"Edit > Delete, the filter hides the current row", false, [](DeleteInSheet& t) { t.click(2); }, "zzz", true, false,
         {"1|alpha", "2|bravo", "3|charlie", "4|edited"}},
        {"Edit > Delete in the form style, the filter hides the current record", true, [](DeleteInSheet& t) { t.click(2); },
         "zzz", true, false, {"1|alpha", "2|bravo", "3|charlie", "4|edited"}},
        {"Edit > Delete, the filter shows the current row", false, [](DeleteInSheet& t) { t.click(2); }, "bravo", true, true,
         {"1|alpha", "3|charlie", "4|edited"}},
        {"Delete selected rows, the filter hides every selected row", false,
         [](DeleteInSheet& t) {
             t.click(2);
             t.click(3, Qt::ShiftModifier);
         },
         "zzz", false, false, {"1|alpha", "2|bravo", "3|charlie", "4|edited"}},
        {"Delete selected rows, the filter shows one of them", false,
         [](DeleteInSheet& t) {
             t.click(2);
             t.click(3, Qt::ShiftModifier);
         },
         "charlie", false, true, {"1|alpha", "2|bravo", "4|edited"}},
    };
    for (const FilteredCase& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.form);
        c.select(*this);
        filter(c.filter);
        ASSERT_TRUE(grid().filterActive());
        if (c.menuDelete) {
            ASSERT_TRUE(f().menu().m_edit.m_delete->enabled());
            f().menu().m_edit.m_delete->Clicked();
        } else {
            command("grid_delete_selected_rows");
        }
        QApplication::processEvents();
        EXPECT_EQ(grid().DeletedCount(), c.deletes ? 1 : 0);
        EXPECT_EQ(sheet_->ib_modified, c.deletes);
        EXPECT_EQ(f().menu().m_table.m_save->enabled(), c.deletes);
        // No box: nothing to say about a delete that had no row.
        EXPECT_TRUE(f().dialogs().shown().empty());

        // The bar closed, every row is shown again: none but the one deleted has left.
        press(Qt::Key_Escape);
        ASSERT_FALSE(grid().filterActive());
        QStringList kept = c.saved;
        kept.replaceInStrings("4|edited", "4|delta");
        EXPECT_EQ(gridRows(), kept);

        // Another edit enables Save, and Save writes that edit and only the delete the user saw.
        editLabel(4, "edited");
        EXPECT_TRUE(f().menu().m_table.m_save->enabled());
        f().menu().m_table.m_save->Clicked();
        ASSERT_FALSE(f().dialogs().messageBoxes().empty());
        EXPECT_EQ(f().dialogs().messageBoxes().back().text, "Record Saved !");
        EXPECT_EQ(stored(), c.saved);
        EXPECT_EQ(gridRows(), c.saved);
        EXPECT_FALSE(sheet_->ib_modified);
        f().dialogs().clear();
        EXPECT_TRUE(sheet_->Close());
        EXPECT_TRUE(f().dialogs().shown().empty());
        f_.reset();
        // Every row back for the next case.
        ASSERT_TRUE(exec(GetParam(), {"DELETE FROM " + name_}));
        for (const QString& row : kAll) {
            const QStringList v = row.split('|');
            ASSERT_TRUE(exec(GetParam(), {QStringLiteral("INSERT INTO %1 VALUES (%2, '%3')").arg(name_, v[0], v[1])}));
        }
    }
}

// Set to NULL, Revert row and the other commands of the current cell reach no row the filter hides:
// pressed there, their shortcuts change nothing.
TEST_P(DeleteInSheet, UnderAFilterTheCurrentCellsCommandsReachNoHiddenRow) {
    open();
    click(2);
    editLabel(2, "changed");
    filter("zzz");
    ASSERT_TRUE(grid().filterActive());
    ASSERT_EQ(grid().GetRow(), rowOf(2));
    sheet_->dw_1->view()->setFocus();
    press(Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (const char* name : {"grid_set_null", "grid_revert_row", "grid_view_value", "grid_filter_by_value", "grid_filter_out_value"})
        EXPECT_FALSE(grid().contextMenu().action(QString::fromLatin1(name))->isEnabled()) << name;
    QTest::keyClick(menu, Qt::Key_Escape);
    if (!f().frame().isActiveWindow()) QApplication::setActiveWindow(&f().frame());
    sheet_->dw_1->view()->setFocus();
    press(Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid().RevertRow(), -1);
    press(Qt::Key_Escape);
    EXPECT_EQ(gridRows(), (QStringList{"1|alpha", "2|changed", "3|charlie", "4|delta"}));
    EXPECT_TRUE(f().dialogs().shown().empty());
}

struct AfterCase {
    const char* what;
    // Checks the grid itself while the sheet is open.
    std::function<void(DeleteInSheet&)> then;
    QStringList stored;  // the table afterwards
};

TEST_P(DeleteInSheet, DeleteSelectedRowsIsAnUnsavedChangeThatSaveSendsAndClosingAsksAbout) {
    const QString asked = "Unsaved Changes !\n\nSave your changes before exiting ?";
    const QStringList rest{"2|bravo", "4|delta"};
    const AfterCase cases[] = {
        {"Save",
         [](DeleteInSheet& t) {
             t.f().menu().m_table.m_save->Clicked();
             ASSERT_EQ(t.f().dialogs().messageBoxes().size(), 1u);
             EXPECT_EQ(t.f().dialogs().messageBoxes()[0].text, "Record Saved !");
             EXPECT_FALSE(t.sheet_->ib_modified);
             EXPECT_FALSE(t.f().menu().m_table.m_save->enabled());
             EXPECT_EQ(t.gridRows(), (QStringList{"2|bravo", "4|delta"}));
             // Nothing is left to ask about.
             t.f().dialogs().clear();
             EXPECT_TRUE(t.sheet_->Close());
             EXPECT_TRUE(t.f().dialogs().shown().empty());
         },
         rest},
        {"close, Yes",
         [asked](DeleteInSheet& t) {
             t.f().dialogs().answerMessageBoxes({1});
             EXPECT_TRUE(t.sheet_->Close());
             ASSERT_EQ(t.f().dialogs().messageBoxes().size(), 2u);
             EXPECT_EQ(t.f().dialogs().messageBoxes()[0].text, asked);
             EXPECT_EQ(t.f().dialogs().messageBoxes()[1].text, "Record Saved !");
         },
         rest},
        {"close, No",
         [asked](DeleteInSheet& t) {
             t.f().dialogs().answerMessageBoxes({2});
             EXPECT_TRUE(t.sheet_->Close());
             ASSERT_EQ(t.f().dialogs().messageBoxes().size(), 1u);
             EXPECT_EQ(t.f().dialogs().messageBoxes()[0].text, asked);
         },
         kAll},
        {"close, Cancel",
         [asked](DeleteInSheet& t) {
             t.f().dialogs().answerMessageBoxes({3});
             EXPECT_FALSE(t.sheet_->Close());
             ASSERT_EQ(t.f().dialogs().messageBoxes().size(), 1u);
             EXPECT_EQ(t.f().dialogs().messageBoxes()[0].text, asked);
             EXPECT_TRUE(t.sheet_->ib_modified);
             EXPECT_TRUE(t.f().menu().m_table.m_save->enabled());
             EXPECT_EQ(t.gridRows(), (QStringList{"2|bravo", "4|delta"}));
         },
         kAll},
        {"Ctrl+Z",
         [](DeleteInSheet& t) {
             t.grid().view()->setFocus();
             QApplication::processEvents();
             press(Qt::Key_Z, Qt::ControlModifier);
             EXPECT_FALSE(t.sheet_->ib_modified);
             EXPECT_FALSE(t.f().menu().m_table.m_save->enabled());
             EXPECT_EQ(t.grid().DeletedCount(), 0);
             EXPECT_EQ(t.gridRows(), kAll);
             EXPECT_TRUE(t.sheet_->Close());
             EXPECT_TRUE(t.f().dialogs().shown().empty());
         },
         kAll},
        {"an edit, then Undo of the edit alone",
         [](DeleteInSheet& t) {
             t.editLabel(2, "edited");
             t.command("grid_undo");
             EXPECT_EQ(t.grid().GetItemString(t.rowOf(2), 2), "bravo");
             // The delete is still there to save.
             EXPECT_TRUE(t.sheet_->ib_modified);
             EXPECT_TRUE(t.f().menu().m_table.m_save->enabled());
             t.f().menu().m_table.m_save->Clicked();
             ASSERT_EQ(t.f().dialogs().messageBoxes().size(), 1u);
             EXPECT_EQ(t.f().dialogs().messageBoxes()[0].text, "Record Saved !");
             EXPECT_EQ(t.gridRows(), (QStringList{"2|bravo", "4|delta"}));
         },
         rest},
    };
    for (const AfterCase& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        click(1);
        click(3, Qt::ControlModifier);
        EXPECT_FALSE(sheet_->ib_modified);
        command("grid_delete_selected_rows");
        EXPECT_EQ(grid().DeletedCount(), 2);
        EXPECT_EQ(gridRows(), rest);
        EXPECT_TRUE(sheet_->ib_modified);
        EXPECT_TRUE(f().menu().m_table.m_save->enabled());
        EXPECT_TRUE(f().dialogs().shown().empty());
        c.then(*this);
        if (HasFatalFailure()) return;
        EXPECT_EQ(stored(), c.stored);
        f().dialogs().expectAllUsed();
        f_.reset();
        ASSERT_TRUE(exec(GetParam(), {"DELETE FROM " + name_}));
        for (const QString& row : kAll) {
            const QStringList v = row.split('|');
            ASSERT_TRUE(exec(GetParam(), {QStringLiteral("INSERT INTO %1 VALUES (%2, '%3')").arg(name_, v[0], v[1])}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, DeleteInSheet, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
