// What each driver posts when the server has ended a connection, as the next call finds it: the
// classifier must take it for a lost connection (so the program connects again), and must not take an
// ordinary error of a live connection for one (which would drop the user's open work).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "odbc/core/connection_lost.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"
#include "victim_server.h"

namespace faults {
namespace {

using namespace std::chrono_literals;

enum class Ending {
    SessionEnded,  // pg_terminate_backend, KILL: the server lives on
    ServerKilled,  // every server process SIGKILLed
    None,          // the connection lives; the call fails on its own
};

struct LostCase {
    const char* label;
    Dbms dbms;
    Ending ending;
    // Run after the ending: a statement, or the commit of the open transaction when empty.
    const char* call;
    bool lost;
};

void PrintTo(const LostCase& c, std::ostream* out) { *out << c.label; }

const LostCase kCases[] = {
    {"PostgreSQL_TerminatedThenAStatement", Dbms::PostgreSQL, Ending::SessionEnded, "SELECT id FROM t_lost", true},
    {"PostgreSQL_TerminatedThenTheCommit", Dbms::PostgreSQL, Ending::SessionEnded, "", true},
    {"PostgreSQL_KilledThenAStatement", Dbms::PostgreSQL, Ending::ServerKilled, "SELECT id FROM t_lost", true},
    {"PostgreSQL_KilledThenTheCommit", Dbms::PostgreSQL, Ending::ServerKilled, "", true},
    {"PostgreSQL_ASyntaxError", Dbms::PostgreSQL, Ending::None, "SELEC id FROM t_lost", false},
    {"PostgreSQL_ADuplicateKey", Dbms::PostgreSQL, Ending::None, "INSERT INTO t_lost VALUES (1)", false},
    {"PostgreSQL_ANameOfTheConnectionsWords", Dbms::PostgreSQL, Ending::None,
     "SELECT * FROM \"server closed the connection unexpectedly\"", false},
    {"MariaDB_KilledSessionThenAStatement", Dbms::MariaDB, Ending::SessionEnded, "SELECT id FROM t_lost", true},
    {"MariaDB_KilledSessionThenTheCommit", Dbms::MariaDB, Ending::SessionEnded, "", true},
    {"MariaDB_KilledThenAStatement", Dbms::MariaDB, Ending::ServerKilled, "SELECT id FROM t_lost", true},
    {"MariaDB_KilledThenTheCommit", Dbms::MariaDB, Ending::ServerKilled, "", true},
    {"MariaDB_ASyntaxError", Dbms::MariaDB, Ending::None, "SELEC id FROM t_lost", false},
    {"MariaDB_ADuplicateKey", Dbms::MariaDB, Ending::None, "INSERT INTO t_lost VALUES (1)", false},
    {"MariaDB_ANameOfTheConnectionsWords", Dbms::MariaDB, Ending::None,
     "SELECT * FROM `Lost connection to server`", false},
};

class ConnectionLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(ConnectionLost, TheDriversReportIsTakenForWhatItIs) {
    const LostCase& c = GetParam();
    VictimServer server(c.dbms);
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(exec(server.source(), {"CREATE TABLE t_lost (id INTEGER PRIMARY KEY)", "INSERT INTO t_lost VALUES (1)"}));

    odbc::Environment env;
    odbc::Connection connection(env);
    odbc::Result r = connection.driverConnect(server.connectString());
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_TRUE(connection.setAutocommit(false).ok());
    {
        // Work in the open transaction, so that the commit has something to send.
        odbc::Statement s(connection);
        r = s.execDirect("UPDATE t_lost SET id = id WHERE id = 1");
        ASSERT_TRUE(r.ok()) << r.describe();
    }
    if (c.ending == Ending::SessionEnded) {
        ASSERT_TRUE(server.endSession(connection));
    } else if (c.ending == Ending::ServerKilled) {
        server.kill();
    }
    if (*c.call) {
        odbc::Statement s(connection);
        r = s.execDirect(c.call);
    } else {
        r = connection.commit();
    }
    ASSERT_FALSE(r.ok()) << "the call did not fail";
    EXPECT_EQ(odbc::connectionLost(r), c.lost) << r.describe();
    connection.rollback();
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConnectionLost, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct ReconnectCase {
    const char* label;
    Dbms dbms;
    bool autoCommit;
};

void PrintTo(const ReconnectCase& c, std::ostream* out) { *out << c.label; }

const ReconnectCase kReconnectCases[] = {
    {"PostgreSQL", Dbms::PostgreSQL, false},
    {"PostgreSQL_AutoCommit", Dbms::PostgreSQL, true},
    {"MariaDB", Dbms::MariaDB, false},
    {"MariaDB_AutoCommit", Dbms::MariaDB, true},
};

class TransactionReconnect : public ::testing::TestWithParam<ReconnectCase> {};

// The transaction object found its connection gone: Reconnect makes it again as Connect made it, in
// the same commit mode; while the server is down it says why and stays lost; it never takes the
// connection from a retrieval that holds it.
TEST_P(TransactionReconnect, ConnectsAgainAsBeforeOrSaysWhy) {
    const ReconnectCase& c = GetParam();
    VictimServer server(c.dbms);
    ASSERT_TRUE(server.start());
    grid::Transaction t;
    t.DBMS = "ODBC";
    t.DBParm = grid::dbparmOf(QString::fromStdString(server.connectString()));
    t.AutoCommit = c.autoCommit;
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    auto run = [&](const std::string& sql) {
        odbc::Statement s(*t.connection());
        const odbc::Result r = s.execDirect(sql);
        t.report(r);
        return r;
    };

    ASSERT_TRUE(server.endSession(*t.connection()));
    EXPECT_FALSE(run("SELECT 1").ok());
    EXPECT_TRUE(t.connectionLost());

    server.kill();
    EXPECT_EQ(t.Reconnect(), -1);
    EXPECT_EQ(t.SQLCode, -1);
    EXPECT_FALSE(t.SQLErrText.isEmpty());
    EXPECT_FALSE(t.connected());
    EXPECT_TRUE(t.connectionLost());

    // Made after the kill: the victim's PostgreSQL, run without fsync, may lose what was written
    // just before it.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(exec(server.source(), {"CREATE TABLE t_again (id INTEGER PRIMARY KEY)"}));
    ASSERT_EQ(t.Reconnect(), 0) << t.SQLErrText.toStdString();
    EXPECT_TRUE(t.connected());
    EXPECT_FALSE(t.connectionLost());
    EXPECT_EQ(t.SQLCode, 0);
    const odbc::Result r = run("INSERT INTO t_again VALUES (1)");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(query(server.source(), "SELECT count(*) FROM t_again"), QStringList{c.autoCommit ? "1" : "0"})
        << "the commit mode of the connection made again";
    EXPECT_EQ(t.Rollback(), 0);

    QString why;
    ASSERT_TRUE(t.acquire(why)) << why.toStdString();
    EXPECT_EQ(t.Reconnect(), -1) << "a lent connection is not taken";
    EXPECT_EQ(t.SQLState, "HY010");
    t.release();
    EXPECT_TRUE(t.connected());
}

INSTANTIATE_TEST_SUITE_P(Drivers, TransactionReconnect, ::testing::ValuesIn(kReconnectCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace faults
