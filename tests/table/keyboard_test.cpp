#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "grid/data_grid.h"
#include "runtime/list_box.h"
#include "sheet_fixture.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

QString t(const QString& base) { return base + "_" + uniqueSuffix(); }

void makeTable(const QString& name, int rows) {
    std::vector<std::string> sql{"DROP TABLE IF EXISTS " + name.toStdString(),
                                 "CREATE TABLE " + name.toStdString() + " (id INTEGER PRIMARY KEY, label VARCHAR(20))"};
    if (rows > 0)
        sql.push_back("INSERT INTO " + name.toStdString() + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(rows) + ") SELECT i, 'row ' || i FROM n");
    ASSERT_TRUE(testenv::execSql(testenv::kSqliteDsn, sql));
}

// The sheet a widget belongs to, or null.
runtime::Window* sheetOf(QWidget* widget) {
    for (QWidget* at = widget; at; at = at->parentWidget())
        if (auto* window = qobject_cast<runtime::Window*>(at); window && window->isSheet())
            return window;
    return nullptr;
}

// The program on screen with its frame active, as the user has it, connected to SQLite.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        f_ = std::make_unique<SheetFixture>();
        f_->frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f_->frame()));
    }
    void TearDown() override {
        f_.reset();
        for (const QString& name : made_)
            runsOn(sqliteCase(), "DROP TABLE " + name);
    }
    QString table(const char* base, int rows) {
        const QString name = t(base);
        makeTable(name, rows);
        made_ << name;
        return name;
    }
    SheetFixture& f() { return *f_; }
    static void type(const char* keys) { QTest::keyClicks(QApplication::focusWidget(), keys); }
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }

    std::unique_ptr<SheetFixture> f_;
    QStringList made_;
};

// A box that comes up over a table sheet, with the picker covered behind it.
struct BoxCase {
    const char* label;
    // Brings the box up from the table sheet; the box is answered as the case says.
    std::function<void(SheetFixture&, WColumn*)> raise;
    std::initializer_list<int> answers;
    const char* shown;  // found in the box's title or text
};

std::string PrintToString(const BoxCase& c) { return c.label; }

class FocusAfterABox : public Keyboard, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(FocusAfterABox, ReturnsToTheSheetThatWasActive) {
    const QString name = table("boxed", 3);
    table("other", 1);
    f().dialogs().showRealMessageBoxes(true);
    WTable* picker = f().state().w_table;
    ASSERT_NE(picker, nullptr);
    // Fill the picker anew so that it lists the other table after this one.
    WColumn* sheet = f().open(name);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(sheetOf(QApplication::focusWidget()), sheet);
    const int pickedBefore = picker->lb_table->currentRow();
    f().dialogs().answerMessageBoxes(GetParam().answers);
    GetParam().raise(f(), sheet);
    // The window manager hands the frame back its activation once the box has gone.
    f().frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f().frame()));
    QApplication::processEvents();
    ASSERT_FALSE(f().dialogs().messageBoxes().empty());
    const runtime::MessageBoxRequest box = f().dialogs().messageBoxes().back();
    EXPECT_TRUE((box.title + "\n" + box.text).contains(GetParam().shown)) << box.title.toStdString();
    EXPECT_EQ(f().frame().GetActiveSheet(), sheet);
    EXPECT_EQ(sheetOf(QApplication::focusWidget()), sheet)
        << "focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    // What is typed now goes to the sheet, never to the covered picker.
    type("o");
    EXPECT_EQ(picker->lb_table->currentRow(), pickedBefore);
    EXPECT_EQ(sheetOf(QApplication::focusWidget()), sheet);
    press(Qt::Key_Escape);
    f().dialogs().expectAllUsed();
}

void editCell(WColumn* sheet, int row, int column, const char* text, Qt::Key leave) {
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(row - 1, column - 1);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, leave);
    // The view commits a field left by Return on its next turn of the event loop.
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Boxes, FocusAfterABox, ::testing::Values(
    BoxCase{"RetrieveAnyway",
            [](SheetFixture& f, WColumn* sheet) {
                editCell(sheet, 1, 2, "changed", Qt::Key_Return);
                f.menu().m_table.m_retrieve->Clicked();
            },
            {2}, "Retrieve anyway ?"},
    BoxCase{"DataEntryError",
            [](SheetFixture&, WColumn* sheet) { editCell(sheet, 2, 1, "abc", Qt::Key_Return); },
            {1}, "Data Entry Error"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
