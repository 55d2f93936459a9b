// Copy, paste and the deletion of the selected rows.
#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <memory>

#include "grid/data_grid.h"
#include "grid/grid_clipboard.h"
#include "grid/grid_model.h"
#include "grid/rows_view.h"
#include "runtime/dialogs.h"

namespace grid {

namespace {

const QString kPasteTitle = QStringLiteral("Paste");

// A value in a message, cut where it would make the box unreadable.
QString shownValue(const QString& value) {
    QString v = value.size() > 60 ? value.left(57) + QStringLiteral("...") : value;
    v.replace(QLatin1Char('\n'), QChar(0x21B5));
    v.replace(QLatin1Char('\t'), QChar(0x2192));
    return v;
}

}  // namespace

bool DataGrid::selectedRectangle(long& top, int& left, long& bottom, int& right) const {
    if (!definition() || viewRowCount() == 0) return false;
    const QItemSelectionModel* selection = rowsView_ ? rowsView_->cellSelection() : nullptr;
    // The ranges, not the indexes: a whole column of a million rows is one range.
    if (selection && selection->hasSelection()) {
        const QItemSelection ranges = selection->selection();
        top = LONG_MAX;
        left = INT_MAX;
        bottom = 0;
        right = 0;
        for (const QItemSelectionRange& r : ranges) {
            top = std::min<long>(top, r.top() + 1);
            bottom = std::max<long>(bottom, r.bottom() + 1);
            left = std::min(left, r.left() + 1);
            right = std::max(right, r.right() + 1);
        }
        if (bottom > 0) return true;
    }
    if (!validRow(currentRow_) || !validColumn(currentColumn_) || viewRowOf(currentRow_) == 0) return false;
    top = bottom = viewRowOf(currentRow_);
    left = right = currentColumn_;
    return true;
}

int DataGrid::Copy(bool withHeaders) {
    if (refuseWithoutDefinition()) return -1;
    AcceptText();
    syncModel();
    long top = 0, bottom = 0;
    int left = 0, right = 0;
    if (!selectedRectangle(top, left, bottom, right)) {
        errorText_ = QStringLiteral("There is no cell to copy.");
        return -1;
    }
    // Every form is written as the rows are read: the cells are never held a second time.
    QString text, html;
    QByteArray cells;
    beginHtmlTable(html);
    beginCells(cells);
    if (withHeaders) {
        std::vector<std::optional<QString>> names;
        for (int c = left; c <= right; ++c) names.emplace_back(definition()->columns[static_cast<std::size_t>(c - 1)].name);
        appendTabSeparatedRow(text, names);
        appendHtmlRow(html, names, true);
        appendCellsRow(cells, names);
    }
    std::vector<std::optional<QString>> row(static_cast<std::size_t>(right - left + 1));
    for (long r = top; r <= bottom; ++r) {
        const long at = modelRowAt(r);
        for (int c = left; c <= right; ++c) row[static_cast<std::size_t>(c - left)] = model_->item(at, c);
        if (withHeaders || r > top) text += QLatin1Char('\n');
        appendTabSeparatedRow(text, row);
        appendHtmlRow(html, row);
        appendCellsRow(cells, row);
    }
    endHtmlTable(html);
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    data->setHtml(html);
    data->setData(QString::fromLatin1(kCellsMimeType), cells);
    QGuiApplication::clipboard()->setMimeData(data.release());
    return 1;
}

int DataGrid::refusePaste(const QString& why) {
    errorText_ = why;
    dialogs_.messageBox({kPasteTitle, why + QStringLiteral("\n\nNothing was pasted."), runtime::MessageIcon::Exclamation,
                         runtime::MessageButtons::Ok});
    return -1;
}

int DataGrid::Paste() {
    if (refuseWhileRetrieving("Paste")) return -1;
    if (refuseWithoutDefinition()) return -1;
    if (refuseReadOnly()) return -1;
    AcceptText();
    syncModel();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    // Copied in the program: each cell exactly, NULL apart from the empty string. Text from
    // elsewhere is taken as typed.
    const QString ownType = QString::fromLatin1(kCellsMimeType);
    std::optional<CellBlock> own = data && data->hasFormat(ownType) ? ownCells(data->data(ownType), text) : std::nullopt;
    const bool exact = own.has_value();
    CellBlock rows;
    if (exact) {
        rows = std::move(*own);
    } else {
        for (const QStringList& fields : parseTabSeparated(text)) rows.emplace_back(fields.begin(), fields.end());
    }
    if (rows.empty()) return refusePaste(QStringLiteral("The clipboard holds no text to paste."));
    // Rows go down the rows shown, the filter's when it is on.
    const long fromShown = viewRowOf(currentRow_);
    if (!validRow(currentRow_) || !validColumn(currentColumn_) || fromShown == 0)
        return refusePaste(QStringLiteral("There is no current cell to paste at."));

    const int columns = static_cast<int>(definition()->columns.size());
    std::size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.size());
    const long from = currentRow_;
    const int at = currentColumn_;
    const QString& atName = definition()->columns[static_cast<std::size_t>(at - 1)].name;
    if (at - 1 + static_cast<int>(width) > columns)
        return refusePaste(QStringLiteral("The text has %1 columns, but from column %2 (%3) on the grid has only %4.")
                               .arg(width)
                               .arg(at)
                               .arg(atName)
                               .arg(columns - at + 1));
    const long rowsLeft = viewRowCount() - fromShown + 1;
    if (static_cast<long>(rows.size()) > rowsLeft)
        return refusePaste(QStringLiteral("The text has %1 rows, but from row %2 on the grid has only %3.")
                               .arg(rows.size())
                               .arg(from)
                               .arg(rowsLeft));

