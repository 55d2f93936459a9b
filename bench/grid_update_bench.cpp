// Saving speed of the data grid engine against a bare prepared-statement loop, in one run: 10,000
// rows changed in an integer and a TEXT column and 1,000 rows inserted, written and committed, on
// SQLite and, when the test servers' environment is set (eval "$(scripts/servers env)"), on
// PostgreSQL and MariaDB.
//
//   build/bench/grid_update_bench [rows in table] [rows changed] [rounds] [meanwhile] [rows inserted]
//
// With meanwhile 1, another connection commits a change to a row the engine does not edit between
// its retrieval and its save: on SQLite the save then cannot skip any comparison, and the figures
// are those of the comparisons themselves.
//
// Each side gets a freshly built copy of the same table, so neither finds the other's pages dirty,
// and both run on the same connection: the same journal, sync and transaction settings, one commit
// at the end. The bare loop finds each row by its key alone and reads nothing back, the least a save
// can send; the engine also compares both changed columns' original values (its check that nobody
// changed them meanwhile) and reads every row it wrote back inside the transaction (what the grid
// shows after the save), so the ratio includes the whole cost of both. The sides take turns going first.
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "odbc/core/statement.h"
#include "bench_support.h"
#include "runtime/dialogs.h"

namespace {

using bench::driverPath;
using bench::PrintedDialogs;
using bench::run;
using bench::scalar;

constexpr const char* kTable = "grid_update_rows";
// Far above any original qty, so the count of changed rows cannot be fooled by the data.
constexpr long kShift = 1000000;

struct Source {
    QString label;
    QString connect;
    QString populate;  // INSERT ... of %2 rows into %1
};

QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

std::vector<Source> sources() {
    std::vector<Source> out;
    const QString dir = bench::benchDir();
    out.push_back({QStringLiteral("SQLite"),
                   QStringLiteral("Driver=%1;Database=%2/update.sqlite;StepAPI=1")
                       .arg(QString::fromStdString(driverPath("libsqlite3odbc.so")), dir),
                   QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                  "SELECT i, 'name number ' || i, i % 1000, (i % 100000) / 100.0, 'note for row ' || i FROM n")});
    if (!env("MARVOLENT_MARIADB_USER").isEmpty()) {
        out.push_back({QStringLiteral("MariaDB"),
                       QStringLiteral("Driver=%1;Server=%2;Port=%3;Database=%4;UID=%5;PWD=%6;OPTION=2")
                           .arg(QString::fromStdString(driverPath("libmaodbc.so")), env("MARVOLENT_MARIADB_HOST"),
                                env("MARVOLENT_MARIADB_PORT"), env("MARVOLENT_MARIADB_DATABASE"), env("MARVOLENT_MARIADB_USER"),
                                env("MARVOLENT_MARIADB_PASSWORD")),
                       QStringLiteral("INSERT INTO %1 SELECT seq, CONCAT('name number ', seq), seq % 1000, (seq % 100000) / 100.0, "
                                      "CONCAT('note for row ', seq) FROM seq_1_to_%2")});
    }
    if (!env("MARVOLENT_PG_USER").isEmpty()) {
        out.push_back({QStringLiteral("PostgreSQL"),
                       QStringLiteral("Driver=%1;Servername=%2;Port=%3;Database=%4;UID=%5;PWD=%6;UseDeclareFetch=1;Fetch=1000")
                           .arg(QString::fromStdString(driverPath("psqlodbcw.so")), env("MARVOLENT_PG_HOST"), env("MARVOLENT_PG_PORT"),
                                env("MARVOLENT_PG_DATABASE"), env("MARVOLENT_PG_USER"), env("MARVOLENT_PG_PASSWORD")),
                       QStringLiteral("INSERT INTO %1 SELECT i, 'name number ' || i, i % 1000, (i % 100000) / 100.0, "
                                      "'note for row ' || i FROM generate_series(1, %2) i")});
    } else {
        std::printf("PostgreSQL skipped: MARVOLENT_PG_USER is not set (eval \"$(scripts/servers env)\" first)\n");
    }
    return out;
}

QString editedNote(long long id) { return QStringLiteral("edited note for row %1").arg(id); }

QString insertedNote(long long id) { return QStringLiteral("inserted note for row %1").arg(id); }

