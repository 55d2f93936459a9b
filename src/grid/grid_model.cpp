#include "grid_model.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "grid/cell_text.h"

namespace grid {

namespace {
// Past this many separate row removals or inserts, one reset of the views costs less than telling
// them of each: every one costs the views a walk over all their rows.
constexpr std::size_t kRunsBeforeReset = 32;
}  // namespace

const QString GridModel::kNullText = QStringLiteral("NULL");
const QString GridModel::kNullLookalikeText = QStringLiteral("Text, not a NULL value");

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::CellMark GridModel::mark(long row, int column) const {
    if (!validRow(row) || !validColumn(column)) return CellMark::None;
    const RowBuffer::RowId id = rows_.idAt(static_cast<std::size_t>(row - 1));
    const RowStatus status = rows_.status(id);
    if (status == RowStatus::New || status == RowStatus::NewModified) return CellMark::New;
    return rows_.modified(id, static_cast<std::size_t>(column - 1)) ? CellMark::Changed : CellMark::None;
}

QString GridModel::markText(CellMark mark) {
    switch (mark) {
    case CellMark::Changed: return QStringLiteral("Changed");
    case CellMark::New: return QStringLiteral("New row");
    case CellMark::None: break;
    }
    return {};
}

bool GridModel::isNull(long row, int column) const {
    if (!validRow(row) || !validColumn(column)) return false;
    std::string_view bytes;
    return !rows_.value(rows_.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), bytes);
}

bool GridModel::setUserNull(long row, int column) {
    if (!entryOpen_ || !validRow(row) || !validColumn(column)) return false;
    if (!setValue(row, column, Value())) return false;
    emit entryKept(row, column, QString());
    return true;
}

void GridModel::setDefinition(std::optional<GridDefinition> definition) {
    beginResetModel();
    definition_ = std::move(definition);
    rows_.reset(definition_ ? definition_->columns.size() : 0);
    shown_ = 0;
    endResetModel();
}

QString GridModel::displayText(long row, int column) const {
    if (!validRow(row) || !validColumn(column)) return {};
    std::string_view bytes;
    if (!rows_.value(rows_.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), bytes)) return {};
    return cellDisplayText(definition_->columns[static_cast<std::size_t>(column - 1)], bytes);
}

QString GridModel::accessibleDescription(long row, int column) const {
    QStringList said;
    if (!isNull(row, column)) {
        const QString shown = displayText(row, column).trimmed();
        if (shown.compare(kNullText, Qt::CaseInsensitive) == 0) said << kNullLookalikeText;
    }
    const QString marked = markText(mark(row, column));
    if (!marked.isEmpty()) said << marked;
    return said.join(QStringLiteral(", "));
}

std::optional<QString> GridModel::item(long row, int column) const {
    if (!validRow(row) || !validColumn(column)) return std::nullopt;
    std::string_view bytes;
    if (!rows_.value(rows_.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), bytes))
        return std::nullopt;
    return cellEditText(definition_->columns[static_cast<std::size_t>(column - 1)], bytes);
}

GridModel::UserEntry GridModel::checkUserText(long row, int column, const QString& text) const {
    UserEntry entry;
    if (!validRow(row) || !validColumn(column)) {
        entry.refusal = QStringLiteral("There is no row %1, column %2.").arg(row).arg(column);
        return entry;
    }
    entry.accepted = true;
    if (text == editText(row, column)) {
        entry.unchanged = true;
        return entry;
    }
    const ColumnDef& c = definition_->columns[static_cast<std::size_t>(column - 1)];
    // An empty field of a column other than text is NULL.
    if (!text.isEmpty() || c.kind() == ValueKind::Text) {
        CheckedEntry checked = checkEntry(c, text);
        if (!checked.accepted()) {
            entry.accepted = false;
            entry.refusal = checked.refusal;
            return entry;
        }
        entry.value = std::move(checked.value);
    }
    return entry;
}

