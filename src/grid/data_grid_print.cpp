// The print side of the data grid: settings, pagination and output.
#include "data_grid.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <climits>

#include "grid/grid_model.h"
#include "grid/page_layout.h"
#include "runtime/application_printer.h"
#include "runtime/dialogs.h"

namespace grid {

namespace {

QString pages(long n) { return n == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(n); }

// Why a selection came out empty, in the user's terms.
QString nothingSelected(const PrintSettings& s, long pageCount) {
    const QString parity = s.rangeInclude == 1 ? QStringLiteral("even") : QStringLiteral("odd");
    if (s.pages.empty()) return QStringLiteral("Nothing to print: of the grid's %1, none is an %2 page.").arg(pages(pageCount), parity);
    if (s.rangeInclude == 0)
        return QStringLiteral("Nothing to print: the page range '%1' names none of the grid's %2.").arg(s.pageRange, pages(pageCount));
    return QStringLiteral("Nothing to print: the page range '%1' names no %2 page of the grid's %3.").arg(s.pageRange, parity, pages(pageCount));
}

// Gone: the grid was closed while the progress report let events through.
enum class Painted { All, Cancelled, Failed, Gone };

// Paints the pages in order, one step of the progress report each.
Painted paintAll(QPagedPaintDevice& device, QPainter& painter, const PageLayout& layout, const std::vector<long>& sequence,
                 long rows, const PageLayout::CellText& text, runtime::Progress* progress, const std::shared_ptr<bool>& alive) {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (i > 0 && !device.newPage()) return Painted::Failed;
        layout.paint(painter, sequence[i], rows, text);
        if (progress) {
            progress->setValue(static_cast<int>(i + 1));
            if (!*alive) return Painted::Gone;
            if (progress->wasCancelled()) return Painted::Cancelled;
        }
    }
    return Painted::All;
}

}  // namespace

QString DataGrid::Modify(const QString& settings) { return applyPrintProperties(settings, printSettings_); }

QString DataGrid::Describe(const QString& request) {
    const QString r = request.trimmed();
    if (r.compare(QLatin1String("Grid.Printer"), Qt::CaseInsensitive) == 0) return printerName();
    const std::optional<long> row = describedPageRow(r);
    if (!row || !definition()) return QStringLiteral("!");
    return QString::number(printLayout().pageOfRow(*row, static_cast<long>(model_->rows().rowCount())));
}

void DataGrid::setPrinter(runtime::ApplicationPrinter* printer) { printer_ = printer; }

runtime::ApplicationPrinter& DataGrid::printerSource() {
    if (printer_) return *printer_;
    if (!ownPrinter_) ownPrinter_ = std::make_unique<runtime::ApplicationPrinter>();
    return *ownPrinter_;
}

QString DataGrid::printerName() { return printerSource().name(); }

PageLayout DataGrid::printLayout() {
    return PageLayout(*definition(), printFonts(*definition(), font()), printerSource().printer().pageLayout());
}

