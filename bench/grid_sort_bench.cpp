// Sorting speed of the data grid engine: a 1,000,000-row SQLite table (a text column of few distinct
// values, an integer column) retrieved once, then sorted on both columns, median of three runs. The
// baseline, in the same run with the sides alternating: the database sorting the same rows (ORDER BY
// the same columns, every row fetched through the same driver in row arrays, nothing kept), less the
// same fetch in stored order, which leaves what the database's sort itself costs.
//
//   build/bench/grid_sort_bench [rows]
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "odbc/core/statement.h"
#include "bench_support.h"
#include "runtime/dialogs.h"

namespace {

using bench::median;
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

// Seconds to run select and fetch every row into reused text buffers; -1 when it fails.
double fetchAll(odbc::Connection& c, const QString& select, long long& rows) {
    odbc::Statement s(c);
    constexpr SQLULEN kRows = 1000;
    constexpr SQLLEN kWidth = 32;
    SQLULEN fetched = 0;
    std::vector<char> data(3 * kRows * kWidth);
    std::vector<SQLLEN> indicators(3 * kRows);
    QElapsedTimer timer;
    timer.start();
    if (!s.execDirect(select.toStdString()).ok()) return -1;
    s.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, kRows);
    s.setAttributePointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    for (SQLUSMALLINT col = 0; col < 3; ++col)
        s.bindColumn(col + 1, SQL_C_CHAR, data.data() + col * kRows * kWidth, kWidth, indicators.data() + col * kRows);
    rows = 0;
    while (s.fetch().ok()) rows += static_cast<long long>(fetched);
    const double seconds = timer.nsecsElapsed() / 1e9;
    s.closeCursor();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;

    const QString dir = bench::benchDir();
    grid::Transaction sqlca;
    if (!bench::connectSqliteFile(sqlca, dir + QStringLiteral("/sort.sqlite"))) return 1;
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

    // The database's side reads in auto-commit, as the SQLite driver streams rows only there.
    grid::Transaction plain;
    plain.DBMS = sqlca.DBMS;
    plain.DBParm = sqlca.DBParm;
    plain.AutoCommit = true;
    if (plain.Connect() != 0) {
        std::printf("not reachable: %s\n", qPrintable(plain.SQLErrText));
        return 1;
    }
    const QString columns = QStringLiteral("SELECT id, tag, num FROM %1 ORDER BY ").arg(QLatin1String(kTable));

    std::vector<double> times, dbSorted, dbStored;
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
        long long sortedRows = 0, storedRows = 0;
        dbSorted.push_back(fetchAll(*plain.connection(), columns + QStringLiteral("tag, num"), sortedRows));
        dbStored.push_back(fetchAll(*plain.connection(), columns + QStringLiteral("id"), storedRows));
        if (dbSorted.back() < 0 || dbStored.back() < 0 || sortedRows != got || storedRows != got) {
            std::printf("the database's side failed (%lld and %lld rows)\n", sortedRows, storedRows);
            return 1;
        }
        std::printf("run %d               : engine %.3f s; database ORDER BY tag, num %.3f s, ORDER BY id %.3f s\n", i + 1,
                    times.back(), dbSorted.back(), dbStored.back());
    }
    const double engine = median(times), dbFull = median(dbSorted), dbSortOnly = median(dbSorted) - median(dbStored);
    std::printf("SetSort+Sort median  : %.3f s for %ld rows (target under 1.5 s) %s\n", engine, got,
                engine < 1.5 ? "met" : "NOT met");
    std::printf("database, median     : %.3f s to sort and fetch, of which the sort %.3f s (the fetch in stored order %.3f s)\n",
                dbFull, dbSortOnly, median(dbStored));
    std::printf("baseline / engine    : %.2f against the database's sort alone, %.2f against its sorted fetch (higher is better)\n",
                dbSortOnly / engine, dbFull / engine);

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
