// Whatever is typed as a user id or password reaches the driver as that value and nothing else: it
// cannot choose another database, driver or file, in the connect dialog or in the transaction object.
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>
#include <unistd.h>

#include "qt_printers.h"

#include "app_fixture.h"
#include "source.h"
#include "grid/transaction.h"
#include "odbc/core/connect_string.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/w_connect.h"
#include "runtime/list_box.h"
#include "table/w_table.h"

namespace {

// --- Which way a login goes -------------------------------------------------------------------------

struct RouteCase {
    const char* label;
    const char* connectString;
    bool driverKeepsBraces;
    odbc::LoginRoute expected;
    bool asksTheDriver;
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.label; }

using odbc::LoginRoute;

const RouteCase kRoutes[] = {
    {"PlainLogin", "DSN=a;UID=u;PWD=p;", false, LoginRoute::DriverConnect, false},
    {"BracedButPlainValue", "DSN=a;UID={u};PWD={p};", false, LoginRoute::DriverConnect, false},
    {"SemicolonInTheUserId", "DSN=a;UID={x;Database=/tmp/f};PWD=;", false, LoginRoute::Connect, true},
    {"SemicolonForADriverThatKeepsBraces", "DSN=a;UID={x;Database=/tmp/f};PWD=;", true, LoginRoute::DriverConnect, true},
    {"DoubledBraceInThePassword", "DSN=a;UID=u;PWD={a}}b};", false, LoginRoute::Connect, true},
    {"BlankInTheUserId", "dsn=a;uid={two words};", false, LoginRoute::Connect, true},
    {"NoLoginAtAll", "DSN=a", false, LoginRoute::DriverConnect, false},
    {"BracedDataSourceName", "DSN={odd;name};UID=u;PWD=p;", false, LoginRoute::Connect, true},
    {"DataSourceNameWithABlank", "DSN=My Data;UID=u;PWD=p;", false, LoginRoute::DriverConnect, false},
    {"UserIdNamedTwice", "DSN=a;UID=u;UID={x;y};", false, LoginRoute::Refused, true},
    {"MoreThanADataSource", "DSN=a;UID=u;CONN_TIMEOUT=3;PWD={p;q}", false, LoginRoute::Refused, true},
    {"DriverStringWithABracedLogin", "DRIVER={SQLite3};Database=/tmp/x.db;UID={x;Database=/tmp/f};", false,
     LoginRoute::Refused, true},
    {"DriverStringForADriverThatKeepsBraces", "DRIVER={MariaDB Unicode};UID={x;y};", true, LoginRoute::DriverConnect,
     true},
    {"DriverStringWithAPlainLogin", "DRIVER={PostgreSQL Unicode};Servername=h;UID=u;PWD={a b};", false,
     LoginRoute::DriverConnect, false},
    {"BraceLeftOpen", "DSN=a;UID={x;Database=/tmp/f", false, LoginRoute::Malformed, false},
    {"AttributeWithoutEquals", "DSN=a;UID", false, LoginRoute::Malformed, false},
};

class Route : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Route, SendsATypedValueOnlyWhereItCannotCarryAttributes) {
    bool asked = false;
    const LoginRoute route = odbc::loginRouteOf(GetParam().connectString, [&] {
        asked = true;
        return GetParam().driverKeepsBraces;
    });
    EXPECT_EQ(route, GetParam().expected);
    EXPECT_EQ(asked, GetParam().asksTheDriver) << "the driver list is read only when a value needs braces";
}

