#include <gtest/gtest.h>

#include "qt_printers.h"

#include "app/app_state.h"
#include "odbc/f_sqlerror.h"
#include "source.h"
#include "scripted_dialogs.h"

namespace {

struct ErrorReport : ::testing::Test {
    ScriptedDialogs dialogs;
    AppState state{dialogs};

    runtime::MessageBoxRequest onlyBox() {
        const auto boxes = dialogs.messageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? runtime::MessageBoxRequest{} : boxes.front();
    }
};

TEST_F(ErrorReport, ARefusedLoginShowsTheServersSqlstateAndMessage) {
    const testenv::Login login = postgres().login();
    ASSERT_GE(state.odbc.SQLAllocEnv(), 0);
    ASSERT_GE(state.odbc.SQLAllocConnect(), 0);
    ASSERT_LT(state.odbc.SQLConnect(postgres().dsn, QString::fromStdString(login.uid), "not the password"), 0);
    f_sqlerror(state, "SQLConnect");
    const auto box = onlyBox();
    // psqlODBC reports every refused connection as 08001, with the server's reason in the text.
    EXPECT_EQ(box.title, "SQLConnect ODBC : 08001");
    EXPECT_TRUE(box.text.contains("password authentication failed")) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains("not the password")) << "the password is never shown";
    EXPECT_EQ(box.icon, runtime::MessageIcon::Information);
    EXPECT_EQ(box.buttons, runtime::MessageButtons::Ok);
}

TEST_F(ErrorReport, AnUnknownDataSourceIsReportedByTheDriverManager) {
    ASSERT_GE(state.odbc.SQLAllocEnv(), 0);
    ASSERT_GE(state.odbc.SQLAllocConnect(), 0);
    ASSERT_LT(state.odbc.SQLConnect("No Such Data Source", "", ""), 0);
    f_sqlerror(state, "SQLConnect");
    const auto box = onlyBox();
    EXPECT_EQ(box.title, "SQLConnect ODBC : IM002");
    EXPECT_FALSE(box.text.trimmed().isEmpty());
}

TEST_F(ErrorReport, AStatementFailureIsReportedFromTheStatementAndLeavesNoStatement) {
    ASSERT_TRUE(exec(sqlite(), {"CREATE TABLE IF NOT EXISTS report_probe(a INTEGER)"}));
    ASSERT_GE(state.odbc.SQLAllocEnv(), 0);
    ASSERT_GE(state.odbc.SQLAllocConnect(), 0);
    ASSERT_GE(state.odbc.SQLConnect(sqlite().dsn, "", ""), 0);
    ASSERT_GE(state.odbc.SQLAllocStmt(), 0);
    QString name;
    ASSERT_GE(state.odbc.SQLTables(std::nullopt, std::nullopt, std::nullopt, QString("'TABLE','VIEW'")), 0);
    // Fetching the name into a column the result does not have fails on the statement alone.
    ASSERT_GE(state.odbc.SQLBindCol(42, &name), 0);
    ASSERT_LT(state.odbc.SQLFetch(), 0);
    f_sqlerror(state, "SQLFetch");
    const auto box = onlyBox();
    EXPECT_TRUE(box.title.startsWith("SQLFetch ODBC : "));
    EXPECT_EQ(box.title.size(), QString("SQLFetch ODBC : ").size() + 5) << box.title.toStdString();
    EXPECT_FALSE(box.text.trimmed().isEmpty());
    EXPECT_FALSE(state.odbc.hstmt());
    EXPECT_EQ(state.odbc.SQLFreeStmt(SQL_CLOSE), SQL_INVALID_HANDLE);
}

TEST_F(ErrorReport, WithNoHandleAtAllTheBoxStillSaysWhatHappened) {
    ASSERT_LT(state.odbc.SQLFreeStmt(SQL_CLOSE), 0);
    f_sqlerror(state, "SQLAllocStmt");
    const auto box = onlyBox();
    EXPECT_TRUE(box.title.startsWith("SQLAllocStmt ODBC : ")) << box.title.toStdString();
    EXPECT_FALSE(box.text.trimmed().isEmpty());
}

TEST_F(ErrorReport, HandlesAreReleasedSoFreeingTheEnvironmentSucceeds) {
    for (int round = 0; round < 3; ++round) {
        ASSERT_GE(state.odbc.SQLAllocEnv(), 0);
        ASSERT_GE(state.odbc.SQLAllocConnect(), 0);
        ASSERT_GE(state.odbc.SQLConnect(sqlite().dsn, "", ""), 0);
        ASSERT_GE(state.odbc.SQLAllocStmt(), 0);
        ASSERT_GE(state.odbc.SQLAllocConnect(), 0) << "a second connect replaces the first";
        EXPECT_GE(state.odbc.SQLFreeEnv(), 0) << "round " << round;
        EXPECT_FALSE(state.odbc.henv() || state.odbc.hdbc() || state.odbc.hstmt());
    }
    // With nothing allocated, as on Exit before any connection, both calls fail and nothing breaks.
    EXPECT_LT(state.odbc.SQLDisconnect(), 0);
    EXPECT_LT(state.odbc.SQLFreeEnv(), 0);
    EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
