// Retrieval speed and memory of the data grid engine against the bare ODBC ceiling, in one run:
// a 1,000,000-row, 8-column table (created when absent) on SQLite and, when the test servers'
// environment is set (eval "$(scripts/servers env)"), on PostgreSQL and MariaDB.
//
//   build/bench/grid_retrieve_bench [rows] [rounds]
//
// For each data source: a bound row-array fetch loop that keeps nothing, then the engine's Retrieve
// with a retrieverow handler that sets a status text per row, as the table sheet does; the two take
// turns, and medians are reported.
//
// Every measurement runs in a process of its own, forked before anything else is made: memory one
// side freed is neither counted against nor hidden from the other, since the allocator would reuse it
// without the RSS moving. Memory is the peak RSS (VmHWM) above the RSS just before the fetch. A driver
// that reads the whole result into memory before the first row (MariaDB Connector/ODBC 3.1 before
// 3.1.17 cannot stream) needs that memory for the bare loop too, which keeps nothing else: so the
// bare peak is the driver's own share, and the engine's share is its peak less that.
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <thread>

#include "grid/data_grid.h"
#include "grid/retriever.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "odbc/core/statement.h"
#include "bench_support.h"
#include "runtime/dialogs.h"

namespace {

using bench::driverPath;
using bench::median;
using bench::PrintedDialogs;
using bench::resetPeak;
using bench::rssKb;
using bench::run;
using bench::scalar;

constexpr const char* kTable = "grid_bench_rows";

struct Source {
    QString label;
    QString connect;   // ODBC connection string
    QString populate;  // INSERT ... of %1 rows
    QString create;
};

QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

const QString kColumns = QStringLiteral(
    "id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price NUMERIC(12,2), ratio DOUBLE PRECISION, "
    "born DATE, stamp TIMESTAMP, note VARCHAR(60)");

std::vector<Source> sources() {
    std::vector<Source> out;
    const QString dir = bench::benchDir();
    out.push_back({QStringLiteral("SQLite"),
                   QStringLiteral("Driver=%1;Database=%2/bench.sqlite;StepAPI=1").arg(QString::fromStdString(driverPath("libsqlite3odbc.so")), dir),
                   QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                  "SELECT i, 'name number ' || i, i % 1000, (i % 100000) / 100.0, i / 7.0, '2024-01-01', "
                                  "'2024-01-01 10:00:00', 'note for row ' || i FROM n"),
                   kColumns});
    if (!env("MARVOLENT_PG_USER").isEmpty()) {
        out.push_back({QStringLiteral("PostgreSQL"),
                       QStringLiteral("Driver=%1;Servername=%2;Port=%3;Database=%4;UID=%5;PWD=%6;UseDeclareFetch=1;Fetch=1000")
                           .arg(QString::fromStdString(driverPath("psqlodbcw.so")), env("MARVOLENT_PG_HOST"), env("MARVOLENT_PG_PORT"),
                                env("MARVOLENT_PG_DATABASE"), env("MARVOLENT_PG_USER"), env("MARVOLENT_PG_PASSWORD")),
                       QStringLiteral("INSERT INTO %1 SELECT i, 'name number ' || i, i % 1000, (i % 100000) / 100.0, i / 7.0, "
                                      "DATE '2024-01-01', TIMESTAMP '2024-01-01 10:00:00', 'note for row ' || i "
                                      "FROM generate_series(1, %2) i"),
                       kColumns});
    }
    if (!env("MARVOLENT_MARIADB_USER").isEmpty()) {
        out.push_back({QStringLiteral("MariaDB"),
                       QStringLiteral("Driver=%1;SERVER=%2;PORT=%3;DATABASE=%4;UID=%5;PWD=%6;OPTION=2")
                           .arg(QString::fromStdString(driverPath("libmaodbc.so")), env("MARVOLENT_MARIADB_HOST"),
                                env("MARVOLENT_MARIADB_PORT"), env("MARVOLENT_MARIADB_DATABASE"), env("MARVOLENT_MARIADB_USER"),
                                env("MARVOLENT_MARIADB_PASSWORD")),
                       QStringLiteral("INSERT INTO %1 SELECT seq, CONCAT('name number ', seq), seq % 1000, (seq % 100000) / 100.0, "
                                      "seq / 7.0, '2024-01-01', '2024-01-01 10:00:00', CONCAT('note for row ', seq) FROM seq_1_to_%2"),
                       QString(kColumns).replace(QStringLiteral("TIMESTAMP"), QStringLiteral("DATETIME"))});
    }
    return out;
}

long long countRows(odbc::Connection& c) {
    return scalar(c, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(kTable));
}

// What a measuring child sends back.
struct Figures {
    long long rows = -1;
    long long bytes = 0;    // of values, as text
    double seconds = 0;
    long baseKb = 0;        // RSS just before the fetch
    long peakKb = 0;        // peak RSS above that
    long long held = 0;     // the engine's store
};