INSTANTIATE_TEST_SUITE_P(Strings, Route, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DriverOfADataSource, IsFoundThroughTheDriverManagerAndOnlyMariaDbTakesTheBracedForm) {
    struct Case {
        const char* dsn;
        std::string library;
        bool braced;
    };
    odbc::Environment env;
    ASSERT_TRUE(env.valid());
    for (const Case& c : {Case{sqlite().dsn, SQLITE3_ODBC_DRIVER, false},
                          Case{postgres().dsn, PSQL_ODBC_DRIVER, false},
                          Case{mariadb().dsn, MARIADB_ODBC_DRIVER, true}, Case{"No Such Source", "", false}}) {
        const std::string library = env.driverLibraryOf(c.dsn);
        EXPECT_EQ(library, c.library) << c.dsn;
        EXPECT_EQ(odbc::prefersBracedLogin(library), c.braced) << c.dsn;
    }
    EXPECT_EQ(env.driverLibrary(testenv::kMariaDbDriver), MARIADB_ODBC_DRIVER);
    EXPECT_TRUE(odbc::prefersBracedLogin("libmaodbc.so"));
    EXPECT_FALSE(odbc::prefersBracedLogin("/opt/libmaodbc/libsqlite3odbc.so"));
}

// --- Typed logins against the three drivers ---------------------------------------------------------

// {uid} and {pwd} stand for the data source's real login, {other} for a database the login could
// reach if it chose one, {file} for a path no connect may create.
struct TypedCase {
    const char* label;
    const char* uid;
    const char* pwd;
    // The servers accept only the real login; SQLite takes any.
    bool realLogin;
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.label; }

const TypedCase kTyped[] = {
    {"TheRealLogin", "{uid}", "{pwd}", true},
    {"DatabaseInTheUserId", "{uid};Database={other}", "{pwd}", false},
    {"DatabaseInThePassword", "{uid}", "{pwd};Database={other}", false},
    {"BraceClosedEarlyInTheUserId", "{uid}}};Database={other};UID={uid}", "{pwd}", false},
    {"BraceOpenedInThePassword", "{uid}", "{{pwd};Database={other}", false},
    {"AnotherDriver", "{uid};Driver=SQLite3;Database={file}", "{pwd}", false},
    {"QuotesAroundAnAttribute", "{uid}", "{pwd}';Database={other};PWD='{pwd}", false},
    {"AttributeNamesAsTheValue", "UID={uid};PWD={pwd};DSN=x", "DATABASE={other}", false},
    {"AFileDataSourceToSave", "{uid};SAVEFILE={file}", "{pwd}", false},
    {"AFileDataSourceToRead", "{uid}", "{pwd};FILEDSN={file}", false},
};

std::string replaced(std::string text, const std::string& key, const std::string& value) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// The database each server's login could reach besides its own.
std::string otherDatabaseOf(const Source& source) {
    if (source.dbms == Dbms::PostgreSQL) return "postgres";
    if (source.dbms == Dbms::MariaDB) return "information_schema";
    return {};
}

class TypedLogin : public ::testing::TestWithParam<std::tuple<Source, TypedCase>> {
protected:
    void SetUp() override {
        // Short: the servers cut a long user name before they name it in their refusal.
        std::size_t index = 0;
        while (std::string(kTyped[index].label) != std::get<1>(GetParam()).label) ++index;
        stem_ = "mv" + std::to_string(getpid()) + "-" + std::to_string(index);
        file_ = "/tmp/" + stem_ + ".sqlite";
        const std::string other = sqlite() ? file_ : otherDatabaseOf(source());
        const testenv::Login login = source().login();
        const auto fill = [&](std::string text) {
            text = replaced(text, "{uid}", login.uid);
            text = replaced(text, "{pwd}", login.pwd);
            text = replaced(text, "{other}", other);
            return replaced(text, "{file}", file_);
        };
        uid_ = fill(std::get<1>(GetParam()).uid);
        pwd_ = fill(std::get<1>(GetParam()).pwd);
        removeMade();
    }
    void TearDown() override { removeMade(); }

    // Every file named after the path, whatever a driver made of the value around it ("path}", say).
    std::vector<std::string> made() const {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
            if (entry.path().filename().string().rfind(stem_, 0) == 0)
                paths.push_back(entry.path().string());
        return paths;
    }
    void removeMade() const {
        for (const std::string& path : made())
            std::filesystem::remove(path);
    }

    const Source& source() const { return std::get<0>(GetParam()); }
    bool sqlite() const { return source().dbms == Dbms::SQLite; }
    bool reaches() const { return sqlite() || std::get<1>(GetParam()).realLogin; }

