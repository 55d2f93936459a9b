// A server that dies while a login is under way, at each step of it: the connect fails at once with
// the driver's reason, in the connect dialog and in the transaction object, and works again once the
// server is back.
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "app_fixture.h"
#include "grid/transaction.h"
#include "odbc/w_connect.h"
#include "qt_printers.h"
#include "runtime/list_box.h"
#include "table/w_table.h"
#include "victim_server.h"

namespace faults {
namespace {

using namespace std::chrono_literals;

enum class Step {
    NotRunning,       // killed before the connect
    FrozenAtTheDoor,  // stopped: the kernel takes the connection, nobody answers; then killed
    DuringTheLogin,   // killed as the client answers the server's first message
    AfterTheLogin,    // killed as the driver sets up the session the login opened
};

struct ConnectCase {
    const char* label;
    Dbms dbms;
    Step step;
    // What the driver's reason says, in part.
    const char* says;
};

void PrintTo(const ConnectCase& c, std::ostream* out) { *out << c.label; }

// The first statement each driver sends once logged in.
const char* sessionSetup(Dbms dbms) { return dbms == Dbms::PostgreSQL ? "SET DateStyle" : "SET SESSION SQL_AUTO_IS_NULL"; }

const ConnectCase kCases[] = {
    {"PostgreSQL_NotRunning", Dbms::PostgreSQL, Step::NotRunning, "Connection refused"},
    {"PostgreSQL_FrozenAtTheDoor", Dbms::PostgreSQL, Step::FrozenAtTheDoor, "server closed the connection unexpectedly"},
    {"PostgreSQL_DuringTheLogin", Dbms::PostgreSQL, Step::DuringTheLogin, "server closed the connection unexpectedly"},
    {"PostgreSQL_AfterTheLogin", Dbms::PostgreSQL, Step::AfterTheLogin, "server closed the connection unexpectedly"},
    {"MariaDB_NotRunning", Dbms::MariaDB, Step::NotRunning, "Can't connect to server"},
    {"MariaDB_FrozenAtTheDoor", Dbms::MariaDB, Step::FrozenAtTheDoor, "Lost connection to server"},
    {"MariaDB_DuringTheLogin", Dbms::MariaDB, Step::DuringTheLogin, "Lost connection to server"},
    {"MariaDB_AfterTheLogin", Dbms::MariaDB, Step::AfterTheLogin, "Lost connection to server"},
};

// Generous against a loaded machine, far below a hang; the login timeout is 15 s.
constexpr auto kBound = 12s;

class ConnectFault : public ::testing::TestWithParam<ConnectCase> {
protected:
    void SetUp() override {
        server = std::make_unique<VictimServer>(GetParam().dbms);
        ASSERT_TRUE(server->start());
        if (GetParam().step == Step::DuringTheLogin)
            relay = std::make_unique<Relay>(*server, Relay::Rule{"", true, Relay::Action::Kill});
        if (GetParam().step == Step::AfterTheLogin)
            relay = std::make_unique<Relay>(*server, Relay::Rule{sessionSetup(GetParam().dbms), true, Relay::Action::Kill});
    }

    std::string dsn() const { return relay ? relay->dsn() : server->dsn(); }

    // Runs connect with the fault of the case set up around it.
    void withTheFault(const std::function<void()>& connect) {
        if (GetParam().step == Step::NotRunning) server->kill();
        std::unique_ptr<Frozen> frozen;
        std::thread doorman;
        if (GetParam().step == Step::FrozenAtTheDoor) {
            frozen = std::make_unique<Frozen>(*server);
            doorman = std::thread([this] {
                // Killed once the client waits at the door, not before it got there.
                waitFor([this] { return acceptQueue(server->port()) > 0; }, 10s);
                server->kill();
            });
        }
        Watchdog watchdog(*server, kBound);
        connect();
        watchdog.disarm();
        if (doorman.joinable()) doorman.join();
        EXPECT_FALSE(watchdog.fired()) << "the connect did not return while the server was gone";
        EXPECT_FALSE(server->running());
        if (relay) {
            EXPECT_TRUE(relay->fired());
        }
    }

    std::unique_ptr<VictimServer> server;
    std::unique_ptr<Relay> relay;
};

TEST_P(ConnectFault, TheTransactionObjectFailsWithTheDriversReasonAndConnectsOnceTheServerIsBack) {
    grid::Transaction sqlca;
    sqlca.DBMS = "ODBC";
    sqlca.DBParm = QString::fromStdString("Connectstring='DSN=" + dsn() + ";UID=" + server->login().uid + ";PWD=" +
                                          server->login().pwd + ";'");
    withTheFault([&] { EXPECT_EQ(sqlca.Connect(), -1); });
    EXPECT_FALSE(sqlca.connected());
    EXPECT_EQ(sqlca.SQLCode, -1);
    EXPECT_FALSE(sqlca.SQLState.isEmpty());
    EXPECT_TRUE(sqlca.SQLErrText.contains(GetParam().says)) << sqlca.SQLErrText.toStdString();

    ASSERT_TRUE(server->start());
    ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText.toStdString();
    EXPECT_EQ(sqlca.SQLCode, 0);
}

TEST_P(ConnectFault, TheConnectDialogSaysWhyStaysOpenAndConnectsOnceTheServerIsBack) {
    AppFixture f;
    f.menu().m_file.m_connect->Clicked();
    WConnect* dialog = f.state().w_connect;
    ASSERT_NE(dialog, nullptr);
    const auto hits = dialog->lb_dsn->findItems(QString::fromStdString(dsn()), Qt::MatchExactly);
    ASSERT_EQ(hits.size(), 1);
    dialog->lb_dsn->setCurrentItem(hits.front());
    dialog->sle_uid->setText(QString::fromStdString(server->login().uid));
    dialog->sle_pwd->setText(QString::fromStdString(server->login().pwd));
    withTheFault([&] { dialog->cb_connect->click(); });
    const auto boxes = f.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].title.startsWith("SQLConnect ODBC : ")) << boxes[0].title.toStdString();
    EXPECT_GT(boxes[0].title.size(), QString("SQLConnect ODBC : ").size()) << "the title names the SQLSTATE";
    EXPECT_TRUE(boxes[0].text.contains(GetParam().says)) << boxes[0].text.toStdString();
    EXPECT_EQ(f.state().w_connect, dialog);
    EXPECT_EQ(f.state().w_table, nullptr);
    EXPECT_FALSE(f.state().SQLCA.connected());

    ASSERT_TRUE(server->start());
    f.dialogs.clear();
    dialog->cb_connect->click();
    EXPECT_TRUE(f.dialogs.shown().empty()) << f.dialogs.shown().front().message.title.toStdString() << ": "
                                           << f.dialogs.shown().front().message.text.toStdString();
    EXPECT_NE(f.state().w_table, nullptr);
    EXPECT_TRUE(f.state().SQLCA.connected());
}

INSTANTIATE_TEST_SUITE_P(Steps, ConnectFault, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace faults
