// Retrieval on every real driver: events, cancel, locks, errors and values read whole.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string_view>
#include <thread>

#include "grid/retriever.h"
#include "grid/row_store.h"
#include "grid_fixture.h"
#include "odbc/core/connection.h"
#include "odbc/core/statement.h"

namespace gridtest {
namespace {

class Retrieve : public GridTest {
protected:
    // A table of n rows: id 1..n and a label.
    void numbers(const QString& name, int n) {
        const QString rows = source().dbms == Dbms::PostgreSQL
                                 ? QStringLiteral("INSERT INTO %1 SELECT i, 'row ' || i FROM generate_series(1, %2) i")
                                 : source().dbms == Dbms::MariaDB
                                       ? QStringLiteral("INSERT INTO %1 SELECT seq, CONCAT('row ', seq) FROM seq_1_to_%2")
                                       : QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                        "WHERE i < %2) SELECT i, 'row ' || i FROM n");
        createTable(name, QStringLiteral("id INTEGER PRIMARY KEY, label VARCHAR(20)"), {rows.arg(name).arg(n)});
    }
};

TEST_P(Retrieve, RaisesStartEachRowInOrderAndEnd) {
    const QString t = unique(QStringLiteral("g_events"));
    numbers(t, 2500);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    QStringList events;
    long expected = 1;
    bool inOrder = true;
    QObject::connect(grid.get(), &grid::DataGrid::retrievestart, [&] { events << QStringLiteral("start"); });
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) {
        inOrder = inOrder && row == expected && grid->RowCount() == row;
        ++expected;
    });
    QObject::connect(grid.get(), &grid::DataGrid::retrieveend, [&](long n) { events << QStringLiteral("end %1").arg(n); });
    EXPECT_EQ(grid->Retrieve(), 2500);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, 2501);
    EXPECT_EQ(events, (QStringList{"start", "end 2500"}));
    EXPECT_EQ(grid->RowCount(), 2500);
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(grid->GetItemString(2500, 2), QStringLiteral("row 2500"));
    EXPECT_EQ(grid->shownRows(), 2500);
    EXPECT_EQ(sqlca.SQLCode, 0);

    define(QStringLiteral("SELECT id, label FROM %1 WHERE id < 0").arg(t));
    events.clear();
    EXPECT_EQ(grid->Retrieve(), 0);
    EXPECT_EQ(events, (QStringList{"start", "end 0"}));
    EXPECT_EQ(sqlca.SQLCode, 100);
    EXPECT_EQ(grid->GetRow(), 0);
}

TEST_P(Retrieve, DBCancelFromTheHandlerKeepsTheRowsUpToThatRow) {
    const QString t = unique(QStringLiteral("g_cancel"));
    numbers(t, 30000);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    long ended = -1;
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) {
        if (row == 1234) grid->DBCancel();
    });
    QObject::connect(grid.get(), &grid::DataGrid::retrieveend, [&](long n) { ended = n; });
    EXPECT_EQ(grid->Retrieve(), 1234);
    EXPECT_EQ(ended, 1234);
    EXPECT_EQ(grid->RowCount(), 1234);
    EXPECT_EQ(grid->GetItemString(1234, 1), QStringLiteral("1234"));
    EXPECT_TRUE(dialogs.shown().empty());
    // The statement has ended: the connection serves the next retrieval whole.
    QObject::disconnect(grid.get(), &grid::DataGrid::retrieverow, nullptr, nullptr);
    EXPECT_EQ(grid->Retrieve(), 30000);
}

