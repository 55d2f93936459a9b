// Long use in one process (SQLite): table sheets opened from the picker, edited now and then and closed,
// and a 1,000,000-row table retrieved in a sheet, round after round. The resident set is sampled after
// each phase; the rounds after the first must come back to within 10% of the first one's figures.
//   soak_bench [--sheets N] [--rounds N] [--rows N]
//
// Samples are taken after glibc's malloc_trim(0), which hands freed pages back to the system: without
// it glibc may keep them, and what is measured is memory the program still holds, not the allocator's
// cache. The untrimmed figure is printed beside it.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "main/kolvantis.h"
#include "app/m_utama.h"
#include "app/w_utama.h"
#include "bench_support.h"
#include "user_steps.h"
#include "grid/data_grid.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/w_connect.h"
#include "runtime/list_box.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

const char* kDsn = "Bench Soak";
const char* kBig = "soak_big";
constexpr int kSmallTables = 8;

// Message boxes answered Yes and counted; the expected ones are not printed.
class CountingDialogs : public bench::PrintedDialogs {
public:
    int messageBox(const runtime::MessageBoxRequest& r) override {
        if (r.text == QLatin1String("Record Saved !")) {
            ++saved;
            return 1;
        }
        ++unexpected;
        return bench::PrintedDialogs::messageBox(r);
    }
    int saved = 0;
    int unexpected = 0;
};

struct Memory {
    double untrimmedMb = 0, mb = 0;
    double heapMb = 0;  // allocated and not yet freed, on every arena
    qsizetype widgets = 0;
};

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs what the closed sheets left for the event loop (their deferred deletion) before sampling.
Memory sample() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    Memory m;
    m.untrimmedMb = residentMb();
    malloc_trim(0);
    m.mb = residentMb();
    const struct mallinfo2 heap = mallinfo2();
    m.heapMb = (heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    m.widgets = QApplication::allWidgets().size();
    return m;
}

bool createTables(long bigRows) {
    odbc::Environment env;
    odbc::Connection connection(env);
    if (!connection.connect(kDsn, "", "").ok()) return false;
    for (int t = 0; t < kSmallTables; ++t) {
        const QString name = QStringLiteral("soak_small_%1").arg(t);
        if (!bench::run(connection, QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, label VARCHAR(40), amount NUMERIC(12,2), "
                                                   "taken TIMESTAMP, note TEXT, data BLOB)").arg(name)) ||
            !bench::run(connection, QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                   "WHERE i < %2) SELECT i, 'label ' || i, (i % 1000) / 4.0, "
                                                   "datetime(1700000000 + i * 60, 'unixepoch'), CASE WHEN i % 7 = 0 THEN NULL "
                                                   "ELSE printf('%.*c', i % 300, 'n') END, randomblob(i % 64) FROM n")
                                        .arg(name)
                                        .arg(100 + 150 * t)))
            return false;
    }
    return bench::run(connection, QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, "
                                                 "price NUMERIC(12,2), ratio DOUBLE PRECISION, born DATE, stamp TIMESTAMP, "
                                                 "note VARCHAR(60))").arg(QLatin1String(kBig))) &&
           bench::run(connection, QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                 "WHERE i < %2) SELECT i, 'name number ' || i, i % 1000, (i % 100000) / 100.0, "
                                                 "i / 7.0, '2024-01-01', '2024-01-01 10:00:00', 'note for row ' || i FROM n")
                                      .arg(QLatin1String(kBig))
                                      .arg(bigRows));
}

bool within(double value, double plateau, double share = 0.10) { return value <= plateau * (1 + share); }

}  // namespace

