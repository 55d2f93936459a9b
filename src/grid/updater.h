#pragma once

#include <QString>

#include <cstddef>
#include <vector>

#include "grid/definition.h"
#include "grid/driver_traits.h"
#include "grid/engine_error.h"
#include "grid/row_buffer.h"
#include "grid/saved_row.h"

namespace odbc {
class Connection;
class IdentifierRules;
}  // namespace odbc

namespace grid {

// Whether a column can tell rows apart in "WHERE col = ?": text and binary of any length, numbers
// and dates can; floating point (whose text does not always read back as the same number) and types
// the server has no "=" for cannot.
bool identifiesRow(const ColumnDef& column);

struct UpdateOutcome {
    bool ok = true;
    // For the user, with the driver's records when a statement failed.
    EngineError error;
    // A statement failed (with or without records); otherwise the save refused on its own.
    bool statementFailed = false;
    std::size_t statements = 0;
    bool connectionLost = false;  // the failed statement found the connection gone
    // Every row the save wrote or deleted, by row id, as far as it got: how each is found again and,
    // once every statement ran, what the database holds of it.
    SaveRecord saved;
};

// Writes the buffer's changes in the open transaction: deletes, then updates and inserts in row
// order, each a prepared statement with parameters (one per statement shape), each required to touch
// exactly one row. A row is found by its key (a primary key, or a unique index whose columns take no
// NULL), else by every column that identifies rows; SQLite's rowid, where there is no key, only
// locates it. The row must still hold what was retrieved or last saved: an update checks the columns
// it changes (another session's change to another column stays), a delete and a row located by its
// rowid every column; in the WHERE clause where "=" is exact, otherwise by reading the row again
// first (locked where the server can) and comparing the bytes. An insert names only the columns typed
// into, so the others get the table's defaults. A value the server cannot store as it is (NUL in
// PostgreSQL text) is refused before anything is sent.
// Once every statement ran, each row written is read back inside the transaction, so the grid can
// hold what the database holds. Stops at the first failure; the buffer itself is never changed here.
// A statement that runs (or waits for a lock) longer than timeoutSeconds fails; 0 sets no limit.
UpdateOutcome writeChanges(odbc::Connection& connection, const odbc::IdentifierRules& rules, const DriverTraits& traits,
                           const GridDefinition& definition, const RowBuffer& rows, unsigned timeoutSeconds = 0);

// What the database holds of a save whose COMMIT lost its answer, judged row by row by the identity
// the save read back before the COMMIT (on PostgreSQL the row version it wrote), never by matching
// values to find a row.
struct HeldOutcome {
    bool ok = true;
    EngineError error;
    bool statementFailed = false;
    bool connectionLost = false;
    struct Held {
        RowBuffer::RowId id = 0;
        bool deleted = false;
        std::vector<Value> values;  // what the database holds of the row (empty for a delete)
        Value rowId;
        bool typedSince = true;  // values were set in the row after that save sent it
    };
    // Written by that save: not to be sent again.
    std::vector<Held> held;
    // Rows of a table with neither key nor rowid: whether the save went through cannot be told.
    std::vector<RowBuffer::RowId> unknowable;
    // Changes of that save still kept, held or not.
    std::size_t kept = 0;
};

HeldOutcome findHeld(odbc::Connection& connection, const odbc::IdentifierRules& rules, const DriverTraits& traits,
                     const GridDefinition& definition, const RowBuffer& rows, const SaveRecord& sent,
                     unsigned timeoutSeconds = 0);

// For the user: what findHeld found, or empty when nothing was held.
QString heldText(std::size_t held, std::size_t kept);

}  // namespace grid
