#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace testenv {

// The private queue that scripts/print-server runs, from CUPS_SERVER, MARVOLENT_PRINT_QUEUE and
// MARVOLENT_PRINT_OUTPUT. When they are not set this throws, which fails the calling test with a
// message naming `scripts/print-server start`.
struct PrintQueue {
    QString server;
    QString name;
    QString outputDir;
};
PrintQueue printQueue();

// A job the queue finished: the document as it arrived and what CUPS handed the queue's backend.
struct PrintedJob {
    QString pdf;
    QString title;
    int copies = 0;
    QString options;
};

// The jobs the queue finishes from construction on. Test programs print beside one another, so a
// test tells its own job by a text on its pages; the files of the jobs handed out go at destruction.
class PrintedJobs {
public:
    explicit PrintedJobs(const PrintQueue& queue);
    ~PrintedJobs();
    PrintedJobs(const PrintedJobs&) = delete;
    PrintedJobs& operator=(const PrintedJobs&) = delete;

    // The first new job whose text contains marker; after timeoutMs, nullopt and a test failure
    // listing the jobs that did arrive.
    std::optional<PrintedJob> waitFor(const QString& marker, int timeoutMs = 60000);

private:
    QStringList newJobs() const;

    QString dir_;
    QSet<QString> before_;
    QSet<QString> looked_;
    QStringList taken_;
};

// From poppler-utils: the page count (-1 when pdfinfo cannot read the file) and the text.
int pdfPages(const QString& path);
QString pdfText(const QString& path);

}  // namespace testenv
