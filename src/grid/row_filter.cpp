#include "row_filter.h"

#include <QLocale>

#include <algorithm>

#include "grid/cell_text.h"
#include "grid/grid_model.h"

namespace grid {

RowFilter::RowFilter(GridModel& model, QObject* parent) : QAbstractProxyModel(parent), model_(model) {
    setObjectName(QStringLiteral("grid_filter"));
    setSourceModel(&model);
    connect(&model, &GridModel::entryKept, this, [this](long row, int, const QString&) {
        if (active() && model_.validRow(row)) kept_.insert(model_.rows().idAt(static_cast<std::size_t>(row - 1)));
    });
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        kept_.clear();
        binary_.clear();
        readCondition();
        refilter();
        endResetModel();
    });
    // Without a filter rows pass as they are. With one, rows coming are announced once they are
    // there to be read, and only those shown; rows going are announced while they can still be read.
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        if (!active()) beginInsertRows(QModelIndex(), first, last);
    });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (!active()) {
            endInsertRows();
            return;
        }
        const int added = last - first + 1;
        const int at = positionOf(first);
        for (auto i = static_cast<std::size_t>(at); i < shown_.size(); ++i) shown_[i] += added;
        std::vector<int> coming;
        for (int r = first; r <= last; ++r)
            if (accepts(r)) coming.push_back(r);
        if (coming.empty()) return;
        beginInsertRows(QModelIndex(), at, at + static_cast<int>(coming.size()) - 1);
        shown_.insert(shown_.begin() + at, coming.begin(), coming.end());
        endInsertRows();
    });
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (!active()) {
            beginRemoveRows(QModelIndex(), first, last);
            return;
        }
        const int from = positionOf(first), to = positionOf(last + 1);
        removing_ = to - from;
        if (removing_ > 0) beginRemoveRows(QModelIndex(), from, to - 1);
    });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (!active()) {
            endRemoveRows();
            return;
        }
        const int gone = last - first + 1;
        const int from = positionOf(first);
        shown_.erase(shown_.begin() + from, shown_.begin() + from + removing_);
        for (auto i = static_cast<std::size_t>(from); i < shown_.size(); ++i) shown_[i] -= gone;
        if (removing_ > 0) endRemoveRows();
        removing_ = 0;
    });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                const int from = active() ? positionOf(topLeft.row()) : topLeft.row();
                const int to = active() ? positionOf(bottomRight.row() + 1) - 1 : bottomRight.row();
                if (to >= from) emit dataChanged(index(from, topLeft.column()), index(to, bottomRight.column()), roles);
            });
    connect(&model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation, int first, int last) {
        if (orientation == Qt::Horizontal)
            emit headerDataChanged(orientation, first, last);
        else if (rowCount() > 0)
            emit headerDataChanged(orientation, 0, rowCount() - 1);
    });
    // The model's sort: the rows shown are found again in the new order.
    connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginLayout(); });
    connect(&model, &QAbstractItemModel::layoutChanged, this, [this] {
        refilter();
        endLayout();
    });
}

void RowFilter::readCondition() {
    if (!model_.validColumn(column_)) column_ = 0;
    const GridDefinition* d = model_.definition();
    QString why;
    std::optional<FilterCondition> read =
        d ? FilterCondition::read(text_, matchCase_, d->columns, column_, why) : std::optional<FilterCondition>(FilterCondition());
    condition_ = read ? std::move(*read) : FilterCondition();
    problem_ = read ? QString() : why;
}

bool RowFilter::setFilter(const QString& text, bool matchCase, int column) {
    column = model_.validColumn(column) ? column : 0;
    if (text == text_ && matchCase == matchCase_ && column == column_) return problem_.isEmpty();
    // One layout change, not a removal per gap between the rows that stay.
    beginLayout();
    text_ = text;
    matchCase_ = matchCase;
    column_ = column;
    readCondition();
    kept_.clear();
    refilter();
    endLayout();
    return problem_.isEmpty();
}

void RowFilter::beginLayout() {
    emit layoutAboutToBeChanged();
    layoutBefore_ = persistentIndexList();
    layoutSources_.clear();
    layoutSources_.reserve(static_cast<std::size_t>(layoutBefore_.size()));
    for (const QModelIndex& i : layoutBefore_) layoutSources_.emplace_back(mapToSource(i));
}

void RowFilter::endLayout() {
    QModelIndexList after;
    after.reserve(layoutBefore_.size());
    for (const QPersistentModelIndex& source : layoutSources_) after.push_back(mapFromSource(source));
    changePersistentIndexList(layoutBefore_, after);
    layoutBefore_.clear();
    layoutSources_.clear();
    emit layoutChanged();
}

