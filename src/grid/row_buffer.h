#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "grid/row_store.h"
#include "grid/saved_row.h"
#include "grid/value.h"

namespace grid {

enum class RowStatus { NotModified, DataModified, New, NewModified };

// The rows of one grid: the retrieved rows in the store, edits in an overlay over them (new rows,
// changed values with the value each replaced, deleted rows), and the order the user sees as a vector
// of row ids. A failed save leaves all of it as it was, so the next save sends everything again.
// Every change is also recorded as a step that can be taken back, until the next save or reset.
class RowBuffer {
public:
    using RowId = std::uint32_t;

    // The edits of one row over the store.
    struct RowEdit {
        bool inserted = false;
        std::vector<std::optional<Value>> saved;    // replaces the store's value after a save
        std::vector<std::optional<Value>> changed;  // not yet saved
        Value rowId;                                // SQLite's rowid of a row inserted and saved
        std::uint64_t lastEdit = 0;                 // the buffer's serial of the last value set
        bool anyChanged() const;
    };
    // One change as it is taken back: a value set (before: what it replaced), a row inserted, a row
    // deleted from index (edit: a new row's values, which leave the overlay with it).
    struct UndoAction {
        enum class Kind { Value, Insert, Delete };
        Kind kind = Kind::Value;
        RowId id = 0;
        std::size_t column = 0;
        Value before;
        std::size_t index = 0;
        std::optional<RowEdit> edit;
    };
    using UndoStep = std::vector<UndoAction>;

    void reset(std::size_t columns);
    std::size_t columnCount() const { return columns_; }
    RowStore& store() { return store_; }
    const RowStore& store() const { return store_; }

    // Rows shown, in order; index 0 is the first row.
    std::size_t rowCount() const { return visible_.size(); }
    RowId idAt(std::size_t index) const { return visible_[index]; }
    const std::vector<RowId>& order() const { return visible_; }
    // Puts rows in this order; it must hold exactly the ids shown now.
    void setOrder(std::vector<RowId> order) { visible_ = std::move(order); }
    // Shows the store's rows from the first one not yet shown up to count.
    void showRetrieved(std::size_t count);

    // The current value; false for NULL. bytes stays valid until this row's value changes.
    bool value(RowId id, std::size_t column, std::string_view& bytes) const;
    // Every current value of the row in one pass, as value() gives each: present[c] false for NULL.
    void values(RowId id, std::string_view* bytes, bool* present) const;
    // The value as retrieved or last saved.
    Value original(RowId id, std::size_t column) const;
    // The same without a copy; false for NULL. bytes stays valid until the next save.
    bool original(RowId id, std::size_t column, std::string_view& bytes) const;
    Value current(RowId id, std::size_t column) const;
    // True when the value differs from the one it replaces.
    bool setValue(RowId id, std::size_t column, const Value& value);
    bool modified(RowId id, std::size_t column) const;
    RowStatus status(RowId id) const;
    bool isInserted(RowId id) const { return id >= kFirstInserted; }

    // Inserts an empty row before index (rowCount() appends) and returns its index.
    std::size_t insertRow(std::size_t index);
    // Moves the row to the deleted rows (a new one is simply dropped).
    void deleteRow(std::size_t index);
    const std::vector<RowId>& deleted() const { return deleted_; }
    bool hasChanges() const;

    // After a successful save: written values become the originals, or what the save read back of
    // the row where readBack has it; deleted rows are forgotten, and nothing is left to undo.
    // The values read back are moved out of readBack.
    void acceptSaved(SaveRecord* readBack = nullptr);
    // The database was found to hold this row as values already (a save whose commit lost its
    // answer had gone through): they become its originals, and only what differs from them is left
    // to save. A deleted row is forgotten. Nothing is left to undo.
    // typedSince false: nothing was set in the row since the save, so no typed value is kept (the
    // database may hold a typed value in its own form, 1.50 for 1.5).
    void acceptHeld(RowId id, const std::vector<Value>& values, const Value& rowId, bool typedSince);
    // The serial of the last value set in the row (0 for none), growing over the buffer's life: a
    // save keeps it, to tell later whether any value came since.
    std::uint64_t lastEditOf(RowId id) const;
    void acceptHeldDelete(RowId id);
    // SQLite's rowid of the row, retrieved or saved; false when it has none.
    bool rowIdOf(RowId id, std::string_view& bytes) const;

    // Changes made between beginStep and endStep are taken back as one (steps nest); a change made
    // outside any is a step of its own.
    void beginStep();
    void endStep();
    bool canUndo() const { return !undo_.empty(); }
    // The last step, taken off the record; its actions are taken back from the last one on.
    UndoStep takeLastStep();
    // Takes one action back, recording nothing.
    void undoAction(UndoAction& action);
    // Takes every step back, to the rows as retrieved or last saved.
    void undoAll();
    // Where the row is shown; rowCount() when it is not.
    std::size_t indexOf(RowId id) const;

private:
    static constexpr RowId kFirstInserted = 0x80000000u;

    void record(UndoAction action);
    void assign(RowId id, std::size_t column, const Value& value);

    RowStore store_;
    std::size_t columns_ = 0;
    std::size_t shownRetrieved_ = 0;
    std::vector<RowId> visible_;
    std::vector<RowId> deleted_;
    std::unordered_map<RowId, RowEdit> edits_;
    std::uint64_t editSerial_ = 0;  // never reset: a serial kept by a save is not met again
    RowId nextInserted_ = kFirstInserted;
    std::vector<UndoStep> undo_;
    int stepDepth_ = 0;
};

}  // namespace grid
