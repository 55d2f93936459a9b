// What the grid benchmarks share: a table in the benchmarks' own SQLite file, made once and kept
// between runs, and a grid over it shown offscreen and retrieved.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

#include "bench_support.h"
#include "grid/data_grid.h"
#include "grid/transaction.h"

namespace bench {

// table with columns (the CREATE's column list) and rows rows, each made by select over i = 1..rows;
// made anew when missing or of another size. False, having said why, when it cannot be made.
inline bool ensureTable(grid::Transaction& sqlca, const char* table, long long rows, const QString& columns,
                        const QString& select) {
    odbc::Connection& c = *sqlca.connection();
    const QString name = QLatin1String(table);
    if (scalar(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1'").arg(name)) != 1 ||
        scalar(c, QStringLiteral("SELECT COUNT(*) FROM ") + name) != rows) {
        std::printf("creating %s with %lld rows...\n", table, rows);
        run(c, QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
        if (!run(c, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns)) ||
            !run(c, QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                   "%3 FROM n")
                        .arg(name)
                        .arg(rows)
                        .arg(select)) ||
            sqlca.Commit() != 0) {
            std::printf("could not create the table: %s\n", qPrintable(sqlca.SQLErrText));
            return false;
        }
    }
    sqlca.Rollback();
    return true;
}

// The eight columns of the grid benchmarks' tables, their rows over i with note as the note column's
// SQL, and the SELECT a grid shows them by.
inline QString eightColumns() {
    return QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(30), city VARCHAR(20), note VARCHAR(40), code VARCHAR(10), "
                          "qty INTEGER, price DECIMAL(10,2), ratio DOUBLE");
}
inline QString eightColumnRows(const QString& note) {
    return QStringLiteral("SELECT i, 'name ' || i, 'city ' || (i % 97), %1, 'C' || (i % 1000), i % 5000, "
                          "(i % 100000) / 100.0, i / 7.0")
        .arg(note);
}
inline QString eightColumnSelect(const char* table) {
    return QStringLiteral("SELECT id, name, city, note, code, qty, price, ratio FROM %1 ORDER BY id").arg(QLatin1String(table));
}

// The grid style over select, shown offscreen at a large size and retrieved, with the time it took
// printed; the rows retrieved, or -1 when the grid cannot be made.
inline long showAndRetrieve(grid::DataGrid& dw_1, grid::Transaction& sqlca, const QString& select) {
    QString error;
    const QString syntax = sqlca.SyntaxFromSQL(select, QStringLiteral("Style(Type=Grid)"), error);
    if (dw_1.Create(syntax, error) != 1) {
        std::printf("Create failed: %s\n", qPrintable(error));
        return -1;
    }
    dw_1.SetTransObject(sqlca);
    dw_1.Resize(2400, 1600);
    dw_1.show();
    QElapsedTimer timer;
    timer.start();
    const long got = dw_1.Retrieve();
    std::printf("retrieved %ld rows x %d columns in %.2f s; the sheet holds %.1f MB of rows\n", got,
                static_cast<int>(dw_1.definition()->columns.size()), timer.nsecsElapsed() / 1e9, dw_1.bytesHeld() / 1e6);
    return got;
}

}  // namespace bench
