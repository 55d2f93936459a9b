// Copy speed of the grid: a 100,000-row × 8-column SQLite table retrieved once, every cell selected and
// copied to the clipboard (tab-separated text, the HTML table and the grid's own form of the cells, which
// keeps NULL apart from the empty string), median of five runs. The baseline,
// in the same run with the sides alternating: the same cells' text, already held as std::strings,
// joined into the same tab-separated text with the same quoting and put on the clipboard as text:
// the plain cost of the text itself.
//
//   build/bench/grid_copy_bench [rows]
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_grid.h"
#include "bench_support.h"
#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"

namespace {

using bench::median;
using bench::PrintedDialogs;
using bench::run;
using bench::scalar;

constexpr const char* kTable = "grid_copy_rows";
constexpr int kColumns = 8;

void appendField(std::string& out, const std::string& v) {
    if (v.find_first_of("\t\n\r\"") == std::string::npos) {
        out += v;
        return;
    }
    out += '"';
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 100000;

    const QString dir = bench::benchDir();
    grid::Transaction sqlca;
    if (!bench::connectSqliteFile(sqlca, dir + QStringLiteral("/copy.sqlite"))) return 1;
    // Some text needs quoting (a tab, a quote), some cells are NULL.
    const QString note = QStringLiteral("CASE WHEN i % 10 = 0 THEN 'say \"' || i || '\"' "
                                        "WHEN i % 10 = 1 THEN 'a' || char(9) || 'b' WHEN i % 10 = 2 THEN NULL ELSE 'note ' || i END");
    if (!bench::ensureTable(sqlca, kTable, rows, bench::eightColumns(), bench::eightColumnRows(note))) return 1;

    PrintedDialogs dialogs;
    grid::DataGrid dw_1(dialogs);
    const long got = bench::showAndRetrieve(dw_1, sqlca, bench::eightColumnSelect(kTable));
    if (got < 0) return 1;
    QElapsedTimer timer;

    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(got) * kColumns);
    for (long r = 1; r <= got; ++r)
        for (int col = 1; col <= kColumns; ++col) values.push_back(dw_1.GetItemString(r, col).toStdString());

    QClipboard* clipboard = QGuiApplication::clipboard();
    std::vector<double> copies, plains;
    qsizetype copied = 0, plainSize = 0;
    for (int i = 0; i < 5; ++i) {
        dw_1.view()->selectAll();
        timer.restart();
        if (dw_1.Copy() != 1) {
            std::printf("Copy failed: %s\n", qPrintable(dw_1.errorText()));
            return 1;
        }
        copies.push_back(timer.nsecsElapsed() / 1e9);
        copied = clipboard->mimeData()->text().size();

        timer.restart();
        std::string text;
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k > 0) text += k % kColumns ? '\t' : '\n';
            appendField(text, values[k]);
        }
        clipboard->setText(QString::fromStdString(text));
        plains.push_back(timer.nsecsElapsed() / 1e9);
        plainSize = clipboard->text().size();
        std::printf("run %d        : Copy %.3f s; baseline %.3f s\n", i + 1, copies.back(), plains.back());
    }
    const double copy = median(copies), plain = median(plains);
    std::printf("Copy median  : %.3f s for %ld rows x %d columns, %lld characters of text (target under 1 s) %s\n", copy, got,
                kColumns, static_cast<long long>(copied), copy < 1.0 ? "met" : "NOT met");
    std::printf("baseline     : %.3f s (the same text from std::strings, %lld characters)\n", plain,
                static_cast<long long>(plainSize));
    std::printf("Copy/baseline: %.2f\n", copy / plain);
    return copied == plainSize ? 0 : 1;
}
