// Retrieval speed and memory of the data grid engine against the bare ODBC ceiling, in one run:
// a 1,000,000-row, 8-column table (created when absent) on SQLite and, when the test servers'
// environment is set (eval "$(scripts/servers env)"), on PostgreSQL and MariaDB.
//
//   build/grid_retrieve_bench [rows]
//
// For each data source: a bound row-array fetch loop that keeps nothing, then the engine's Retrieve
// with a retrieverow handler that sets a status text per row, as the table sheet does.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
using bench::PrintedDialogs;
using bench::run;
using bench::scalar;

constexpr const char* kTable = "grid_bench_rows";

struct Source {
    QString label;
    QString connect;   // ODBC connection string
    QString populate;  // INSERT ... of %1 rows
    QString create;
};

long rssKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

// Resets the peak so the engine's own high-water mark can be read after it.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

const QString kColumns = QStringLiteral(
    "id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price NUMERIC(12,2), ratio DOUBLE PRECISION, "
    "born DATE, stamp TIMESTAMP, note VARCHAR(60)");

std::vector<Source> sources() {
    std::vector<Source> out;
    const QString dir = QDir::tempPath() + QStringLiteral("/marvolent-bench");
    QDir().mkpath(dir);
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

struct Bare {
    long long rows = 0;
    long long bytes = 0;
    double seconds = 0;
};

// The ceiling: row arrays of 1,000 into text buffers, nothing kept.
Bare bareFetch(odbc::Connection& c, const QString& select) {
    Bare out;
    QElapsedTimer timer;
    timer.start();
    odbc::Statement s(c);
    if (!s.execDirect(select.toStdString()).ok()) return out;
    constexpr SQLULEN kRows = 1000;
    constexpr SQLLEN kWidth = 128;
    SQLULEN fetched = 0;
    std::vector<char> data(8 * kRows * kWidth);
    std::vector<SQLLEN> indicators(8 * kRows);
    s.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, kRows);
    s.setAttributePointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    for (SQLUSMALLINT col = 0; col < 8; ++col)
        s.bindColumn(col + 1, SQL_C_CHAR, data.data() + col * kRows * kWidth, kWidth, indicators.data() + col * kRows);
    while (s.fetch().ok()) {
        out.rows += static_cast<long long>(fetched);
        for (SQLUSMALLINT col = 0; col < 8; ++col)
            for (SQLULEN r = 0; r < fetched; ++r)
                if (indicators[col * kRows + r] > 0) out.bytes += indicators[col * kRows + r];
    }
    s.closeCursor();
    out.seconds = timer.nsecsElapsed() / 1e9;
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
void formStyle(grid::Transaction& sqlca, const QString& select, runtime::Dialogs& dialogs) {
    grid::DataGrid dw(dialogs);
    QString error;
    dw.Create(sqlca.SyntaxFromSQL(select, QStringLiteral("Style(Type=Form) Text(Font.Face='MS Sans Serif' Font.Height=8 "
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

void measure(const Source& source, long long rows) {
    std::printf("\n== %s ==\n", qPrintable(source.label));
    grid::Transaction sqlca;
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.DBParm = QStringLiteral("Connectstring='%1'").arg(source.connect);
    sqlca.AutoCommit = false;
    if (sqlca.Connect() != 0) {
        std::printf("not reachable: %s\n", qPrintable(sqlca.SQLErrText));
        return;
    }
    odbc::Connection& c = *sqlca.connection();
    if (countRows(c) != rows) {
        std::printf("creating %s with %lld rows...\n", kTable, rows);
        run(c, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kTable)));
        if (!run(c, QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(kTable), source.create)) ||
            !run(c, source.populate.arg(QLatin1String(kTable)).arg(rows)) || sqlca.Commit() != 0) {
            std::printf("could not create the table: %s\n", qPrintable(sqlca.SQLErrText));
            return;
        }
    }
    sqlca.Rollback();
    const QString select = QStringLiteral("SELECT id, name, qty, price, ratio, born, stamp, note FROM %1").arg(QLatin1String(kTable));

    // The ceiling: a connection of its own in the driver's default mode (auto-commit).
    grid::Transaction plain;
    plain.DBMS = sqlca.DBMS;
    plain.DBParm = sqlca.DBParm;
    plain.AutoCommit = true;
    if (plain.Connect() != 0) return;
    bareFetch(*plain.connection(), select);  // warms the caches the engine will find warm too
    const long bareBefore = rssKb("VmRSS");
    resetPeak();
    const Bare bare = bareFetch(*plain.connection(), select);
    const long barePeak = rssKb("VmHWM") - bareBefore;
    plain.Disconnect();

    // The worker alone, its blocks adopted by a store without any event: where the time goes.
    double workerSeconds = 0;
    {
        QString why;
        const QString syntax = sqlca.SyntaxFromSQL(select, QStringLiteral("Style(Type=Grid)"), why);
        const auto definition = grid::parseDefinition(syntax, why);
        const grid::DriverTraits traits = sqlca.traits();
        const bool switched = sqlca.beginRead();
        QElapsedTimer timer;
        timer.start();
        grid::RowStore store;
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
        workerSeconds = timer.nsecsElapsed() / 1e9;
        sqlca.endRead(switched);
        sqlca.endReadTransaction();
    }

    PrintedDialogs dialogs;
    grid::DataGrid dw_1(dialogs);
    QString error;
    const QString syntax = sqlca.SyntaxFromSQL(select, QStringLiteral("Style(Type=Grid)"), error);
    if (dw_1.Create(syntax, error) != 1) {
        std::printf("Create failed: %s\n", qPrintable(error));
        return;
    }
    dw_1.SetTransObject(sqlca);
    dw_1.Resize(2400, 1600);
    dw_1.show();
    QString status;
    QObject::connect(&dw_1, &grid::DataGrid::retrieverow, [&status](long row) { status = QStringLiteral("Retrieving row %1").arg(row); });
    const long before = rssKb("VmRSS");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const long got = dw_1.Retrieve();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long peak = rssKb("VmHWM");

    const double scrollMs = scrollAndPaint(dw_1);
    const double bareRate = bare.rows / bare.seconds;
    const double engineRate = got / seconds;
    std::printf("bare row-array fetch : %lld rows in %.2f s = %.0f rows/s (%.1f MB of values, peak +%.1f MB)\n", bare.rows,
                bare.seconds, bareRate, bare.bytes / 1e6, barePeak / 1024.0);
    std::printf("engine Retrieve      : %ld rows in %.2f s = %.0f rows/s  (last status: %s)\n", got, seconds, engineRate,
                qPrintable(status));
    std::printf("worker alone         : %.2f s = %.0f rows/s (no events, no view)\n", workerSeconds, got / workerSeconds);
    std::printf("ratio engine / bare  : %.2f (target >= 0.75)\n", engineRate / bareRate);
    std::printf("grid view            : %.2f ms per jump to a random row and repaint\n", scrollMs);
    std::printf("memory               : RSS %.1f MB before, peak %.1f MB during: %.1f MB for %.1f MB of values (%.2fx); "
                "store holds %.1f MB\n",
                before / 1024.0, peak / 1024.0, (peak - before) / 1024.0, bare.bytes / 1e6,
                (peak - before) * 1024.0 / std::max<long long>(bare.bytes, 1), dw_1.bytesHeld() / 1e6);
    if (source.label == QLatin1String("SQLite")) formStyle(sqlca, select, dialogs);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    for (const Source& s : sources()) measure(s, rows);
    return 0;
}
