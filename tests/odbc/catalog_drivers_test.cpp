// Connect and open on every real driver: what the picker lists, what it titles, which SELECT it builds,
// and that the server accepts that SELECT.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "app_fixture.h"
#include "source.h"
#include "odbc/w_connect.h"
#include "runtime/list_box.h"
#include "table/w_table.h"

namespace {

struct ProbeSheet : runtime::Window {
    explicit ProbeSheet(AppState& s) : select(s.gs_sqlselect) { Resize(2661, 1225); }
    QString select;
};

// One session of the program on one data source: connect through the dialog, open from the picker.
class CatalogSession : public ::testing::Test {
protected:
    explicit CatalogSession(const Source& s) : source(s) {}
    void SetUp() override {
        login = source.login();
        f.state().newTableSheet = [this]() -> runtime::Window* {
            auto* sheet = new ProbeSheet(f.state());
            opened << sheet;
            return sheet;
        };
    }
    void exec(const QStringList& statements) {
        for (const QString& sql : statements) {
            ASSERT_TRUE(::exec(source, {sql}));
        }
    }
    WTable* connect() {
        f.menu().m_file.m_connect->Clicked();
        WConnect* dialog = f.state().w_connect;
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return nullptr;
        const auto hits = dialog->lb_dsn->findItems(source.dsn, Qt::MatchExactly);
        EXPECT_EQ(hits.size(), 1);
        if (hits.isEmpty())
            return nullptr;
        dialog->lb_dsn->setCurrentItem(hits.front());
        dialog->sle_uid->setText(QString::fromStdString(login.uid));
        dialog->sle_pwd->setText(QString::fromStdString(login.pwd));
        dialog->cb_connect->click();
        return f.state().w_table;
    }
    // Opens a listed table and returns the SELECT the picker built for it.
    QString open(WTable* picker, const QString& shown) {
        const auto hits = picker->lb_table->findItems(shown, Qt::MatchExactly);
        EXPECT_EQ(hits.size(), 1) << shown.toStdString();
        if (hits.isEmpty())
            return {};
        picker->lb_table->setCurrentItem(hits.front());
        const qsizetype before = opened.size();
        picker->cb_open->click();
        EXPECT_EQ(opened.size(), before + 1);
        return opened.size() > before ? opened.back()->select : QString();
    }
    void expectRuns(const QString& select) {
        EXPECT_TRUE(::exec(source, {select}));
    }

    Source source;
    testenv::Login login;
    AppFixture f;
    QList<ProbeSheet*> opened;
    const QString n = uniqueSuffix();
};

class CatalogOnDriver : public CatalogSession, public ::testing::WithParamInterface<Source> {
protected:
    CatalogOnDriver() : CatalogSession(GetParam()) {}
};

TEST_P(CatalogOnDriver, ThePickerListsTablesAndViewsAndIsTitledWithUserAndDatabase) {
    exec({"CREATE TABLE plain_" + n + " (c1 INTEGER, c2 VARCHAR(20))",
          "CREATE VIEW view_" + n + " AS SELECT c1 FROM plain_" + n});
    WTable* picker = connect();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(f.dialogs.shown().empty());
    EXPECT_EQ(picker->lb_table->findItems("plain_" + n, Qt::MatchExactly).size(), 1);
    EXPECT_EQ(picker->lb_table->findItems("view_" + n, Qt::MatchExactly).size(), 1);
    EXPECT_EQ(picker->st_ntab->text(), "Number of tables : " + QString::number(picker->lb_table->TotalItems()));
    EXPECT_EQ(picker->windowTitle(), "Connected as " + QString::fromStdString(login.uid) + "@" + source.database());
    EXPECT_TRUE(f.state().SQLCA.connected()) << f.state().SQLCA.SQLErrText.toStdString();
    EXPECT_EQ(open(picker, "plain_" + n), "SELECT c1,c2 FROM plain_" + n);
    EXPECT_EQ(open(picker, "view_" + n), "SELECT c1 FROM view_" + n);
    exec({"DROP VIEW view_" + n, "DROP TABLE plain_" + n});
}

TEST_P(CatalogOnDriver, AwkwardNamesAreQuotedSoTheirSelectRuns) {
    const QString q = source.dbms == Dbms::MariaDB ? "`" : "\"";
    const QString table = "Order Items " + n;
    const QString unicode = QString::fromUtf8("Größe_ÅÉ_") + n;
    exec({"CREATE TABLE " + q + table + q + " (" + q + "order id" + q + " INTEGER, " + q + "select" + q +
              " VARCHAR(10), " + q + "MixedCase" + q + " INTEGER)",
          "CREATE TABLE " + q + unicode + q + " (" + q + QString::fromUtf8("Straße") + q + " VARCHAR(10))"});
    WTable* picker = connect();
    ASSERT_NE(picker, nullptr);
    const QString awkward = open(picker, table);
    EXPECT_TRUE(awkward.startsWith("SELECT " + q + "order id" + q + "," + q + "select" + q + ","))
        << awkward.toStdString();
    expectRuns(awkward);
    const QString nonAscii = open(picker, unicode);
    EXPECT_EQ(nonAscii, "SELECT " + q + QString::fromUtf8("Straße") + q + " FROM " + q + unicode + q);
    expectRuns(nonAscii);
    exec({"DROP TABLE " + q + table + q, "DROP TABLE " + q + unicode + q});
}

TEST_P(CatalogOnDriver, ALongTableNameIsListedWholeAndOpens) {
    const QString q = source.dbms == Dbms::MariaDB ? "`" : "\"";
    // As long as each server allows: PostgreSQL cuts names at 63 bytes, MariaDB at 64 characters.
    const int room = source.dbms == Dbms::SQLite ? 300 : 60;
    const QString name = ("t" + n + "_" + QString(300, 'x')).left(room);
    exec({"CREATE TABLE " + q + name + q + " (c1 INTEGER)", "CREATE TABLE after_" + n + " (c1 INTEGER)"});
    WTable* picker = connect();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->lb_table->findItems(name, Qt::MatchExactly).size(), 1);
    EXPECT_EQ(picker->lb_table->findItems("after_" + n, Qt::MatchExactly).size(), 1) << "the list goes on";
    expectRuns(open(picker, name));
    exec({"DROP TABLE " + q + name + q, "DROP TABLE after_" + n});
}