    // The connection is to the data source's own database, and nothing was made on the side.
    void expectTheConfiguredDatabase(odbc::Connection* connection) {
        ASSERT_NE(connection, nullptr);
        std::string database;
        ASSERT_TRUE(connection->getInfo(SQL_DATABASE_NAME, database).ok());
        EXPECT_EQ(QString::fromStdString(database), source().database());
    }
    void expectNothingMade() {
        const std::vector<std::string> paths = made();
        EXPECT_TRUE(paths.empty()) << paths.front() << " was made by the connect";
    }
    // A refused login says why, without the password.
    void expectAClearRefusal(const QString& text) {
        EXPECT_FALSE(text.trimmed().isEmpty());
        if (!pwd_.empty()) {
            EXPECT_FALSE(text.contains(QString::fromStdString(pwd_))) << "the password is shown: " << text.toStdString();
        }
    }

    std::string uid_, pwd_, stem_, file_;
};

TEST_P(TypedLogin, TheConnectDialogReachesTheDataSourcesDatabaseOrSaysWhy) {
    AppFixture f;
    f.menu().m_file.m_connect->Clicked();
    WConnect* dialog = f.state().w_connect;
    ASSERT_NE(dialog, nullptr);
    const auto hits = dialog->lb_dsn->findItems(source().dsn, Qt::MatchExactly);
    ASSERT_EQ(hits.size(), 1);
    dialog->lb_dsn->setCurrentItem(hits.front());
    dialog->sle_uid->setText(QString::fromStdString(uid_));
    dialog->sle_pwd->setText(QString::fromStdString(pwd_));
    dialog->cb_connect->click();
    const auto boxes = f.dialogs.messageBoxes();
    if (reaches()) {
        EXPECT_TRUE(boxes.empty()) << boxes.front().title.toStdString() << ": " << boxes.front().text.toStdString();
        ASSERT_NE(f.state().w_table, nullptr);
        EXPECT_EQ(f.state().w_table->windowTitle(),
                  "Connected as " + QString::fromStdString(uid_) + "@" + source().database());
        expectTheConfiguredDatabase(f.state().SQLCA.connection());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].title.startsWith("SQLConnect ODBC : ")) << boxes[0].title.toStdString();
        expectAClearRefusal(boxes[0].text);
        // The server was asked about the user id as typed, whole.
        EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(uid_))) << boxes[0].text.toStdString();
        EXPECT_EQ(f.state().w_table, nullptr);
        EXPECT_FALSE(f.state().SQLCA.connected());
    }
    expectNothingMade();
}

TEST_P(TypedLogin, TheTransactionObjectReachesTheDataSourcesDatabaseOrSaysWhy) {
    grid::Transaction sqlca;
    sqlca.DBMS = "ODBC";
    // As the connect dialog writes it.
    sqlca.DBParm = grid::dbparmOf(QString::fromStdString(
        "DSN=" + odbc::connectValue(source().dsn, odbc::kDsnSpecials) + ";UID=" + odbc::connectValue(uid_) +
        ";PWD=" + odbc::connectValue(pwd_) + ";"));
    const int rc = sqlca.Connect();
    if (reaches()) {
        ASSERT_EQ(rc, 0) << sqlca.SQLErrText.toStdString();
        expectTheConfiguredDatabase(sqlca.connection());
        EXPECT_EQ(sqlca.Disconnect(), 0);
    } else {
        EXPECT_EQ(rc, -1);
        EXPECT_FALSE(sqlca.connected());
        expectAClearRefusal(sqlca.SQLErrText);
        EXPECT_TRUE(sqlca.SQLErrText.contains(QString::fromStdString(uid_))) << sqlca.SQLErrText.toStdString();
    }
    expectNothingMade();
}

INSTANTIATE_TEST_SUITE_P(Drivers, TypedLogin,
                         ::testing::Combine(::testing::Values(sqlite(), postgres(), mariadb()),
                                            ::testing::ValuesIn(kTyped)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
                         });

}  // namespace