int DataGrid::Print(bool showCancel) {
    if (refuseWhileRetrieving("Print")) return -1;
    if (printing_) {
        errorText_ = QStringLiteral("Print is not possible while the grid is printing.");
        return -1;
    }
    if (refuseWithoutDefinition()) return -1;
    AcceptText();
    const PrintSettings settings = printSettings_;
    runtime::ApplicationPrinter& source = printerSource();
    const bool toFile = !settings.fileName.isEmpty();
    const QString printerName = toFile ? QString() : source.name();
    if (!toFile && printerName.isEmpty()) {
        errorText_ = QStringLiteral("There is no printer to print to: set one up, or print to a file.");
        return -1;
    }
    const QPageLayout pageLayout = source.printer().pageLayout();
    const PageLayout layout(*definition(), printFonts(*definition(), font()), pageLayout);
    const long rows = static_cast<long>(model_->rows().rowCount());
    const long pageCount = layout.pageCount(rows);
    const std::vector<int> selected = selectedPages(settings, static_cast<int>(std::min<long>(pageCount, INT_MAX)));
    if (selected.empty()) {
        errorText_ = nothingSelected(settings, pageCount);
        return -1;
    }
    // Copies are laid out here, so every printer and the file get them alike and in this order.
    std::vector<long> sequence;
    sequence.reserve(selected.size() * static_cast<std::size_t>(settings.copies));
    if (settings.collate) {
        for (int copy = 0; copy < settings.copies; ++copy) sequence.insert(sequence.end(), selected.begin(), selected.end());
    } else {
        for (int page : selected) sequence.insert(sequence.end(), static_cast<std::size_t>(settings.copies), page);
    }
    if (sequence.size() > static_cast<std::size_t>(INT_MAX)) {
        errorText_ = QStringLiteral("Too many pages to print: %1.").arg(sequence.size());
        return -1;
    }

    const QString destination = toFile ? QDir::toNativeSeparators(settings.fileName) : printerName;
    const std::shared_ptr<bool> alive = alive_;
    const PageLayout::CellText text = [model = model_](long row, int column) -> std::optional<QString> {
        if (model->isNull(row, column)) return std::nullopt;
        return model->displayText(row, column);
    };
    QString documentName = definition()->updateTable.isEmpty() ? QStringLiteral("Marvolent grid") : definition()->updateTable;

    printing_ = true;
    std::unique_ptr<runtime::Progress> progress;
    if (showCancel) {
        const int total = static_cast<int>(sequence.size());
        progress = dialogs_.progress({QStringLiteral("Printing"),
                                      QStringLiteral("Printing %1 to %2").arg(pages(total), destination), total});
    }

    if (toFile) {
        // Written beside the file and renamed over it at the end: a cancelled or failed print leaves
        // no partial file, and an existing one stays as it was.
        QSaveFile file(settings.fileName);
        if (!file.open(QIODevice::WriteOnly)) {
            printing_ = false;
            errorText_ = QStringLiteral("The print file %1 cannot be written: %2.").arg(destination, file.errorString());
            return -1;
        }
        QPdfWriter writer(&file);
        writer.setPageLayout(pageLayout);
        writer.setCreator(QStringLiteral("Marvolent"));
        writer.setTitle(documentName);
        QPainter painter;
        if (!painter.begin(&writer)) {
            printing_ = false;
            errorText_ = QStringLiteral("The print file %1 cannot be written.").arg(destination);
            return -1;
        }
        const Painted painted = paintAll(writer, painter, layout, sequence, rows, text, progress.get(), alive);
        painter.end();
        if (painted != Painted::All) {
            file.cancelWriting();
            if (painted == Painted::Gone) return -1;
            printing_ = false;
            if (painted == Painted::Cancelled) return 0;
            errorText_ = QStringLiteral("The print file %1 could not be written.").arg(destination);
            return -1;
        }
        if (!file.commit()) {
            printing_ = false;
            errorText_ = QStringLiteral("The print file %1 could not be written: %2.").arg(destination, file.errorString());
            return -1;
        }
    } else {
        // A printer of its own for the job, set up like the application's: the application's printer
        // keeps its copies, collation and output as the printer setup left them.
        const QPrinter& from = source.printer();
        QPrinter device(QPrinter::HighResolution);
        device.setPrinterName(printerName);
        device.setPageLayout(pageLayout);
        device.setColorMode(from.colorMode());
        device.setDuplex(from.duplex());
        device.setCopyCount(1);
        device.setCollateCopies(false);
        device.setDocName(documentName);
        device.setCreator(QStringLiteral("Marvolent"));
        QPainter painter;
        if (!painter.begin(&device)) {
            printing_ = false;
            errorText_ = QStringLiteral("The printer %1 did not accept the print job.").arg(printerName);
            return -1;
        }
        const Painted painted = paintAll(device, painter, layout, sequence, rows, text, progress.get(), alive);
        if (painted != Painted::All) {
            device.abort();
            painter.end();
            if (painted == Painted::Gone) return -1;
            printing_ = false;
            if (painted == Painted::Cancelled) return 0;
            errorText_ = QStringLiteral("The printer %1 stopped taking the print job.").arg(printerName);
            return -1;
        }
        if (!painter.end()) {
            printing_ = false;
            errorText_ = QStringLiteral("The printer %1 did not accept the print job.").arg(printerName);
            return -1;
        }
    }
    printing_ = false;
    errorText_.clear();
    return 1;
}

}  // namespace grid
