// A server that accepts the connection and then never answers must not hang the program: Connect fails
// within the login timeout with the driver's error.
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/app_state.h"
#include "grid/transaction.h"
#include "odbc/core/connect_string.h"
#include "odbc/f_sqlerror.h"
#include "odbc_test_env.h"
#include "scripted_dialogs.h"

namespace {

// Listens on a loopback port; the kernel completes the handshake, nobody ever speaks.
class SilentServer {
public:
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 16);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct TimeoutCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> (*keys)(int port);
    // A login that needs braces takes another way to the driver; the timeout must hold on it too.
    const char* uid = "u";
    const char* pwd = "p";
};

std::vector<std::pair<std::string, std::string>> postgresKeys(int port) {
    return {{"Driver", testenv::kPostgresDriver}, {"Servername", "127.0.0.1"}, {"Port", std::to_string(port)},
            {"Database", "nothing"}};
}
std::vector<std::pair<std::string, std::string>> mariaDbKeys(int port) {
    return {{"Driver", testenv::kMariaDbDriver}, {"SERVER", "127.0.0.1"}, {"PORT", std::to_string(port)},
            {"DATABASE", "nothing"}};
}

class SilentServerLogin : public ::testing::TestWithParam<TimeoutCase> {};

// Generous against a busy machine, far below a hang.
constexpr qint64 kBoundMs = 40'000;

TEST_P(SilentServerLogin, TheCatalogConnectGivesUpWithTheDriversError) {
    SilentServer server;
    const std::string name = "Silent " + std::to_string(server.port());
    testenv::ScopedDsn dsn(name, GetParam().keys(server.port()));
    ScriptedDialogs dialogs;
    AppState state(dialogs);
    ASSERT_GE(state.odbc.SQLAllocEnv(), 0);
    ASSERT_GE(state.odbc.SQLAllocConnect(), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_LT(state.odbc.SQLConnect(QString::fromStdString(name), GetParam().uid, GetParam().pwd), 0);
    EXPECT_LT(clock.elapsed(), kBoundMs);
    f_sqlerror(state, "SQLConnect");
    ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
    const QString text = dialogs.messageBoxes()[0].text;
    EXPECT_FALSE(text.contains("Data source name not found")) << text.toStdString();
    EXPECT_FALSE(text.trimmed().isEmpty());
}

TEST_P(SilentServerLogin, TheTransactionObjectGivesUpWithTheDriversError) {
    SilentServer server;
    const std::string name = "Silent " + std::to_string(server.port());
    testenv::ScopedDsn dsn(name, GetParam().keys(server.port()));
    grid::Transaction sqlca;
    sqlca.DBMS = "ODBC";
    sqlca.DBParm = grid::dbparmOf(QString::fromStdString("DSN=" + name + ";UID=" + odbc::connectValue(GetParam().uid) +
                                                         ";PWD=" + odbc::connectValue(GetParam().pwd) + ";"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(sqlca.Connect(), -1);
    EXPECT_LT(clock.elapsed(), kBoundMs);
    EXPECT_FALSE(sqlca.SQLErrText.contains("Data source name not found")) << sqlca.SQLErrText.toStdString();
    EXPECT_FALSE(sqlca.SQLErrText.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, SilentServerLogin,
                         ::testing::Values(TimeoutCase{"PostgreSQL", postgresKeys}, TimeoutCase{"MariaDB", mariaDbKeys},
                                           TimeoutCase{"PostgreSQL_BracedLogin", postgresKeys, "u;Database=x", "p}"},
                                           TimeoutCase{"MariaDB_BracedLogin", mariaDbKeys, "u;Database=x", "p}"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
