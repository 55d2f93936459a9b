#pragma once

#include <QString>

#include <cstddef>

#include "grid/definition.h"
#include "grid/row_buffer.h"
#include "odbc/core/result.h"

namespace odbc {
class Connection;
class IdentifierRules;
}  // namespace odbc

namespace grid {

// Whether a column can tell rows apart in "WHERE col = ?": long values and floating point (whose
// text does not always read back as the same number) cannot.
bool identifiesRow(const ColumnDef& column);

struct UpdateOutcome {
    bool ok = true;
    odbc::Result error;      // the database's, when a statement failed
    QString message;         // for the user
    std::size_t statements = 0;
    bool connectionLost = false;  // the failed statement found the connection gone
    std::size_t alreadyHeld = 0;  // with outcomeUnknown: kept changes the database was found to hold already (not sent again)
    QString found;                // with outcomeUnknown: what the check found, for the user; empty when nothing was held
};

// Writes the buffer's changes in the open transaction: deletes, then updates and inserts in row
// order, each a prepared statement with parameters (one per statement shape), each required to touch
// exactly one row. A row is found by its key columns' original values (every column that identifies
// rows when there is no key), an update also by the original values of the columns it changes. An
// insert names only the columns typed into, so the others get the table's defaults. Stops at the
// first failure; the buffer itself is never changed here. A statement that runs (or waits for a lock)
// longer than timeoutSeconds fails; 0 sets no limit.
// outcomeUnknown: the COMMIT of the last save lost its connection, so it may have gone through. Each
// kept change the database already holds is counted in alreadyHeld and not sent again.
UpdateOutcome writeChanges(odbc::Connection& connection, const odbc::IdentifierRules& rules,
                           const GridDefinition& definition, const RowBuffer& rows, unsigned timeoutSeconds = 0,
                           bool outcomeUnknown = false);

}  // namespace grid
