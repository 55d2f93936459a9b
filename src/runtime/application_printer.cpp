#include "application_printer.h"

#include <QPrinter>

namespace runtime {

ApplicationPrinter::ApplicationPrinter() = default;
ApplicationPrinter::~ApplicationPrinter() = default;

QPrinter& ApplicationPrinter::printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

QString ApplicationPrinter::name() { return printer().printerName(); }

}  // namespace runtime