void RowFilter::refilter() {
    shown_.clear();
    if (!active()) {
        shown_.shrink_to_fit();
        return;
    }
    const int rows = model_.rowCount();
    for (int r = 0; r < rows; ++r)
        if (accepts(r)) shown_.push_back(r);
}

int RowFilter::positionOf(int row) const {
    return static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), row) - shown_.begin());
}

QModelIndex RowFilter::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
    return createIndex(row, column);
}

QModelIndex RowFilter::parent(const QModelIndex&) const { return {}; }

int RowFilter::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return active() ? static_cast<int>(shown_.size()) : model_.rowCount();
}

int RowFilter::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : model_.columnCount(); }

bool RowFilter::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && rowCount() > 0 && columnCount() > 0; }

QModelIndex RowFilter::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this) return {};
    if (!active()) return model_.index(proxyIndex.row(), proxyIndex.column());
    if (proxyIndex.row() >= static_cast<int>(shown_.size())) return {};
    return model_.index(shown_[static_cast<std::size_t>(proxyIndex.row())], proxyIndex.column());
}

QModelIndex RowFilter::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != &model_) return {};
    if (!active()) return index(sourceIndex.row(), sourceIndex.column());
    const int at = positionOf(sourceIndex.row());
    if (at >= static_cast<int>(shown_.size()) || shown_[static_cast<std::size_t>(at)] != sourceIndex.row()) return {};
    return index(at, sourceIndex.column());
}

long RowFilter::modelRow(long viewRow) const {
    if (viewRow < 1 || viewRow > rowCount()) return 0;
    return active() ? shown_[static_cast<std::size_t>(viewRow - 1)] + 1 : viewRow;
}

long RowFilter::viewRow(long modelRow) const {
    if (modelRow < 1 || modelRow > model_.rowCount()) return 0;
    if (!active()) return modelRow;
    const int at = positionOf(static_cast<int>(modelRow - 1));
    return at < static_cast<int>(shown_.size()) && shown_[static_cast<std::size_t>(at)] == modelRow - 1 ? at + 1 : 0;
}

bool RowFilter::cellMatches(std::size_t column, std::string_view bytes, const TextMatch& match) const {
    if (!binary_[column]) return match(bytes);
    const QByteArray shown = cellDisplayText(model_.definition()->columns[column], bytes).toUtf8();
    return match(std::string_view(shown.constData(), static_cast<std::size_t>(shown.size())));
}

void RowFilter::readRowsDefinition() const {
    const std::size_t n = model_.definition()->columns.size();
    if (binary_.size() == n) return;
    binary_.clear();
    for (const ColumnDef& c : model_.definition()->columns) binary_.push_back(c.kind() == ValueKind::Binary);
    cells_.assign(n, std::string_view());
    present_ = std::make_unique<bool[]>(n);
}

bool RowFilter::cellMatches(long modelRow, int column, const TextMatch& match) const {
    const GridDefinition* d = model_.definition();
    if (!d || !model_.validRow(modelRow)) return false;
    const std::size_t n = d->columns.size();
    readRowsDefinition();
    const RowBuffer& rows = model_.rows();
    const RowBuffer::RowId id = rows.idAt(static_cast<std::size_t>(modelRow - 1));
    if (column > 0) {
        std::string_view bytes;
        // NULL holds no text.
        const auto c = static_cast<std::size_t>(column - 1);
        return c < n && rows.value(id, c, bytes) && cellMatches(c, bytes, match);
    }
    rows.values(id, cells_.data(), present_.get());
    for (std::size_t c = 0; c < n; ++c)
        if (present_[c] && cellMatches(c, cells_[c], match)) return true;
    return false;
}

bool RowFilter::accepts(int sourceRow) const {
    const long row = sourceRow + 1;
    if (!model_.validRow(row)) return true;
    const RowBuffer::RowId id = model_.rows().idAt(static_cast<std::size_t>(sourceRow));
    if (model_.rows().isInserted(id) || kept_.count(id)) return true;
    const GridDefinition* d = model_.definition();
    if (!d) return true;
    const RowBuffer& rows = model_.rows();
    if (column_ > 0) {
        const auto c = static_cast<std::size_t>(column_ - 1);
        std::string_view bytes;
        return condition_.fits(c, rows.value(id, c, bytes) ? &bytes : nullptr);
    }
    readRowsDefinition();
    rows.values(id, cells_.data(), present_.get());
    return condition_.fitsAny(cells_.data(), present_.get());
}

QString RowFilter::countText() const {
    const QLocale locale(QLocale::English);
    return QStringLiteral("%1 of %2 rows").arg(locale.toString(rowCount()), locale.toString(model_.rowCount()));
}

}  // namespace grid
