// Export to CSV of a 1,000,000-row x 8-column SQLite table held by a sheet, against sqlite3 -csv
// writing the same table to a file, in the same run with the sides taking turns; medians of five.
// The export's peak memory is read as VmHWM above the sheet's own VmRSS just before it.
//
//   build/bench/csv_export_bench [rows]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_grid.h"
#include "bench_support.h"
#include "grid/data_grid.h"
#include "grid/transaction.h"

namespace {

using bench::median;
using bench::rssKb;
using bench::run;
using bench::scalar;

constexpr const char* kTable = "csv_export_rows";

// Export's save dialog answers one path; everything else as the other benchmarks do.
class ExportDialogs : public bench::PrintedDialogs {
public:
    explicit ExportDialogs(QString path) : path_(std::move(path)) {}
    int saveFile(const runtime::SaveFileRequest&, QString& path, QString& file) override {
        path = path_;
        file = QFileInfo(path_).fileName();
        return 1;
    }

private:
    QString path_;
};

long long lineCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    long long n = 0;
    char buffer[1 << 16];
    for (qint64 got; (got = f.read(buffer, sizeof buffer)) > 0;)
        for (qint64 i = 0; i < got; ++i) n += buffer[i] == '\n';
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;

    const QString dir = bench::benchDir();
    const QString database = dir + QStringLiteral("/csv_export.sqlite");
    grid::Transaction sqlca;
    if (!bench::connectSqliteFile(sqlca, database)) return 1;
    // Text that needs quoting now and then (commas, quotes, line breaks), NULLs, numbers and dates.
    if (!bench::ensureTable(sqlca, kTable, rows,
                            QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(40), tag VARCHAR(20), num INTEGER, "
                                           "amount DECIMAL(12,2), day DATE, note VARCHAR(60), flag INTEGER"),
                            QStringLiteral("SELECT i, 'customer ' || i, 'group ' || (i % 500), (i * 104729) % 1000003, "
                                           "printf('%.2f', (i % 100000) / 7.0), date('2020-01-01', '+' || (i % 2000) || ' days'), "
                                           "CASE i % 10 WHEN 0 THEN NULL WHEN 1 THEN 'says \"hi\", twice' WHEN 2 THEN 'two' || char(10) || 'lines' "
                                           "ELSE 'note ' || i END, i % 2")))
        return 1;

    const QString ours = dir + QStringLiteral("/export-engine.csv");
    const QString theirs = dir + QStringLiteral("/export-sqlite3.csv");
    ExportDialogs dialogs(ours);
    grid::DataGrid dw_1(dialogs);
    const QString select = QStringLiteral("SELECT id, name, tag, num, amount, day, note, flag FROM %1 ORDER BY id").arg(QLatin1String(kTable));
    const long got = bench::showAndRetrieve(dw_1, sqlca, select);
    QElapsedTimer timer;
    if (got != rows) return 1;

    // The reading itself: 16 MB touched after a reset must show as a peak of about 16 MB.
    {
        const long before = rssKb("VmRSS");
        bench::resetPeak();
        std::vector<char> probe(16 << 20, 1);
        const long seen = rssKb("VmHWM") - before;
        std::printf("peak probe         : 16 MB touched read as %+ld kB (%d)\n", seen, probe[probe.size() / 2]);
    }

    std::vector<double> engine, client;
    std::vector<long> peakAbove;
    for (int i = 0; i < 5; ++i) {
        QFile::remove(ours);
        QFile::remove(theirs);
        const long before = rssKb("VmRSS");
        bench::resetPeak();
        timer.restart();
        if (dw_1.ExportCsv() != 1) {
            std::printf("Export failed: %s\n", qPrintable(dw_1.errorText()));
            return 1;
        }
        engine.push_back(timer.nsecsElapsed() / 1e9);
        peakAbove.push_back(rssKb("VmHWM") - before);

        QProcess sqlite3;
        sqlite3.setStandardOutputFile(theirs);
        timer.restart();
        sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-header"), database, select});
        if (!sqlite3.waitForFinished(600000) || sqlite3.exitCode() != 0) {
            std::printf("sqlite3 failed: %s\n", sqlite3.readAllStandardError().constData());
            return 1;
        }
        client.push_back(timer.nsecsElapsed() / 1e9);
        std::printf("run %d: engine %.3f s (peak %+ld kB above the sheet), sqlite3 -csv %.3f s\n", i + 1, engine.back(),
                    peakAbove.back(), client.back());
    }
    const long long ourLines = lineCount(ours), theirLines = lineCount(theirs);
    const double e = median(engine), s = median(client);
    const double peak = median(peakAbove) / 1024.0;
    std::printf("files              : engine %.1f MB, %lld line ends; sqlite3 %.1f MB, %lld line ends\n",
                QFileInfo(ours).size() / 1e6, ourLines, QFileInfo(theirs).size() / 1e6, theirLines);
    std::printf("export median      : engine %.3f s, sqlite3 -csv %.3f s; sqlite3 / engine %.2f (target at least 1) %s\n", e, s,
                s / e, e <= s ? "met" : "NOT met");
    std::printf("peak memory        : %.2f MB above the process's %.1f MB with the sheet open (target at most 10 MB) %s\n", peak, rssKb("VmRSS") / 1024.0, peak <= 10 ? "met" : "NOT met");
    QFile::remove(ours);
    QFile::remove(theirs);
    return ourLines == theirLines && e <= s && peak <= 10 ? 0 : 1;
}
