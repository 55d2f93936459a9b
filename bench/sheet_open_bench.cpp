// Retrieval as the user meets it: Table > Open in the picker to "Number of rows : N" on the status
// line of the real sheet (offscreen), less the sheet's 0.5 s start delay; against the bare loop, the
// same SELECT through the same data source into row arrays of 1,000 keeping nothing, once in a
// process that never had a second thread and once in one after a second thread, with the driver's
// SQLite library as it comes (on SQLite once more as the program sets it up). Sides take turns,
// each in a process of its own, and medians are reported. A table of N rows x 8 columns is made on
// SQLite and, when the test servers' environment is set (eval "$(scripts/servers env)"), on
// PostgreSQL and MariaDB; the server tables are dropped at the end unless --keep.
//   build/bench/sheet_open_bench [--rows N] [--runs N] [--servers sqlite,postgresql,mariadb]
//                                [--announce on|off|both] [--mode table|query] [--keep]
// --mode query measures the query sheet instead: a new sheet (Ctrl+Shift+N) on a connection of its
// own, "SELECT * FROM" the table in its editor, run (Ctrl+Enter) to "Number of rows : N"; the bare
// loop runs the same SELECT *.
// Ratios are baseline time / program time: higher is better, 1.0 is the bare loop's speed.
// The sheet's GUI thread CPU time is printed too: what it spends per row beside the worker.
// --announce both adds a sheet side with the status line's screen-reader announcements off. On a
// screen reader's bus, so that the announcements go somewhere (offscreen has no bridge):
//   scripts/with-atspi-bus -- env QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/sheet_open_bench
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <ctime>
#include <fstream>
#include <langinfo.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "main/kolvantis.h"
#include "app/w_utama.h"
#include "bench_support.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"
#include "query/sql_editor.h"
#include "query/w_query.h"
#include "runtime/micro_help.h"
#include "user_steps.h"