// Runs measure in a fresh process with an application of its own; rows stays -1 when it failed.
Figures inChild(const std::function<Figures()>& measure) {
    return bench::inChild<Figures>([&] {
        int argc = 1;
        char name[] = "grid_retrieve_bench";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        return measure();
    });
}

bool connect(grid::Transaction& t, const Source& source, bool autoCommit) {
    t.DBMS = QStringLiteral("ODBC");
    t.DBParm = QStringLiteral("Connectstring='%1'").arg(source.connect);
    t.AutoCommit = autoCommit;
    if (t.Connect() != 0) {
        std::printf("not reachable: %s\n", qPrintable(t.SQLErrText));
        return false;
    }
    return true;
}

QString selectAll() {
    return QStringLiteral("SELECT id, name, qty, price, ratio, born, stamp, note FROM %1").arg(QLatin1String(kTable));
}

// The ceiling: row arrays of 1,000 into text buffers, nothing kept; on a connection in the driver's
// default mode (auto-commit).
Figures bareFetch(const Source& source) {
    // The forked child has one thread, and glibc takes cheaper paths for locks and malloc in a
    // process that never had a second one: the SQLite driver, which locks on every column call, reads
    // about 15% faster there. The program always has more threads (the engine's worker is one), so
    // the ceiling is measured as it would run there.
    std::thread([] {}).join();
    Figures out;
    grid::Transaction plain;
    if (!connect(plain, source, true)) return out;
    odbc::Statement s(*plain.connection());
    out.baseKb = rssKb("VmRSS");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const bench::BareFetch fetched = bench::bareRowArrayFetch(s, selectAll().toStdString());
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.peakKb = rssKb("VmHWM") - out.baseKb;
    out.rows = fetched.rows;
    out.bytes = fetched.bytes;
    return out;
}

// A jump to a row anywhere in the table and a full repaint of the view, averaged.
double scrollAndPaint(grid::DataGrid& dw) {
    QAbstractItemView* view = dw.view();
    if (!view || dw.RowCount() == 0) return 0;
    QElapsedTimer timer;
    timer.start();
    constexpr int kJumps = 50;
    unsigned seed = 12345;
    for (int i = 0; i < kJumps; ++i) {
        seed = seed * 1103515245u + 12345u;
        dw.ScrollToRow(static_cast<long>(seed % static_cast<unsigned>(dw.RowCount())) + 1);
        view->viewport()->repaint();
    }
    dw.ScrollToRow(dw.RowCount());
    view->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6 / (kJumps + 1);
}

// The form style over the same rows: retrieval time and the same jumps.
void formStyle(grid::Transaction& sqlca, runtime::Dialogs& dialogs) {
    grid::DataGrid dw(dialogs);
    QString error;
    dw.Create(sqlca.SyntaxFromSQL(selectAll(), QStringLiteral("Style(Type=Form) Text(Font.Face='MS Sans Serif' Font.Height=8 "
                                                              "Font.Weight=700 Alignment=0 Border=0) Column(Border=5)"),
                                  error),
              error);
    dw.SetTransObject(sqlca);
    dw.Resize(2400, 1600);
    dw.show();
    QElapsedTimer timer;
    timer.start();
    const long got = dw.Retrieve();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("form style           : %ld rows retrieved in %.2f s; %.2f ms per jump to a random row and repaint\n", got,
                seconds, scrollAndPaint(dw));
}

// The engine's Retrieve into a shown grid; the first round also times the view.
Figures engineRetrieve(const Source& source, bool alsoTheView) {
    Figures out;
    grid::Transaction sqlca;
    if (!connect(sqlca, source, false)) return out;
    PrintedDialogs dialogs;
    grid::DataGrid dw_1(dialogs);
    QString error;
    const QString syntax = sqlca.SyntaxFromSQL(selectAll(), QStringLiteral("Style(Type=Grid)"), error);
    if (dw_1.Create(syntax, error) != 1) {
        std::printf("Create failed: %s\n", qPrintable(error));
        return out;
    }
    dw_1.SetTransObject(sqlca);
    dw_1.Resize(2400, 1600);
    dw_1.show();
    QString status;
    QObject::connect(&dw_1, &grid::DataGrid::retrieverow, [&status](long row) { status = QStringLiteral("Retrieving row %1").arg(row); });
    QCoreApplication::processEvents();
    out.baseKb = rssKb("VmRSS");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    out.rows = dw_1.Retrieve();
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.peakKb = rssKb("VmHWM") - out.baseKb;
    out.held = static_cast<long long>(dw_1.bytesHeld());
    if (status != QStringLiteral("Retrieving row %1").arg(out.rows)) std::printf("last status was: %s\n", qPrintable(status));
    if (alsoTheView) {
        std::printf("grid view            : %.2f ms per jump to a random row and repaint\n", scrollAndPaint(dw_1));
        if (source.label == QLatin1String("SQLite")) formStyle(sqlca, dialogs);
    }
    return out;
}

