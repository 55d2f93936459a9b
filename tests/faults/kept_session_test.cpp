// A retrieval given up on a server that stopped answering: the transaction keeps the session, still
// inside the driver, and answers busy() at once meanwhile; once the driver's call returns, the
// session's own end report lets the connection go and ends the read's transaction, without waiting
// for a call on the transaction to find it.
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "scripted_dialogs.h"
#include "victim_server.h"

namespace faults {
namespace {

using namespace std::chrono_literals;

constexpr int kRows = 3000;
constexpr auto kBound = 10s;
const char* const kSecondFetch = "SAVEPOINT _EXEC_SVP";  // psqlODBC's next fetch through its cursor

class KeptSession : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<VictimServer>(Dbms::PostgreSQL);
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(exec(server->source(), {"CREATE TABLE t_kept (id INTEGER PRIMARY KEY, label VARCHAR(40) NOT NULL)",
                                            "INSERT INTO t_kept SELECT i, 'row ' || i FROM generate_series(1, " +
                                                QString::number(kRows) + ") i"}));
        relay = std::make_unique<Relay>(*server, Relay::Rule{"never sent", false, Relay::Action::Kill});
        sqlca.DBMS = QStringLiteral("ODBC");
        sqlca.AutoCommit = false;
        sqlca.DBParm = grid::dbparmOf(QString::fromStdString("DSN=" + relay->dsn() + ";UID=" + server->login().uid +
                                                             ";PWD=" + server->login().pwd + ";"));
        ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText.toStdString();
        grid = std::make_unique<grid::DataGrid>(dialogs);
        QString error;
        const QString syntax = sqlca.SyntaxFromSQL(QStringLiteral("SELECT id, label FROM t_kept ORDER BY id"),
                                                   QStringLiteral("Style(Type=Grid)"), error);
        ASSERT_FALSE(syntax.isEmpty()) << error.toStdString();
        ASSERT_EQ(grid->Create(syntax, error), 1) << error.toStdString();
        ASSERT_EQ(grid->SetTransObject(sqlca), 1);
    }
    void TearDown() override {
        if (server && server->frozen()) server->thaw();
        grid.reset();
    }

    // The server's sessions other than the asking one that are not idle: a statement running, or a
    // transaction left open.
    std::string busySessions() const {
        const QStringList rows = query(
            server->source(),
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
            "AND backend_type = 'client backend' AND state <> 'idle'");
        return rows.empty() ? "?" : rows.front().toStdString();
    }

    std::unique_ptr<VictimServer> server;
    std::unique_ptr<Relay> relay;
    ScriptedDialogs dialogs;
    grid::Transaction sqlca;
    std::unique_ptr<grid::DataGrid> grid;
};

TEST_F(KeptSession, BusyAnswersAtOnceWhileStuckAndTheEndReportLetsTheConnectionGo) {
    ASSERT_EQ(busySessions(), "0");
    // Frozen at the second fetch; cancelled once the freeze has held a while, so the cancel is given up.
    relay->arm({kSecondFetch, false, Relay::Action::Freeze, 0});
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, grid.get(), [&] {
        if (!relay->fired()) return;
        watch.stop();
        QTimer::singleShot(300, grid.get(), [&] { grid->DBCancel(); });
    });
    const QMetaObject::Connection watchOnStart =
        QObject::connect(grid.get(), &grid::DataGrid::retrievestart, &watch, qOverload<>(&QTimer::start));
    long retrieved = 0;
    {
        Watchdog watchdog(*server, kBound);
        retrieved = grid->Retrieve();
        watchdog.disarm();
        ASSERT_FALSE(watchdog.fired()) << "the retrieval did not end after the cancel";
    }
    // Only the first retrieval is cancelled: on a busy machine the last one can outlast the delay.
    QObject::disconnect(watchOnStart);
    ASSERT_TRUE(relay->fired());
    ASSERT_TRUE(server->frozen());
    EXPECT_EQ(grid->errorText(), "The server has not answered the cancel; its connection is busy until it does.");
    EXPECT_EQ(retrieved, grid->RowCount());
    EXPECT_TRUE(dialogs.shown().empty()) << "a cancel is no error";

    // The worker still sits in the driver: every answer comes at once, the watchdog never needed.
    {
        Watchdog watchdog(*server, kBound);
        struct Refused {
            const char* call;
            std::function<long()> make;
        };
        const Refused refused[] = {
            {"Commit", [&] { return static_cast<long>(sqlca.Commit()); }},
            {"Rollback", [&] { return static_cast<long>(sqlca.Rollback()); }},
            {"Retrieve", [&] { return grid->Retrieve(); }},
        };
        EXPECT_TRUE(sqlca.busy());
        for (const Refused& r : refused) {
            SCOPED_TRACE(r.call);
            EXPECT_EQ(r.make(), -1);
            EXPECT_TRUE(sqlca.busy());
        }
        EXPECT_EQ(sqlca.SQLState, "HY010");
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "a call on the busy transaction waited for the stuck worker";
    }
    EXPECT_EQ(grid->RowCount(), retrieved) << "a refused Retrieve left the rows as they were";

    // Answering again, the server ends the call; with only the event loop turning, the kept session
    // gives the connection back and the read's transaction ends.
    server->thaw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return busySessions() == "0"; }, 8000))
        << "the ended read still holds the server's session: " << busySessions();
    EXPECT_FALSE(sqlca.busy());
    EXPECT_EQ(grid->Retrieve(), kRows) << grid->errorText().toStdString();
    EXPECT_EQ(grid->GetItemString(kRows, 2), "row 3000");
}

}  // namespace
}  // namespace faults