TEST_P(Retrieve, DBCancelEndsAStatementThatStalls) {
    const QString stall = source().dbms == Dbms::PostgreSQL ? QStringLiteral("SELECT pg_sleep(60) AS s")
                          : source().dbms == Dbms::MariaDB  ? QStringLiteral("SELECT SLEEP(60) AS s")
                                                            : QStringLiteral("SELECT count(*) AS s FROM (WITH RECURSIVE n(i) AS (SELECT 1 "
                                                                             "UNION ALL SELECT i + 1 FROM n WHERE i < 4000000000) SELECT i FROM n)");
    define(stall);
    // The cancel comes as user input would, while the first row is still awaited.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++turns == 10) grid->DBCancel();
    });
    ticker.start(30);
    long ended = -1;
    QObject::connect(grid.get(), &grid::DataGrid::retrieveend, [&](long n) { ended = n; });
    QElapsedTimer clock;
    clock.start();
    const long got = grid->Retrieve();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_GE(turns, 10);
    EXPECT_LE(got, 1);
    EXPECT_EQ(ended, grid->RowCount());
    EXPECT_TRUE(dialogs.shown().empty());
    // The connection still works.
    const QString t = unique(QStringLiteral("g_afterstall"));
    numbers(t, 3);
    define(QStringLiteral("SELECT id, label FROM %1").arg(t));
    EXPECT_EQ(grid->Retrieve(), 3);
}

TEST_P(Retrieve, TurnsTheEventLoopDuringTheRowsButNotForEachRow) {
    const QString t = unique(QStringLiteral("g_turns"));
    numbers(t, 40000);
    define(QStringLiteral("SELECT id, label FROM %1").arg(t));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    QList<int> seen;  // ticks at each row
    long shownBeforeTheEnd = 0;
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) {
        seen << ticks;
        if (row == 40000) shownBeforeTheEnd = grid->shownRows();
        // Enough work per row that the retrieval spans several turns.
        volatile double x = 0;
        for (int i = 0; i < 2000; ++i) x = x + i * 0.5;
    });
    ASSERT_EQ(grid->Retrieve(), 40000);
    ASSERT_EQ(seen.size(), 40000);
    int changes = 0;
    for (qsizetype i = 1; i < seen.size(); ++i) changes += seen[i] != seen[i - 1];
    EXPECT_GT(changes, 0);
    EXPECT_LT(changes, 40000 / 10);
    // Rows reach the view while the retrieval still runs.
    EXPECT_GT(shownBeforeTheEnd, 0);
}

TEST_P(Retrieve, HoldsNoTransactionOnceTheRowsAreIn) {
    const QString t = unique(QStringLiteral("g_nolock"));
    numbers(t, 5);
    define(QStringLiteral("SELECT id, label FROM %1").arg(t));
    ASSERT_EQ(grid->Retrieve(), 5);
    // A writer on another connection neither waits nor fails.
    EXPECT_TRUE(exec(source(), {QStringLiteral("INSERT INTO %1 VALUES (100, 'other')").arg(t)}, LockWait::AMoment));
    // The server's view of this session after a second retrieval: the session's id, and what its
    // open transaction shows.
    struct Probe {
        const char* sessionId;
        const char* state;  // %1: the session's id
        const char* idle;
    };
    std::optional<Probe> probe;
    if (source().dbms == Dbms::PostgreSQL)
        probe = Probe{"SELECT pg_backend_pid()", "SELECT state FROM pg_stat_activity WHERE pid = %1", "idle"};
    if (source().dbms == Dbms::MariaDB)
        probe = Probe{"SELECT CONNECTION_ID()",
                      "SELECT COUNT(*) FROM information_schema.innodb_trx WHERE trx_mysql_thread_id = %1", "0"};
    if (probe) {
        odbc::Statement s(*sqlca.connection());
        ASSERT_TRUE(s.execDirect(probe->sessionId).ok());
        ASSERT_TRUE(s.fetch().ok());
        std::optional<std::string> id;
        s.getText(1, id);
        s.free();
        sqlca.Rollback();
        ASSERT_EQ(grid->Retrieve(), 6);
        EXPECT_EQ(query(source(), QString::fromLatin1(probe->state).arg(QString::fromStdString(*id))),
                  QStringList{QString::fromLatin1(probe->idle)});
    }
}

