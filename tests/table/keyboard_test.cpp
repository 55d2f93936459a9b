#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>

#include "grid/data_grid.h"
#include "runtime/menu_binder.h"
#include "runtime/list_box.h"
#include "sheet_fixture.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

QString t(const QString& base) { return base + "_" + uniqueSuffix(); }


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
            exec(sqlite(), {"DROP TABLE " + name});
    }
    QString table(const char* base, int rows) {
        const QString name = t(base);
        makeNumberedSqliteTable(name, rows);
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
    std::vector<int> answers;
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
    for (int answer : GetParam().answers)
        f().dialogs().answerMessageBoxes({answer});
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
    BoxCase{"RetrieveAnywayFromTheMenu",
            [](SheetFixture& f, WColumn* sheet) {
                editCell(sheet, 1, 2, "changed", Qt::Key_Return);
                f.menu().m_table.m_retrieve->Clicked();
            },
            {2}, "Retrieve anyway ?"},
    BoxCase{"RetrieveAnywayByCtrlRInAnOpenField",
            [](SheetFixture&, WColumn* sheet) {
                editCell(sheet, 1, 1, "1", Qt::Key_Tab);  // on to the label, still open
                QTest::keyClicks(QApplication::focusWidget(), "more");
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
            },
            {2}, "Retrieve anyway ?"},
    BoxCase{"DataEntryError",
            [](SheetFixture&, WColumn* sheet) { editCell(sheet, 2, 1, "abc", Qt::Key_Return); },
            {1}, "Data Entry Error"}),
    [](const auto& info) { return std::string(info.param.label); });

// Enter and a double-click on a listed table open it, as the Open button does.
struct OpenCase {
    const char* label;
    std::function<void(runtime::ListBox*)> choose;
};

std::string PrintToString(const OpenCase& c) { return c.label; }

class PickerOpens : public Keyboard, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(PickerOpens, TheSelectedTable) {
    const QString name = table("picked", 2);
    // The picker was filled at connect; this table is new.
    WTable* picker = f().state().w_table;
    picker->listTables({{QString(), QString(), name}}, CatalogScope{});
    QApplication::processEvents();
    picker->lb_table->setFocus();
    picker->lb_table->setCurrentItem(picker->lb_table->findItems(name, Qt::MatchExactly).front());
    GetParam().choose(picker->lb_table);
    auto* sheet = qobject_cast<WColumn*>(f().frame().GetActiveSheet());
    ASSERT_NE(sheet, nullptr);
    SheetFixture::settle(sheet);
    EXPECT_EQ(sheet->title(), "Table " + name);
    EXPECT_EQ(sheet->dw_1->RowCount(), 2);
    EXPECT_TRUE(picker->lb_table->findItems(name, Qt::MatchExactly).isEmpty()) << "it left the list, as after Open";
    EXPECT_EQ(sheetOf(QApplication::focusWidget()), sheet);
    EXPECT_TRUE(f().dialogs().shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, PickerOpens, ::testing::Values(
    OpenCase{"Return", [](runtime::ListBox* list) { QTest::keyClick(list, Qt::Key_Return); }},
    OpenCase{"KeypadEnter", [](runtime::ListBox* list) { QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier); }},
    OpenCase{"DoubleClick", [](runtime::ListBox* list) {
                 const QRect at = list->visualItemRect(list->currentItem());
                 // The first click of the two, then the second that the system reports as double.
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
                 QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
             }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Keyboard, EnterWithNoTableSelectedSaysSoAsOpenDoes) {
    WTable* picker = f().state().w_table;
    picker->lb_table->setFocus();
    picker->lb_table->clearSelection();
    picker->lb_table->setCurrentItem(nullptr);
    QTest::keyClick(picker->lb_table, Qt::Key_Return);
    ASSERT_EQ(f().dialogs().messageBoxes().size(), 1u);
    EXPECT_EQ(f().dialogs().messageBoxes()[0].text, "You must select a table first");
}

// Ctrl+Tab and Ctrl+Shift+Tab walk the sheets in opening order, round, covered ones included, and
// the keyboard goes with them.
TEST_F(Keyboard, CtrlTabWalksTheSheetsAndTakesTheKeyboardAlong) {
    const QString a = table("tab_a", 2), b = table("tab_b", 2);
    WTable* picker = f().state().w_table;
    WColumn* first = f().open(a);
    WColumn* second = f().open(b);
    ASSERT_TRUE(first && second);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        runtime::Window* expected;
    };
    const Qt::KeyboardModifiers back = Qt::ControlModifier | Qt::ShiftModifier;
    const std::vector<Step> steps{{Qt::Key_Tab, Qt::ControlModifier, picker},
                                  {Qt::Key_Tab, Qt::ControlModifier, first},
                                  {Qt::Key_Tab, Qt::ControlModifier, second},
                                  {Qt::Key_Backtab, back, first},
                                  {Qt::Key_Backtab, back, picker},
                                  {Qt::Key_Backtab, back, second}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        press(steps[i].key, steps[i].mods);
        QApplication::processEvents();
        EXPECT_EQ(f().frame().GetActiveSheet(), steps[i].expected) << "step " << i;
        EXPECT_EQ(f().frame().mdiArea()->activeSubWindow(), steps[i].expected->sheetFrame()) << "step " << i;
        EXPECT_EQ(sheetOf(QApplication::focusWidget()), steps[i].expected) << "step " << i;
    }
    // The picker's keyboard is its list again, where the user left it.
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), picker->lb_table);
    EXPECT_TRUE(f().dialogs().shown().empty());
}