    // Every cell is checked before any is kept: a refused value leaves the rows as they were.
    std::vector<GridModel::UserEntry> entries;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const long row = modelRowAt(fromShown + static_cast<long>(r));
            const int column = at + static_cast<int>(c);
            const std::optional<QString>& cell = rows[r][c];
            GridModel::UserEntry entry = exact ? model_->checkExactValue(row, column, cell) : model_->checkUserText(row, column, *cell);
            if (!entry.accepted)
                return refusePaste(QStringLiteral("Row %1, column %2 (%3) does not take %4: %5")
                                       .arg(row)
                                       .arg(column)
                                       .arg(definition()->columns[static_cast<std::size_t>(column - 1)].name,
                                            cell ? QStringLiteral("\"%1\"").arg(shownValue(*cell)) : QStringLiteral("NULL"),
                                            entry.refusal));
            entries.push_back(std::move(entry));
        }
    const std::shared_ptr<bool> alive = alive_;
    // Numbered before any is kept: an edit may move a row under the filter.
    std::vector<long> targets;
    targets.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) targets.push_back(modelRowAt(fromShown + static_cast<long>(r)));
    std::size_t k = 0;
    // One paste is one step for Undo.
    model_->beginStep();
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // An itemchanged handler may close the grid.
            if (!*alive) return -1;
            model_->keepUserEntry(targets[r], at + static_cast<int>(c), entries[k++], rows[r][c].value_or(QString()));
        }
    if (!*alive) return -1;
    model_->endStep();
    return 1;
}

std::vector<long> DataGrid::rowsOfSelection() const {
    std::vector<long> rows;
    const QItemSelectionModel* selection = rowsView_ ? rowsView_->cellSelection() : nullptr;
    if (selection && selection->hasSelection()) {
        for (const QItemSelectionRange& r : selection->selection())
            for (int row = r.top(); row <= r.bottom(); ++row) rows.push_back(modelRowAt(row + 1));
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        rows.erase(std::remove(rows.begin(), rows.end(), 0L), rows.end());
    }
    // A current row the filter hides is not the one the user means.
    if (rows.empty() && validRow(currentRow_) && viewRowOf(currentRow_) > 0) rows.push_back(currentRow_);
    return rows;
}

long DataGrid::DeleteSelectedRows() {
    if (refuseWhileRetrieving("DeleteRow")) return -1;
    if (refuseWithoutDefinition()) return -1;
    if (refuseReadOnly()) return -1;
    AcceptText();
    syncModel();
    const std::vector<long> rows = rowsOfSelection();
    if (rows.empty()) {
        errorText_ = QStringLiteral("There is no row to delete.");
        return -1;
    }
    // Cleared first: a selection of many ranges would be mended on every row removed.
    if (QItemSelectionModel* selection = rowsView_ ? rowsView_->cellSelection() : nullptr) selection->clearSelection();
    // Many rows may go by a reset of the views, which would scroll back to the top.
    const int scrolled = view_ ? view_->verticalScrollBar()->value() : 0;
    model_->deleteRows(rows);
    const long first = rows.front();
    currentRow_ = std::min(first, RowCount());
    if (currentRow_ > 0) setCurrent(currentRow_, false);
    if (view_) view_->verticalScrollBar()->setValue(scrolled);
    const long count = static_cast<long>(rows.size());
    emit rowsdeleted(count);
    return count;
}

}  // namespace grid