TEST_P(Retrieve, ASecondRetrieveDuringOneIsRefusedAndLosesNothing) {
    const QString t = unique(QStringLiteral("g_twice"));
    numbers(t, 3000);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    grid::DataGrid other(dialogs);
    QString error;
    ASSERT_EQ(other.Create(sqlca.SyntaxFromSQL(QStringLiteral("SELECT id FROM %1 WHERE id <= 7").arg(t), kGrid, error), error), 1);
    other.SetTransObject(sqlca);
    ASSERT_EQ(other.Retrieve(), 7);
    long again = 0, beside = 0;
    int commit = 0;
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) {
        if (row != 10) return;
        again = grid->Retrieve();
        beside = other.Retrieve();
        commit = sqlca.Commit();
    });
    EXPECT_EQ(grid->Retrieve(), 3000);
    EXPECT_EQ(again, -1);
    EXPECT_EQ(beside, -1);
    EXPECT_EQ(commit, -1);
    EXPECT_TRUE(other.errorText().contains(QStringLiteral("busy"))) << other.errorText().toStdString();
    EXPECT_EQ(other.RowCount(), 7);
    EXPECT_EQ(grid->GetItemString(3000, 2), QStringLiteral("row 3000"));
    EXPECT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(other.Retrieve(), 7);
}

TEST_P(Retrieve, ReadsValuesLongerThanTheirBuffersWhole) {
    const QString t = unique(QStringLiteral("g_long"));
    const QString blob = source().dbms == Dbms::PostgreSQL ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    const QString text = source().dbms == Dbms::MariaDB ? QStringLiteral("LONGTEXT") : QStringLiteral("TEXT");
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, short VARCHAR(300), body %1, data %2").arg(text, blob));
    const QString longText = QString(70000, QChar(0x263A)) + QStringLiteral("end");  // 3 bytes each in UTF-8
    QByteArray bytes;
    for (int i = 0; i < 50000; ++i) bytes.append(static_cast<char>(i % 256));
    const QString hex = QString::fromLatin1(bytes.toHex());
    const QString blobLiteral = source().dbms == Dbms::PostgreSQL ? QStringLiteral("decode('%1', 'hex')").arg(hex)
                                                                  : QStringLiteral("X'%1'").arg(hex);
    QStringList inserts;
    for (int i = 1; i <= 40; ++i)
        inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, '%3', '%4', %5)")
                       .arg(t)
                       .arg(i)
                       .arg(QString(i * 7, QChar('a' + i % 26)))
                       .arg(i == 17 ? longText : QStringLiteral("b%1").arg(i))
                       .arg(i == 23 ? blobLiteral : QStringLiteral("NULL"));
    ASSERT_TRUE(exec(source(), inserts));
    define(QStringLiteral("SELECT id, short, body, data FROM %1 ORDER BY id").arg(t));
    // Small first buffers send most values down the piecewise path and widen the buffers.
    grid::Retriever::Options small;
    small.firstTextBuffer = 8;
    small.maxArrayRows = 16;
    grid->setRetrieveOptions(small);
    ASSERT_EQ(grid->Retrieve(), 40) << grid->errorText().toStdString();
    for (int i = 1; i <= 40; ++i) ASSERT_EQ(grid->GetItemString(i, 2), QString(i * 7, QChar('a' + i % 26))) << i;
    EXPECT_EQ(grid->GetItemString(17, 3), longText);
    EXPECT_EQ(grid->GetItem(23, 4), QString::fromLatin1(bytes.toHex(' ')));
    EXPECT_EQ(grid->GetItem(22, 4), std::nullopt);
    EXPECT_TRUE(grid->displayValue(23, 4).startsWith(QStringLiteral("(binary, 50000 bytes) 00 01 02 03")));
}

