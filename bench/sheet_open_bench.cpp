// From the picker's Open to the first rows shown and to every row retrieved in a table sheet of
// 200,000 rows, against the engine alone on the same table, in the same run (SQLite). The sheet
// runs twice a round, with the status line's screen-reader announcements on and off.
//   build/bench/sheet_open_bench [--rows N] [--runs N]
// On a screen reader's bus, so that the announcements go somewhere (offscreen has no bridge):
//   scripts/with-atspi-bus -- env QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/sheet_open_bench
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/kolvantis.h"
#include "app/m_utama.h"
#include "app/w_utama.h"
#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"
#include "odbc/w_connect.h"
#include "bench_support.h"
#include "user_steps.h"
#include "runtime/dialogs.h"
#include "runtime/list_box.h"
#include "runtime/micro_help.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

const char* kDsn = "Bench Sheet";
const char* kTable = "readings";

struct Times {
    double firstRow = 0, allRows = 0;
    long rows = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool createTable(long rows) {
    odbc::Environment env;
    odbc::Connection connection(env);
    if (!connection.connect(kDsn, "", "").ok())
        return false;
    odbc::Statement s(connection);
    return s.execDirect("CREATE TABLE readings (id INTEGER PRIMARY KEY, sensor TEXT, taken TEXT, value REAL, "
                        "unit TEXT, quality INTEGER, note TEXT, amount NUMERIC(12,2))").ok() &&
           s.execDirect("INSERT INTO readings WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(rows) +
                        ") SELECT i, 'sensor-' || (i % 97), datetime(1700000000 + i * 60, 'unixepoch'), (i % 1000) / 7.0, "
                        "'°C', i % 5, CASE WHEN i % 10 = 0 THEN NULL ELSE 'ok ' || i END, (i % 100000) / 100.0 FROM n").ok();
}

// The sheet as the user gets it: Open pressed in the picker; the sheet starts its retrieval half a
// second later, as it always does.
Times sheetRun(AppState& state) {
    Times t;
    WTable* picker = state.w_table;
    picker->lb_table->setCurrentItem(picker->lb_table->findItems(kTable, Qt::MatchExactly).front());
    QElapsedTimer clock;
    clock.start();
    picker->cb_open->click();
    auto* sheet = qobject_cast<WColumn*>(state.w_utama->GetActiveSheet());
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrieverow, sheet, [&](long row) {
        if (row == 1)
            t.firstRow = clock.nsecsElapsed() / 1e6;
    });
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrieveend, sheet, [&](long) {
        t.allRows = clock.nsecsElapsed() / 1e6;
    });
    QElapsedTimer guard;
    guard.start();
    while (t.allRows == 0 && guard.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    t.rows = sheet->dw_1->RowCount();
    sheet->Close();
    QApplication::processEvents();
    return t;
}

// The engine alone: a grid on a connected transaction, Retrieve with a per-row handler.
Times engineRun(runtime::Dialogs& dialogs) {
    grid::Transaction sqlca;
    sqlca.DBMS = "ODBC";
    sqlca.DBParm = QString("Connectstring='DSN=%1;'").arg(kDsn);
    sqlca.Connect();
    Times t;
    QElapsedTimer clock;
    clock.start();
    grid::DataGrid grid(dialogs);
    QString error;
    grid.Create(sqlca.SyntaxFromSQL(QString("SELECT id,sensor,taken,value,unit,quality,note,amount FROM %1").arg(kTable),
                                    "Style(Type=Grid)", error),
                error);
    grid.SetTransObject(sqlca);
    grid.show();
    QString status;
    QObject::connect(&grid, &grid::DataGrid::retrieverow, &grid, [&](long row) {
        status = QStringLiteral("rows retrieved : ") + QString::number(row);
        if (row == 1)
            t.firstRow = clock.nsecsElapsed() / 1e6;
    });
    grid.Retrieve();
    t.allRows = clock.nsecsElapsed() / 1e6;
    t.rows = grid.RowCount();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    long rows = 200000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rows") rows = std::atol(argv[++i]);
        else if (std::string(argv[i]) == "--runs") runs = std::atoi(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    bench::privateSqliteIni(dir.path(), kDsn, QDir(dir.path()).filePath("sheet.sqlite"));
    QApplication app(argc, argv);
    if (!createTable(rows)) {
        std::fprintf(stderr, "could not create the table\n");
        return 1;
    }
    bench::PrintedDialogs dialogs;
    Kolvantis program(dialogs);
    program.create();
    program.open(QString());
    AppState& state = program.state();
    if (!bench::connectTo(state, kDsn)) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }

    runtime::MicroHelp* line = state.w_utama->microHelpLine();
    std::vector<double> sheetFirst, sheetAll, quietAll, engineFirst, engineAll;
    long sheetRows = 0, engineRows = 0;
    for (int i = 0; i < runs; ++i) {
        // Which of the two goes first changes each round, so neither always meets a warm cache.
        for (const bool announcing : {i % 2 == 0, i % 2 != 0}) {
            line->setAnnouncing(announcing);
            const Times s = sheetRun(state);
            (announcing ? sheetAll : quietAll).push_back(s.allRows);
            if (announcing)
                sheetFirst.push_back(s.firstRow);
            sheetRows = s.rows;
        }
        line->setAnnouncing(true);
        const Times e = engineRun(dialogs);
        engineFirst.push_back(e.firstRow);
        engineAll.push_back(e.allRows);
        engineRows = e.rows;
    }
    std::printf("table of %ld rows x 8 columns, SQLite, %d runs (medians); screen reader bridge %s\n", rows, runs,
                QAccessible::isActive() ? "active" : "not active (announcements go nowhere)");
    std::printf("  sheet:  Open -> first row %8.1f ms (of which 500 ms is the sheet's start delay)\n", median(sheetFirst));
    std::printf("          Open -> all rows  %8.1f ms  (%ld rows), announcing the status line\n", median(sheetAll), sheetRows);
    std::printf("          Open -> all rows  %8.1f ms  not announcing: announcing / not %.3f\n", median(quietAll),
                median(sheetAll) / median(quietAll));
    std::printf("  engine: Create -> first row %6.1f ms\n", median(engineFirst));
    std::printf("          Create -> all rows  %6.1f ms  (%ld rows)\n", median(engineAll), engineRows);
    std::printf("  sheet retrieval after its start delay vs engine alone: %.2f\n",
                (median(sheetAll) - 500.0) / median(engineAll));
    return 0;
}