// The standard keys of the menu's commands, in a table sheet with the focus on the grid.
struct ShortcutCase {
    const char* label;
    QKeyCombination key;
    const char* item;  // the menu item the key stands for
    std::function<void(SheetFixture&, WColumn*)> prepare;
    // What the command did, read from the sheet and the dialogs shown.
    std::function<void(SheetFixture&, WColumn*)> check;
};

std::string PrintToString(const ShortcutCase& c) { return c.label; }

class Shortcut : public Keyboard, public ::testing::WithParamInterface<ShortcutCase> {};

runtime::MenuItem* itemNamed(runtime::MenuItem* root, const QString& name) {
    for (runtime::MenuItem* child : root->items()) {
        if (child->name() == name)
            return child;
        if (runtime::MenuItem* found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

TEST_P(Shortcut, ChoosesItsMenuItem) {
    const QString name = table("keys", 5);
    WColumn* sheet = f().open(name);
    ASSERT_NE(sheet, nullptr);
    f().dialogs().clear();
    if (GetParam().prepare)
        GetParam().prepare(f(), sheet);
    sheet->dw_1->view()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), sheet->dw_1->view());
    // Shown in the menu beside the caption, which stays as it was.
    runtime::MenuItem* item = itemNamed(&f().menu(), GetParam().item);
    ASSERT_NE(item, nullptr);
    QAction* action = f().frame().menuBinder()->actionFor(item);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), item->text());
    EXPECT_TRUE(action->shortcuts().contains(QKeySequence(GetParam().key)));
    QTest::keyClick(QApplication::focusWidget(), GetParam().key.key(), GetParam().key.keyboardModifiers());
    QApplication::processEvents();
    GetParam().check(f(), sheet);
}