// Rows changed and rows inserted, each as the save wrote it.
long long changedRows(grid::Transaction& t) {
    return scalar(*t.connection(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE qty >= %2 AND note LIKE 'edited note for row %'")
                                       .arg(QLatin1String(kTable))
                                       .arg(kShift));
}
long long insertedRows(grid::Transaction& t) {
    return scalar(*t.connection(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE qty = 7 AND note LIKE 'inserted note for row %'")
                                       .arg(QLatin1String(kTable)));
}

bool freshTable(grid::Transaction& t) {
    odbc::Connection& c = *t.connection();
    return run(c, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kTable))) &&
                    run(c, QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, "
                                          "price NUMERIC(12,2), note TEXT)")
                               .arg(QLatin1String(kTable))) &&
                    t.Commit() == 0;
}

bool populate(grid::Transaction& t, const Source& source, long long rows) {
    if (!freshTable(t)) return false;
    if (!run(*t.connection(), source.populate.arg(QLatin1String(kTable)).arg(rows)) || t.Commit() != 0) return false;
    // Fresh planner statistics on PostgreSQL, so both sides meet the same plan.
    if (source.label == QLatin1String("PostgreSQL")) {
        run(*t.connection(), QStringLiteral("ANALYZE %1").arg(QLatin1String(kTable)));
        t.Commit();
    }
    return scalar(*t.connection(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(kTable))) == rows;
}

bool connect(grid::Transaction& t, const Source& source) {
    t.DBMS = QStringLiteral("ODBC");
    t.DBParm = QStringLiteral("Connectstring='%1'").arg(source.connect);
    t.AutoCommit = false;
    if (t.Connect() != 0) {
        std::printf("not reachable: %s\n", qPrintable(t.SQLErrText));
        return false;
    }
    return true;
}

struct Timing {
    double seconds = -1;
    long long verified = -1;
    long long inserted = -1;
};

Timing engine(grid::Transaction& sqlca, const Source& source, long long tableRows, long changes, long inserts, bool meanwhile) {
    Timing out;
    PrintedDialogs dialogs;
    grid::DataGrid dw_1(dialogs);
    QString error;
    const QString select = QStringLiteral("SELECT id, name, qty, price, note FROM %1 ORDER BY id").arg(QLatin1String(kTable));
    const QString syntax = sqlca.SyntaxFromSQL(select, QStringLiteral("Style(Type=Grid)"), error);
    if (dw_1.Create(syntax, error) != 1) {
        std::printf("Create failed: %s\n", qPrintable(error));
        return out;
    }
    if (!dw_1.definition()->updatable()) {
        std::printf("the grid is not updatable (no key found for %s)\n", kTable);
        return out;
    }
    dw_1.SetTransObject(sqlca);
    const long got = dw_1.Retrieve();
    if (got < changes) {
        std::printf("Retrieve gave %ld rows, fewer than %ld: %s\n", got, changes, qPrintable(dw_1.errorText()));
        return out;
    }
    if (meanwhile) {
        grid::Transaction other;
        if (!connect(other, source) ||
            !run(*other.connection(), QStringLiteral("UPDATE %1 SET name = 'someone else' WHERE id = %2").arg(QLatin1String(kTable)).arg(got)) ||
            other.Commit() != 0) {
            std::printf("the other connection could not write: %s\n", qPrintable(other.SQLErrText));
            return out;
        }
    }
    QElapsedTimer edit;
    edit.start();
    for (long row = 1; row <= changes; ++row) {
        const long id = dw_1.GetItem(row, 1).value_or(QString()).toLong();
        if (dw_1.SetItem(row, 3, QString::number(id + kShift)) != 1 || dw_1.SetItem(row, 5, editedNote(id)) != 1) {
            std::printf("SetItem(%ld) failed: %s\n", row, qPrintable(dw_1.errorText()));
            return out;
        }
    }
    for (long i = 1; i <= inserts; ++i) {
        const long long id = tableRows + i;
        const long row = dw_1.InsertRow(0);
        if (row < 1 || dw_1.SetItem(row, 1, QString::number(id)) != 1 || dw_1.SetItem(row, 2, QStringLiteral("new row")) != 1 ||
            dw_1.SetItem(row, 3, QStringLiteral("7")) != 1 || dw_1.SetItem(row, 4, QStringLiteral("1.5")) != 1 ||
            dw_1.SetItem(row, 5, insertedNote(id)) != 1) {
            std::printf("InsertRow/SetItem failed: %s\n", qPrintable(dw_1.errorText()));
            return out;
        }
    }
    const double editSeconds = edit.nsecsElapsed() / 1e9;
    std::printf("engine SetItem x %ld, InsertRow x %ld : %.3f s (not in the timing below); ModifiedCount %ld\n", changes, inserts,
                editSeconds, dw_1.ModifiedCount());

    QElapsedTimer timer;
    timer.start();
    if (dw_1.Update() != 1) {
        std::printf("Update failed: %s\n", qPrintable(dw_1.errorText()));
        sqlca.Rollback();
        return out;
    }
    const double updateSeconds = timer.nsecsElapsed() / 1e9;
    if (sqlca.Commit() != 0) {
        std::printf("Commit failed: %s\n", qPrintable(sqlca.SQLErrText));
        return out;
    }
    out.seconds = timer.nsecsElapsed() / 1e9;
    std::printf("  of which Update    : %.3f s, Commit %.3f s\n", updateSeconds, out.seconds - updateSeconds);
    out.verified = changedRows(sqlca);
    out.inserted = insertedRows(sqlca);
    sqlca.Commit();
    // What the grid shows of the last row inserted is what the database holds of it.
    const long last = dw_1.RowCount();
    if (dw_1.GetItem(last, 4) != QStringLiteral("%1").arg(bench::scalarText(*sqlca.connection(), QStringLiteral("SELECT price FROM %1 WHERE id = %2")
                                                                                            .arg(QLatin1String(kTable))
                                                                                            .arg(dw_1.GetItem(last, 1).value_or(QString()))))) {
        std::printf("the grid does not show what the database holds of an inserted row\n");
        out.inserted = -1;
    }
    sqlca.Commit();
    return out;
}