// Values longer than their buffers at every place in a row array: its first row, its last, two
// rows running, two columns of one row, the short last array. Each is read whole, in its row, and
// no row comes twice or goes missing, while the rows still come in arrays on every driver.
TEST_P(Retrieve, LongValuesAnywhereInARowArrayKeepTheirRowsAndTheArrays) {
    const QString t = unique(QStringLiteral("g_longarr"));
    const QString text = source().dbms == Dbms::MariaDB ? QStringLiteral("LONGTEXT") : QStringLiteral("TEXT");
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, body %1, note VARCHAR(300)").arg(text));
    constexpr int kRows = 29;
    // Each longer than the buffer the one before it widened, so every one is cut; the last passes the cap.
    const std::map<int, int> bodyLength = {{1, 20},    {3, 50},     {4, 130},    {8, 400},   {9, 1100},
                                           {16, 3000}, {17, 9000}, {24, 25000}, {29, 70000}};
    const std::map<int, int> noteLength = {{4, 20}, {17, 200}, {18, 290}};
    const auto value = [](int row, int length, QChar mark) {
        QString v;
        while (v.size() < length) v += QStringLiteral("%1%2").arg(mark).arg(row);
        v.truncate(length);
        return v;
    };
    std::vector<QString> bodies(kRows + 1), notes(kRows + 1);
    QStringList inserts;
    for (int i = 1; i <= kRows; ++i) {
        bodies[i] = bodyLength.count(i) ? value(i, bodyLength.at(i), QChar(0x263A)) : QStringLiteral("b%1").arg(i);
        notes[i] = noteLength.count(i) ? value(i, noteLength.at(i), QChar('n')) : QStringLiteral("n%1").arg(i);
        inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, '%3', '%4')").arg(t).arg(i).arg(bodies[i], notes[i]);
    }
    ASSERT_TRUE(exec(source(), inserts));
    define(QStringLiteral("SELECT id, body, note FROM %1 ORDER BY id").arg(t));
    for (const std::size_t arrayRows : {std::size_t{8}, std::size_t{5}, std::size_t{3}, std::size_t{1000}}) {
        SCOPED_TRACE(arrayRows);
        grid::Retriever::Options options;
        options.firstTextBuffer = 8;
        options.maxArrayRows = arrayRows;
        grid::RowStore store;
        std::size_t readInArrays = 0;
        {
            grid::ConnectionLoan loan(sqlca, grid::ConnectionLoan::Use::Read);
            ASSERT_TRUE(loan) << loan.whyNot().toStdString();
            grid::Retriever retriever(loan.connection(), *grid->definition(), sqlca.traits(), options);
            retriever.start([] {});
            grid::PackedBlock block;
            while (!retriever.finished()) {
                while (retriever.takeBlock(block)) store.append(std::move(block));
                std::this_thread::yield();
            }
            retriever.join();
            ASSERT_TRUE(retriever.error().ok()) << (retriever.error().diagnostics.empty() ? std::string()
                                                                                           : retriever.error().diagnostics[0].message);
            readInArrays = retriever.arrayRows();
        }
        // SQLite3 ODBC cannot read a value of a later row of an array (no SQL_GD_BLOCK, and no
        // SQLSetPos under StepAPI): it alone fetches a row at a time.
        EXPECT_EQ(readInArrays, source().dbms == Dbms::SQLite ? 1 : arrayRows);
        ASSERT_EQ(store.rowCount(), static_cast<std::size_t>(kRows));
        for (int i = 1; i <= kRows; ++i) {
            std::string_view id, body, note;
            ASSERT_TRUE(store.cell(i - 1, 0, id) && store.cell(i - 1, 1, body) && store.cell(i - 1, 2, note)) << i;
            EXPECT_EQ(id, std::to_string(i));
            EXPECT_EQ(body, bodies[i].toStdString()) << "row " << i;
            EXPECT_EQ(note, notes[i].toStdString()) << "row " << i;
        }
    }
    // The grid reads them the same way.
    grid::Retriever::Options small;
    small.firstTextBuffer = 8;
    small.maxArrayRows = 8;
    grid->setRetrieveOptions(small);
    ASSERT_EQ(grid->Retrieve(), kRows) << grid->errorText().toStdString();
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_EQ(grid->GetItemString(i, 2), bodies[i]) << i;
        ASSERT_EQ(grid->GetItemString(i, 3), notes[i]) << i;
    }
}