// SQLite has no login to refuse.
class LoginOnServer : public CatalogOnDriver {};

TEST_P(LoginOnServer, ARefusedLoginIsReportedWithTheDriversState) {
    login.pwd = "not the password;DRIVER=SQLite3";
    connect();
    const auto boxes = f.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].title.startsWith("SQLConnect ODBC : ")) << boxes[0].title.toStdString();
    EXPECT_EQ(boxes[0].title.size(), QString("SQLConnect ODBC : ").size() + 5);
    EXPECT_FALSE(boxes[0].text.contains("not the password"));
    EXPECT_EQ(f.state().w_table, nullptr);
    EXPECT_NE(f.state().w_connect, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CatalogOnDriver, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(Servers, LoginOnServer, ::testing::Values(postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// Tables outside the current schema (PostgreSQL) or database (MariaDB) are listed qualified and open.
struct PostgresSession : CatalogSession {
    PostgresSession() : CatalogSession(postgres()) {}
};
struct MariaDbSession : CatalogSession {
    MariaDbSession() : CatalogSession(mariadb()) {}
};

TEST_F(PostgresSession, TablesOfAnotherSchemaAndMixedCaseNamesOpen) {
    const QString schema = "other_" + n;
    exec({"CREATE SCHEMA " + schema, "CREATE TABLE " + schema + ".t_" + n + " (c1 INTEGER)",
          "CREATE TABLE \"Mixed" + n + "\" (\"CamelCol\" INTEGER, plain INTEGER)"});
    WTable* picker = connect();
    ASSERT_NE(picker, nullptr);
    const QString other = open(picker, schema + ".t_" + n);
    EXPECT_EQ(other, "SELECT c1 FROM " + schema + ".t_" + n);
    expectRuns(other);
    const QString mixed = open(picker, "Mixed" + n);
    EXPECT_EQ(mixed, "SELECT \"CamelCol\",plain FROM \"Mixed" + n + "\"");
    expectRuns(mixed);
    exec({"DROP SCHEMA " + schema + " CASCADE", "DROP TABLE \"Mixed" + n + "\""});
}

TEST_F(MariaDbSession, TablesOfAnotherDatabaseOpen) {
    const QString database = "other_" + n;
    exec({"CREATE DATABASE " + database, "CREATE TABLE " + database + ".t_" + n + " (c1 INTEGER)"});
    WTable* picker = connect();
    ASSERT_NE(picker, nullptr);
    const QString select = open(picker, database + ".t_" + n);
    EXPECT_EQ(select, "SELECT c1 FROM " + database + ".t_" + n);
    expectRuns(select);
    exec({"DROP DATABASE " + database});
}

}  // namespace
