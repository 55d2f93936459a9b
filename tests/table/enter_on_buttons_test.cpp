// Enter on a focused push button presses it in the program's other windows too: the connect dialog,
// the table picker and the about box. Enter elsewhere in them does what it did: Connect from the
// login fields, Open from the table list.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "about/w_about.h"
#include "odbc/w_connect.h"
#include "runtime/list_box.h"
#include "sheet_fixture.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

void focusAndPress(QWidget* target, Qt::Key key = Qt::Key_Return) {
    target->setFocus();
    ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    QTest::keyClick(target, key);
    QApplication::processEvents();
}

void activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(EnterOnButtons, TheConnectDialogsCancelClosesItAndEnterInTheLoginConnects) {
    {
        AppFixture f;
        activate(f.frame());
        f.menu().m_file.m_connect->Clicked();
        WConnect* dialog = f.state().w_connect;
        ASSERT_NE(dialog, nullptr);
        focusAndPress(dialog->cb_cancel);
        EXPECT_EQ(f.state().w_connect, nullptr) << "Enter on Cancel closed the dialog";
        EXPECT_EQ(f.state().w_table, nullptr);
    }
    {
        // The window's default stays: a data source picked, Enter in the user id connects.
        AppFixture f;
        activate(f.frame());
        f.menu().m_file.m_connect->Clicked();
        WConnect* dialog = f.state().w_connect;
        ASSERT_NE(dialog, nullptr);
        const auto hits = dialog->lb_dsn->findItems(sqlite().dsn, Qt::MatchExactly);
        ASSERT_EQ(hits.size(), 1);
        dialog->lb_dsn->setCurrentItem(hits.front());
        focusAndPress(dialog->sle_uid);
        EXPECT_NE(f.state().w_table, nullptr) << "Enter in the login connected";
        EXPECT_TRUE(f.dialogs.messageBoxes().empty());
    }
}

TEST(EnterOnButtons, ThePickersOpenOpensTheTableAndItsCloseClosesIt) {
    const QString name = "enter_open_" + uniqueSuffix();
    makeNumberedSqliteTable(name, 2);
    SheetFixture f;
    activate(f.frame());
    WTable* picker = f.state().w_table;
    ASSERT_NE(picker, nullptr);
    if (picker->lb_table->findItems(name, Qt::MatchExactly).isEmpty()) picker->listTables({{QString(), QString(), name}}, CatalogScope{});
    picker->lb_table->setCurrentItem(picker->lb_table->findItems(name, Qt::MatchExactly).front());
    focusAndPress(picker->cb_open);
    auto* sheet = qobject_cast<WColumn*>(f.frame().GetActiveSheet());
    ASSERT_NE(sheet, nullptr) << "Enter on Open opened the table";
    SheetFixture::settle(sheet);
    EXPECT_EQ(sheet->title(), "Table " + name);
    EXPECT_TRUE(sheet->Close());
    activate(f.frame());
    focusAndPress(picker->cb_cancel);
    EXPECT_EQ(f.state().w_table, nullptr) << "Enter on Close closed the picker";
    EXPECT_TRUE(f.dialogs().messageBoxes().empty());
}

TEST(EnterOnButtons, TheAboutBoxClosesOnEnterAsBefore) {
    AppFixture f;
    bool open = true;
    f.dialogs.whenModal([&](QDialog& box) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        auto* ok = box.findChild<QPushButton*>(QStringLiteral("cb_1"));
        EXPECT_NE(ok, nullptr);
        if (ok) focusAndPress(ok);
        open = box.isVisible();
        return 0;
    });
    f.menu().m_help.m_about->Clicked();
    EXPECT_FALSE(open);
    f.dialogs.expectAllUsed();
}

}  // namespace
