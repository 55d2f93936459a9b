#include "row_buffer.h"

#include <algorithm>

namespace grid {

bool RowBuffer::RowEdit::anyChanged() const {
    return std::any_of(changed.begin(), changed.end(), [](const auto& v) { return v.has_value(); });
}

void RowBuffer::reset(std::size_t columns) {
    store_.clear();
    columns_ = columns;
    shownRetrieved_ = 0;
    visible_.clear();
    visible_.shrink_to_fit();
    deleted_.clear();
    edits_.clear();
    nextInserted_ = kFirstInserted;
    undo_.clear();
    stepDepth_ = 0;
}

void RowBuffer::showRetrieved(std::size_t count) {
    count = std::min(count, store_.rowCount());
    if (count <= shownRetrieved_) return;
    for (std::size_t i = shownRetrieved_; i < count; ++i) visible_.push_back(static_cast<RowId>(i));
    shownRetrieved_ = count;
}

void RowBuffer::values(RowId id, std::string_view* bytes, bool* present) const {
    if (isInserted(id) || edits_.count(id)) {
        for (std::size_t c = 0; c < columns_; ++c) present[c] = value(id, c, bytes[c]);
        return;
    }
    store_.rowCells(id, columns_, bytes, present);
}

bool RowBuffer::value(RowId id, std::size_t column, std::string_view& bytes) const {
    bytes = {};
    if (column >= columns_) return false;
    const auto edit = edits_.find(id);
    if (edit != edits_.end()) {
        const RowEdit& e = edit->second;
        const std::optional<Value>& v = e.changed[column].has_value() ? e.changed[column] : e.saved[column];
        if (v.has_value() || e.inserted) {
            if (!v.has_value() || !v->has_value()) return false;
            bytes = **v;
            return true;
        }
    }
    if (isInserted(id)) return false;
    return store_.cell(id, column, bytes);
}

Value RowBuffer::original(RowId id, std::size_t column) const {
    std::string_view bytes;
    if (!original(id, column, bytes)) return std::nullopt;
    return std::string(bytes);
}

bool RowBuffer::original(RowId id, std::size_t column, std::string_view& bytes) const {
    bytes = {};
    const auto edit = edits_.find(id);
    if (edit != edits_.end() && edit->second.saved[column].has_value()) {
        const Value& v = *edit->second.saved[column];
        if (!v) return false;
        bytes = *v;
        return true;
    }
    if (isInserted(id)) return false;
    return store_.cell(id, column, bytes);
}

Value RowBuffer::current(RowId id, std::size_t column) const {
    std::string_view bytes;
    if (!value(id, column, bytes)) return std::nullopt;
    return std::string(bytes);
}

bool RowBuffer::setValue(RowId id, std::size_t column, const Value& value) {
    if (column >= columns_) return false;
    Value before = current(id, column);
    if (before == value) return false;
    assign(id, column, value);
    UndoAction action;
    action.kind = UndoAction::Kind::Value;
    action.id = id;
    action.column = column;
    action.before = std::move(before);
    record(std::move(action));
    return true;
}

void RowBuffer::assign(RowId id, std::size_t column, const Value& value) {
    auto [edit, added] = edits_.try_emplace(id);
    RowEdit& e = edit->second;
    if (added) {
        e.saved.resize(columns_);
        e.changed.resize(columns_);
    }
    e.lastEdit = ++editSerial_;
    if (original(id, column) == value)
        e.changed[column].reset();
    else
        e.changed[column] = value;
    if (!e.inserted && !e.anyChanged() &&
        std::none_of(e.saved.begin(), e.saved.end(), [](const auto& v) { return v.has_value(); }))
        edits_.erase(edit);
}

bool RowBuffer::modified(RowId id, std::size_t column) const {
    const auto edit = edits_.find(id);
    return edit != edits_.end() && column < columns_ && edit->second.changed[column].has_value();
}

RowStatus RowBuffer::status(RowId id) const {
    const auto edit = edits_.find(id);
    const bool changed = edit != edits_.end() && edit->second.anyChanged();
    if (edit != edits_.end() && edit->second.inserted)
        return changed ? RowStatus::NewModified : RowStatus::New;
    return changed ? RowStatus::DataModified : RowStatus::NotModified;
}

std::size_t RowBuffer::insertRow(std::size_t index) {
    index = std::min(index, visible_.size());
    const RowId id = nextInserted_++;
    RowEdit& e = edits_[id];
    e.inserted = true;
    e.saved.resize(columns_);
    e.changed.resize(columns_);
    visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(index), id);
    UndoAction action;
    action.kind = UndoAction::Kind::Insert;
    action.id = id;
    record(std::move(action));
    return index;
}

void RowBuffer::deleteRow(std::size_t index) {
    if (index >= visible_.size()) return;
    const RowId id = visible_[index];
    visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(index));
    UndoAction action;
    action.kind = UndoAction::Kind::Delete;
    action.id = id;
    action.index = index;
    const RowStatus s = status(id);
    if (s == RowStatus::New || s == RowStatus::NewModified) {
        // Never written, so nothing to delete; undo brings its values back.
        const auto edit = edits_.find(id);
        action.edit = std::move(edit->second);
        edits_.erase(edit);
    } else {
        deleted_.push_back(id);
    }
    record(std::move(action));
}

