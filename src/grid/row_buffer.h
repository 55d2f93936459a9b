#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "grid/row_store.h"
#include "grid/value.h"

namespace grid {

enum class RowStatus { NotModified, DataModified, New, NewModified };

// The rows of one grid: the retrieved rows in the store, edits in an overlay over them (new rows,
// changed values with the value each replaced, deleted rows), and the order the user sees as a vector
// of row ids. A failed save leaves all of it as it was, so the next save sends everything again.
class RowBuffer {
public:
    using RowId = std::uint32_t;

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

    // After a successful save: written values become the originals, deleted rows are forgotten.
    void acceptSaved();

private:
    struct RowEdit {
        bool inserted = false;
        std::vector<std::optional<Value>> saved;    // replaces the store's value after a save
        std::vector<std::optional<Value>> changed;  // not yet saved
        bool anyChanged() const;
    };
    static constexpr RowId kFirstInserted = 0x80000000u;

    RowStore store_;
    std::size_t columns_ = 0;
    std::size_t shownRetrieved_ = 0;
    std::vector<RowId> visible_;
    std::vector<RowId> deleted_;
    std::unordered_map<RowId, RowEdit> edits_;
    RowId nextInserted_ = kFirstInserted;
};

}  // namespace grid
