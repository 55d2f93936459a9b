#pragma once

#include <QString>
#include <QStringList>

#include "grid/definition.h"
#include "grid/driver_traits.h"

namespace querysheet {

// What the catalog says of the one table a SELECT reads, for deciding and telling whether its rows
// can be edited.
struct TableFacts {
    bool view = false;
    // Every column of the table, as the server names them; empty when not known.
    QStringList columns;
    // The columns that identify the table's rows: its primary key, or a unique index over columns
    // that take no NULL; empty when it has neither.
    QStringList key;
    // SQLite: the table has a rowid, and the rowid is its key (a lone INTEGER PRIMARY KEY).
    bool hasRowId = false;
    bool rowIdIsKey = false;
};

// Why the SELECT's shape alone keeps its rows from being edited, in the user's words for the line
// above the rows; empty when the shape allows it: one table read row by row (no join, grouping,
// DISTINCT, set operation or subquery in FROM) and every column a column of that table under its
// own name.
QString shapeReason(const QString& select, grid::Dbms dbms);

// Why the rows of select, shown by the grid definition built for it, cannot be edited; empty when
// they can: a sound shape, each column once, and among them the table's primary key, a unique key
// or (SQLite) a rowid that stands for the table's key or for no key at all.
QString whyReadOnly(const QString& select, const grid::GridDefinition& shown, const TableFacts& table, grid::Dbms dbms);

// The table of a single-table SELECT as it is written there ("s.t"), for the messages.
QString tableAsWritten(const QString& select);

}  // namespace querysheet