namespace {

constexpr const char* kTable = "sheet_bench_rows";
constexpr double kStartDelayMs = 500.0;

struct Server {
    std::string label;
    std::string dsn;
    std::string uid, pwd;
    std::string create;    // CREATE TABLE, %1 the table
    std::string populate;  // INSERT of %2 rows into %1
};

// As nproc counts them: the cores this process may run on.
int cores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

std::string envOf(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

const char* kColumns =
    "id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price NUMERIC(12,2), ratio DOUBLE PRECISION, "
    "born DATE, stamp TIMESTAMP, note VARCHAR(60)";

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Private ini files with a data source for each server the run may use; the login of the servers is
// typed into the Connect window, as the user does, and never written to the files.
std::vector<Server> prepareServers(const QString& dir, const std::string& wanted) {
    const auto want = [&](const char* name) { return wanted.empty() || wanted.find(name) != std::string::npos; };
    std::vector<Server> out;
    std::string odbcinst = "[SQLite3]\nDriver=" + bench::driverPath("libsqlite3odbc.so") +
                           "\n\n[PostgreSQL Unicode]\nDriver=" + bench::driverPath("psqlodbcw.so") +
                           "\n\n[MariaDB Unicode]\nDriver=" + bench::driverPath("libmaodbc.so") + "\n";
    std::string user;
    if (want("sqlite")) {
        user += "[Bench SQLite]\nDriver=SQLite3\nDatabase=" + QDir(dir).filePath("sheet.sqlite").toStdString() +
                "\nStepAPI=1\n\n";
        out.push_back({"SQLite", "Bench SQLite", "", "", std::string("CREATE TABLE %1 (") + kColumns + ")",
                       "INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                       "SELECT i, 'name number ' || i, i % 1000, (i % 100000) / 100.0, i / 7.0, '2024-01-01', "
                       "'2024-01-01 10:00:00', 'note for row ' || i FROM n"});
    }
    if (want("postgresql") && !envOf("MARVOLENT_PG_USER").empty()) {
        user += "[Bench PostgreSQL]\nDriver=PostgreSQL Unicode\nServername=" + envOf("MARVOLENT_PG_HOST") +
                "\nPort=" + envOf("MARVOLENT_PG_PORT") + "\nDatabase=" + envOf("MARVOLENT_PG_DATABASE") +
                "\nUseDeclareFetch=1\nFetch=1000\n\n";
        out.push_back({"PostgreSQL", "Bench PostgreSQL", envOf("MARVOLENT_PG_USER"), envOf("MARVOLENT_PG_PASSWORD"),
                       std::string("CREATE TABLE %1 (") + kColumns + ")",
                       "INSERT INTO %1 SELECT i, 'name number ' || i, i % 1000, (i % 100000) / 100.0, i / 7.0, "
                       "DATE '2024-01-01', TIMESTAMP '2024-01-01 10:00:00', 'note for row ' || i "
                       "FROM generate_series(1, %2) i"});
    }
    if (want("mariadb") && !envOf("MARVOLENT_MARIADB_USER").empty()) {
        user += "[Bench MariaDB]\nDriver=MariaDB Unicode\nSERVER=" + envOf("MARVOLENT_MARIADB_HOST") +
                "\nPORT=" + envOf("MARVOLENT_MARIADB_PORT") + "\nDATABASE=" + envOf("MARVOLENT_MARIADB_DATABASE") +
                "\nOPTION=2\n\n";
        out.push_back({"MariaDB", "Bench MariaDB", envOf("MARVOLENT_MARIADB_USER"), envOf("MARVOLENT_MARIADB_PASSWORD"),
                       "CREATE TABLE %1 (" + replaced(kColumns, "TIMESTAMP", "DATETIME") + ")",
                       "INSERT INTO %1 SELECT seq, CONCAT('name number ', seq), seq % 1000, (seq % 100000) / 100.0, "
                       "seq / 7.0, '2024-01-01', '2024-01-01 10:00:00', CONCAT('note for row ', seq) FROM seq_1_to_%2"});
    }
    std::ofstream(QDir(dir).filePath("odbcinst.ini").toStdString()) << odbcinst;
    std::ofstream(QDir(dir).filePath("odbc.ini").toStdString());
    std::ofstream(QDir(dir).filePath("user.ini").toStdString()) << user;
    qputenv("ODBCSYSINI", dir.toLocal8Bit());
    qputenv("ODBCINI", QDir(dir).filePath("user.ini").toLocal8Bit());
    qunsetenv("ODBCINSTINI");
    qunsetenv("ODBCSEARCH");
    return out;
}

// CPU time (user and system) of the calling thread so far, from the kernel's own accounting.
double threadCpuMs() {
    timespec t{};
    return clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0 ? t.tv_sec * 1e3 + t.tv_nsec / 1e6 : 0.0;
}

// Qt's offscreen plugin says so for every window it cannot size by hints; it is not the program's.
void quietOffscreen(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints"))) return;
    std::fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "qt: ", qPrintable(message));
}

// What a measuring child sends back.
struct Figures {
    long long rows = -1;  // -1 when it failed
    long long bytes = 0;  // of the values as text (bare loop)
    double ms = 0;
    long baseKb = 0;  // RSS just before the retrieval
    long peakKb = 0;  // peak RSS above that
    long threads = 0;
    double guiCpuMs = 0;   // CPU time of the sheet's GUI thread from Open to the end
    double rowsCpuMs = 0;  // the same from the first running count on the status line
    bool bridge = false;  // a screen reader's bridge was active
    char select[8192] = {};  // the sheet's SELECT
};

bool exec(odbc::Connection& c, const std::string& sql) {
    odbc::Statement s(c);
    const odbc::Result r = s.execDirect(sql);
    if (!r.ok() && !r.noData()) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), r.describe().c_str());
        return false;
    }
    return true;
}

// The table of rows x 8 columns, made unless it is there with that many rows.
Figures ensureTable(const Server& server, long long rows) {
    Figures out;
    odbc::Environment env;
    odbc::Connection c(env);
    if (!c.connect(server.dsn, server.uid, server.pwd).ok()) {
        std::fprintf(stderr, "%s: not reachable\n", server.label.c_str());
        return out;
    }
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(kTable);
    if (bench::scalar(c, count) != rows) {
        std::printf("creating %s with %lld rows...\n", kTable, rows);
        std::fflush(stdout);
        exec(c, std::string("DROP TABLE IF EXISTS ") + kTable);
        if (!exec(c, replaced(server.create, "%1", kTable)) ||
            !exec(c, replaced(replaced(server.populate, "%1", kTable), "%2", std::to_string(rows))))
            return out;
    }
    out.rows = bench::scalar(c, count);
    return out;
}

Figures dropTable(const Server& server) {
    Figures out;
    odbc::Environment env;
    odbc::Connection c(env);
    if (c.connect(server.dsn, server.uid, server.pwd).ok() && exec(c, std::string("DROP TABLE ") + kTable)) out.rows = 0;
    return out;
}

