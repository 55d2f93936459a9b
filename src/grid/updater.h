#pragma once

#include <QString>

#include <cstddef>

#include "grid/definition.h"
#include "grid/engine_error.h"
#include "grid/row_buffer.h"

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
    std::size_t alreadyHeld = 0;  // with outcomeUnknown: kept changes the database was found to hold already (not sent again)
    QString found;                // with outcomeUnknown: what the check found, for the user; empty when nothing was held
};

// Writes the buffer's changes in the open transaction: deletes, then updates and inserts in row
// order, each a prepared statement with parameters (one per statement shape), each required to touch
// exactly one row. A row is found by SQLite's rowid, else its key columns' original values (every
// column that identifies rows when there is no key). An update writes only the columns it changes and
// finds them still holding their retrieved values: in its WHERE clause where "=" is exact, otherwise
// by reading the row again first (locked where the server can) and comparing the bytes with those
// retrieved. So another session's change to one of them fails the save, and its change to another
// column stays. An insert names only the columns typed into, so the others get the table's defaults.
// Stops at the first failure; the buffer itself is never changed here. A statement that runs (or
// waits for a lock) longer than timeoutSeconds fails; 0 sets no limit.
// outcomeUnknown: the COMMIT of the last save lost its connection, so it may have gone through. Each
// kept change the database already holds (an updated row holding the new values, a deleted row gone,
// an inserted row found by its typed key or else by every value typed) is counted in alreadyHeld and
// not sent again; found says so for the user.
UpdateOutcome writeChanges(odbc::Connection& connection, const odbc::IdentifierRules& rules,
                           const GridDefinition& definition, const RowBuffer& rows, unsigned timeoutSeconds = 0,
                           bool outcomeUnknown = false);

}  // namespace grid