// The ceiling: one prepared statement, parameters bound once, executed per row, one commit.
Timing bare(grid::Transaction& t, long long tableRows, long changes, long inserts) {
    Timing out;
    odbc::Connection& c = *t.connection();
    // The rows the engine would have read, read beforehand here too: only the writing is timed.
    std::vector<SQLINTEGER> rows;
    {
        odbc::Statement s(c);
        if (!s.execDirect(std::string("SELECT id FROM ") + kTable + " ORDER BY id").ok()) return out;
        std::optional<std::string> id;
        while (s.fetch().ok()) {
            s.getText(1, id);
            if (static_cast<long>(rows.size()) < changes) rows.push_back(static_cast<SQLINTEGER>(std::atol(id.value_or("0").c_str())));
        }
    }
    t.Commit();
    QElapsedTimer timer;
    timer.start();
    {
        odbc::Statement s(c);
        odbc::Result r = s.prepare(std::string("UPDATE ") + kTable + " SET qty = ?, note = ? WHERE id = ?");
        if (!r.ok()) {
            std::printf("prepare failed: %s\n", r.describe().c_str());
            return out;
        }
        SQLINTEGER qty = 0, id = 0;
        char note[64] = {};
        SQLLEN qtyInd = 0, idInd = 0, noteInd = 0;
        s.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &qty, 0, &qtyInd);
        s.bindParameter(2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, sizeof note, 0, note, sizeof note, &noteInd);
        s.bindParameter(3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &id, 0, &idInd);
        for (SQLINTEGER each : rows) {
            id = each;
            qty = each + kShift;
            const std::string text = editedNote(each).toStdString();
            std::snprintf(note, sizeof note, "%s", text.c_str());
            noteInd = static_cast<SQLLEN>(text.size());
            r = s.execute();
            SQLLEN n = 0;
            if (!r.ok() && !r.noData()) {
                std::printf("execute failed at id %d: %s\n", each, r.describe().c_str());
                t.Rollback();
                return out;
            }
            s.rowCount(n);
            if (n != 1) {
                std::printf("id %d: %ld rows changed\n", each, static_cast<long>(n));
                t.Rollback();
                return out;
            }
            s.closeCursor();
        }
    }
    {
        odbc::Statement s(c);
        odbc::Result r = s.prepare(std::string("INSERT INTO ") + kTable + " (id, name, qty, price, note) VALUES (?, ?, ?, '1.5', ?)");
        if (!r.ok()) {
            std::printf("prepare failed: %s\n", r.describe().c_str());
            return out;
        }
        SQLINTEGER id = 0, qty = 7;
        char name[16] = "new row";
        char note[64] = {};
        SQLLEN idInd = 0, nameInd = static_cast<SQLLEN>(std::strlen(name)), qtyInd = 0, noteInd = 0;
        s.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &id, 0, &idInd);
        s.bindParameter(2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, sizeof name, 0, name, sizeof name, &nameInd);
        s.bindParameter(3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &qty, 0, &qtyInd);
        s.bindParameter(4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, sizeof note, 0, note, sizeof note, &noteInd);
        for (long i = 1; i <= inserts; ++i) {
            id = static_cast<SQLINTEGER>(tableRows + i);
            const std::string text = insertedNote(id).toStdString();
            std::snprintf(note, sizeof note, "%s", text.c_str());
            noteInd = static_cast<SQLLEN>(text.size());
            r = s.execute();
            SQLLEN n = 0;
            s.rowCount(n);
            if (!r.ok() || n != 1) {
                std::printf("insert failed at id %d: %s\n", id, r.describe().c_str());
                t.Rollback();
                return out;
            }
        }
    }
    if (t.Commit() != 0) {
        std::printf("Commit failed: %s\n", qPrintable(t.SQLErrText));
        return out;
    }
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.verified = changedRows(t);
    out.inserted = insertedRows(t);
    t.Commit();
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void measure(const Source& source, long long rows, long changes, long inserts, int rounds, bool meanwhile) {
    std::printf("\n== %s: %lld-row table, %ld rows changed, %ld inserted%s ==\n", qPrintable(source.label), rows, changes, inserts,
                meanwhile ? ", another connection writing meanwhile" : "");
    grid::Transaction sqlca;
    if (!connect(sqlca, source)) return;

    // Alternating rounds, medians reported: single runs on SQLite vary by a factor of two.
    std::vector<double> bares, engines, ratios;
    long long bareVerified = changes, engineVerified = changes, bareInserted = inserts, engineInserted = inserts;
    for (int round = 0; round < rounds; ++round) {
        Timing b, e;
        for (int turn = 0; turn < 2; ++turn) {
            if (!populate(sqlca, source, rows)) {
                std::printf("could not build the table: %s\n", qPrintable(sqlca.SQLErrText));
                return;
            }
            if ((turn == 0) == (round % 2 == 0))
                b = bare(sqlca, rows, changes, inserts);
            else
                e = engine(sqlca, source, rows, changes, inserts, meanwhile);
        }
        std::printf("round %d (%s first) : bare %.3f s, engine %.3f s\n", round + 1, round % 2 == 0 ? "bare" : "engine",
                    b.seconds, e.seconds);
        if (b.verified != changes) bareVerified = std::min(bareVerified, b.verified);
        if (e.verified != changes) engineVerified = std::min(engineVerified, e.verified);
        if (b.inserted != inserts) bareInserted = std::min(bareInserted, b.inserted);
        if (e.inserted != inserts) engineInserted = std::min(engineInserted, e.inserted);
        if (b.seconds <= 0 || e.seconds <= 0) continue;
        bares.push_back(b.seconds);
        engines.push_back(e.seconds);
        ratios.push_back(b.seconds / e.seconds);
    }
    if (bares.empty()) {
        std::printf("VERIFY FAILED: no round completed\n");
        return;
    }
    const double b = median(bares), e = median(engines);
    std::printf("medians of %zu rounds:\n", bares.size());
    const long written = changes + inserts;
    std::printf("bare prepared loop   : %ld rows in %.3f s = %.0f rows/s; verified %lld of %ld changed, %lld of %ld inserted\n",
                written, b, written / b, bareVerified, changes, bareInserted, inserts);
    std::printf("engine Update+Commit : %ld rows in %.3f s = %.0f rows/s; verified %lld of %ld changed, %lld of %ld inserted; "
                "every row the database may have changed read back\n",
                written, e, written / e, engineVerified, changes, engineInserted, inserts);
    std::printf("ratio per round      : median %.2f, from %.2f to %.2f\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("ratio engine / bare  : %.2f (target at least 0.80) %s\n", b / e, b / e >= 0.80 ? "met" : "NOT met");
    if (bareVerified != changes || engineVerified != changes || bareInserted != inserts || engineInserted != inserts)
        std::printf("VERIFY FAILED\n");
    run(*sqlca.connection(), QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kTable)));
    sqlca.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 20000;
    const long changes = argc > 2 ? std::atol(argv[2]) : 10000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const bool meanwhile = argc > 4 && std::atoi(argv[4]) != 0;
    const long inserts = argc > 5 ? std::atol(argv[5]) : 1000;
    for (const Source& s : sources()) measure(s, rows, changes, inserts, rounds, meanwhile);
    return 0;
}