// The SQLite library started as any program gets it, before the ODBC layer could set it up as the
// program does (without its memory counts): the baseline is the driver as it comes.
void startSqliteAsItComes() {
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    if (const auto initialize = reinterpret_cast<int (*)()>(dlsym(library, "sqlite3_initialize"))) initialize();
}

// The bare loop. A process that never had a second thread lets glibc skip its locks and keep malloc
// to one arena; the program always has more threads, so the loop also runs after one has come and gone.
// asItComes: the SQLite library as any program gets it, else as the program sets it up.
Figures bareSide(const Server& server, const std::string& select, bool afterThread, bool asItComes = true) {
    if (asItComes && server.label == "SQLite") startSqliteAsItComes();
    if (afterThread) std::thread([] {}).join();
    Figures out;
    odbc::Environment env;
    odbc::Connection c(env);
    if (!c.connect(server.dsn, server.uid, server.pwd).ok()) return out;
    odbc::Statement s(c);
    out.baseKb = bench::rssKb("VmRSS");
    bench::resetPeak();
    QElapsedTimer clock;
    clock.start();
    const bench::BareFetch fetched = bench::bareRowArrayFetch(s, select);
    out.ms = clock.nsecsElapsed() / 1e6;
    out.peakKb = bench::rssKb("VmHWM") - out.baseKb;
    out.threads = bench::procStatus("Threads");
    out.rows = fetched.rows;
    out.bytes = fetched.bytes;
    return out;
}

// The query sheet: opened by the frame's command once connected, the SELECT typed in and run with the
// sheet's Run statement; done when the status line reads "Number of rows : N".
Figures querySide(const Server& server, long long rows, bool announcing) {
    Figures out;
    int argc = 1;
    char name[] = "sheet_open_bench";
    char* argv[] = {name, nullptr};
    qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    bench::PrintedDialogs dialogs;
    Kolvantis program(dialogs);
    program.create();
    program.open(QString());
    if (!bench::connectTo(program, QString::fromStdString(server.dsn), QString::fromStdString(server.uid),
                          QString::fromStdString(server.pwd))) {
        std::fprintf(stderr, "%s: could not connect\n", server.label.c_str());
        return out;
    }
    runtime::MicroHelp* line = program.frame()->microHelpLine();
    line->setAnnouncing(announcing);
    program.frame()->findChild<QAction*>(QStringLiteral("query_new"))->trigger();
    auto* sheet = qobject_cast<WQuery*>(program.frame()->GetActiveSheet());
    if (!sheet) {
        std::fprintf(stderr, "%s: no query sheet opened\n", server.label.c_str());
        return out;
    }
    bench::waitUntil([&] { return sheet->connectAttempted() && !sheet->running(); }, 60000);
    if (!sheet->connected()) {
        std::fprintf(stderr, "%s: the query sheet did not connect\n", server.label.c_str());
        return out;
    }
    const QString select = QStringLiteral("SELECT * FROM ") + QLatin1String(kTable);
    sheet->editor->setText(select);
    QAction* run = sheet->findChild<QAction*>(QStringLiteral("query_run"));
    QApplication::processEvents();
    const QString done = QStringLiteral("Number of rows : ") + QString::number(rows);
    out.baseKb = bench::rssKb("VmRSS");
    bench::resetPeak();
    QElapsedTimer clock;
    const double cpuBefore = threadCpuMs();
    double cpuAtFirstRow = -1;
    QTimer firstRow;
    QObject::connect(&firstRow, &QTimer::timeout, [&] {
        if (line->text().startsWith(QLatin1String("Click Cancel to stop retrieval, rows retrieved : "))) {
            cpuAtFirstRow = threadCpuMs();
            firstRow.stop();
        }
    });
    firstRow.start(5);
    clock.start();
    QTimer::singleShot(0, run, &QAction::trigger);
    bench::waitUntil([&] { return line->text() == done && !sheet->running(); }, 600000);
    out.ms = clock.nsecsElapsed() / 1e6;
    out.guiCpuMs = threadCpuMs() - cpuBefore;
    out.rowsCpuMs = cpuAtFirstRow < 0 ? 0 : threadCpuMs() - cpuAtFirstRow;
    out.peakKb = bench::rssKb("VmHWM") - out.baseKb;
    out.threads = bench::procStatus("Threads");
    if (line->text() != done) {
        std::fprintf(stderr, "%s: the status line reads \"%s\"\n", server.label.c_str(), qPrintable(line->text()));
        std::fprintf(stderr, "%s\n", qPrintable(sheet->messages()));
        return out;
    }
    out.rows = rows;
    std::strncpy(out.select, select.toUtf8().constData(), sizeof out.select - 1);
    out.bridge = QAccessible::isActive();
    return out;
}