GridModel::UserEntry GridModel::checkExactValue(long row, int column, const std::optional<QString>& value) const {
    if (!validRow(row) || !validColumn(column) || (value && !value->isEmpty())) return checkUserText(row, column, value.value_or(QString()));
    UserEntry entry;
    entry.accepted = true;
    const ColumnDef& c = definition_->columns[static_cast<std::size_t>(column - 1)];
    if (!value) {
        entry.unchanged = isNull(row, column);
        if (!entry.unchanged && c.nullable == 0) {  // SQL_NO_NULLS
            entry.accepted = false;
            entry.refusal = QStringLiteral("The column may not hold NULL.");
        }
        return entry;
    }
    // The empty string onto NULL: typed, an empty field would leave the NULL.
    if (c.kind() != ValueKind::Text || !isNull(row, column)) return checkUserText(row, column, *value);
    CheckedEntry checked = checkEntry(c, *value);
    if (!checked.accepted()) {
        entry.accepted = false;
        entry.refusal = checked.refusal;
        return entry;
    }
    entry.value = std::move(checked.value);
    return entry;
}

bool GridModel::keepUserEntry(long row, int column, const UserEntry& entry, const QString& text) {
    if (!entryOpen_ || !entry.accepted || entry.unchanged) return false;
    if (!setValue(row, column, entry.value)) return false;
    // A receiver may end the model with its owner: nothing of it is used after this.
    emit entryKept(row, column, text);
    return true;
}

bool GridModel::acceptUserText(long row, int column, const QString& text) {
    if (!entryOpen_ || !validRow(row) || !validColumn(column)) return false;
    const UserEntry entry = checkUserText(row, column, text);
    if (!entry.accepted) {
        emit entryRefused(row, column, entry.refusal);
        return false;
    }
    keepUserEntry(row, column, entry, text);
    return true;
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(shown_); }

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !definition_ ? 0 : static_cast<int>(definition_->columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    const GridDefinition* d = definition();
    if (!d || !index.isValid() || index.row() >= shown_) return {};
    const long row = index.row() + 1;
    const int column = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole: return displayText(row, column);
    case Qt::EditRole: return editText(row, column);
    case NullRole: return isNull(row, column);
    case LineBreaksRole: return d->columns[static_cast<std::size_t>(index.column())].kind() == ValueKind::Text;
    case Qt::AccessibleTextRole: return isNull(row, column) ? kNullText : displayText(row, column);
    case Qt::AccessibleDescriptionRole: {
        const QString said = accessibleDescription(row, column);
        return said.isEmpty() ? QVariant() : QVariant(said);
    }
    case ShownCutRole: {
        std::string_view bytes;
        if (!rows_.value(rows_.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), bytes)) return false;
        if (d->columns[static_cast<std::size_t>(index.column())].kind() == ValueKind::Binary) return true;
        if (bytes.find_first_of("\r\n") != std::string_view::npos) return true;
        return displayCutsText(bytes);
    }
    case MarkRole: return static_cast<int>(mark(row, column));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (rightAligned(d->columns[static_cast<std::size_t>(index.column())].kind()) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    default: return look_ ? look_->cell(*this, row, column, role) : QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const GridDefinition* d = definition();
    if (orientation == Qt::Horizontal && d && section >= 0 && section < static_cast<int>(d->columns.size())) {
        if (role == Qt::DisplayRole) return d->columns[static_cast<std::size_t>(section)].name;
        if (role == Qt::FontRole) return look_ ? look_->header(section, role) : QVariant();
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    // Deleted rows leave the grid; the row numbers say that they still wait for Save.
    if (orientation == Qt::Vertical && role == Qt::ToolTipRole && !rows_.deleted().empty())
        return QStringLiteral("%1 deleted row(s) wait for Save; Undo or Revert all brings them back.")
            .arg(rows_.deleted().size());
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows that could never be saved are not offered for typing.
    const GridDefinition* d = definition();
    const Qt::ItemFlags edit = d && d->updatable() ? Qt::ItemIsEditable : Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | edit;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    return acceptUserText(index.row() + 1, index.column() + 1, value.toString());
}

void GridModel::resetRows(std::size_t columns) {
    beginResetModel();
    rows_.reset(columns);
    shown_ = 0;
    endResetModel();
}

void GridModel::growTo(long rows) {
    if (rows <= shown_) return;
    beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(rows - 1));
    shown_ = rows;
    endInsertRows();
}

void GridModel::insertRow(long row) {
    growTo(static_cast<long>(rows_.rowCount()));
    if (row < 1 || row > shown_ + 1) return;
    beginInsertRows(QModelIndex(), static_cast<int>(row - 1), static_cast<int>(row - 1));
    rows_.insertRow(static_cast<std::size_t>(row - 1));
    ++shown_;
    endInsertRows();
}