// When the worker says rows are ready: not at each hand-over, but when it must wait for room and
// when it has ended; the watcher's looks (wantRows) say it for the rest.
TEST_P(Retrieve, TheWorkerSaysRowsAreReadyWhenItMustWaitAndAtItsEnd) {
    const QString t = unique(QStringLiteral("g_told"));
    numbers(t, 3000);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    struct Case {
        const char* name;
        std::size_t maxQueuedBlocks;
        bool takeWhenTold;  // else taken as they come, never told
        bool toldOnce;
    };
    const Case cases[] = {
        {"room for every block", 1000000, false, true},
        {"room for two blocks", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid::Retriever::Options options;
        options.maxArrayRows = 100;
        options.blockBytes = 1024;
        options.maxQueuedBlocks = c.maxQueuedBlocks;
        std::atomic<int> told{0}, toldBeforeTheEnd{0}, toldElsewhere{0};
        grid::RowStore store;
        {
            grid::ConnectionLoan loan(sqlca, grid::ConnectionLoan::Use::Read);
            ASSERT_TRUE(loan) << loan.whyNot().toStdString();
            grid::Retriever retriever(loan.connection(), *grid->definition(), sqlca.traits(), options);
            const std::thread::id self = std::this_thread::get_id();
            retriever.start([&] {
                ++told;
                if (!retriever.ended()) ++toldBeforeTheEnd;
                if (std::this_thread::get_id() == self) ++toldElsewhere;
            });
            grid::PackedBlock block;
            for (int seen = 0; !retriever.finished();) {
                if (c.takeWhenTold && told == seen) {
                    std::this_thread::yield();
                    continue;
                }
                seen = told;
                while (retriever.takeBlock(block)) store.append(std::move(block));
            }
            retriever.join();
            ASSERT_TRUE(retriever.error().ok()) << retriever.error().describe();
        }
        EXPECT_EQ(store.rowCount(), 3000u);
        EXPECT_EQ(toldElsewhere, 0);
        if (c.toldOnce) {
            EXPECT_EQ(told, 1);
            EXPECT_EQ(toldBeforeTheEnd, 0);
        } else {
            EXPECT_GT(toldBeforeTheEnd, 1);
        }
    }
}

TEST_P(Retrieve, AStatementThatFailsMidwayKeepsTheRowsBeforeAndSaysWhy) {
    if (source().dbms == Dbms::MariaDB) GTEST_SKIP() << "MariaDB gives NULL for a division by zero";
    const QString t = unique(QStringLiteral("g_midway"));
    numbers(t, 3000);
    const QString failing = source().dbms == Dbms::PostgreSQL
                                ? QStringLiteral("SELECT id, 10 / (id - 2500) AS q FROM %1 ORDER BY id")
                                : QStringLiteral("SELECT id, CASE WHEN id = 2500 THEN abs(-9223372036854775807 - 1) ELSE id END AS q "
                                                 "FROM %1 ORDER BY id");
    define(failing.arg(t));
    long ended = -1;
    QObject::connect(grid.get(), &grid::DataGrid::retrieveend, [&](long n) { ended = n; });
    EXPECT_EQ(grid->Retrieve(), -1);
    EXPECT_GE(grid->RowCount(), 1000);
    EXPECT_LT(grid->RowCount(), 2500);
    EXPECT_EQ(ended, grid->RowCount());
    EXPECT_EQ(sqlca.SQLCode, -1);
    ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.messageBoxes()[0].title, QStringLiteral("Retrieve Error"));
    EXPECT_TRUE(dialogs.messageBoxes()[0].text.contains(sqlca.SQLErrText.left(15))) << dialogs.messageBoxes()[0].text.toStdString();
    EXPECT_EQ(grid->GetItemString(grid->RowCount(), 1), QString::number(grid->RowCount()));
}