// The program: connected through File > Connect, the table chosen in the picker and Open pressed;
// done when the status line reads "Number of rows : N".
Figures sheetSide(const Server& server, long long rows, bool announcing) {
    Figures out;
    int argc = 1;
    char name[] = "sheet_open_bench";
    char* argv[] = {name, nullptr};
    qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    bench::PrintedDialogs dialogs;
    Kolvantis program(dialogs);
    program.create();
    program.open(QString());
    AppState& state = program.state();
    if (!bench::connectTo(program, QString::fromStdString(server.dsn), QString::fromStdString(server.uid),
                          QString::fromStdString(server.pwd))) {
        std::fprintf(stderr, "%s: could not connect\n", server.label.c_str());
        return out;
    }
    runtime::MicroHelp* line = program.frame()->microHelpLine();
    line->setAnnouncing(announcing);
    WTable* picker = state.w_table;
    QListWidgetItem* item = nullptr;
    for (QListWidgetItem* hit : picker->lb_table->findItems(QLatin1String(kTable), Qt::MatchEndsWith))
        if (hit->text().trimmed() == QLatin1String(kTable) || hit->text().trimmed().endsWith(QLatin1Char('.') + QLatin1String(kTable)))
            item = hit;
    if (!item) {
        std::fprintf(stderr, "%s: %s is not in the picker\n", server.label.c_str(), kTable);
        return out;
    }
    picker->lb_table->setCurrentItem(item);
    picker->rb_grid->setChecked(true);
    QApplication::processEvents();
    const QString done = QStringLiteral("Number of rows : ") + QString::number(rows);
    out.baseKb = bench::rssKb("VmRSS");
    bench::resetPeak();
    QElapsedTimer clock;
    const double cpuBefore = threadCpuMs();
    // Sampled from inside the sheet's own wait for rows, where this loop does not run.
    double cpuAtFirstRow = -1;
    QTimer firstRow;
    QObject::connect(&firstRow, &QTimer::timeout, [&] {
        if (line->text().startsWith(QLatin1String("Click Cancel to stop retrieval, rows retrieved : "))) {
            cpuAtFirstRow = threadCpuMs();
            firstRow.stop();
        }
    });
    firstRow.start(5);
    clock.start();
    picker->cb_open->click();
    bench::waitUntil([&] { return line->text() == done; }, 600000);
    out.ms = clock.nsecsElapsed() / 1e6 - kStartDelayMs;
    out.guiCpuMs = threadCpuMs() - cpuBefore;
    out.rowsCpuMs = cpuAtFirstRow < 0 ? 0 : threadCpuMs() - cpuAtFirstRow;
    out.peakKb = bench::rssKb("VmHWM") - out.baseKb;
    out.threads = bench::procStatus("Threads");
    if (line->text() != done) {
        std::fprintf(stderr, "%s: the status line reads \"%s\"\n", server.label.c_str(), qPrintable(line->text()));
        return out;
    }
    out.rows = rows;
    const std::string select = state.gs_sqlselect.toStdString();
    std::strncpy(out.select, select.c_str(), sizeof out.select - 1);
    if (select.size() >= sizeof out.select) out.rows = -1;
    out.bridge = QAccessible::isActive();
    return out;
}

struct Side {
    const char* name;
    std::vector<double> ms;
    std::vector<double> guiCpuMs, rowsCpuMs;
    std::vector<long> peakKb;
    Figures last;
};

std::string list(const std::vector<double>& values) {
    std::string out;
    char one[32];
    for (const double v : values) {
        std::snprintf(one, sizeof one, "%s%.3f", out.empty() ? "" : " ", v);
        out += one;
    }
    return out;
}

