#include "print_queue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace testenv {

namespace {

QString required(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        throw std::runtime_error(std::string(name) +
                                 " is not set: the print tests need the test print server: run "
                                 "`scripts/print-server start`, then eval \"$(scripts/print-server env)\" "
                                 "before running the tests");
    }
    return value;
}

// What a tool printed on standard output; empty when it could not run or failed.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

long jobId(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^job-(\\d+)\\.pdf$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

}  // namespace

PrintQueue printQueue() {
    PrintQueue queue{required("CUPS_SERVER"), required("MARVOLENT_PRINT_QUEUE"), required("MARVOLENT_PRINT_OUTPUT")};
    // Either would make CUPS pick a default destination of the user's own over the server's.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    return queue;
}

PrintedJobs::PrintedJobs(const PrintQueue& queue) : dir_(queue.outputDir) {
    const QStringList existing = newJobs();
    before_ = QSet<QString>(existing.begin(), existing.end());
}

PrintedJobs::~PrintedJobs() {
    // Best effort: a server started by another user keeps its files.
    for (const QString& pdf : taken_) {
        QFile::remove(pdf);
        QFile::remove(pdf.chopped(4) + QStringLiteral(".txt"));
    }
}

QStringList PrintedJobs::newJobs() const {
    QStringList jobs;
    for (const QString& name : QDir(dir_).entryList({QStringLiteral("job-*.pdf")}, QDir::Files)) {
        const QString path = dir_ + QLatin1Char('/') + name;
        if (jobId(name) > 0 && !before_.contains(path)) jobs << path;
    }
    std::sort(jobs.begin(), jobs.end(), [](const QString& a, const QString& b) {
        return jobId(QFileInfo(a).fileName()) < jobId(QFileInfo(b).fileName());
    });
    return jobs;
}

std::optional<PrintedJob> PrintedJobs::waitFor(const QString& marker, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QStringList others;
    for (;;) {
        for (const QString& pdf : newJobs()) {
            if (looked_.contains(pdf)) continue;
            looked_.insert(pdf);
            const QString text = pdfText(pdf);
            if (!text.contains(marker)) {
                others << QFileInfo(pdf).fileName() + QStringLiteral(": ") + text.simplified().left(80);
                continue;
            }
            taken_ << pdf;
            PrintedJob job{pdf, {}, 0, {}};
            QFile attributes(pdf.chopped(4) + QStringLiteral(".txt"));
            if (attributes.open(QIODevice::ReadOnly)) {
                for (const QString& line : QString::fromUtf8(attributes.readAll()).split(QLatin1Char('\n'))) {
                    const QString key = line.section(QLatin1Char('='), 0, 0);
                    const QString value = line.section(QLatin1Char('='), 1);
                    if (key == QLatin1String("title")) job.title = value;
                    else if (key == QLatin1String("copies")) job.copies = value.toInt();
                    else if (key == QLatin1String("options")) job.options = value;
                }
            }
            return job;
        }
        if (deadline.hasExpired()) break;
        QThread::msleep(100);
    }
    ADD_FAILURE() << "no job showing \"" << marker.toStdString() << "\" reached " << dir_.toStdString() << " within "
                  << timeoutMs / 1000 << " s; other new jobs: "
                  << (others.isEmpty() ? std::string("none") : others.join(QStringLiteral("; ")).toStdString())
                  << " (lpstat -W all -o tells where the job went)";
    return std::nullopt;
}

int pdfPages(const QString& path) {
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)\\s*$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pages.match(run(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString& path) {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

}  // namespace testenv
