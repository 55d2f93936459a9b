#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "odbc/core/diagnostics.h"

namespace odbc {
struct Result;
}

namespace grid {

// What went wrong in the engine: its own message for the user, and every record the driver posted
// (SQLSTATE, native code and text), in the driver's order. No records: the engine alone refused.
// The engine shows nothing itself; the caller decides what to show, by the kind.
struct EngineError {
    enum class Kind {
        Failed,        // the database or the engine failed; what the user changed is kept
        Refused,       // not possible now (a retrieval runs, no definition, ...): nothing was begun
        CommitFailed,  // the COMMIT failed; GridEngine::outcomeUnknown() says whether it may have been made
        Declined,      // the user chose, when asked, that nothing be done now
    };

    QString message;
    std::vector<odbc::DiagRecord> records;
    Kind kind = Kind::Failed;
    // The failure found the connection to the server gone (see odbc::connectionLost).
    bool connectionLost = false;
    // What became of the user's work, for a box to say after the message; empty when there is nothing to say.
    QString note;

    static EngineError of(const QString& message, const odbc::Result& result);
    static EngineError plain(const QString& message) {
        EngineError e;
        e.message = message;
        return e;
    }
    static EngineError refusal(const QString& message) {
        EngineError e = plain(message);
        e.kind = Kind::Refused;
        return e;
    }
    // The same records under another message.
    EngineError withMessage(const QString& other) const {
        EngineError e = *this;
        e.message = other;
        return e;
    }
    EngineError withNote(const QString& text) const {
        EngineError e = *this;
        e.note = text;
        return e;
    }

    bool fromDriver() const { return !records.empty(); }
    // The first record's, which names the failure; "" and 0 without records.
    QString sqlstate() const;
    long nativeCode() const;
    // Every record's text, one a line.
    QString driverText() const;
    // The driver's text, or the message when the driver posted nothing: what a transaction's
    // SQLErrText holds after the failure.
    QString reason() const { return fromDriver() ? driverText() : message; }
    // The records as every error box shows them below the message: "SQLSTATE = ...", then the text.
    QString diagnosticsText() const;
    // The message, then the records after a blank line.
    QString text() const;
    // As text(), the note between the message and the records.
    QString boxText() const;
};

// Done, or the error that stopped a call of the engine.
class EngineResult {
public:
    EngineResult() = default;
    EngineResult(EngineError error) : error_(std::move(error)) {}
    static EngineResult done() { return {}; }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    // Only when !ok().
    const EngineError& error() const { return *error_; }

private:
    std::optional<EngineError> error_;
};

}  // namespace grid
