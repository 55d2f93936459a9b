// What the benchmarks share: dialogs nobody answers, driver paths, private ODBC ini files and small
// SQL helpers on the ODBC layer.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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

}  // namespace bench
