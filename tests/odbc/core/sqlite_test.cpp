// What only the SQLite DSN shows: the private ini files, the DSN list, a connection's life, and names
// longer than the servers allow.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core_test_helpers.h"
#include "source.h"

namespace {

using coretest::columnTexts;

using Listing = std::vector<std::pair<std::string, std::string>>;

Listing listDataSources(odbc::Environment& env, SQLUSMALLINT first) {
    Listing entries;
    std::string name, description;
    for (SQLUSMALLINT direction = first;; direction = SQL_FETCH_NEXT) {
        odbc::Result result = env.dataSource(direction, name, description);
        if (result.noData()) break;
        EXPECT_TRUE(result.ok()) << result.describe();
        if (!result.ok() || entries.size() > 100) break;
        entries.emplace_back(name, description);
    }
    return entries;
}

const Listing kTestDsns = {{sqlite().dsn, testenv::kSqliteDriver},
                           {postgres().dsn, testenv::kPostgresDriver},
                           {mariadb().dsn, testenv::kMariaDbDriver}};

TEST(SqliteDsn, ConnectsThroughThePrivateIniFileAndDisconnects) {
    odbc::Environment env;
    ASSERT_TRUE(env.valid()) << env.allocation().describe();
    odbc::Connection connection(env);
    ASSERT_TRUE(connection.valid()) << connection.allocation().describe();
    EXPECT_TRUE(connection.setLoginTimeout(5).ok());
    EXPECT_FALSE(connection.connected());

    for (int round = 0; round < 2; ++round) {
        odbc::Result connected = connection.connect(sqlite().dsn, "", "");
        ASSERT_TRUE(connected.ok()) << connected.describe();
        EXPECT_TRUE(connection.connected());
        std::string database;
        ASSERT_TRUE(connection.getInfo(SQL_DATABASE_NAME, database).ok());
        EXPECT_EQ(database, testenv::sqliteDatabasePath());
        std::string dsn;
        ASSERT_TRUE(connection.getInfo(SQL_DATA_SOURCE_NAME, dsn).ok());
        EXPECT_EQ(dsn, sqlite().dsn);

        odbc::Result again = connection.connect(sqlite().dsn, "", "");
        EXPECT_EQ(again.sqlstate(), "08002") << again.describe();
        EXPECT_TRUE(connection.connected());

        ASSERT_TRUE(connection.disconnect().ok());
        EXPECT_FALSE(connection.connected());
        odbc::Statement orphan(connection);
        EXPECT_FALSE(orphan.valid());
        EXPECT_EQ(orphan.allocation().sqlstate(), "08003") << orphan.allocation().describe();
    }
}

// The driver's own SQLite library counts no memory: the counts cost a locked instruction pair per
// allocation, several a row, and can only be turned off before the library's first start.
TEST(SqliteDsn, TheDriversLibraryKeepsNoMemoryCounts) {
    odbc::Environment env;
    odbc::Connection connection(env);
    ASSERT_TRUE(connection.connect(sqlite().dsn, "", "").ok());
    odbc::Statement statement(connection);
    ASSERT_TRUE(statement.execDirect("SELECT 1").ok());
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the driver runs on another SQLite library";
    using MemoryUsed = long long (*)();
    const auto used = reinterpret_cast<MemoryUsed>(dlsym(library, "sqlite3_memory_used"));
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used(), 0) << "an open connection is counted";
    dlclose(library);
}

TEST(SqliteDsn, UnknownDsnIsRefusedByTheDriverManager) {
    odbc::Environment env;
    odbc::Connection connection(env);
    odbc::Result result = connection.connect("Marvolent No Such DSN", "", "");
    EXPECT_EQ(result.rc, SQL_ERROR);
    EXPECT_EQ(result.sqlstate(), "IM002") << result.describe();
    EXPECT_FALSE(connection.connected());
}

TEST(DataSources, TheTestDsnsAreTheUserDsnsAndTheSystemListIsEmpty) {
    odbc::Environment env;
    auto sorted = [](Listing l) {
        std::sort(l.begin(), l.end());
        return l;
    };
    EXPECT_EQ(sorted(listDataSources(env, SQL_FETCH_FIRST)), sorted(kTestDsns));
    EXPECT_EQ(sorted(listDataSources(env, SQL_FETCH_FIRST_USER)), sorted(kTestDsns));
    EXPECT_TRUE(listDataSources(env, SQL_FETCH_FIRST_SYSTEM).empty());
}

