#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace grid {

// One part of a table name as the SELECT wrote it.
struct NamePart {
    QString text;         // quotes undone
    bool quoted = false;  // written in quotes: its case is the server's exact name
};

// The table a SELECT reads when it reads exactly one, row by row: "SELECT ... FROM [[a.]b.]t [alias]
// [WHERE|ORDER BY ...]". Anything the rows could not be written back through (joins, several tables,
// a subquery in FROM, DISTINCT, GROUP BY, set operations) gives nullopt. Parts are listed first to
// last: one to three of them.
struct FromTable {
    std::vector<NamePart> parts;
};
std::optional<FromTable> singleTableOf(const QString& select);

// The SELECT of one table with one more column at the end of its list; empty unless singleTableOf
// takes it.
QString selectWithColumn(const QString& select, const QString& expression);

}  // namespace grid
