#pragma once

#include <QStringView>

#include "grid/driver_traits.h"

namespace querysheet {

// What running a statement does to the sheet's transaction.
enum class StatementKind {
    // Reads and changes nothing, and holds no lock once read: SELECT, VALUES, SHOW, EXPLAIN ...
    Reads,
    // Changes data, definitions or locks: the work waits in the transaction for Commit or Rollback.
    Changes,
    // COMMIT or ROLLBACK typed as a statement: done as the sheet's Commit and Rollback are, so the
    // driver and the sheet keep count of the transaction.
    Commit,
    Rollback,
    // MariaDB commits the open transaction before it runs these (data definition, LOCK TABLES,
    // BEGIN ...), and the statement itself once done.
    CommitsFirst,
};

StatementKind kindOf(QStringView statement, grid::Dbms dbms);

// The statement's first word, upper case, for the messages ("UPDATE", "SELECT").
QString verbOf(QStringView statement, grid::Dbms dbms);

}  // namespace querysheet
