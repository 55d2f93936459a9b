// What the benchmarks share: dialogs nobody answers, driver paths, private ODBC ini files, small
// SQL helpers on the ODBC layer, memory readings, measuring children and the bare fetch loop.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "odbc/core/statement.h"
#include "runtime/dialogs.h"

namespace bench {

// A benchmark has nobody to answer a dialog: messages go to stderr, everything else is cancelled.
class PrintedDialogs : public runtime::Dialogs {
public:
    int messageBox(const runtime::MessageBoxRequest& r) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return 1;
    }
    int saveFile(const runtime::SaveFileRequest&, QString&, QString&) override { return 0; }
    int openFile(const runtime::OpenFileRequest&, QString&, QString&) override { return 0; }
    int printerSetup(QPrinter&) override { return 0; }
    int runModal(QDialog&) override { return 0; }
    std::unique_ptr<runtime::Progress> progress(const runtime::ProgressRequest&) override {
        struct Silent : runtime::Progress {
            void setValue(int) override {}
            bool wasCancelled() const override { return false; }
        };
        return std::make_unique<Silent>();
    }
};

inline std::string driverPath(const char* file) {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc", "/usr/lib64"}) {
        const std::string path = std::string(dir) + "/" + file;
        if (std::filesystem::exists(path)) return path;
    }
    return file;
}

// Points ODBCSYSINI and ODBCINI at ini files in dir with one SQLite data source on database.
inline void privateSqliteIni(const QString& dir, const char* dsn, const QString& database) {
    std::ofstream(QDir(dir).filePath("odbcinst.ini").toStdString()) << "[SQLite3]\nDriver=" << driverPath("libsqlite3odbc.so") << "\n";
    std::ofstream(QDir(dir).filePath("odbc.ini").toStdString());
    std::ofstream(QDir(dir).filePath("user.ini").toStdString())
        << "[" << dsn << "]\nDriver=SQLite3\nDatabase=" << database.toStdString() << "\nStepAPI=1\n";
    qputenv("ODBCSYSINI", dir.toLocal8Bit());
    qputenv("ODBCINI", QDir(dir).filePath("user.ini").toLocal8Bit());
}

// The folder the benchmarks keep their SQLite files and outputs in, made when missing.
inline QString benchDir() {
    const QString dir = QDir::tempPath() + QStringLiteral("/marvolent-bench");
    QDir().mkpath(dir);
    return dir;
}

// The benchmarks' own SQLite file through the SQLite3 ODBC driver, rows read as they come
// (StepAPI), in a transaction of its own; false, having said why, when it cannot connect.
inline bool connectSqliteFile(grid::Transaction& sqlca, const QString& database) {
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.DBParm = QStringLiteral("Connectstring='Driver=%1;Database=%2;StepAPI=1'")
                       .arg(QString::fromStdString(driverPath("libsqlite3odbc.so")), database);
    sqlca.AutoCommit = false;
    if (sqlca.Connect() == 0) return true;
    std::printf("not reachable: %s\n", qPrintable(sqlca.SQLErrText));
    return false;
}

inline bool run(odbc::Connection& c, const QString& sql) {
    odbc::Statement s(c);
    const odbc::Result r = s.execDirect(sql.toStdString());
    if (!r.ok() && !r.noData()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), r.describe().c_str());
        return false;
    }
    return true;
}

// The first column of the first row as a number; -1 when the query fails.
inline long long scalar(odbc::Connection& c, const QString& sql) {
    odbc::Statement s(c);
    if (!s.execDirect(sql.toStdString()).ok() || !s.fetch().ok()) return -1;
    std::optional<std::string> n;
    s.getText(1, n);
    return n ? std::atoll(n->c_str()) : -1;
}

// The first column of the first row as text; empty when the query fails or gives NULL.
inline QString scalarText(odbc::Connection& c, const QString& sql) {
    odbc::Statement s(c);
    if (!s.execDirect(sql.toStdString()).ok() || !s.fetch().ok()) return {};
    std::optional<std::string> v;
    s.getText(1, v);
    return v ? QString::fromStdString(*v) : QString();
}

// A field of /proc/self/status as a number: VmRSS and VmHWM in kB, Threads.
inline long procStatus(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

inline long rssKb(const char* field) { return procStatus(field); }

// Resets the peak so that a measurement's own high-water mark can be read after it.
inline void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

template <typename T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T() : v[v.size() / 2];
}

// Runs measure in a forked process and returns what it reported, or T{} when it failed. Memory one
// measurement freed is then neither counted against nor hidden from the next, and a child of a
// process that never started a thread is itself single-threaded until it starts one. The caller
// must still have one thread for that to hold: no QApplication before the forks.
template <typename T>
T inChild(const std::function<T()>& measure) {
    static_assert(std::is_trivially_copyable_v<T>, "sent back through a pipe as bytes");
    std::fflush(stdout);
    std::fflush(stderr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return T{};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const T f = measure();
        std::fflush(stdout);
        const ssize_t written = write(pipeFds[1], &f, sizeof f);
        _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(pipeFds[1]);
    T f{};
    if (pid < 0 || read(pipeFds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f = T{};
    close(pipeFds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return f;
}

struct BareFetch {
    long long rows = -1;  // -1 when the statement failed
    long long bytes = 0;  // of the values, as text
};

// The ceiling of retrieval: sql executed on s, every column bound as text into row arrays of 1,000,
// fetched to the end, nothing kept.
inline BareFetch bareRowArrayFetch(odbc::Statement& s, const std::string& sql) {
    BareFetch out;
    constexpr SQLULEN kRows = 1000;
    constexpr SQLLEN kWidth = 128;
    SQLSMALLINT columns = 0;
    if (!s.execDirect(sql).ok() || !s.numResultCols(columns).ok() || columns <= 0) {
        std::fprintf(stderr, "bare fetch: %s failed\n", sql.c_str());
        return out;
    }
    const auto width = static_cast<std::size_t>(columns);
    SQLULEN fetched = 0;
    std::vector<char> data(width * kRows * kWidth);
    std::vector<SQLLEN> indicators(width * kRows);
    s.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, kRows);
    s.setAttributePointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    for (std::size_t col = 0; col < width; ++col)
        s.bindColumn(static_cast<SQLUSMALLINT>(col + 1), SQL_C_CHAR, data.data() + col * kRows * kWidth, kWidth,
                     indicators.data() + col * kRows);
    out.rows = 0;
    while (s.fetch().ok()) {
        out.rows += static_cast<long long>(fetched);
        for (std::size_t col = 0; col < width; ++col)
            for (SQLULEN r = 0; r < fetched; ++r)
                if (indicators[col * kRows + r] > 0) out.bytes += indicators[col * kRows + r];
    }
    s.closeCursor();
    s.unbindColumns();
    return out;
}

}  // namespace bench
