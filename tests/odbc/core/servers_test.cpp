// What the two server drivers report of their own: refused logins, cancels, long messages, and the
// effect of the keywords in the test DSNs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core_test_helpers.h"
#include "source.h"

namespace {

struct Server {
    const Source* source;
    const char* dbmsName;
    // psqlODBC reports every failed login as 08001 and tells the cause only in the text.
    const char* wrongPasswordState;
    const char* wrongPasswordText;
    const char* sleepSql;
};

void PrintTo(const Server& server, std::ostream* out) { *out << server.source->label; }

const Server kServers[] = {
    {&postgres(), "PostgreSQL", "08001", "password authentication failed", "SELECT pg_sleep(60)"},
    {&mariadb(), "MariaDB", "28000", "Access denied", "SELECT SLEEP(60)"},
};

class EveryServer : public ::testing::TestWithParam<Server> {
protected:
    odbc::Environment env_;
};

TEST_P(EveryServer, ConnectsWithTheTestLoginAndRefusesAWrongPassword) {
    const testenv::Login login = GetParam().source->login();
    {
        odbc::Connection connection(env_);
        ASSERT_TRUE(connection.setLoginTimeout(10).ok());
        odbc::Result result = connection.connect(GetParam().source->dsn, login.uid, login.pwd);
        ASSERT_TRUE(result.ok()) << result.describe();
        std::string dbms;
        ASSERT_TRUE(connection.getInfo(SQL_DBMS_NAME, dbms).ok());
        EXPECT_EQ(dbms, GetParam().dbmsName);
    }
    odbc::Connection connection(env_);
    odbc::Result refused = connection.connect(GetParam().source->dsn, login.uid, login.pwd + "-wrong");
    EXPECT_EQ(refused.rc, SQL_ERROR);
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(refused.sqlstate(), GetParam().wrongPasswordState) << refused.describe();
    EXPECT_NE(refused.message().find(GetParam().wrongPasswordText), std::string::npos) << refused.describe();
}

TEST_P(EveryServer, CancelFromAnotherThreadStopsARunningStatement) {
    const testenv::Login login = GetParam().source->login();
    odbc::Connection connection(env_);
    ASSERT_TRUE(connection.connect(GetParam().source->dsn, login.uid, login.pwd).ok());
    odbc::Statement statement(connection);

    std::atomic<bool> done{false};
    std::atomic<int> cancels{0};
    // A cancel that lands before the statement reaches the server does nothing, so it is repeated.
    std::thread canceller([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done && statement.cancel().ok()) ++cancels;
        }
    });
    const auto started = std::chrono::steady_clock::now();
    odbc::Result result = statement.execDirect(GetParam().sleepSql);
    done = true;
    canceller.join();

    EXPECT_EQ(result.rc, SQL_ERROR) << result.describe();
    EXPECT_FALSE(result.diagnostics.empty());
    EXPECT_GT(cancels.load(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

    // The statement is usable again once its call returns.
    statement.closeCursor();
    odbc::Result after = statement.execDirect("SELECT 1");
    EXPECT_TRUE(after.ok()) << after.describe();
}

INSTANTIATE_TEST_SUITE_P(Servers, EveryServer, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& info) { return std::string(info.param.source->label); });

TEST(PostgreSql, ALongMessageArrivesWholeAsOneRecord) {
    // psqlODBC cuts a message to the caller's first buffer without saying so and hands the rest out
    // as further records; it keeps 4095 bytes at most.
    const testenv::Login login = postgres().login();
    odbc::Environment env;
    odbc::Connection connection(env);
    ASSERT_TRUE(connection.connect(postgres().dsn, login.uid, login.pwd).ok());
    odbc::Statement statement(connection);
    odbc::Result result =
        statement.execDirect("DO $$BEGIN RAISE EXCEPTION 'start %', repeat('Ωx', 1000) || ' end'; END$$");
    ASSERT_EQ(result.rc, SQL_ERROR);
    ASSERT_EQ(result.diagnostics.size(), 1u) << result.describe().substr(0, 2000);
    EXPECT_EQ(result.sqlstate(), "P0001");
    std::string expected = "start ";
    for (int i = 0; i < 1000; ++i) expected += "Ωx";
    expected += " end";
    EXPECT_NE(result.message().find(expected), std::string::npos) << result.message().size();
}

TEST(MariaDb, TheDsnCountsMatchedRowsForUpdates) {
    // OPTION=2 in the DSN: an UPDATE that leaves a row as it was still counts it.
    const testenv::Login login = mariadb().login();
    ASSERT_TRUE(exec(mariadb(), {"DROP TABLE IF EXISTS odbc_core_matched", "CREATE TABLE odbc_core_matched (id INT)",
                                 "INSERT INTO odbc_core_matched VALUES (1), (1)"}));
    odbc::Environment env;
    odbc::Connection connection(env);
    ASSERT_TRUE(connection.connect(mariadb().dsn, login.uid, login.pwd).ok());
    odbc::Statement statement(connection);
    ASSERT_TRUE(statement.execDirect("UPDATE odbc_core_matched SET id = 1").ok());
    SQLLEN rows = 0;
    ASSERT_TRUE(statement.rowCount(rows).ok());
    EXPECT_EQ(rows, 2);
}

}  // namespace