// The worker alone, its blocks adopted by a store without any event: where the time goes.
Figures workerAlone(const Source& source) {
    Figures out;
    grid::Transaction sqlca;
    if (!connect(sqlca, source, false)) return out;
    QString why;
    const QString syntax = sqlca.SyntaxFromSQL(selectAll(), QStringLiteral("Style(Type=Grid)"), why);
    const auto definition = grid::parseDefinition(syntax, why);
    if (!definition) return out;
    const grid::DriverTraits traits = sqlca.traits();
    const bool switched = sqlca.beginRead();
    out.baseKb = rssKb("VmRSS");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    grid::RowStore store;
    {
        grid::Retriever worker(*sqlca.connection(), *definition, traits);
        worker.start([] {});
        grid::PackedBlock block;
        while (!worker.finished()) {
            if (worker.takeBlock(block))
                store.append(std::move(block));
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        worker.join();
    }
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.peakKb = rssKb("VmHWM") - out.baseKb;
    out.rows = static_cast<long long>(store.rowCount());
    out.held = static_cast<long long>(store.bytesHeld());
    sqlca.endRead(switched);
    sqlca.endReadTransaction();
    return out;
}

Figures ensureTable(const Source& source, long long rows) {
    Figures out;
    grid::Transaction sqlca;
    if (!connect(sqlca, source, false)) return out;
    odbc::Connection& c = *sqlca.connection();
    if (countRows(c) != rows) {
        std::printf("creating %s with %lld rows...\n", kTable, rows);
        run(c, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kTable)));
        if (!run(c, QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(kTable), source.create)) ||
            !run(c, source.populate.arg(QLatin1String(kTable)).arg(rows)) || sqlca.Commit() != 0) {
            std::printf("could not create the table: %s\n", qPrintable(sqlca.SQLErrText));
            return out;
        }
    }
    sqlca.Rollback();
    out.rows = rows;
    return out;
}

void measure(const Source& source, long long rows, int rounds) {
    std::printf("\n== %s ==\n", qPrintable(source.label));
    if (inChild([&] { return ensureTable(source, rows); }).rows != rows) return;
    inChild([&] { return bareFetch(source); });  // warms the server's caches for both sides

    std::vector<double> bareRates, engineRates;
    std::vector<long> barePeaks, enginePeaks;
    Figures bare, engine;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                bare = inChild([&] { return bareFetch(source); });
                if (bare.rows <= 0) return;
                bareRates.push_back(bare.rows / bare.seconds);
                barePeaks.push_back(bare.peakKb);
            } else {
                engine = inChild([&] { return engineRetrieve(source, round == 0); });
                if (engine.rows <= 0) return;
                engineRates.push_back(engine.rows / engine.seconds);
                enginePeaks.push_back(engine.peakKb);
            }
        }
        std::printf("round %d              : bare %.2f s (peak +%.1f MB), engine %.2f s (peak +%.1f MB)\n", round + 1,
                    bare.seconds, bare.peakKb / 1024.0, engine.seconds, engine.peakKb / 1024.0);
    }
    const Figures worker = inChild([&] { return workerAlone(source); });

    const double bareRate = median(bareRates), engineRate = median(engineRates);
    const long barePeak = median(barePeaks), enginePeak = median(enginePeaks);
    const double text = static_cast<double>(std::max<long long>(bare.bytes, 1));
    std::printf("medians of %d rounds:\n", rounds);
    std::printf("bare row-array fetch : %lld rows, %.0f rows/s (%.1f MB of values as text)\n", bare.rows, bareRate, text / 1e6);
    std::printf("engine Retrieve      : %lld rows, %.0f rows/s\n", engine.rows, engineRate);
    if (worker.rows > 0)
        std::printf("worker alone         : %.2f s = %.0f rows/s (no events, no view), peak +%.1f MB\n", worker.seconds,
                    worker.rows / worker.seconds, worker.peakKb / 1024.0);
    std::printf("ratio engine / bare  : %.2f (target >= 0.75) %s\n", engineRate / bareRate, engineRate / bareRate >= 0.75 ? "met" : "NOT met");
    const double total = enginePeak * 1024.0 / text, own = (enginePeak - barePeak) * 1024.0 / text;
    std::printf("memory               : engine peak +%.1f MB (%.2fx the values); the driver's own, as the bare loop needs "
                "it, +%.1f MB (%.2fx); the engine's share %.1f MB (%.2fx, target <= 2x) %s; store holds %.1f MB\n",
                enginePeak / 1024.0, total, barePeak / 1024.0, barePeak * 1024.0 / text, (enginePeak - barePeak) / 1024.0, own,
                own <= 2.0 ? "met" : "NOT met", engine.held / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No QApplication here: each measurement makes its own in a child, so this process stays
    // single-threaded and safe to fork.
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    for (const Source& s : sources()) measure(s, rows, rounds);
    return 0;
}
