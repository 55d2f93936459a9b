// Filter speed of the sheet: a 1,000,000-row × 8-column SQLite table retrieved once, then the filter
// set to a substring, timed from setting its text to the filter holding the rows it shows (both with
// and without Match case), median of five runs. The baseline, in the same run with the sides
// alternating: the same cells' bytes, already held as std::strings, scanned with string_view::find
// for the same substring, counting the rows that hold it: the plain cost of looking at every cell.
// The filter's operators are timed in the same runs and set against the substring: "> 500000" on
// the integer key (half the rows) and in every column (the number columns), a pattern in every
// column, and "is null" on a column of which a tenth is NULL.
//
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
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

constexpr const char* kTable = "filter_rows";
constexpr int kColumns = 8;
constexpr const char* kNeedle = "e 12";

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;

    const QString dir = bench::benchDir();
    grid::Transaction sqlca;
    if (!bench::connectSqliteFile(sqlca, dir + QStringLiteral("/filter.sqlite"))) return 1;
    const QString note = QStringLiteral("CASE WHEN i % 10 = 2 THEN NULL "
                                        "WHEN i % 10 = 3 THEN 'Größe ' || i ELSE 'note ' || i END");
    if (!bench::ensureTable(sqlca, kTable, rows, bench::eightColumns(), bench::eightColumnRows(note))) return 1;

    PrintedDialogs dialogs;
    grid::DataGrid dw_1(dialogs);
    const long got = bench::showAndRetrieve(dw_1, sqlca, bench::eightColumnSelect(kTable));
    if (got < 0) return 1;
    QElapsedTimer timer;

    std::vector<std::optional<std::string>> values;
    values.reserve(static_cast<std::size_t>(got) * kColumns);
    for (long r = 1; r <= got; ++r)
        for (int col = 1; col <= kColumns; ++col) {
            const std::optional<QString> v = dw_1.GetItem(r, col);
            values.push_back(v ? std::optional<std::string>(v->toStdString()) : std::nullopt);
        }

    const QString needle = QString::fromUtf8(kNeedle);
    struct Operator {
        const char* label;
        const char* text;
        int column;  // 0: every column
        std::vector<double> times;
        QString shown;
    };
    Operator operators[] = {
        {"> 500000 on id", "> 500000", 1, {}, {}},
        {"> 500000, every column", "> 500000", 0, {}, {}},
        {"pattern name 12*", "name 12*", 0, {}, {}},
        {"is null on note", "is null", 4, {}, {}},
    };
    std::vector<double> ignoring, matching, plains;
    QString shown;
    long plainCount = 0;
    for (int i = 0; i < 5; ++i) {
        for (bool matchCase : {false, true}) {
            dw_1.SetFilter(QString());
            QApplication::processEvents();
            timer.restart();
            dw_1.SetFilter(needle, matchCase);
            shown = dw_1.filterCountText();
            (matchCase ? matching : ignoring).push_back(timer.nsecsElapsed() / 1e9);
            QApplication::processEvents();
        }
        for (Operator& o : operators) {
            dw_1.SetFilter(QString());
            QApplication::processEvents();
            timer.restart();
            if (dw_1.SetFilter(QString::fromLatin1(o.text), false, o.column) != 1) {
                std::printf("%s: %s\n", o.label, qPrintable(dw_1.errorText()));
                return 1;
            }
            o.shown = dw_1.filterCountText();
            o.times.push_back(timer.nsecsElapsed() / 1e9);
            QApplication::processEvents();
        }

        timer.restart();
        long count = 0;
        for (std::size_t r = 0; r + kColumns <= values.size(); r += kColumns)
            for (int col = 0; col < kColumns; ++col) {
                const auto& v = values[r + static_cast<std::size_t>(col)];
                if (v && std::string_view(*v).find(kNeedle) != std::string_view::npos) {
                    ++count;
                    break;
                }
            }
        plains.push_back(timer.nsecsElapsed() / 1e9);
        plainCount = count;
        std::printf("run %d         : filter %.3f s, with Match case %.3f s; baseline %.3f s; operators", i + 1,
                    ignoring.back(), matching.back(), plains.back());
        for (const Operator& o : operators) std::printf(" %.3f", o.times.back());
        std::printf(" s\n");
    }
    const double ignore = median(ignoring), match = median(matching), plain = median(plains);
    std::printf("filter median : %.3f s for %ld rows x %d columns, \"%s\" in %s (target under 0.3 s) %s\n", ignore, got,
                kColumns, kNeedle, qPrintable(shown), ignore < 0.3 ? "met" : "NOT met");
    std::printf("Match case    : %.3f s %s\n", match, match < 0.3 ? "met" : "NOT met");
    std::printf("baseline      : %.3f s (string_view::find over the same cells' std::strings, %ld rows hold it)\n", plain,
                plainCount);
    std::printf("filter/baseline: %.2f\n", ignore / plain);
    for (Operator& o : operators) {
        const double t = median(o.times);
        std::printf("%-23s: %.3f s, %s (target under 0.3 s) %s; %.2f times the substring's\n", o.label, t,
                    qPrintable(o.shown), t < 0.3 ? "met" : "NOT met", t / ignore);
    }
    return 0;
}