TEST(DataSources, NamesLongerThanTheFirstBufferComeWholeAndTheListGoesOn) {
    // Past the first buffer of 64 units; the ini reader would trim a trailing space.
    std::string longName = "Marvolent Länger Name";
    while (longName.size() < 150) longName += " Ωmega";
    const std::string after = "Marvolent Tëst Ünïcødé";
    testenv::ScopedDsn longDsn(longName, {{"Driver", testenv::kSqliteDriver}});
    testenv::ScopedDsn afterDsn(after, {{"Driver", testenv::kSqliteDriver},
                                        {"Database", testenv::sqliteDatabasePath()}});

    odbc::Environment env;
    Listing expected = kTestDsns;
    expected.emplace_back(longName, testenv::kSqliteDriver);
    expected.emplace_back(after, testenv::kSqliteDriver);
    EXPECT_EQ(listDataSources(env, SQL_FETCH_FIRST), expected);

    // The restarts a cut name causes keep to the list that was asked for.
    EXPECT_EQ(listDataSources(env, SQL_FETCH_FIRST_USER), expected);

    odbc::Connection connection(env);
    odbc::Result result = connection.connect(after, "", "");
    ASSERT_TRUE(result.ok()) << result.describe();
    std::string database;
    ASSERT_TRUE(connection.getInfo(SQL_DATABASE_NAME, database).ok());
    EXPECT_EQ(database, testenv::sqliteDatabasePath());
}

class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        odbc::Result result = connection_.connect(sqlite().dsn, "", "");
        ASSERT_TRUE(result.ok()) << result.describe();
    }

    odbc::Environment env_;
    odbc::Connection connection_{env_};
};

std::string repeatedTo(std::string unit, size_t codePoints) {
    std::string text;
    size_t count = 0;
    while (count < codePoints) {
        for (unsigned char c : unit) {
            if ((c & 0xC0) != 0x80) {
                if (count == codePoints) return text;
                ++count;
            }
            text.push_back(static_cast<char>(c));
        }
    }
    return text;
}

TEST_F(SqliteTest, NamesOfThreeHundredCharactersComeBackWhole) {
    // Characters past U+FFFF are left out: see the note on drivers without W entry points in connection.h.
    const std::string table = repeatedTo("Tabelle Ünïcødé 表 ", 300);
    const std::vector<std::string> columns = {repeatedTo("Spalte Straße ", 300), "名前", "Ωmega ëx"};
    ASSERT_TRUE(exec(sqlite(), {QString::fromStdString("DROP TABLE IF EXISTS \"" + table + "\""),
                                QString::fromStdString("CREATE TABLE \"" + table + "\" (\"" + columns[0] + "\" INTEGER PRIMARY KEY, \"" +
                                                       columns[1] + "\" TEXT, \"" + columns[2] + "\" TEXT)")}));

    odbc::Statement statement(connection_);
    ASSERT_TRUE(statement.tables(std::nullopt, std::nullopt, table, std::nullopt).ok());
    EXPECT_EQ(columnTexts(statement, 3), std::vector<std::string>{table});
    ASSERT_TRUE(statement.tables(std::nullopt, std::nullopt, std::nullopt, std::nullopt).ok());
    const auto all = columnTexts(statement, 3);
    EXPECT_NE(std::find(all.begin(), all.end(), table), all.end());

    ASSERT_TRUE(statement.columns(std::nullopt, std::nullopt, table, std::nullopt).ok());
    EXPECT_EQ(columnTexts(statement, 4), columns);

    ASSERT_TRUE(statement.primaryKeys(std::nullopt, std::nullopt, table).ok());
    EXPECT_EQ(columnTexts(statement, 4), std::vector<std::string>{columns[0]});

    ASSERT_TRUE(statement.execDirect("SELECT * FROM \"" + table + "\"").ok());
    SQLSMALLINT count = 0;
    ASSERT_TRUE(statement.numResultCols(count).ok());
    ASSERT_EQ(count, 3);
    for (SQLUSMALLINT i = 1; i <= 3; ++i) {
        odbc::ColumnDescription description;
        ASSERT_TRUE(statement.describeColumn(i, description).ok());
        EXPECT_EQ(description.name, columns[i - 1]);
    }
}

TEST_F(SqliteTest, AWarningIsSuccessWithItsRecordKept) {
    odbc::Statement statement(connection_);
    // SQLite has no keyset cursors and says so with 01S02 "option value changed".
    odbc::Result result = statement.setAttribute(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN);
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.hasWarnings());
    EXPECT_EQ(result.sqlstate(), "01S02") << result.describe();
}

TEST_F(SqliteTest, MovedHandlesKeepWorkingAndTheEmptyOnesRefuseCalls) {
    odbc::Statement first(connection_);
    odbc::Statement second(std::move(first));
    EXPECT_FALSE(first.valid());
    SQLULEN type = 99;
    for (const odbc::Result& refused : {first.execDirect("SELECT 1"), first.fetch(), first.fetchScroll(SQL_FETCH_ABSOLUTE, 1),
                                        first.setPosition(1), first.getAttribute(SQL_ATTR_CURSOR_TYPE, type)}) {
        EXPECT_EQ(refused.rc, SQL_INVALID_HANDLE);
        EXPECT_EQ(refused.sqlstate(), "HY010");
    }
    EXPECT_EQ(type, 0u);

    odbc::Statement third;
    third = std::move(second);
    ASSERT_TRUE(third.execDirect("SELECT 'still here'").ok());
    EXPECT_EQ(columnTexts(third, 1), std::vector<std::string>{"still here"});

    odbc::Connection moved(std::move(connection_));
    EXPECT_TRUE(moved.connected());
    EXPECT_FALSE(connection_.connected());
    third.free();
    EXPECT_TRUE(moved.disconnect().ok());
}

}  // namespace
