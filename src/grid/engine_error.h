#pragma once

#include <QString>

#include <vector>

#include "odbc/core/diagnostics.h"

namespace odbc {
struct Result;
}

namespace grid {

// What went wrong in the engine: its own message for the user, and every record the driver posted
// (SQLSTATE, native code and text), in the driver's order. No records: the engine alone refused.
struct EngineError {
    QString message;
    std::vector<odbc::DiagRecord> records;

    static EngineError of(const QString& message, const odbc::Result& result);
    static EngineError plain(const QString& message) { return {message, {}}; }
    // The same records under another message.
    EngineError withMessage(const QString& other) const { return {other, records}; }

    bool fromDriver() const { return !records.empty(); }
    // The first record's, which names the failure; "" and 0 without records.
    QString sqlstate() const;
    long nativeCode() const;
    // Every record's text, one a line.
    QString driverText() const;
    // The records as every error box shows them below the message: "SQLSTATE = ...", then the text.
    QString diagnosticsText() const;
    // The message, then the records after a blank line.
    QString boxText() const;
};

}  // namespace grid