void GridModel::deleteRow(long row) {
    growTo(static_cast<long>(rows_.rowCount()));
    if (row < 1 || row > shown_) return;
    beginRemoveRows(QModelIndex(), static_cast<int>(row - 1), static_cast<int>(row - 1));
    rows_.deleteRow(static_cast<std::size_t>(row - 1));
    --shown_;
    endRemoveRows();
}

void GridModel::deleteRows(const std::vector<long>& rows) {
    growTo(static_cast<long>(rows_.rowCount()));
    // Runs of adjacent rows, from the last: the numbers of the rows still to go stay as they were.
    std::vector<std::pair<long, long>> runs;
    for (const long row : rows) {
        if (row < 1 || row > shown_) continue;
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    if (runs.empty()) return;
    const bool reset = runs.size() > kRunsBeforeReset;
    rows_.beginStep();
    if (reset) beginResetModel();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (!reset) beginRemoveRows(QModelIndex(), static_cast<int>(it->first - 1), static_cast<int>(it->second - 1));
        for (long row = it->second; row >= it->first; --row) rows_.deleteRow(static_cast<std::size_t>(row - 1));
        shown_ -= it->second - it->first + 1;
        if (!reset) endRemoveRows();
    }
    if (reset) endResetModel();
    rows_.endStep();
}

bool GridModel::setValue(long row, int column, const Value& value) {
    if (row < 1 || row > static_cast<long>(rows_.rowCount())) return false;
    if (!rows_.setValue(rows_.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), value)) return false;
    rowChanged(row);
    return true;
}

