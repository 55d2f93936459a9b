#pragma once

#include <QString>

namespace odbc {
class Connection;
}

namespace grid {

// The servers whose ways the engine knows; Other gets the plain ODBC path.
enum class Dbms { Other, SQLite, PostgreSQL, MariaDB };

// What the engine needs to know of the driver behind a connection, read once per connection.
struct DriverTraits {
    // SQLGetData works on any row of a row array after SQLSetPos (SQL_GD_BLOCK and SQL_GD_BOUND);
    // without it a retrieval fetches one row per call so a long value can still be read whole.
    bool getDataInBlocks = false;
    bool getDataOnBound = false;
    // Without getDataInBlocks, a static cursor can still fetch one row alone with
    // SQLFetchScroll(SQL_FETCH_ABSOLUTE): the rows come in arrays and the rare row with a value
    // longer than its buffer is fetched again by itself to read that value whole.
    bool refetchesRowOfStaticCursor = false;
    bool schemas = true;  // "a.b" in FROM names schema a; without schemas it names catalog a
    // SQLite3 ODBC reads a whole result into memory before the first row when auto-commit is off
    // (StepAPI works in auto-commit only), so reads run in auto-commit while nothing waits.
    bool readsWholeResultInTransaction = false;
    int identifierCase = 0;  // SQL_IC_*
    Dbms dbms = Dbms::Other;
    // INSERT ... RETURNING hands back the row as stored (PostgreSQL; MariaDB from 10.5).
    bool insertReturning = false;
    // A collation that compares text byte for byte, trailing blanks included, for a server whose
    // default ones do not (MariaDB from 10.2: utf8mb4_nopad_bin); empty where "=" is exact already.
    QString exactTextCollation;
};

// The one place the engine asks a driver what it is and can do: every fact above, read from a live
// connection. A caller keeps the answer for as long as that connection lives.
DriverTraits readDriverTraits(odbc::Connection& connection);
// The server alone, for a caller that needs no other fact; Other when the driver does not say.
Dbms dbmsOf(odbc::Connection& connection);

}  // namespace grid
