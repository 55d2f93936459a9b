// Sorting speed of the data grid engine: a 1,000,000-row SQLite table (a text column of few distinct
// values, an integer column) retrieved once, then sorted on both columns, median of three runs.
//
//   build/bench/grid_sort_bench [rows]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/data_grid.h"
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

constexpr const char* kTable = "grid_sort_rows";

long long countRows(odbc::Connection& c) {
    return scalar(c, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(kTable));
}

// Zero-padded tags compare the same bytewise and in any collation, so order is easy to check.
// Rows come back in id order, which neither key follows.
bool ordered(const grid::DataGrid& dw, long rows, long& badRow) {
    QString prevTag = dw.GetItemString(1, 2);
    long long prevNum = dw.GetItemString(1, 3).toLongLong();
    for (long row = 2; row <= rows; ++row) {
        const QString tag = dw.GetItemString(row, 2);
        const long long num = dw.GetItemString(row, 3).toLongLong();
        const int c = QString::compare(prevTag, tag);
        if (c > 0 || (c == 0 && prevNum > num)) {
            badRow = row;
            return false;
        }
        prevTag = tag;
        prevNum = num;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;

    const QString dir = QDir::tempPath() + QStringLiteral("/marvolent-bench");
    QDir().mkpath(dir);
    grid::Transaction sqlca;
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.DBParm = QStringLiteral("Connectstring='Driver=%1;Database=%2/sort.sqlite;StepAPI=1'")
                       .arg(QString::fromStdString(driverPath("libsqlite3odbc.so")), dir);
    sqlca.AutoCommit = false;
    if (sqlca.Connect() != 0) {
        std::printf("not reachable: %s\n", qPrintable(sqlca.SQLErrText));
        return 1;
    }
    odbc::Connection& c = *sqlca.connection();
    if (countRows(c) != rows) {
        std::printf("creating %s with %lld rows...\n", kTable, rows);
        run(c, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kTable)));
        if (!run(c, QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, tag VARCHAR(20), num INTEGER)").arg(QLatin1String(kTable))) ||
            !run(c, QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                   "SELECT i, 'group ' || substr('0000' || ((i * 7919) % 5000), -4), (i * 104729) % 1000003 FROM n")
                        .arg(QLatin1String(kTable))
                        .arg(rows)) ||
            sqlca.Commit() != 0) {
            std::printf("could not create the table: %s\n", qPrintable(sqlca.SQLErrText));
            return 1;
        }
    }
    sqlca.Rollback();

    PrintedDialogs dialogs;
    grid::DataGrid dw_1(dialogs);
    QString error;
    const QString syntax = sqlca.SyntaxFromSQL(QStringLiteral("SELECT id, tag, num FROM %1 ORDER BY id").arg(QLatin1String(kTable)),
                                               QStringLiteral("Style(Type=Grid)"), error);
    if (dw_1.Create(syntax, error) != 1) {
        std::printf("Create failed: %s\n", qPrintable(error));
        return 1;
    }
    dw_1.SetTransObject(sqlca);
    dw_1.Resize(2400, 1600);
    dw_1.show();
    QElapsedTimer timer;
    timer.start();
    const long got = dw_1.Retrieve();
    std::printf("retrieved %ld rows in %.2f s (5,000 distinct tags)\n", got, timer.nsecsElapsed() / 1e9);

    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        // Back to id order, untimed, so every run sorts the same unsorted rows.
        if (dw_1.SetSort(QStringLiteral("id A")) != 1 || dw_1.Sort() != 1) {
            std::printf("resetting the order failed: %s\n", qPrintable(dw_1.errorText()));
            return 1;
        }
        timer.restart();
        if (dw_1.SetSort(QStringLiteral("tag A, num A")) != 1 || dw_1.Sort() != 1) {
            std::printf("Sort failed: %s\n", qPrintable(dw_1.errorText()));
            return 1;
        }
        times.push_back(timer.nsecsElapsed() / 1e9);
        std::printf("run %d               : %.3f s\n", i + 1, times.back());
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("SetSort+Sort median  : %.3f s for %ld rows (target under 1.5 s) %s\n", sorted[1], got,
                sorted[1] < 1.5 ? "met" : "NOT met");

    long bad = 0;
    const bool ok = ordered(dw_1, dw_1.RowCount(), bad);
    std::printf("first rows           :");
    for (long row = 1; row <= 3; ++row)
        std::printf(" (%s, %s, id %s)", qPrintable(dw_1.GetItemString(row, 2)), qPrintable(dw_1.GetItemString(row, 3)),
                    qPrintable(dw_1.GetItemString(row, 1)));
    std::printf("\norder check          : %s\n",
                ok ? qPrintable(QStringLiteral("all %1 rows in order").arg(dw_1.RowCount()))
                   : qPrintable(QStringLiteral("row %1 out of order").arg(bad)));
    return ok ? 0 : 1;
}