int main(int argc, char** argv) {
    int sheets = 200, rounds = 5;
    long bigRows = 1000000;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sheets") sheets = std::atoi(argv[++i]);
        else if (a == "--rounds") rounds = std::atoi(argv[++i]);
        else if (a == "--rows") bigRows = std::atol(argv[++i]);
    }
    rounds = std::max(rounds, 1);
    const int sheetsPerRound = std::max(sheets / rounds, 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    bench::privateSqliteIni(dir.path(), kDsn, QDir(dir.path()).filePath("soak.sqlite"));
    QApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    if (!createTables(bigRows)) {
        std::fprintf(stderr, "could not create the tables\n");
        return 1;
    }
    std::printf("soak: %d rounds of %d sheets (grid and form, every fourth one edited and saved) and one retrieval "
                "of %ld rows x 8 columns, SQLite\n",
                rounds, sheetsPerRound, bigRows);
    std::printf("tables made in %.1f s\n", clock.nsecsElapsed() / 1e9);

    CountingDialogs dialogs;
    Kolvantis program(dialogs);
    program.create();
    program.open(QString());
    if (!bench::connectTo(program, kDsn)) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }
    const Memory start = sample();
    std::printf("%-30s: RSS %7.1f MB (untrimmed %7.1f), heap in use %7.1f MB, %lld widgets\n", "connected, picker open", start.mb,
                start.untrimmedMb, start.heapMb, static_cast<long long>(start.widgets));

    std::vector<Memory> afterSheets, held, released;
    std::vector<double> retrieveSeconds;
    int opened = 0, failures = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < sheetsPerRound; ++i, ++opened) {
            const QString table = QStringLiteral("soak_small_%1").arg(opened % kSmallTables);
            WColumn* sheet = bench::openSheet(program, table, opened % 2 == 1);
            if (!sheet) {
                ++failures;
                continue;
            }
            if (opened % 4 == 0 && sheet->dw_1->RowCount() > 0) {
                sheet->dw_1->acceptUserText(1, 2, QStringLiteral("edited %1").arg(opened));
                program.menu()->m_table.m_save->Clicked();
            }
            if (!sheet->Close()) ++failures;
        }
        afterSheets.push_back(sample());

        QElapsedTimer timer;
        timer.start();
        WColumn* big = bench::openSheet(program, QLatin1String(kBig), false);
        // The sheet waits half a second before it retrieves; that wait is not the retrieval's.
        retrieveSeconds.push_back(timer.nsecsElapsed() / 1e9 - 0.5);
        if (!big || big->dw_1->RowCount() != bigRows) {
            std::fprintf(stderr, "round %d: the big table gave %ld rows\n", round, big ? big->dw_1->RowCount() : -1L);
            ++failures;
        }
        held.push_back(sample());
        if (big && !big->Close()) ++failures;
        released.push_back(sample());
        auto line = [](const char* what, const Memory& m) {
            std::printf("%-30s: RSS %7.1f MB (untrimmed %7.1f), heap in use %7.1f MB, %lld widgets\n", what, m.mb, m.untrimmedMb,
                        m.heapMb, static_cast<long long>(m.widgets));
        };
        const std::string title = "round " + std::to_string(round) + ": " + std::to_string(opened) + " sheets done";
        line(title.c_str(), afterSheets.back());
        line("         big table held", held.back());
        line("         big sheet closed", released.back());
        std::printf("%-30s: %.2f s\n", "         retrieval", retrieveSeconds.back());
        std::fflush(stdout);
    }

    // The first plateau: what the first round's sheets and the first big retrieval leave once released.
    // The rounds after it must stay within 10% of it; the held figure is shown, not judged.
    bool steady = true;
    auto judge = [&](const char* what, const std::vector<Memory>& v, bool judged) {
        double worst = v.front().mb;
        for (std::size_t i = 1; i < v.size(); ++i) worst = std::max(worst, v[i].mb);
        const bool ok = within(worst, v.front().mb);
        if (judged) steady = steady && ok;
        std::printf("%-34s: first %7.1f MB, highest later %7.1f MB (%+.1f%%) -> %s\n", what, v.front().mb, worst,
                    100.0 * (worst - v.front().mb) / v.front().mb, ok ? "within 10%" : "GROWS");
    };
    std::printf("\n");
    judge("after each round of sheets", afterSheets, true);
    judge("while the big table is held", held, false);
    judge("after the big sheet closed", released, true);
    const bool widgetsBack = released.back().widgets == released.front().widgets;
    std::printf("%-34s: %lld after round 1, %lld after round %d -> %s\n", "widgets alive", static_cast<long long>(released.front().widgets),
                static_cast<long long>(released.back().widgets), rounds, widgetsBack ? "same" : "GROWS");
    std::printf("%-34s: %d sheets, %d retrievals of the big table, %d saves, %d failures, %d unexpected messages\n", "done",
                opened, rounds, dialogs.saved, failures, dialogs.unexpected);
    std::printf("%-34s: %.1f s\n", "run time", clock.nsecsElapsed() / 1e9);
    const bool valid = failures == 0 && dialogs.unexpected == 0;
    std::string why;
    if (rounds < 2) why = "; one round has nothing to compare with";
    if (!widgetsBack) why += "; widgets left behind";
    if (!valid) why += "; the run had failures";
    const bool met = steady && widgetsBack && valid && rounds >= 2;
    std::printf("verdict: %s (RSS after the sheets and after the big sheet closed, rounds 2..%d within 10%% of round 1%s)\n",
                met ? "met" : "NOT met", rounds, why.c_str());
    std::fflush(stdout);
    return met ? 0 : 1;
}