void measure(const Server& server, long long rows, int runs, const std::string& announce, bool keep, bool query) {
    const auto sheetSide = [query](const Server& s, long long n, bool announcing) {
        return query ? querySide(s, n, announcing) : ::sheetSide(s, n, announcing);
    };
    std::printf("\n== %s: %lld rows x 8 columns, medians of %d runs, %d cores (nproc) ==\n", server.label.c_str(), rows, runs,
                cores());
    std::fflush(stdout);
    if (bench::inChild<Figures>([&] { return ensureTable(server, rows); }).rows != rows) {
        std::printf("no table of %lld rows\n", rows);
        return;
    }
    // The first open finds the sheet's SELECT and warms the server's caches for every side.
    const Figures first = bench::inChild<Figures>([&] { return sheetSide(server, rows, announce != "off"); });
    if (first.rows != rows) return;
    const std::string select = first.select;
    std::printf("%s; SELECT of the sheet: %s\n", query ? "query sheet" : "table sheet", select.c_str());
    std::printf("status line announcements %s; screen reader bridge %s\n", announce == "both" ? "on and off" : announce.c_str(),
                first.bridge ? "active" : "not active (announcements go nowhere)");

    std::vector<Side> sides = {{"sheet", {}, {}, {}, {}, {}},
                               {"bare, plain process", {}, {}, {}, {}, {}},
                               {"bare, after a thread", {}, {}, {}, {}, {}}};
    // On SQLite the program turns the library's memory counts off; the loop with the same setting shows
    // what that is worth on its own.
    const bool sqlite = server.label == "SQLite";
    if (sqlite) sides.push_back({"bare, plain process, SQLite as the program sets it", {}, {}, {}, {}, {}});
    const std::size_t quietSide = sides.size();
    if (announce == "both") sides.push_back({"sheet, not announcing", {}, {}, {}, {}, {}});
    const auto runSide = [&](std::size_t i) {
        if (i == 0) return bench::inChild<Figures>([&] { return sheetSide(server, rows, announce != "off"); });
        if (i == 1) return bench::inChild<Figures>([&] { return bareSide(server, select, false); });
        if (i == 2) return bench::inChild<Figures>([&] { return bareSide(server, select, true); });
        if (i == quietSide) return bench::inChild<Figures>([&] { return sheetSide(server, rows, false); });
        return bench::inChild<Figures>([&] { return bareSide(server, select, false, false); });
    };
    for (int round = 0; round < runs; ++round) {
        // Each round starts one side later, so that no side always follows the same one.
        std::printf("run %d:", round + 1);
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % sides.size();
            const Figures f = runSide(i);
            if (f.rows != rows) {
                std::printf("\n%s: %lld rows, not %lld\n", sides[i].name, f.rows, rows);
                return;
            }
            sides[i].ms.push_back(f.ms);
            sides[i].guiCpuMs.push_back(f.guiCpuMs);
            sides[i].rowsCpuMs.push_back(f.rowsCpuMs);
            sides[i].peakKb.push_back(f.peakKb);
            sides[i].last = f;
        }
        for (const Side& s : sides) std::printf("  %s %.0f ms (+%.1f MB)", s.name, s.ms.back(), s.peakKb.back() / 1024.0);
        std::printf("\n");
        std::fflush(stdout);
    }

    const double sheet = bench::median(sides[0].ms), plain = bench::median(sides[1].ms), threaded = bench::median(sides[2].ms);
    const double text = static_cast<double>(std::max<long long>(sides[1].last.bytes, 1));
    const double target = server.label == "SQLite" ? 0.85 : 0.90;
    std::printf(query ? "query sheet, Run statement to \"Number of rows : %lld\": %.0f ms (%.2f us per row)\n"
                      : "sheet, Open to \"Number of rows : %lld\" less the 0.5 s start delay: %.0f ms (%.2f us per row)\n",
                rows, sheet, sheet * 1000.0 / static_cast<double>(rows));
    const double guiCpu = bench::median(sides[0].guiCpuMs), rowsCpu = bench::median(sides[0].rowsCpuMs);
    std::printf("sheet's GUI thread CPU: %.0f ms from Open, %.0f ms from the first running count (%.0f ns per row)\n", guiCpu,
                rowsCpu, rowsCpu * 1e6 / static_cast<double>(rows));
    std::printf("bare loop, plain process (%ld thread%s at the end): %.0f ms\n", sides[1].last.threads,
                sides[1].last.threads == 1 ? "" : "s", plain);
    std::printf("bare loop, after a second thread: %.0f ms\n", threaded);
    std::printf("ratio plain bare / sheet:          %.3f (target >= %.2f) %s\n", plain / sheet, target,
                plain / sheet >= target ? "met" : "NOT met");
    std::printf("ratio after-a-thread bare / sheet: %.3f\n", threaded / sheet);
    // Within a run the sides follow each other closely: on a busy machine these move less.
    std::vector<double> plainRuns, threadedRuns;
    for (std::size_t r = 0; r < sides[0].ms.size(); ++r) {
        plainRuns.push_back(sides[1].ms[r] / sides[0].ms[r]);
        threadedRuns.push_back(sides[2].ms[r] / sides[0].ms[r]);
    }
    std::printf("ratios run by run: plain %s (median %.3f), after a thread %s (median %.3f)\n", list(plainRuns).c_str(),
                bench::median(plainRuns), list(threadedRuns).c_str(), bench::median(threadedRuns));
    // The fastest run of each side had the least of the machine's other work in it.
    const auto fastest = [](const std::vector<double>& ms) { return *std::min_element(ms.begin(), ms.end()); };
    std::printf("fastest against fastest: sheet %.0f ms, plain %.3f, after a thread %.3f\n", fastest(sides[0].ms),
                fastest(sides[1].ms) / fastest(sides[0].ms), fastest(sides[2].ms) / fastest(sides[0].ms));
    if (sqlite) {
        const double set = bench::median(sides[3].ms);
        std::printf("bare loop, plain process, SQLite as the program sets it: %.0f ms; ratio to the sheet %.3f\n", set,
                    set / sheet);
    }
    if (quietSide < sides.size()) {
        const double quiet = bench::median(sides[quietSide].ms);
        std::printf("sheet not announcing: %.0f ms; ratio plain bare / sheet %.3f; announcing / not %.3f\n", quiet, plain / quiet,
                    sheet / quiet);
    }
    const long sheetPeak = bench::median(sides[0].peakKb), driverPeak = bench::median(sides[1].peakKb);
    const double total = sheetPeak * 1024.0 / text, driver = driverPeak * 1024.0 / text;
    std::printf("data as text: %.1f MB (%.1f bytes per row)\n", text / 1e6, text / static_cast<double>(rows));
    std::printf("memory: sheet peak above its own size before +%.1f MB = %.2fx the data (%.1f bytes per row)\n",
                sheetPeak / 1024.0, total, sheetPeak * 1024.0 / static_cast<double>(rows));
    std::printf("        the driver's own, as the bare loop's peak: +%.1f MB = %.2fx; the program's share +%.1f MB = "
                "%.2fx (target <= 1.4x) %s\n",
                driverPeak / 1024.0, driver, (sheetPeak - driverPeak) / 1024.0, total - driver,
                total - driver <= 1.4 ? "met" : "NOT met");
    std::fflush(stdout);
    if (!keep && server.label != "SQLite") bench::inChild<Figures>([&] { return dropTable(server); });
}

}  // namespace

