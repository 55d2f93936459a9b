#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "app_fixture.h"
#include "odbc/w_connect.h"
#include "source.h"
#include "runtime/list_box.h"
#include "runtime/menu_binder.h"
#include "table/w_table.h"

namespace {

int indexOf(runtime::ListBox* list, const QString& text) {
    for (int i = 1; i <= list->TotalItems(); ++i)
        if (list->item(i - 1)->text() == text)
            return i;
    return 0;
}

struct ConnectDialog : ::testing::Test {
    AppFixture f;
    WConnect* open() {
        f.menu().m_file.m_connect->Clicked();
        return f.state().w_connect;
    }
};

TEST_F(ConnectDialog, ListsTheDataSourcesAndDisablesConnect) {
    WConnect* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Connect to Database");
    EXPECT_GT(indexOf(dialog->lb_dsn, sqlite().dsn), 0);
    EXPECT_GT(indexOf(dialog->lb_dsn, postgres().dsn), 0);
    EXPECT_FALSE(f.menu().m_file.m_connect->enabled());
    EXPECT_EQ(dialog->defaultButton(), nullptr) << "Enter presses nothing before a data source is chosen";
    EXPECT_TRUE(f.dialogs.shown().empty());
}

TEST_F(ConnectDialog, SelectingADataSourceClearsTheEntriesAndMakesConnectTheDefault) {
    WConnect* dialog = open();
    dialog->sle_uid->setText("someone");
    dialog->sle_pwd->setText("secret");
    dialog->lb_dsn->SelectItem(indexOf(dialog->lb_dsn, sqlite().dsn));
    EXPECT_TRUE(dialog->sle_uid->text().isEmpty());
    EXPECT_TRUE(dialog->sle_pwd->text().isEmpty());
    EXPECT_EQ(dialog->defaultButton(), dialog->cb_connect);
    EXPECT_EQ(dialog->sle_pwd->echoMode(), QLineEdit::Password);
}

TEST_F(ConnectDialog, ConnectWithoutADataSourceAsksForOne) {
    WConnect* dialog = open();
    dialog->cb_connect->click();
    const auto boxes = f.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Marvolent");
    EXPECT_EQ(boxes[0].text, "You must select a Data Source Name first");
    EXPECT_EQ(boxes[0].icon, runtime::MessageIcon::Exclamation);
    EXPECT_EQ(f.state().w_table, nullptr);
}

TEST_F(ConnectDialog, ConnectOpensThePickerWithTheTablesAndConnectsTheTransaction) {
    ASSERT_TRUE(exec(sqlite(), {"DROP TABLE IF EXISTS alpha", "DROP VIEW IF EXISTS beta", "CREATE TABLE alpha(a)",
                                "CREATE VIEW beta AS SELECT a FROM alpha"}));
    WConnect* dialog = open();
    dialog->lb_dsn->SelectItem(indexOf(dialog->lb_dsn, sqlite().dsn));
    dialog->sle_uid->setText("  reader  ");
    QTest::keyClick(dialog->sle_uid, Qt::Key_Return);
    EXPECT_TRUE(f.dialogs.shown().empty()) << f.dialogs.shown().front().message.text.toStdString();

    WTable* picker = f.state().w_table;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(f.state().w_connect, nullptr) << "the dialog closed itself";
    EXPECT_GT(indexOf(picker->lb_table, "alpha"), 0);
    EXPECT_GT(indexOf(picker->lb_table, "beta"), 0);
    EXPECT_EQ(picker->st_ntab->text(), "Number of tables : " + QString::number(picker->lb_table->TotalItems()));
    EXPECT_TRUE(picker->windowTitle().startsWith("Connected as reader@")) << picker->windowTitle().toStdString();
    EXPECT_EQ(f.state().gs_uid, "reader");
    EXPECT_TRUE(f.state().SQLCA.connected());
    EXPECT_EQ(f.state().SQLCA.DBMS, "ODBC");
    EXPECT_FALSE(f.state().SQLCA.AutoCommit);
    EXPECT_EQ(f.state().SQLCA.DBParm,
              QString("Connectstring='DSN=%1;UID=reader;PWD=;'").arg(sqlite().dsn));
    EXPECT_FALSE(f.menu().m_file.m_connect->enabled()) << "Connect stays off while the picker is open";
}

TEST_F(ConnectDialog, CancelFreesTheEnvironmentAndEnablesConnect) {
    WConnect* dialog = open();
    dialog->cb_cancel->click();
    EXPECT_EQ(f.state().w_connect, nullptr);
    EXPECT_FALSE(f.state().odbc.henv());
    EXPECT_TRUE(f.menu().m_file.m_connect->enabled());
}

TEST_F(ConnectDialog, ARefusedLoginIsReportedAndTheDialogStays) {
    const testenv::Login login = postgres().login();
    WConnect* dialog = open();
    dialog->lb_dsn->SelectItem(indexOf(dialog->lb_dsn, postgres().dsn));
    dialog->sle_uid->setText(QString::fromStdString(login.uid));
    dialog->sle_pwd->setText("wrong;DRIVER=SQLite3");
    dialog->cb_connect->click();
    const auto boxes = f.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "SQLConnect ODBC : 08001");
    EXPECT_TRUE(boxes[0].text.contains("password authentication failed")) << boxes[0].text.toStdString();
    EXPECT_EQ(f.state().w_connect, dialog);
    EXPECT_EQ(f.state().w_table, nullptr);
}

}  // namespace

namespace {

TEST(ConnectFromKeyboard, TypingTheNameThenEnterConnects) {
    ASSERT_TRUE(exec(sqlite(), {"CREATE TABLE IF NOT EXISTS keyed(a INTEGER)"}));
    AppFixture f;
    f.frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
    f.menu().m_file.m_connect->Clicked();
    WConnect* dialog = f.state().w_connect;
    ASSERT_NE(dialog, nullptr);
    QTest::qWait(20);
    ASSERT_EQ(QApplication::focusWidget(), dialog->lb_dsn);
    // Space in the list picks the data source under the cursor, the focus moves on to the user id, and
    // Enter connects.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(dialog->lb_dsn->SelectedItem(), sqlite().dsn) << "the first test data source";
    EXPECT_EQ(QApplication::focusWidget(), dialog->sle_uid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_NE(f.state().w_table, nullptr);
    EXPECT_EQ(f.state().w_table->lb_table->findItems("keyed", Qt::MatchExactly).size(), 1);
}

TEST(ConnectDialogList, ADataSourceWithALongNameIsListedWholeAndTheListGoesOn) {
    const std::string longName = "Marvolent Long " + std::string(120, 'n');
    testenv::ScopedDsn dsn(longName, {{"Driver", testenv::kSqliteDriver}, {"Database", "/nonexistent"}});
    testenv::ScopedDsn after("Marvolent Zz After", {{"Driver", testenv::kSqliteDriver}, {"Database", "/nonexistent"}});
    AppFixture f;
    f.menu().m_file.m_connect->Clicked();
    WConnect* dialog = f.state().w_connect;
    EXPECT_EQ(dialog->lb_dsn->findItems(QString::fromStdString(longName), Qt::MatchExactly).size(), 1);
    EXPECT_EQ(dialog->lb_dsn->findItems("Marvolent Zz After", Qt::MatchExactly).size(), 1);
}

}  // namespace
