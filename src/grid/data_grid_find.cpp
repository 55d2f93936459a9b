// Find and filter: the find bar, the filter between the model and the views, and the mapping
// between the rows the views number and the model's.
#include <QAbstractItemView>

#include <algorithm>

#include "grid/data_grid.h"
#include "grid/filter_condition.h"
#include "grid/find_bar.h"
#include "grid/grid_model.h"
#include "grid/row_filter.h"

namespace grid {

namespace {

const QString kNotFound = QStringLiteral("Not found");

}  // namespace

long DataGrid::modelRowAt(long viewRow) const { return filter_->modelRow(viewRow); }

long DataGrid::viewRowOf(long modelRow) const { return filter_->viewRow(modelRow); }

long DataGrid::viewRowCount() const { return filter_->rowCount(); }

bool DataGrid::filterActive() const { return filter_->active(); }

bool DataGrid::rowShown(long row) const { return validRow(row) && viewRowOf(row) > 0; }

QString DataGrid::filterCountText() const { return filter_->countText(); }

void DataGrid::showFilterCount() {
    if (findBar_->isVisible() || filter_->active()) showFilterState();
}

void DataGrid::showFilterState() {
    // A text that is no filter says why where the count would be: every row is shown meanwhile.
    if (!filter_->problem().isEmpty())
        findBar_->setProblem(filter_->problem());
    else
        findBar_->setCount(filter_->countText());
}

int DataGrid::SetFilter(const QString& text, bool matchCase, int column) {
    if (refuseWithoutDefinition()) return -1;
    if (column != 0 && !validColumn(column)) {
        errorText_ = QStringLiteral("There is no column %1.").arg(column);
        return -1;
    }
    AcceptText();
    syncModel();
    const bool read = filter_->setFilter(text, matchCase, column);
    // Rows are never hidden without the bar saying how many are shown, nor a text refused unsaid.
    findBar_->showFilter(text, matchCase, column);
    if ((filter_->active() || !read) && !findBar_->isVisible()) findBar_->show();
    showFilterCount();
    if (!read) errorText_ = filter_->problem();
    const int result = read ? 1 : -1;
    if (!view_) return result;
    // The current row hidden, the first row shown becomes current as a click on it would make it.
    if (currentRow_ > 0 && viewRowOf(currentRow_) == 0 && viewRowCount() > 0) {
        const int column0 = definition()->style == StyleType::Form ? 0 : currentColumn_ - 1;
        view_->setCurrentIndex(filter_->index(0, column0));
    }
    if (currentRow_ > 0) setCurrent(currentRow_, true);
    return result;
}

bool DataGrid::canFilterByValue() const {
    const int column = nullTarget();
    if (!definition() || !rowShown(currentRow_) || !validColumn(column)) return false;
    // The bar's field must take the text whole, or the filter would not be the value's.
    const auto c = static_cast<std::size_t>(column - 1);
    const RowBuffer::RowId id = rows().idAt(static_cast<std::size_t>(currentRow_ - 1));
    std::string_view bytes;
    if (!rows().value(id, c, bytes)) return true;
    const qsizetype limit = findBar_->filterMaxLength();
    if (bytes.size() > static_cast<std::size_t>(limit) * 4) return false;
    return valueFilterText(definition()->columns[c], rows().current(id, c), false).size() <= limit - 1;
}

int DataGrid::FilterByValue(bool out) {
    if (refuseWithoutDefinition()) return -1;
    // What is being typed into the cell is its value, as leaving it would make it.
    AcceptText();
    syncModel();
    if (!canFilterByValue()) {
        errorText_ = QStringLiteral("The current cell's value cannot be a filter.");
        return -1;
    }
    const int column = nullTarget();
    const ColumnDef& c = definition()->columns[static_cast<std::size_t>(column - 1)];
    const Value value = rows().current(rows().idAt(static_cast<std::size_t>(currentRow_ - 1)), static_cast<std::size_t>(column - 1));
    const int result = SetFilter(valueFilterText(c, value, out), findBar_->matchCase(), column);
    if (findBar_->isVisible() && view_) view_->setFocus(Qt::ShortcutFocusReason);
    return result;
}

long DataGrid::Find(const QString& text, bool forward, bool matchCase) {
    if (refuseWithoutDefinition()) return -1;
    AcceptText();
    syncModel();
    const long rows = viewRowCount();
    const long columns = static_cast<long>(definition()->columns.size());
    if (text.isEmpty() || rows == 0 || columns == 0) return 0;
    const TextMatch match(text, matchCase);
    // Cells in the order shown, row by row; the search starts beside the current cell.
    const long total = rows * columns;
    const long currentView = viewRowOf(currentRow_);
    const long column = std::clamp<long>(currentColumn_, 1, columns);
    const long start = currentView > 0 ? (currentView - 1) * columns + (column - 1) : (forward ? -1 : total);
    long mappedView = 0, mappedModel = 0;
    bool rowHolds = false;
    for (long k = 1; k <= total; ++k) {
        const long at = ((forward ? start + k : start - k) % total + total) % total;
        const long viewRow = at / columns + 1;
        if (viewRow != mappedView) {
            mappedView = viewRow;
            mappedModel = modelRowAt(viewRow);
            // One walk over the row's cells: most rows hold no hit, and a cell read alone walks the row.
            rowHolds = filter_->cellMatches(mappedModel, 0, match);
        }
        if (!rowHolds) continue;
        const int cell = static_cast<int>(at % columns) + 1;
        if (!filter_->cellMatches(mappedModel, cell, match)) continue;
        currentColumn_ = cell;
        if (view_) {
            // As a click on the cell: the view's current cell moves and the grid follows it.
            const int shownColumn = definition()->style == StyleType::Form ? 0 : cell - 1;
            const QModelIndex index = filter_->index(static_cast<int>(viewRow - 1), shownColumn);
            view_->setCurrentIndex(index);
            view_->scrollTo(index);
        }
        if (currentRow_ != mappedModel) setCurrent(mappedModel, true);
        return mappedModel;
    }
    return 0;
}

bool DataGrid::canFindAgain() const { return definition() && !findBar_->findText().isEmpty(); }

long DataGrid::FindAgain(bool forward) {
    if (!canFindAgain()) {
        showFindBar();
        return 0;
    }
    const long found = Find(findBar_->findText(), forward, findBar_->matchCase());
    findBar_->setFindResult(found > 0 ? QString() : kNotFound);
    // F3 with the bar closed: "Not found" must be seen somewhere.
    if (found <= 0 && !findBar_->isVisible()) {
        findBar_->show();
        showFilterState();
    }
    return found;
}

void DataGrid::applyBarFilter() {
    if (!definition()) return;
    SetFilter(findBar_->filterText(), findBar_->matchCase(), findBar_->filterColumn());
}

void DataGrid::showFindBar(bool atFilter) {
    findBar_->show();
    showFilterState();
    if (atFilter)
        findBar_->focusFilter();
    else
        findBar_->focusFind();
}

void DataGrid::closeFindBar() {
    findBar_->hide();
    findBar_->setFindResult(QString());
    if (filter_->active()) {
        findBar_->clearFilter();
        if (definition()) SetFilter(QString());
    }
    if (view_) view_->setFocus(Qt::ShortcutFocusReason);
}

}  // namespace grid
