// User data sources written and removed through the driver manager's installer library, alone: what
// the real odbcinst reads back, a connection through each, the refusals that keep the ini file whole.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_test_helpers.h"
#include "odbc/core/data_source_ini.h"
#include "source.h"

namespace {

namespace fs = std::filesystem;
namespace ini = odbc::ini;
using testenv::IniFile;

std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The lines odbcinst prints for one data source, less its [name] line.
std::vector<std::string> odbcinstKeys(const std::string& name) {
    int status = -1;
    std::istringstream out(testenv::odbcinst({"-q", "-s", "-n", name}, &status));
    std::vector<std::string> lines;
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(line, "[" + name + "]");
    while (std::getline(out, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool odbcinstLists(const std::string& name) {
    std::istringstream out(testenv::odbcinst({"-q", "-s"}));
    for (std::string line; std::getline(out, line);)
        if (line == "[" + name + "]") return true;
    return false;
}

struct Source {
    const char* label;
    const char* name;
    const char* driver;
    ini::DriverKind kind;
    std::vector<std::string> expected;  // the lines odbcinst prints, Driver= first
};

class WrittenSource : public ::testing::TestWithParam<int> {
protected:
    testenv::KeptIniFiles kept;
    std::string file = (fs::path(testenv::sqliteDatabasePath()).parent_path() / "written source.sqlite").string();
};

TEST_P(WrittenSource, ReadsBackThroughOdbcinstConnectsAndGoesAgain) {
    const std::string pgHost = envOr("MARVOLENT_PG_HOST", "127.0.0.1"), pgPort = envOr("MARVOLENT_PG_PORT", "55432"),
                      pgDb = envOr("MARVOLENT_PG_DATABASE", "marvolent_test");
    const std::string myHost = envOr("MARVOLENT_MARIADB_HOST", "127.0.0.1"),
                      myPort = envOr("MARVOLENT_MARIADB_PORT", "53306"),
                      myDb = envOr("MARVOLENT_MARIADB_DATABASE", "marvolent_test");
    const Source sources[] = {
        {"SQLite", "Written SQLite", testenv::kSqliteDriver, ini::DriverKind::SQLite,
         {"Driver=SQLite3", "Database=" + file, "StepAPI=1", "NoCreat=1"}},
        {"PostgreSQL", "Written PostgreSQL", testenv::kPostgresDriver, ini::DriverKind::PostgreSQL,
         {"Driver=PostgreSQL Unicode", "Servername=" + pgHost, "Port=" + pgPort, "Database=" + pgDb,
          "UseDeclareFetch=1", "Fetch=1000"}},
        {"MariaDB", "Written MariaDB", testenv::kMariaDbDriver, ini::DriverKind::MariaDB,
         {"Driver=MariaDB Unicode", "SERVER=" + myHost, "PORT=" + myPort, "DATABASE=" + myDb, "OPTION=2"}},
    };
    const Source& s = sources[GetParam()];
    SCOPED_TRACE(s.label);
    std::ofstream(file, std::ios::trunc).close();  // an empty file is a new SQLite database
    const std::vector<ini::Key> keys = s.kind == ini::DriverKind::SQLite ? ini::sqliteKeys(file)
                                       : s.kind == ini::DriverKind::PostgreSQL
                                           ? ini::serverKeys(s.kind, pgHost, pgPort, pgDb)
                                           : ini::serverKeys(s.kind, myHost, myPort, myDb);
    const std::string systemBefore = testenv::readIniFile(IniFile::System);

    ASSERT_EQ(ini::writeUserDataSource(s.name, s.driver, keys), "");
    EXPECT_TRUE(odbcinstLists(s.name));
    EXPECT_EQ(odbcinstKeys(s.name), s.expected);
    const std::vector<std::string> users = ini::dataSourceNames(ini::Scope::User);
    EXPECT_EQ(users.back(), s.name) << "a user data source, after the others";
    EXPECT_EQ(testenv::readIniFile(IniFile::System), systemBefore);
    EXPECT_EQ(testenv::readIniFile(IniFile::User).find("PWD"), std::string::npos);
    // The test sources are all still there, each as it was.
    for (const char* other : {sqlite().dsn, postgres().dsn, mariadb().dsn})
        EXPECT_EQ(std::count(users.begin(), users.end(), std::string(other)), 1) << other;

    testenv::Login login;
    if (s.kind == ini::DriverKind::PostgreSQL) login = postgres().login();
    if (s.kind == ini::DriverKind::MariaDB) login = mariadb().login();
    {
        odbc::Environment env;
        odbc::Connection connection(env);
        const odbc::Result connected = connection.connect(s.name, login.uid, login.pwd);
        ASSERT_TRUE(connected.ok()) << connected.describe();
        std::string database;
        ASSERT_TRUE(connection.getInfo(SQL_DATABASE_NAME, database).ok());
        EXPECT_EQ(database, s.kind == ini::DriverKind::SQLite ? file : s.kind == ini::DriverKind::PostgreSQL ? pgDb : myDb);
        EXPECT_EQ(coretest::queryValue(connection, "SELECT 6*7"), "42");
    }

    ASSERT_EQ(ini::removeUserDataSource(s.name), "");
    EXPECT_FALSE(odbcinstLists(s.name));
    std::vector<std::string> after = ini::dataSourceNames(ini::Scope::User);
    EXPECT_EQ(std::count(after.begin(), after.end(), std::string(s.name)), 0);
    EXPECT_EQ(after.size() + 1, users.size());
    EXPECT_TRUE(fs::exists(file)) << "the database file stays";
    EXPECT_NE(ini::nameTakenRefusal(s.name).find("was removed while Marvolent runs"), std::string::npos)
        << "the driver manager still holds what it read of the old one";
}

INSTANTIATE_TEST_SUITE_P(EachKind, WrittenSource, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(info.param == 0 ? "SQLite" : info.param == 1 ? "PostgreSQL" : "MariaDB"); });

struct Refusal {
    const char* label;
    std::string name;
    std::string driver;
    std::vector<ini::Key> keys;
    const char* says;  // a part of the refusal's text
};

TEST(DataSourceIni, RefusesWhatWouldBreakTheIniFileOrTakeAnotherName) {
    testenv::KeptIniFiles kept;
    testenv::ScopedDsn system("Machine Wide", {{"Driver", testenv::kSqliteDriver}, {"Database", "/nonexistent"}},
                              IniFile::System);
    const std::vector<ini::Key> plain = ini::sqliteKeys("/tmp/x.sqlite");
    const std::string sqlite = testenv::kSqliteDriver;
    const Refusal cases[] = {
        {"empty name", "", sqlite, plain, "Type a name"},
        {"opening bracket", "a[b", sqlite, plain, "[ ] { } ( ) , ; ? * = ! @ \\"},
        {"closing bracket", "ab]", sqlite, plain, "[ ] { } ( ) , ; ? * = ! @ \\"},
        {"semicolon", "a;DRIVER=x", sqlite, plain, "[ ] { } ( ) , ; ? * = ! @ \\"},
        {"brace", "{x}", sqlite, plain, "[ ] { } ( ) , ; ? * = ! @ \\"},
        {"equals", "a=b", sqlite, plain, "[ ] { } ( ) , ; ? * = ! @ \\"},
        {"line break", "two\n[Lines]", sqlite, plain, "line break"},
        {"carriage return", "two\rlines", sqlite, plain, "line break"},
        {"tab", "tab\there", sqlite, plain, "control character"},
        {"blank before", " lead", sqlite, plain, "begin or end with a blank"},
        {"blank after", "trail ", sqlite, plain, "begin or end with a blank"},
        {"33 bytes", std::string(33, 'n'), sqlite, plain, "at most 32 bytes"},
        {"17 letters of two bytes", repeated("\xC3\xA9", 17), sqlite, plain, "at most 32 bytes"},
        {"a test source's name", ::sqlite().dsn, sqlite, plain, "already"},
        {"in another case", "MARVOLENT TEST postgresql", sqlite, plain, "named \"Marvolent Test PostgreSQL\" already"},
        {"a system source's name", "machine wide", sqlite, plain, "(a system data source)"},
        {"no such driver", "Fine Name", "Not Installed", plain, "is not installed"},
        {"line break in a value", "Fine Name", sqlite, {{"Database", "/tmp/a\n[Injected]\nDriver=x"}}, "line break"},
        {"blank at a value's end", "Fine Name", sqlite, {{"Database", "/tmp/a "}}, "begin or end with a blank"},
        {"value longer than a line", "Fine Name", sqlite, {{"Database", "/" + std::string(900, 'd')}}, "at most 900 bytes"},
        {"a password", "Fine Name", sqlite, {{"PWD", "secret"}}, "never written"},
        {"a password by its long name", "Fine Name", sqlite, {{"Password", "secret"}}, "never written"},
        {"a second driver", "Fine Name", sqlite, {{"Driver", "/tmp/evil.so"}}, "not a key"},
        {"a key holding =", "Fine Name", sqlite, {{"A=B", "1"}}, "not a key"},
    };
    const std::string user = testenv::readIniFile(IniFile::User);
    const std::string machine = testenv::readIniFile(IniFile::System);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string why = ini::writeUserDataSource(c.name, c.driver, c.keys);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(testenv::readIniFile(IniFile::User), user) << "nothing written";
        EXPECT_EQ(testenv::readIniFile(IniFile::System), machine);
    }
}

TEST(DataSourceIni, RemovesOnlyUserSourcesAndSaysWhyNotASystemOne) {
    testenv::KeptIniFiles kept;
    testenv::ScopedDsn system("Shared Source", {{"Driver", testenv::kSqliteDriver}, {"Database", "/nonexistent"}},
                              IniFile::System);
    const std::string machine = testenv::readIniFile(IniFile::System);
    const std::string why = ini::removeUserDataSource("Shared Source");
    EXPECT_NE(why.find("\"Shared Source\" is a system data source"), std::string::npos) << why;
    EXPECT_NE(why.find(testenv::iniFilePath(IniFile::System)), std::string::npos) << why;
    EXPECT_NE(why.find(testenv::odbcIniPath()), std::string::npos) << why;
    EXPECT_EQ(testenv::readIniFile(IniFile::System), machine);
    EXPECT_NE(ini::removeUserDataSource("Never There").find("no data source named"), std::string::npos);

    // A name the installer would not write itself, written by hand, goes as well.
    const std::string handWritten = "Hand Written (" + std::string(40, 'h') + ")";
    {
        testenv::ScopedDsn dsn(handWritten, {{"Driver", testenv::kSqliteDriver}, {"Database", "/nonexistent"}});
        ASSERT_TRUE(odbcinstLists(handWritten));
        EXPECT_EQ(ini::removeUserDataSource(handWritten), "");
        EXPECT_FALSE(odbcinstLists(handWritten));
        EXPECT_TRUE(odbcinstLists(sqlite().dsn));
    }
}

TEST(DataSourceIni, KeepsACommentedUserIniOnceBeforeWritingIt) {
    testenv::KeptIniFiles kept;
    const std::string path = testenv::odbcIniPath();
    const std::string commented = "# my own notes\n; and more\n" + testenv::readIniFile(IniFile::User);
    std::ofstream(path, std::ios::trunc) << commented;
    ASSERT_EQ(ini::writeUserDataSource("Kept Notes One", testenv::kSqliteDriver, ini::sqliteKeys("/tmp/one.sqlite")), "");
    ASSERT_EQ(ini::writeUserDataSource("Kept Notes Two", testenv::kSqliteDriver, ini::sqliteKeys("/tmp/two.sqlite")), "");
    std::ifstream backup(path + ".marvolent-backup");
    std::stringstream text;
    text << backup.rdbuf();
    EXPECT_EQ(text.str(), commented) << "the file as the user left it, not as the first write made it";
    EXPECT_EQ(testenv::readIniFile(IniFile::User).find("# my own notes"), std::string::npos)
        << "the installer drops comments; if it ever keeps them the copy is not needed";
}

TEST(DataSourceIni, SaysWhereTheUserIniCannotBeWritten) {
    testenv::KeptIniFiles kept;
    const std::string real = testenv::odbcIniPath();
    setenv("ODBCINI", "/nonexistent-marvolent-dir/odbc.ini", 1);
    EXPECT_EQ(ini::iniPath(ini::Scope::User), "/nonexistent-marvolent-dir/odbc.ini");
    const std::string why = ini::writeUserDataSource("Nowhere", testenv::kSqliteDriver, ini::sqliteKeys("/tmp/n.sqlite"));
    setenv("ODBCINI", real.c_str(), 1);
    EXPECT_EQ(why, "The folder of /nonexistent-marvolent-dir/odbc.ini does not exist.");
    EXPECT_FALSE(odbcinstLists("Nowhere"));
}

TEST(DataSourceIni, KnowsTheInstalledDriversAndTheirKinds) {
    EXPECT_EQ(ini::installedDrivers(), (std::vector<std::string>{testenv::kSqliteDriver, testenv::kPostgresDriver,
                                                                 testenv::kMariaDbDriver}));
    EXPECT_EQ(ini::driverKind(testenv::kSqliteDriver), ini::DriverKind::SQLite);
    EXPECT_EQ(ini::driverKind(testenv::kPostgresDriver), ini::DriverKind::PostgreSQL);
    EXPECT_EQ(ini::driverKind(testenv::kMariaDbDriver), ini::DriverKind::MariaDB);
    EXPECT_EQ(ini::driverKind(SQLITE3_ODBC_DRIVER), ini::DriverKind::SQLite) << "a library named directly";
    EXPECT_EQ(ini::driverKind("Nothing Known"), ini::DriverKind::Other);
    EXPECT_EQ(ini::serverKeys(ini::DriverKind::PostgreSQL, "db", "", ""),
              (std::vector<ini::Key>{{"Servername", "db"}, {"UseDeclareFetch", "1"}, {"Fetch", "1000"}}))
        << "an empty port or database is the driver's default";
}

TEST(DataSourceIni, ChecksHostsAndPorts) {
    struct Case {
        const char* text;
        bool host;
        const char* says;  // "" when taken
    };
    const Case cases[] = {
        {"db.example.com", true, ""}, {"127.0.0.1", true, ""}, {"::1", true, ""}, {"/var/run/postgresql", true, ""},
        {"", true, "Type the host"}, {"two words", true, "may not hold blanks"}, {"a\nb", true, "line break"},
        {"", false, ""}, {"1", false, ""}, {"5432", false, ""}, {"65535", false, ""},
        {"0", false, "1 to 65535"}, {"65536", false, "1 to 65535"}, {"-1", false, "1 to 65535"},
        {"54a", false, "1 to 65535"}, {"123456", false, "1 to 65535"}, {"+1", false, "1 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string why = c.host ? ini::hostRefusal(c.text) : ini::portRefusal(c.text);
        if (*c.says)
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
    }
}

TEST(DataSourceIni, FindsAFreeNameAndTheSourceOfAFile) {
    testenv::KeptIniFiles kept;
    struct Case {
        std::string wanted;
        std::string name;
    };
    const Case cases[] = {
        {"shop", "shop"},
        {sqlite().dsn, std::string(sqlite().dsn) + " 2"},
        {"a[b];c=(d)", "a b c d"},
        {"  \tspaced\n", "spaced"},
        {std::string(40, 'n'), std::string(32, 'n')},
        {"[]", "SQLite"},
        // Cut on a character's boundary: 15 letters of two bytes and "ab" fill 32 bytes; one more is cut whole.
        {"ab" + repeated("\xC3\xA9", 16), "ab" + repeated("\xC3\xA9", 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(ini::freeName(c.wanted), c.name);
    }
    testenv::ScopedDsn full(std::string(32, 'f'), {{"Driver", testenv::kSqliteDriver}});
    EXPECT_EQ(ini::freeName(std::string(32, 'f')), std::string(30, 'f') + " 2") << "cut to leave room for the number";

    EXPECT_EQ(ini::dataSourceOfFile(testenv::sqliteDatabasePath()), sqlite().dsn);
    const fs::path dir = fs::path(testenv::sqliteDatabasePath()).parent_path();
    EXPECT_EQ(ini::dataSourceOfFile((dir / "user" / ".." / fs::path(testenv::sqliteDatabasePath()).filename()).string()),
              sqlite().dsn);
    EXPECT_EQ(ini::dataSourceOfFile((dir / "other.sqlite").string()), "");
}

}  // namespace
