#pragma once

#include <QString>

#include <optional>

#include "grid/driver_traits.h"

namespace querysheet {

// Where in a statement the server's error text points: [begin, end) of the statement's text.
struct ErrorPlace {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Found from what the server's message quotes: PostgreSQL's and SQLite's "at or near" or "near"
// token and the name it says does not exist, MariaDB's "near '...' at line N" (the statement's own
// text from the error on). The ODBC drivers pass on no position field of their own, so this is
// the place a message names, or nothing when it names none found in the statement.
std::optional<ErrorPlace> errorPlace(const QString& message, const QString& statement, grid::Dbms dbms);

}  // namespace querysheet
