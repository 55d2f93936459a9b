#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "grid/value.h"

namespace grid {

// A row as a save left it in its transaction, read back before the COMMIT: how it is found again,
// and what the database made of it (generated keys, DEFAULTs, a trigger's changes, the column type's
// own form of a value). For a deleted row only how it was found.
struct SavedRow {
    enum class Kind { Updated, Inserted, Deleted };
    enum class By { Nothing, RowId, Key };
    Kind kind = Kind::Updated;
    // Nothing: the table has neither key nor rowid, so the row cannot be told from its twins.
    By by = By::Nothing;
    // The rowid, or the key columns' values in column order, as the server gives them.
    std::vector<Value> identity;
    // The row was read back: differs then holds every column whose value in the database is not
    // what the save leaves in the grid (a typed value, or the one it replaced), with that value.
    bool readBack = false;
    std::vector<std::pair<std::size_t, Value>> differs;
    // SQLite's rowid of a table found by it, for the row's next save.
    Value rowId;
    // PostgreSQL's xmin of the row version written or deleted: another session's row that took the
    // same key has another.
    Value version;
    // The row's last value set when it was sent (RowBuffer::lastEditOf).
    std::uint64_t lastEdit = 0;
};

using SaveRecord = std::unordered_map<std::uint32_t, SavedRow>;

}  // namespace grid
