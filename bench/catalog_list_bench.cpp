// Connect and list a catalog of 10,000 tables through the connect dialog, against a bare SQLTables
// fetch loop of the ODBC layer on the same SQLite database, in the same run.
//   catalog_list_bench [--tables N] [--runs N]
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

#include "main/kolvantis.h"
#include "app/m_utama.h"
#include "app/w_utama.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"
#include "odbc/w_connect.h"
#include "bench_support.h"
#include "runtime/dialogs.h"
#include "runtime/list_box.h"
#include "table/w_table.h"

namespace {

const char* kDsn = "Bench Catalog";

struct Figures {
    double min, median, max;
};

Figures summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

bool createTables(int count) {
    odbc::Environment env;
    odbc::Connection connection(env);
    if (!connection.connect(kDsn, "", "").ok())
        return false;
    odbc::Statement statement(connection);
    statement.execDirect("BEGIN");
    for (int i = 0; i < count; ++i)
        if (!statement.execDirect("CREATE TABLE table_" + std::to_string(i) + " (id INTEGER PRIMARY KEY, name TEXT)").ok())
            return false;
    return statement.execDirect("COMMIT").ok();
}

// The bare loop: connect, SQLTables, fetch every name.
double bareLoop(int expected) {
    QElapsedTimer clock;
    clock.start();
    odbc::Environment env;
    odbc::Connection connection(env);
    connection.connect(kDsn, "", "");
    odbc::Statement statement(connection);
    statement.tables(std::nullopt, std::nullopt, std::nullopt, std::string("'TABLE','VIEW'"));
    int rows = 0;
    std::optional<std::string> name;
    while (statement.fetch().ok()) {
        statement.getText(3, name);
        ++rows;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    if (rows != expected)
        std::fprintf(stderr, "bare loop listed %d tables, expected %d\n", rows, expected);
    return ms;
}

// The dialog: Connect pressed with the data source selected, until the picker lists every table.
double dialogConnect(Kolvantis& program, int expected) {
    AppState& state = program.state();
    program.menu()->m_file.m_connect->Clicked();
    WConnect* dialog = state.w_connect;
    dialog->lb_dsn->setCurrentItem(dialog->lb_dsn->findItems(kDsn, Qt::MatchExactly).front());
    QElapsedTimer clock;
    clock.start();
    dialog->cb_connect->click();
    const double ms = clock.nsecsElapsed() / 1e6;
    WTable* picker = state.w_table;
    if (!picker || picker->lb_table->TotalItems() != expected)
        std::fprintf(stderr, "the picker listed %d tables, expected %d\n", picker ? picker->lb_table->TotalItems() : -1,
                     expected);
    if (picker)
        picker->cb_cancel->click();
    QApplication::processEvents();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int tables = 10000, runs = 9;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--tables") tables = std::atoi(argv[++i]);
        else if (std::string(argv[i]) == "--runs") runs = std::atoi(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    bench::privateSqliteIni(dir.path(), kDsn, QDir(dir.path()).filePath("catalog.sqlite"));
    QApplication app(argc, argv);
    if (!createTables(tables)) {
        std::fprintf(stderr, "could not create the tables\n");
        return 1;
    }
    bench::PrintedDialogs dialogs;
    Kolvantis program(dialogs);
    program.create();
    program.open(QString());

    std::vector<double> bare, dialog;
    bareLoop(tables);  // warm the file cache
    for (int i = 0; i < runs; ++i) {
        bare.push_back(bareLoop(tables));
        dialog.push_back(dialogConnect(program, tables));
    }
    const Figures b = summarise(bare), d = summarise(dialog);
    std::printf("catalog of %d tables, %d runs each (ms: min / median / max)\n", tables, runs);
    std::printf("  bare SQLTables fetch loop     %8.1f / %8.1f / %8.1f\n", b.min, b.median, b.max);
    std::printf("  connect dialog, Connect       %8.1f / %8.1f / %8.1f\n", d.min, d.median, d.max);
    const double ratio = d.median / b.median;
    std::printf("  ratio of medians %.2f (target at most 1.50): %s\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
    return 0;
}