void GridModel::sort(const std::vector<SortKey>& keys) {
    if (!definition_) return;
    growTo(static_cast<long>(rows_.rowCount()));
    emit layoutAboutToBeChanged();
    // Persistent indexes (an open editor, a selection, a proxy's mapping) follow their rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<RowBuffer::RowId> ids;
    ids.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& i : before) ids.push_back(rows_.idAt(static_cast<std::size_t>(i.row())));
    sortRows(rows_, *definition_, keys);
    if (!before.isEmpty()) {
        // Usually a few indexes (the current cell, an editor): one pass over the order finds them all.
        std::vector<std::pair<RowBuffer::RowId, int>> at;
        at.reserve(ids.size());
        for (RowBuffer::RowId id : ids) at.emplace_back(id, -1);
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        const auto& order = rows_.order();
        for (std::size_t r = 0; r < order.size(); ++r) {
            const auto found = std::lower_bound(at.begin(), at.end(), std::make_pair(order[r], INT_MIN));
            if (found != at.end() && found->first == order[r]) found->second = static_cast<int>(r);
        }
        const auto rowOf = [&](RowBuffer::RowId id) {
            return std::lower_bound(at.begin(), at.end(), std::make_pair(id, INT_MIN))->second;
        };
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k)
            after.push_back(index(rowOf(ids[static_cast<std::size_t>(k)]), before[k].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged();
}

long GridModel::undoAction(RowBuffer::UndoAction& action) {
    using Kind = RowBuffer::UndoAction::Kind;
    switch (action.kind) {
    case Kind::Value: {
        const long row = static_cast<long>(rows_.indexOf(action.id)) + 1;
        rows_.undoAction(action);
        if (!validRow(row)) return 0;
        rowChanged(row);
        return row;
    }
    case Kind::Insert: {
        const std::size_t at = rows_.indexOf(action.id);
        if (at >= rows_.rowCount()) return 0;
        beginRemoveRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
        rows_.undoAction(action);
        --shown_;
        endRemoveRows();
        return std::min(static_cast<long>(at) + 1, shown_);
    }
    case Kind::Delete: {
        const std::size_t at = std::min(action.index, rows_.rowCount());
        beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
        action.index = at;
        rows_.undoAction(action);
        ++shown_;
        endInsertRows();
        return static_cast<long>(at) + 1;
    }
    }
    return 0;
}

long GridModel::undo() {
    growTo(static_cast<long>(rows_.rowCount()));
    RowBuffer::UndoStep step = rows_.takeLastStep();
    const bool valuesOnly = std::all_of(step.begin(), step.end(), [](const RowBuffer::UndoAction& a) {
        return a.kind == RowBuffer::UndoAction::Kind::Value;
    });
    if (valuesOnly && step.size() > 1) {
        // A paste of many cells: one walk over the order finds their rows, not one walk per cell.
        std::vector<std::pair<RowBuffer::RowId, long>> at;
        at.reserve(step.size());
        for (const auto& a : step) at.emplace_back(a.id, 0);
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        const auto& order = rows_.order();
        long top = LONG_MAX, bottom = 0;
        for (std::size_t r = 0; r < order.size(); ++r) {
            const auto found = std::lower_bound(at.begin(), at.end(), std::make_pair(order[r], 0L));
            if (found != at.end() && found->first == order[r]) {
                found->second = static_cast<long>(r) + 1;
                top = std::min(top, found->second);
                bottom = std::max(bottom, found->second);
            }
        }
        for (auto it = step.rbegin(); it != step.rend(); ++it) rows_.undoAction(*it);
        if (bottom == 0) return 0;
        emit dataChanged(index(static_cast<int>(top - 1), 0), index(static_cast<int>(bottom - 1), columnCount() - 1));
        return std::lower_bound(at.begin(), at.end(), std::make_pair(step.front().id, 0L))->second;
    }
    // Many rows back at once: one reset, as in deleteRows.
    if (step.size() > kRunsBeforeReset) {
        beginResetModel();
        long row = 0;
        for (auto it = step.rbegin(); it != step.rend(); ++it) {
            if (it->kind == RowBuffer::UndoAction::Kind::Delete) it->index = std::min(it->index, rows_.rowCount());
            rows_.undoAction(*it);
            if (it->kind == RowBuffer::UndoAction::Kind::Delete) row = static_cast<long>(it->index) + 1;
        }
        shown_ = static_cast<long>(rows_.rowCount());
        endResetModel();
        return row;
    }
    long row = 0;
    for (auto it = step.rbegin(); it != step.rend(); ++it) row = undoAction(*it);
    return row;
}

void GridModel::undoAll() {
    if (!rows_.canUndo()) return;
    growTo(static_cast<long>(rows_.rowCount()));
    beginResetModel();
    rows_.undoAll();
    shown_ = static_cast<long>(rows_.rowCount());
    endResetModel();
}

bool GridModel::revertRow(long row) {
    const RowStatus s = status(row);
    if (!validRow(row) || s == RowStatus::NotModified) return false;
    const RowBuffer::RowId id = rows_.idAt(static_cast<std::size_t>(row - 1));
    beginStep();
    if (s == RowStatus::New || s == RowStatus::NewModified) {
        deleteRow(row);
    } else {
        for (std::size_t c = 0; c < rows_.columnCount(); ++c)
            if (rows_.modified(id, c)) setValue(row, static_cast<int>(c) + 1, rows_.original(id, c));
    }
    endStep();
    return true;
}

RowStatus GridModel::status(long row) const {
    if (!validRow(row)) return RowStatus::NotModified;
    return rows_.status(rows_.idAt(static_cast<std::size_t>(row - 1)));
}

bool GridModel::modified(long row, int column) const {
    if (!validRow(row) || !validColumn(column)) return false;
    return rows_.modified(rows_.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1));
}

long GridModel::modifiedCount() const {
    long n = 0;
    for (RowBuffer::RowId id : rows_.order()) {
        const RowStatus s = rows_.status(id);
        n += s == RowStatus::DataModified || s == RowStatus::NewModified;
    }
    return n;
}

void GridModel::acceptSaved(SaveRecord* readBack) {
    rows_.acceptSaved(readBack);
    // Statuses change, and values the database wrote in its own form; a view repaints them.
    if (shown_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(static_cast<int>(shown_ - 1), columnCount() - 1));
}

void GridModel::acceptHeld(RowBuffer::RowId id, const std::vector<Value>& values, const Value& rowId, bool typedSince) {
    rows_.acceptHeld(id, values, rowId, typedSince);
    const std::size_t at = rows_.indexOf(id);
    if (at < rows_.rowCount()) rowChanged(static_cast<long>(at) + 1);
}

void GridModel::acceptHeldDelete(RowBuffer::RowId id) { rows_.acceptHeldDelete(id); }

void GridModel::rowChanged(long row) {
    if (row < 1 || row > shown_ || columnCount() == 0) return;
    emit dataChanged(index(static_cast<int>(row - 1), 0), index(static_cast<int>(row - 1), columnCount() - 1));
}


}  // namespace grid
