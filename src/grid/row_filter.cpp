#include "row_filter.h"

#include <QLocale>

#include "grid/cell_text.h"
#include "grid/grid_model.h"

namespace grid {

RowFilter::RowFilter(GridModel& model, QObject* parent) : QSortFilterProxyModel(parent), model_(model) {
    setObjectName(QStringLiteral("grid_filter"));
    // Re-filtering on every edit would hide the row being typed into.
    setDynamicSortFilter(false);
    setSourceModel(&model);
    connect(&model, &GridModel::entryKept, this, [this](long row, int, const QString&) {
        if (active() && model_.validRow(row)) kept_.insert(model_.rows().idAt(static_cast<std::size_t>(row - 1)));
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        kept_.clear();
        binary_.clear();
    });
}

void RowFilter::setFilter(const QString& text, bool matchCase, int column) {
    if (text == match_.needle() && matchCase == match_.matchCase() && column == column_) return;
    match_ = TextMatch(text, matchCase);
    column_ = model_.validColumn(column) ? column : 0;
    kept_.clear();
    // One layout change, not a removal per gap between the rows that stay.
    invalidate();
}

long RowFilter::modelRow(long viewRow) const {
    if (viewRow < 1 || viewRow > rowCount()) return 0;
    const QModelIndex source = mapToSource(index(static_cast<int>(viewRow - 1), 0));
    return source.isValid() ? source.row() + 1 : 0;
}

long RowFilter::viewRow(long modelRow) const {
    if (modelRow < 1 || modelRow > model_.rowCount()) return 0;
    const QModelIndex shown = mapFromSource(model_.index(static_cast<int>(modelRow - 1), 0));
    return shown.isValid() ? shown.row() + 1 : 0;
}

bool RowFilter::cellMatches(std::size_t column, std::string_view bytes, const TextMatch& match) const {
    if (!binary_[column]) return match(bytes);
    const QByteArray shown = cellDisplayText(model_.definition()->columns[column], bytes).toUtf8();
    return match(std::string_view(shown.constData(), static_cast<std::size_t>(shown.size())));
}

bool RowFilter::cellMatches(long modelRow, int column, const TextMatch& match) const {
    const GridDefinition* d = model_.definition();
    if (!d || !model_.validRow(modelRow)) return false;
    const std::size_t n = d->columns.size();
    if (binary_.size() != n) {
        binary_.clear();
        for (const ColumnDef& c : d->columns) binary_.push_back(c.kind() == ValueKind::Binary);
        cells_.assign(n, std::string_view());
        present_ = std::make_unique<bool[]>(n);
    }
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

bool RowFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid() || match_.empty()) return true;
    const long row = sourceRow + 1;
    if (!model_.validRow(row)) return true;
    const RowBuffer::RowId id = model_.rows().idAt(static_cast<std::size_t>(sourceRow));
    if (model_.rows().isInserted(id) || kept_.count(id)) return true;
    return cellMatches(row, column_, match_);
}

QString RowFilter::countText() const {
    const QLocale locale(QLocale::English);
    return QStringLiteral("%1 of %2 rows").arg(locale.toString(rowCount()), locale.toString(model_.rowCount()));
}

}  // namespace grid