INSTANTIATE_TEST_SUITE_P(Keys, Shortcut, ::testing::Values(
    ShortcutCase{"CtrlI_Insert", Qt::CTRL | Qt::Key_I, "m_insert", nullptr,
                 [](SheetFixture&, WColumn* s) { EXPECT_EQ(s->dw_1->RowCount(), 6); }},
    ShortcutCase{"CtrlDelete_Delete", Qt::CTRL | Qt::Key_Delete, "m_delete", nullptr,
                 [](SheetFixture&, WColumn* s) {
                     EXPECT_EQ(s->dw_1->RowCount(), 4);
                     EXPECT_TRUE(s->ib_modified);
                 }},
    ShortcutCase{"CtrlEnd_Last", Qt::CTRL | Qt::Key_End, "m_last", nullptr,
                 [](SheetFixture&, WColumn* s) {
                     EXPECT_EQ(s->il_row, 5);
                     EXPECT_EQ(s->dw_1->GetRow(), 5);
                 }},
    ShortcutCase{"CtrlHome_First", Qt::CTRL | Qt::Key_Home, "m_first",
                 [](SheetFixture&, WColumn* s) { s->TriggerEvent("ue_last"); },
                 [](SheetFixture&, WColumn* s) {
                     EXPECT_EQ(s->il_row, 1);
                     EXPECT_EQ(s->dw_1->GetRow(), 1);
                 }},
    ShortcutCase{"CtrlS_Save", Qt::CTRL | Qt::Key_S, "m_save",
                 [](SheetFixture&, WColumn* s) { ASSERT_TRUE(s->dw_1->acceptUserText(2, 2, "saved")); },
                 [](SheetFixture& f, WColumn*) {
                     ASSERT_EQ(f.dialogs().messageBoxes().size(), 1u);
                     EXPECT_EQ(f.dialogs().messageBoxes()[0].text, "Record Saved !");
                 }},
    ShortcutCase{"CtrlR_Retrieve", Qt::CTRL | Qt::Key_R, "m_retrieve", nullptr,
                 [](SheetFixture& f, WColumn* s) {
                     EXPECT_EQ(f.frame().microHelp(), "Number of rows : 5");
                     EXPECT_EQ(s->dw_1->RowCount(), 5);
                     EXPECT_EQ(s->brs, 5) << "a retrieval ran";
                 }},
    ShortcutCase{"F5_Retrieve", QKeyCombination(Qt::Key_F5), "m_retrieve", nullptr,
                 [](SheetFixture&, WColumn* s) { EXPECT_EQ(s->brs, 5) << "a retrieval ran"; }},
    ShortcutCase{"CtrlP_Print", Qt::CTRL | Qt::Key_P, "m_print",
                 [](SheetFixture& f, WColumn*) { f.dialogs().whenModal([](QDialog&) { return 0; }); },
                 [](SheetFixture& f, WColumn*) {
                     ASSERT_FALSE(f.dialogs().shown().empty());
                     EXPECT_EQ(f.dialogs().shown()[0].objectName, "w_print");
                 }},
    ShortcutCase{"CtrlW_Close", Qt::CTRL | Qt::Key_W, "m_close", nullptr,
                 [](SheetFixture& f, WColumn*) {
                     EXPECT_EQ(f.frame().sheets().size(), 1) << "only the picker is left";
                 }}),
    [](const auto& info) { return std::string(info.param.label); });

// Inside an open cell editor the keys that mean something to the text stay with it.
struct FieldKeyCase {
    const char* label;
    QKeyCombination key;
    const char* textAfter;  // what the field holds after the key, its text having been "abc|def"
    int cursorAfter;
};

std::string PrintToString(const FieldKeyCase& c) { return c.label; }

class FieldKeys : public Keyboard, public ::testing::WithParamInterface<FieldKeyCase> {};

TEST_P(FieldKeys, StayWithTheField) {
    const QString name = table("field", 5);
    WColumn* sheet = f().open(name);
    ASSERT_NE(sheet, nullptr);
    f().dialogs().clear();
    sheet->dw_1->ScrollToRow(3);
    sheet->TriggerEvent("ue_next");  // il_row follows the navigation requests only
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(2, 1);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("abcdef");
    editor->setCursorPosition(3);
    const long rowBefore = sheet->il_row;
    QTest::keyClick(editor, GetParam().key.key(), GetParam().key.keyboardModifiers());
    EXPECT_EQ(editor->text(), GetParam().textAfter);
    EXPECT_EQ(editor->cursorPosition(), GetParam().cursorAfter);
    EXPECT_EQ(sheet->dw_1->RowCount(), 5);
    EXPECT_EQ(sheet->il_row, rowBefore);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_TRUE(f().dialogs().shown().empty());
    QTest::keyClick(editor, Qt::Key_Escape);
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldKeys, ::testing::Values(
    FieldKeyCase{"Delete", QKeyCombination(Qt::Key_Delete), "abcef", 3},
    FieldKeyCase{"CtrlHome", Qt::CTRL | Qt::Key_Home, "abcdef", 0},
    FieldKeyCase{"CtrlEnd", Qt::CTRL | Qt::Key_End, "abcdef", 6}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Keyboard, DeleteAloneClearsTheCellAndLeavesTheRows) {
    const QString name = table("cleared", 3);
    WColumn* sheet = f().open(name);
    ASSERT_NE(sheet, nullptr);
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    const QModelIndex cell = view->model()->index(1, 1);
    view->setCurrentIndex(cell);
    view->edit(cell);  // the field opens with its text selected
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(sheet->dw_1->RowCount(), 3);
    EXPECT_EQ(sheet->dw_1->GetItemString(2, 2), QString());
    EXPECT_TRUE(sheet->ib_modified);
}

}  // namespace
