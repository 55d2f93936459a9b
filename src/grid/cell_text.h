#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "grid/definition.h"

namespace grid {

// Numbers line up on the right, everything else on the left.
bool rightAligned(ValueKind kind);

// What a cell of the column shows, and what an editor of it starts from (binary as hex pairs).
QString cellDisplayText(const ColumnDef& column, std::string_view bytes);
QString cellEditText(const ColumnDef& column, std::string_view bytes);

// Typed text for a column: the value to keep, or why it is refused.
struct CheckedEntry {
    Value value;  // never NULL when accepted
    QString refusal;
    bool accepted() const { return value.has_value(); }
};
// A value of the column's type goes in the form every driver reads; in a column whose type is not
// checked (SQLite keeps any value anywhere) anything else goes as typed, for the database to keep or
// to refuse at the save.
CheckedEntry checkEntry(const ColumnDef& column, const QString& text);

}  // namespace grid
