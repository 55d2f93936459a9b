// A statement of the query sheet that runs long before its first row, or waits for a lock, is
// cancelled by Retrieve (the Cancel button while it runs) within a second, and the sheet goes on:
// the next statement runs, and what waited for Commit is told truly.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <gtest/gtest.h>

#include "app/m_utama.h"
#include "grid/data_grid.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"
#include "qt_printers.h"
#include "query/w_query.h"
#include "query_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

enum Server { SQLite = 1, PostgreSQL = 2, MariaDB = 4 };

struct CancelCase {
    const char* what;
    int servers;
    // %t the table (id INTEGER PRIMARY KEY, label VARCHAR(20); rows 1 and 2); row 1 is locked by
    // the test's own open transaction when lock is set.
    const char* statement;
    bool lock;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.what; }

const CancelCase kCases[] = {
    {"pg_sleep(30)", PostgreSQL, "SELECT pg_sleep(30)", false},
    {"SLEEP(30)", MariaDB, "SELECT SLEEP(30)", false},
    {"a long count before its one row", SQLite,
     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) SELECT count(*) FROM n", false},
    {"SELECT ... FOR UPDATE waiting on a lock", PostgreSQL | MariaDB, "SELECT id, label FROM %t WHERE id = 1 FOR UPDATE", true},
    {"an UPDATE waiting on a lock", PostgreSQL | MariaDB, "UPDATE %t SET label = 'mine' WHERE id = 1", true},
    {"a long INSERT", SQLite | PostgreSQL | MariaDB, "", false},
};

// A connection of the test's own that holds row 1 locked until it goes.
class LockHolder {
public:
    LockHolder(const Source& source, const QString& table) {
        const testenv::Login login = source.login();
        EXPECT_TRUE(connection_.connect(source.dsn, login.uid, login.pwd).ok());
        connection_.setAutocommit(false);
        odbc::Statement statement(connection_);
        const odbc::Result r = statement.execDirect(("UPDATE " + table + " SET label = 'held' WHERE id = 1").toStdString());
        EXPECT_TRUE(r.ok()) << r.describe();
    }
    ~LockHolder() { connection_.rollback(); }

private:
    odbc::Environment env_;
    odbc::Connection connection_{env_};
};

class QueryCancel : public ::testing::TestWithParam<std::tuple<const Source& (*)(), CancelCase>> {
protected:
    void SetUp() override {
        table_ = unique("qcancel");
        exec(source(), {"DROP TABLE " + table_});
        for (const QString& sql : {"CREATE TABLE " + table_ + " (id INTEGER PRIMARY KEY, label VARCHAR(20))",
                                   "INSERT INTO " + table_ + " VALUES (1, 'one')", "INSERT INTO " + table_ + " VALUES (2, 'two')"})
            ASSERT_TRUE(exec(source(), {sql}));
    }
    void TearDown() override { exec(source(), {"DROP TABLE " + table_}); }
    const Source& source() const { return std::get<0>(GetParam())(); }
    const CancelCase& cancel() const { return std::get<1>(GetParam()); }
    int server() const {
        const Dbms dbms = source().dbms;
        return dbms == Dbms::SQLite ? SQLite : dbms == Dbms::PostgreSQL ? PostgreSQL : MariaDB;
    }
    QString statement() const {
        QString sql = QString::fromUtf8(cancel().statement).replace("%t", table_);
        if (!sql.isEmpty()) return sql;
        // Long enough that the cancel comes while it runs, on each server.
        if (server() == SQLite)
            return "INSERT INTO " + table_ + " WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) "
                                             "SELECT max(i), 'many' FROM n";
        if (server() == PostgreSQL)
            return "INSERT INTO " + table_ + " SELECT 3, 'late' FROM pg_sleep(30)";
        return "INSERT INTO " + table_ + " SELECT 3, 'late' FROM (SELECT SLEEP(30)) s";
    }
    QString table_;
};

TEST_P(QueryCancel, RetrieveCancelsWithinASecondAndTheSheetGoesOn) {
    QueryFixture f(source());
    WQuery* sheet = f.open();
    ASSERT_NE(sheet, nullptr);
    // Work that waits for Commit before the statement: whether it survives the cancel is told.
    QueryFixture::run(sheet, "INSERT INTO " + table_ + " VALUES (50, 'waiting')");
    ASSERT_EQ(sheet->pendingStatements(), 1);
    std::unique_ptr<LockHolder> lock;
    if (cancel().lock) lock = std::make_unique<LockHolder>(source(), table_);

    std::optional<Clock::time_point> cancelledAt;
    QTimer::singleShot(400, sheet, [&] {
        EXPECT_TRUE(sheet->running()) << "the statement ended before the cancel";
        EXPECT_TRUE(f.sheets.menu().retrieving());
        EXPECT_EQ(f.sheets.menu().m_table.m_retrieve->toolbaritemname(), "RetrieveCancel!");
        cancelledAt = Clock::now();
        f.sheets.menu().m_table.m_retrieve->Clicked();
    });
    const Clock::time_point started = Clock::now();
    QueryFixture::run(sheet, statement());
    const Clock::time_point ended = Clock::now();
    ASSERT_TRUE(cancelledAt) << sheet->messages().toStdString();
    EXPECT_LT(ended - *cancelledAt, 1s) << std::chrono::duration<double>(ended - *cancelledAt).count() << " s";
    EXPECT_LT(ended - started, 5s);
    EXPECT_FALSE(sheet->running());
    EXPECT_TRUE(sheet->messages().contains("Cancel")) << sheet->messages().toStdString();
    EXPECT_FALSE(f.sheets.menu().retrieving());
    EXPECT_EQ(f.sheets.menu().m_table.m_retrieve->toolbaritemname(), "Retrieve5!");
    EXPECT_FALSE(f.sheets.state().gb_stop) << "the cancel was taken, not left for the next run";
    lock.reset();

    // What the sheet says waits is what the database holds once committed: SQLite rolls the whole
    // transaction back when a change is interrupted; the servers keep the work before it.
    const bool survives = !(server() == SQLite && QString(statement()).startsWith("INSERT"));
    EXPECT_EQ(sheet->pendingStatements(), survives ? 1 : 0) << sheet->messages().toStdString();
    if (!survives) {
        EXPECT_TRUE(sheet->messages().contains("is gone")) << sheet->messages().toStdString();
    }

    // The sheet goes on: the next statement runs and shows its row.
    QueryFixture::run(sheet, "SELECT id, label FROM " + table_ + " WHERE id = 2");
    ASSERT_EQ(sheet->dw_1->RowCount(), 1) << sheet->messages().toStdString();
    EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), "two");
    sheet->commit();
    EXPECT_EQ(query(f.source(), "SELECT id, label FROM " + table_ + " ORDER BY id"),
              survives ? QStringList({"1|one", "2|two", "50|waiting"}) : QStringList({"1|one", "2|two"}));
}

// Each statement on the servers it is one of.
std::vector<std::tuple<const Source& (*)(), CancelCase>> cancelCases() {
    std::vector<std::tuple<const Source& (*)(), CancelCase>> out;
    const std::pair<const Source& (*)(), int> servers[] = {{&sqlite, SQLite}, {&postgres, PostgreSQL}, {&mariadb, MariaDB}};
    for (const auto& [source, bit] : servers)
        for (const CancelCase& c : kCases)
            if (c.servers & bit) out.emplace_back(source, c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Statements, QueryCancel, ::testing::ValuesIn(cancelCases()),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param)().label) + "_" + std::get<1>(info.param).what;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
