// Printing through a real print queue: the private CUPS server of scripts/print-server, whose queue
// keeps each job as the PDF it received. The QPrinter case tells a broken queue (or a missing Qt CUPS
// plugin) from a broken grid.
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "grid_fixture.h"
#include "print_queue.h"
#include "runtime/application_printer.h"

namespace gridtest {
namespace {

QByteArray header(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
}

TEST(PrintQueue, APagePaintedOnTheDefaultPrinterEndsAsAPdfInTheQueue) {
    const testenv::PrintQueue queue = testenv::printQueue();
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(queue.name))
        << "Qt lists " << QPrinterInfo::availablePrinterNames().join(QStringLiteral(", ")).toStdString()
        << " on " << queue.server.toStdString()
        << "; is Qt's CUPS plugin (plugins/printsupport/libcupsprintersupport.so) installed?";
    EXPECT_EQ(QPrinterInfo::defaultPrinterName(), queue.name);

    testenv::PrintedJobs jobs(queue);
    const QString marker = unique(QStringLiteral("painted"));
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_EQ(printer.printerName(), queue.name);
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    printer.setDocName(marker);
    QPainter painter;
    ASSERT_TRUE(painter.begin(&printer));
    painter.drawText(QPointF(300, 300), marker + QStringLiteral(" page 1"));
    printer.newPage();
    painter.drawText(QPointF(300, 300), marker + QStringLiteral(" page 2"));
    ASSERT_TRUE(painter.end());

    const std::optional<testenv::PrintedJob> job = jobs.waitFor(marker);
    ASSERT_TRUE(job);
    EXPECT_EQ(header(job->pdf), QByteArray("%PDF-"));
    EXPECT_EQ(testenv::pdfPages(job->pdf), 2);
    EXPECT_TRUE(testenv::pdfText(job->pdf).contains(marker + QStringLiteral(" page 2")));
    EXPECT_EQ(job->title, marker);
    EXPECT_EQ(job->copies, 1);
}

class PrintToQueue : public GridTest {};

TEST_P(PrintToQueue, EveryRowReachesTheApplicationPrintersQueueAsOnePdfJob) {
    const testenv::PrintQueue queue = testenv::printQueue();
    const QString t = unique(QStringLiteral("g_queue"));
    // The label carries this process's id, so the job is told from those of test programs beside it.
    const QString marker = unique(QStringLiteral("q"));
    const auto label = [&](int row) { return QStringLiteral("%1/%2/").arg(marker).arg(row); };
    QStringList inserts;
    // Enough rows for more than one page: a job that lost its later pages shows.
    constexpr int kRows = 150;
    for (int i = 1; i <= kRows; ++i)
        inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, '%3')").arg(t).arg(i).arg(label(i));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, label VARCHAR(40)"), inserts);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    grid->show();
    ASSERT_EQ(grid->Retrieve(), kRows);

    runtime::ApplicationPrinter printer;
    EXPECT_EQ(printer.printer().printerName(), queue.name);
    grid->setPrinter(&printer);
    EXPECT_EQ(grid->printerName(), queue.name);
    EXPECT_EQ(grid->Describe(QStringLiteral("Grid.Printer")), queue.name);

    testenv::PrintedJobs jobs(queue);
    ASSERT_EQ(grid->Modify(QStringLiteral("Grid.Print.Copies=1 Grid.Print.Collate=No Grid.Print.FileName='' "
                                          "Grid.Print.Page.Range='' Grid.Print.Page.RangeInclude=0")),
              QString());
    ASSERT_EQ(grid->Print(false), 1) << grid->errorText().toStdString();

    const std::optional<testenv::PrintedJob> job = jobs.waitFor(label(1));
    ASSERT_TRUE(job);
    EXPECT_EQ(header(job->pdf), QByteArray("%PDF-"));
    const int pages = testenv::pdfPages(job->pdf);
    EXPECT_GT(pages, 1);
    EXPECT_EQ(QString::number(pages), grid->Describe(QStringLiteral("Evaluate('Page()', %1)").arg(kRows)));
    const QString text = testenv::pdfText(job->pdf);
    QStringList missing;
    for (int row = 1; row <= kRows; ++row)
        if (!text.contains(label(row))) missing << QString::number(row);
    EXPECT_TRUE(missing.isEmpty()) << "rows not in the printed text: " << missing.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(job->copies, 1);
    EXPECT_TRUE(dialogs.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, PrintToQueue, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