int main(int argc, char** argv) {
    long long rows = 1000000;
    int runs = 3;
    std::string servers, announce = "on", mode = "table";
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rows" && hasValue) rows = std::atoll(argv[++i]);
        else if (arg == "--runs" && hasValue) runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--servers" && hasValue) servers = QString::fromLocal8Bit(argv[++i]).toLower().toStdString();
        else if (arg == "--announce" && hasValue) announce = argv[++i];
        else if (arg == "--mode" && hasValue) mode = argv[++i];
        else if (arg == "--keep") keep = true;
        else {
            std::fprintf(stderr, "usage: %s [--rows N] [--runs N] [--servers sqlite,postgresql,mariadb] "
                                 "[--announce on|off|both] [--mode table|query] [--keep]\n", argv[0]);
            return 2;
        }
    }
    if (mode != "table" && mode != "query") {
        std::fprintf(stderr, "--mode takes table or query\n");
        return 2;
    }
    if (announce != "on" && announce != "off" && announce != "both") {
        std::fprintf(stderr, "--announce takes on, off or both\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // unixODBC converts text for the SQLite driver through the locale's charset.
    std::setlocale(LC_ALL, "");
    if (std::string(nl_langinfo(CODESET)) != "UTF-8") {
        setenv("LC_ALL", "C.UTF-8", 1);
        std::setlocale(LC_ALL, "");
    }
    // No QApplication and no connection here: every side runs in a forked child, and the plain
    // side's child must come from a process that never had a second thread.
    char pattern[] = "/tmp/marvolent-sheet-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    const QString dir = QString::fromLocal8Bit(pattern);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", pattern);
    for (const Server& s : prepareServers(dir, servers)) measure(s, rows, runs, announce, keep, mode == "query");
    QDir(dir).removeRecursively();
    if (bench::procStatus("Threads") != 1) std::printf("warning: the parent had %ld threads\n", bench::procStatus("Threads"));
    return 0;
}
