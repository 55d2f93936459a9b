// The print side of the data grid: settings, pagination and output.
#include "data_grid.h"

#include "runtime/application_printer.h"

namespace grid {

QString DataGrid::Modify(const QString&) { return QStringLiteral("Printing is not available yet"); }

QString DataGrid::Describe(const QString& request) {
    if (request.trimmed() == QLatin1String("Grid.Printer")) return printerName();
    return QStringLiteral("!");
}

void DataGrid::setPrinter(runtime::ApplicationPrinter* printer) { printer_ = printer; }

QString DataGrid::printerName() { return printer_ ? printer_->name() : QString(); }

int DataGrid::Print(bool) {
    errorText_ = QStringLiteral("Printing is not available yet");
    return -1;
}

}  // namespace grid
