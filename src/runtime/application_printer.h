#pragma once

#include <QString>

#include <memory>

class QPrinter;

namespace runtime {

// The application's printer: the one object that printer setup changes and every grid prints to.
// Made on first use, because asking the print system for its default queue can take a while and
// start-up should not wait for it.
class ApplicationPrinter {
public:
    ApplicationPrinter();
    ~ApplicationPrinter();
    ApplicationPrinter(const ApplicationPrinter&) = delete;
    ApplicationPrinter& operator=(const ApplicationPrinter&) = delete;

    QPrinter& printer();
    // The queue's name; empty when the system has no printer.
    QString name();

private:
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace runtime