bool RowBuffer::hasChanges() const {
    if (!deleted_.empty()) return true;
    for (const auto& [id, e] : edits_)
        if (e.anyChanged()) return true;
    return false;
}

void RowBuffer::acceptSaved(SaveRecord* readBack) {
    undo_.clear();
    for (RowId id : deleted_) edits_.erase(id);
    deleted_.clear();
    for (auto& [id, e] : edits_) {
        // A new row nobody typed into was not written and stays new.
        if (e.inserted && !e.anyChanged()) continue;
        for (std::size_t c = 0; c < columns_; ++c) {
            if (e.changed[c].has_value()) e.saved[c] = std::move(e.changed[c]);
            e.changed[c].reset();
        }
        // A written new row is an ordinary row from now on, every value of it known.
        if (e.inserted) {
            for (auto& v : e.saved)
                if (!v.has_value()) v = Value();
            e.inserted = false;
        }
        if (!readBack) continue;
        const auto found = readBack->find(id);
        if (found == readBack->end() || !found->second.readBack) continue;
        // What the database made of the row.
        for (auto& [c, v] : found->second.differs)
            if (c < columns_) e.saved[c] = std::move(v);
        if (found->second.rowId) e.rowId = found->second.rowId;
    }
}

std::uint64_t RowBuffer::lastEditOf(RowId id) const {
    const auto edit = edits_.find(id);
    return edit == edits_.end() ? 0 : edit->second.lastEdit;
}

void RowBuffer::acceptHeld(RowId id, const std::vector<Value>& values, const Value& rowId, bool typedSince) {
    undo_.clear();
    auto found = edits_.find(id);
    if (found == edits_.end() || values.size() != columns_) return;
    RowEdit& e = found->second;
    for (std::size_t c = 0; c < columns_; ++c) {
        // What the user typed since, if anything, stays to be saved over what the database holds.
        std::optional<Value> typed = std::move(e.changed[c]);
        e.changed[c].reset();
        e.saved[c] = values[c];
        if (typedSince && typed.has_value() && *typed != values[c]) e.changed[c] = std::move(typed);
    }
    if (rowId) e.rowId = rowId;
    e.inserted = false;
}

void RowBuffer::acceptHeldDelete(RowId id) {
    undo_.clear();
    const auto it = std::find(deleted_.begin(), deleted_.end(), id);
    if (it == deleted_.end()) return;
    deleted_.erase(it);
    edits_.erase(id);
}

bool RowBuffer::rowIdOf(RowId id, std::string_view& bytes) const {
    bytes = {};
    const auto edit = edits_.find(id);
    if (edit != edits_.end() && edit->second.rowId) {
        bytes = *edit->second.rowId;
        return true;
    }
    return !isInserted(id) && store_.cell(id, columns_, bytes);
}

void RowBuffer::record(UndoAction action) {
    if (stepDepth_ == 0 || undo_.empty()) undo_.emplace_back();
    undo_.back().push_back(std::move(action));
}

void RowBuffer::beginStep() {
    // An empty step marks where this one begins; endStep drops it when nothing was recorded.
    if (stepDepth_++ == 0) undo_.emplace_back();
}

void RowBuffer::endStep() {
    if (stepDepth_ == 0) return;
    if (--stepDepth_ == 0 && !undo_.empty() && undo_.back().empty()) undo_.pop_back();
}

RowBuffer::UndoStep RowBuffer::takeLastStep() {
    // An open step's empty mark is no change to take back.
    while (!undo_.empty() && undo_.back().empty()) undo_.pop_back();
    if (undo_.empty()) return {};
    UndoStep step = std::move(undo_.back());
    undo_.pop_back();
    return step;
}

std::size_t RowBuffer::indexOf(RowId id) const {
    return static_cast<std::size_t>(std::find(visible_.begin(), visible_.end(), id) - visible_.begin());
}

void RowBuffer::undoAction(UndoAction& action) {
    switch (action.kind) {
    case UndoAction::Kind::Value:
        if (current(action.id, action.column) != action.before) assign(action.id, action.column, action.before);
        break;
    case UndoAction::Kind::Insert: {
        const std::size_t at = indexOf(action.id);
        if (at < visible_.size()) visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(at));
        edits_.erase(action.id);
        break;
    }
    case UndoAction::Kind::Delete: {
        if (action.edit) {
            edits_[action.id] = std::move(*action.edit);
            action.edit.reset();
        } else {
            // Usually the last one deleted.
            const auto it = std::find(deleted_.rbegin(), deleted_.rend(), action.id);
            if (it != deleted_.rend()) deleted_.erase(std::next(it).base());
        }
        const std::size_t at = std::min(action.index, visible_.size());
        visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(at), action.id);
        break;
    }
    }
}

void RowBuffer::undoAll() {
    while (canUndo()) {
        UndoStep step = takeLastStep();
        for (auto it = step.rbegin(); it != step.rend(); ++it) undoAction(*it);
    }
}

}  // namespace grid
