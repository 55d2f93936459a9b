#include <gtest/gtest.h>

#include "qt_printers.h"

#include "source.h"
#include "grid/transaction.h"
#include "odbc/core/connect_string.h"

namespace {

struct ValueCase {
    const char* typed;
    const char* inString;
};

class TypedValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TypedValue, IsBracedWheneverItCouldChangeTheConnection) {
    EXPECT_EQ(odbc::connectValue(GetParam().typed), GetParam().inString);
    // Whatever was typed comes back out of the string unchanged, as the one attribute it was.
    const std::string connect = "DSN=x;PWD=" + odbc::connectValue(GetParam().typed) + ";UID=u;";
    EXPECT_EQ(odbc::connectAttribute(connect, "PWD").value_or("<missing>"), GetParam().typed);
    EXPECT_EQ(odbc::connectAttribute(connect, "UID").value_or("<missing>"), "u");
    EXPECT_FALSE(odbc::connectAttribute(connect, "DRIVER").has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedValue, ::testing::Values(
    ValueCase{"secret", "secret"},
    ValueCase{"", ""},
    ValueCase{"x;DRIVER=SQLite3", "{x;DRIVER=SQLite3}"},
    ValueCase{"two words", "{two words}"},
    ValueCase{"a}b", "{a}}b}"},
    ValueCase{"{braced}", "{{braced}}}"},
    ValueCase{"it's", "{it's}"},
    ValueCase{"k=v", "{k=v}"},
    ValueCase{"p\xC3\xA4ss", "p\xC3\xA4ss"}));

TEST(DataSourceName, KeepsBlanksAsTheyAreForDriversThatLookItUpLiterally) {
    EXPECT_EQ(odbc::connectValue("Marvolent Demo", odbc::kDsnSpecials), "Marvolent Demo");
    EXPECT_EQ(odbc::connectValue("odd;name", odbc::kDsnSpecials), "{odd;name}");
}

TEST(LoginTimeout, IsAddedOnceAndOneGivenIsKept) {
    struct Case {
        const char* given;
        const char* sent;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"DSN=x;UID=u;", "DSN=x;UID=u;CONN_TIMEOUT=15;"},
             {"DSN=x", "DSN=x;CONN_TIMEOUT=15;"},
             {"DSN=x;conn_timeout=3;", "DSN=x;conn_timeout=3;"},
             {"DSN=x;;CONN_TIMEOUT=3;", "DSN=x;;CONN_TIMEOUT=3;"},  // an empty attribute before it
             {";CONN_TIMEOUT=3", ";CONN_TIMEOUT=3"},
             {"PWD={a;CONN_TIMEOUT=1};", "PWD={a;CONN_TIMEOUT=1};CONN_TIMEOUT=15;"}}) {
        EXPECT_EQ(odbc::withLoginTimeout(c.given, 15), c.sent) << c.given;
    }
}

TEST(ConnectParameters, TheConnectStringIsReadOutOfItsQuotes) {
    struct Case {
        const char* dbparm;
        std::optional<QString> expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Connectstring='DSN=a;UID=b;PWD=c;'", "DSN=a;UID=b;PWD=c;"},
             {"ConnectString = 'DSN=a;PWD={it's};'", "DSN=a;PWD={it's};"},
             {"Connectstring='DSN=a;PWD={x}}';y};'", "DSN=a;PWD={x}}';y};"},
             {"Connectstring='DSN=O''Brien;UID=b;'", "DSN=O'Brien;UID=b;"},
             {"Connectstring='DSN=a;PWD={''}'", "DSN=a;PWD={''}"},
             // Lower-cased, the dotted capital I is two characters: positions after it must not move.
             {"Locale='\u0130stanbul',connectSTRING='DSN=a;'", "DSN=a;"},
             {"Connectstring='DSN=a", std::nullopt},
             {"DSN=a;UID=b", std::nullopt},
             {"", std::nullopt}}) {
        EXPECT_EQ(grid::connectStringOf(c.dbparm), c.expected) << c.dbparm;
    }
}

TEST(ConnectParameters, WhatTheConnectWindowWritesIsReadBackWhole) {
    for (const char* connect : {"DSN=a;UID=b;PWD=c;", "DSN=O'Brien's data;UID={it's};PWD={x}}'';y};",
                                "DSN={odd;'name};UID=;PWD={'};", "DRIVER={SQLite3};Database=/tmp/it's.db;", ""}) {
        const QString dbparm = grid::dbparmOf(QString::fromUtf8(connect));
        EXPECT_EQ(grid::connectStringOf(dbparm), QString::fromUtf8(connect)) << dbparm.toStdString();
        EXPECT_EQ(grid::connectStringOf(QStringLiteral("DisableBind=1,") + dbparm), QString::fromUtf8(connect));
    }
}

TEST(ConnectParameters, APasswordCannotSwitchTheDriver) {
    const testenv::Login login = postgres().login();
    grid::Transaction sqlca;
    sqlca.DBMS = "ODBC";
    const std::string evil = "x;DRIVER=SQLite3;Database=/tmp/marvolent-evil.db";
    sqlca.DBParm = QString::fromStdString("Connectstring='DSN=" + odbc::connectValue(postgres().dsn, odbc::kDsnSpecials) +
                                          ";UID=" + odbc::connectValue(login.uid) + ";PWD=" +
                                          odbc::connectValue(evil) + ";'");
    EXPECT_EQ(sqlca.Connect(), -1);
    EXPECT_FALSE(sqlca.connected());
    EXPECT_TRUE(sqlca.SQLErrText.contains("password authentication failed")) << sqlca.SQLErrText.toStdString();
    EXPECT_FALSE(sqlca.SQLErrText.contains("marvolent-evil")) << "the password is not echoed";

    // The same login with the right password connects: the braces reach the driver intact.
    sqlca.DBParm = QString::fromStdString("Connectstring='DSN=" + odbc::connectValue(postgres().dsn, odbc::kDsnSpecials) +
                                          ";UID=" + odbc::connectValue(login.uid) + ";PWD={" + login.pwd + "};'");
    EXPECT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText.toStdString();
    EXPECT_EQ(sqlca.Disconnect(), 0);
}

}  // namespace