INSTANTIATE_TEST_SUITE_P(Drivers, Retrieve, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

class RetrieveServer : public Retrieve {};

TEST_P(RetrieveServer, AServerThatGoesAwayMidwayEndsTheRetrievalCleanly) {
    const QString t = unique(QStringLiteral("g_gone"));
    numbers(t, 5000);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    odbc::Statement s(*sqlca.connection());
    ASSERT_TRUE(s.execDirect("SELECT pg_backend_pid()").ok());
    ASSERT_TRUE(s.fetch().ok());
    std::optional<std::string> pid;
    s.getText(1, pid);
    s.free();
    sqlca.Rollback();
    // The worker keeps little more than a row array ahead of the handler.
    grid::Retriever::Options close;
    close.maxArrayRows = 50;
    close.blockBytes = 1024;
    close.maxQueuedBlocks = 1;
    grid->setRetrieveOptions(close);
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) {
        if (row == 10) exec(source(), {QStringLiteral("SELECT pg_terminate_backend(%1)").arg(QString::fromStdString(*pid))});
    });
    EXPECT_EQ(grid->Retrieve(), -1);
    EXPECT_GE(grid->RowCount(), 10);
    EXPECT_LT(grid->RowCount(), 5000);
    EXPECT_EQ(dialogs.messageBoxes().size(), 1u);
    EXPECT_EQ(sqlca.SQLCode, -1);
    EXPECT_FALSE(sqlca.SQLErrText.isEmpty());
}

