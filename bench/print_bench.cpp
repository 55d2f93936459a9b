// Printing speed of the data grid engine: a 100,000-row, 8-column SQLite table retrieved once, then
// printed to a PDF file (pages per second), and the time Describe takes to name the last row's page.
//
//   build/bench/print_bench [rows] [keep-file]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "runtime/application_printer.h"

namespace {

using bench::PrintedDialogs;
using bench::run;
using bench::scalar;

constexpr const char* kTable = "print_rows";
constexpr const char* kDsn = "Marvolent Bench Print";

// pdfinfo's page count, -1 without poppler-utils.
long pdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return -1;
    const auto m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 100000;
    const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("no temporary directory\n");
        return 1;
    }
    bench::privateSqliteIni(dir.path(), kDsn, dir.filePath(QStringLiteral("print.sqlite")));
    grid::Transaction sqlca;
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.DBParm = QStringLiteral("Connectstring='DSN=%1'").arg(QLatin1String(kDsn));
    sqlca.AutoCommit = false;
    if (sqlca.Connect() != 0) {
        std::printf("not reachable: %s\n", qPrintable(sqlca.SQLErrText));
        return 1;
    }
    odbc::Connection& c = *sqlca.connection();
    QElapsedTimer timer;
    timer.start();
    if (!run(c, QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, tag VARCHAR(10), name VARCHAR(30), amount DECIMAL(12,2), "
                               "born DATE, note VARCHAR(60), flag INTEGER, tail VARCHAR(10))")
                    .arg(QLatin1String(kTable))) ||
        !run(c, QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                               "SELECT i, 'r' || i, 'customer ' || ((i * 7919) % 100000), (i * 37 % 100000) / 100.0, "
                               "date('2000-01-01', '+' || (i % 9000) || ' days'), "
                               "CASE WHEN i % 11 = 0 THEN NULL ELSE 'a note on row ' || i || ' that runs on past its column' END, "
                               "i % 2, 'z' || i FROM n")
                    .arg(QLatin1String(kTable))
                    .arg(rows)) ||
        sqlca.Commit() != 0) {
        std::printf("could not create the table: %s\n", qPrintable(sqlca.SQLErrText));
        return 1;
    }
    std::printf("table of %lld rows made in %.2f s\n", scalar(c, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(kTable)),
                timer.nsecsElapsed() / 1e9);
    sqlca.Rollback();

    PrintedDialogs dialogs;
    runtime::ApplicationPrinter printer;
    grid::DataGrid dw_1(dialogs);
    dw_1.setPrinter(&printer);
    QString error;
    const QString syntax = sqlca.SyntaxFromSQL(
        QStringLiteral("SELECT id, tag, name, amount, born, note, flag, tail FROM %1 ORDER BY id").arg(QLatin1String(kTable)),
        QStringLiteral("Style(Type=Grid) Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700)"), error);
    if (dw_1.Create(syntax, error) != 1) {
        std::printf("Create failed: %s\n", qPrintable(error));
        return 1;
    }
    dw_1.SetTransObject(sqlca);
    dw_1.Resize(2400, 1600);
    timer.restart();
    const long got = dw_1.Retrieve();
    std::printf("retrieved %ld rows in %.2f s\n", got, timer.nsecsElapsed() / 1e9);

    const QString last = QStringLiteral("Evaluate('Page()', %1)").arg(got);
    timer.restart();
    const QString firstAnswer = dw_1.Describe(last);
    const double firstCall = timer.nsecsElapsed() / 1e3;
    constexpr int kCalls = 10000;
    timer.restart();
    for (int i = 0; i < kCalls; ++i) dw_1.Describe(last);
    const double perCall = timer.nsecsElapsed() / 1e3 / kCalls;
    const long pages = firstAnswer.toLong();
    std::printf("Describe last row    : page %s; first call %.0f us (makes the printer), then %.1f us a call (%d calls)\n",
                qPrintable(firstAnswer), firstCall, perCall, kCalls);

    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("rows.PRN")) : keep;
    if (!dw_1.Modify(QStringLiteral("Grid.Print.FileName='%1'").arg(QString(path).replace(QLatin1String("'"), QLatin1String("''")))).isEmpty()) {
        std::printf("Modify refused the file name\n");
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        timer.restart();
        if (dw_1.Print(true) != 1) {
            std::printf("Print failed: %s\n", qPrintable(dw_1.errorText()));
            return 1;
        }
        times.push_back(timer.nsecsElapsed() / 1e9);
        std::printf("run %d               : %.2f s, %.0f pages/s\n", i + 1, times.back(), pages / times.back());
    }
    std::sort(times.begin(), times.end());
    std::printf("Print median         : %.2f s for %ld pages of %ld rows: %.0f pages/s, %.0f rows/s; file %.1f MB\n", times[1], pages,
                got, pages / times[1], got / times[1], QFileInfo(path).size() / 1e6);
    const long counted = pdfPages(path);
    if (counted < 0) {
        std::printf("page check           : pdfinfo not available\n");
        return 0;
    }
    std::printf("page check           : pdfinfo counts %ld pages, Describe said %ld: %s\n", counted, pages,
                counted == pages ? "agree" : "DISAGREE");
    return counted == pages ? 0 : 1;
}