// Rows read before a fetch that does not return are said to be ready at the watcher's next look,
// from the watcher's own thread.
TEST_P(RetrieveServer, RowsBeforeAFetchThatStallsAreToldAtTheNextLook) {
    const QString t = unique(QStringLiteral("g_lookstall"));
    numbers(t, 3000);
    // The server stalls in the fetch of the second thousand rows.
    define(QStringLiteral("SELECT id, CASE WHEN id = 1500 THEN (SELECT 'slept' FROM pg_sleep(60)) ELSE label END AS label "
                          "FROM %1 ORDER BY id")
               .arg(t));
    odbc::Statement s(*sqlca.connection());
    ASSERT_TRUE(s.execDirect("SELECT pg_backend_pid()").ok());
    ASSERT_TRUE(s.fetch().ok());
    std::optional<std::string> pid;
    s.getText(1, pid);
    s.free();
    sqlca.Rollback();
    grid::Retriever::Options options;
    options.maxArrayRows = 100;
    std::atomic<int> fromWorker{0}, fromWatcher{0};
    grid::RowStore store;
    {
        grid::ConnectionLoan loan(sqlca, grid::ConnectionLoan::Use::Read);
        ASSERT_TRUE(loan) << loan.whyNot().toStdString();
        grid::Retriever retriever(loan.connection(), *grid->definition(), sqlca.traits(), options);
        const std::thread::id self = std::this_thread::get_id();
        retriever.start([&] { ++(std::this_thread::get_id() == self ? fromWatcher : fromWorker); });
        grid::PackedBlock block;
        while (store.rowCount() < 1000 && !retriever.ended()) {
            while (retriever.takeBlock(block)) store.append(std::move(block));
            std::this_thread::yield();
        }
        ASSERT_FALSE(retriever.ended());
        EXPECT_EQ(store.rowCount(), 1000u);
        EXPECT_EQ(fromWorker, 0) << "told of a hand-over while it has room";
        retriever.wantRows();
        EXPECT_EQ(fromWatcher, 1);
        retriever.wantRows();
        EXPECT_EQ(fromWatcher, 1) << "told again of nothing new";
        // psqlODBC does not cancel a fetch: the session ends it.
        retriever.stop();
        exec(source(), {QStringLiteral("SELECT pg_terminate_backend(%1)").arg(QString::fromStdString(*pid))});
        retriever.join();
        EXPECT_EQ(fromWorker, 1);
    }
    EXPECT_EQ(store.rowCount(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RetrieveServer, ::testing::Values(postgres()),
                         [](const auto& info) { return std::string(info.param.label); });

// SQLite steps the statement row by row, so the fetch fails at the failing row itself: every row
// before it was read, whichever way the worker hands rows over.
class RetrieveSQLite : public Retrieve {};

struct HandOver {
    const char* name;
    std::size_t maxArrayRows;
    std::size_t blockBytes;
    std::chrono::milliseconds flushAfter;
};

TEST_P(RetrieveSQLite, AFetchThatFailsMidwayKeepsExactlyTheRowsReadBeforeIt) {
    const QString t = unique(QStringLiteral("g_failexact"));
    numbers(t, 3000);
    define(QStringLiteral("SELECT id, CASE WHEN id = 2500 THEN abs(-9223372036854775807 - 1) ELSE id END AS q "
                          "FROM %1 ORDER BY id")
               .arg(t));
    const HandOver cases[] = {
        {"held to the end", 1, 1 << 20, std::chrono::hours(1)},
        {"in small blocks", 1, 64, std::chrono::hours(1)},
        {"every row at once", 1, 1 << 20, std::chrono::milliseconds(0)},
        {"pieces of long values", 1, 1 << 20, std::chrono::hours(1)},
        {"row arrays", 100, 1 << 20, std::chrono::hours(1)},
    };
    for (const HandOver& c : cases) {
        SCOPED_TRACE(c.name);
        grid::Retriever::Options options;
        options.maxArrayRows = c.maxArrayRows;
        options.blockBytes = c.blockBytes;
        options.flushAfter = c.flushAfter;
        if (std::string_view(c.name) == "pieces of long values") options.firstTextBuffer = 1;
        grid->setRetrieveOptions(options);
        dialogs.clear();
        EXPECT_EQ(grid->Retrieve(), -1);
        EXPECT_EQ(grid->RowCount(), 2499);
        EXPECT_EQ(grid->GetItemString(grid->RowCount(), 1), QString::number(grid->RowCount()));
        EXPECT_EQ(sqlca.SQLCode, -1);
        ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
        EXPECT_TRUE(dialogs.messageBoxes()[0].text.contains(QStringLiteral("the 2499 rows read before the error are kept")))
            << dialogs.messageBoxes()[0].text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, RetrieveSQLite, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

// Once Retrieve has returned, what its worker posted late (a hand-over, its end, a cancel's check)
// changes neither the rows nor the events, and the next retrieval is whole.
TEST_P(Retrieve, AnEndedRetrievalsLateReportsChangeNothing) {
    const QString t = unique(QStringLiteral("g_late"));
    numbers(t, 5000);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    struct Case {
        const char* name;
        long cancelAt;  // 0: runs to the end
        long returns;
    };
    const Case cases[] = {{"to the end", 0, 5000}, {"cancelled early", 3, 3}, {"cancelled midway", 2600, 2600}};
    long rowsRaised = 0;
    long ends = 0;
    long cancelAt = 0;
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) {
        ++rowsRaised;
        if (row == cancelAt) grid->DBCancel();
    });
    QObject::connect(grid.get(), &grid::DataGrid::retrieveend, [&](long) { ++ends; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rowsRaised = ends = 0;
        cancelAt = c.cancelAt;
        ASSERT_EQ(grid->Retrieve(), c.returns);
        const QString last = grid->GetItemString(grid->RowCount(), 1);
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(grid->RowCount(), c.returns);
        EXPECT_EQ(rowsRaised, c.returns);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(grid->GetItemString(grid->RowCount(), 1), last);
    }
    rowsRaised = ends = 0;
    cancelAt = 0;
    EXPECT_EQ(grid->Retrieve(), 5000);
    EXPECT_EQ(rowsRaised, 5000);
    EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace gridtest
