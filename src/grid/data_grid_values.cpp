// Reading the rows: a value whole in its viewer, a row by its number, and why rows cannot be changed.
#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>

#include "grid/data_grid.h"
#include "grid/go_to_row_dialog.h"
#include "grid/grid_model.h"
#include "grid/rows_view.h"
#include "grid/row_filter.h"
#include "grid/value_viewer.h"
#include "runtime/dialogs.h"

namespace grid {

bool DataGrid::canViewValue() const { return definition() && rowShown(currentRow_) && validColumn(nullTarget()); }

int DataGrid::ViewValue() {
    if (!canViewValue()) {
        errorText_ = QStringLiteral("There is no current cell to show the value of.");
        return -1;
    }
    // What is being typed into the cell is the value to show.
    AcceptText();
    if (!canViewValue()) return -1;
    const long row = currentRow_;
    const int column = nullTarget();
    const ColumnDef& c = definition()->columns[static_cast<std::size_t>(column - 1)];
    const RowBuffer::RowId id = rows().idAt(static_cast<std::size_t>(row - 1));
    ValueViewer::Cell cell;
    cell.column = c.name;
    cell.row = row;
    cell.kind = c.kind();
    std::string_view bytes;
    if (rows().value(id, static_cast<std::size_t>(column - 1), bytes)) cell.value = std::string(bytes);
    cell.editable = definition()->updatable() && !isRetrieving();
    const std::shared_ptr<bool> alive = alive_;
    bool kept = false;
    // The window turns the event loop: the row is looked for again by its id when the edit is kept.
    ValueViewer viewer(cell, [this, id, column, &kept](const QString& text) {
        const std::size_t at = rows().indexOf(id);
        if (at >= rows().rowCount() || isRetrieving()) {
            errorText_ = QStringLiteral("The row is no longer there to change.");
            dialogs_.messageBox({QStringLiteral("Data Entry Error"), errorText_, runtime::MessageIcon::Exclamation,
                                 runtime::MessageButtons::Ok});
            return false;
        }
        if (!model_->acceptUserText(static_cast<long>(at) + 1, column, text)) return false;
        kept = true;
        return true;
    }, this);
    dialogs_.runModal(viewer);
    if (!*alive) return kept ? 1 : 0;
    if (kept)
        if (rowsView_) rowsView_->reloadEditor();
    errorText_.clear();
    return kept ? 1 : 0;
}

int DataGrid::GoToRow() {
    if (!definition() || RowCount() < 1) {
        errorText_ = QStringLiteral("There are no rows to go to.");
        return -1;
    }
    AcceptText();
    GoToRowDialog dialog(currentRow_, RowCount(), [this](long row) {
        syncModel();
        if (filter_->active() && filter_->viewRow(row) == 0)
            return QStringLiteral("Row %1 is hidden by the filter; close the find bar to show every row.").arg(row);
        return QString();
    }, this);
    if (dialogs_.runModal(dialog) != QDialog::Accepted || dialog.row() < 1) return 0;
    if (dialog.row() > RowCount()) return -1;
    ScrollToRow(dialog.row());
    if (view_) view_->setFocus(Qt::OtherFocusReason);
    return 1;
}

void DataGrid::setReadOnlyReason(const QString& reason) {
    readOnlyReason_ = reason;
    if (!notice_->isHidden()) notice_->setText(readOnlyReason());
}

QString DataGrid::readOnlyReason() const {
    if (!readOnlyReason_.isEmpty()) return readOnlyReason_;
    return QStringLiteral("These rows cannot be changed: they do not come from one table that can be written "
                          "and whose rows can be told apart.");
}

void DataGrid::tellIfReadOnly() {
    if (definition() && !definition()->updatable()) tellReadOnly();
}

void DataGrid::tellReadOnly() {
    const bool shown = !notice_->isHidden();
    notice_->setText(readOnlyReason());
    notice_->setAccessibleName(notice_->text());
    notice_->show();
    // Said once as it appears; a screen reader reads the line again when asked.
    if (!shown) {
        QAccessibleEvent event(notice_, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

QString DataGrid::shownNotice() const { return notice_->isHidden() ? QString() : notice_->text(); }

void DataGrid::setTableName(const QString& name) {
    tableName_ = name;
    nameView();
}

void DataGrid::nameView() {
    if (!view_) return;
    const QString name = !tableName_.isEmpty() ? tableName_ : definition() ? definition()->updateTable : QString();
    view_->setAccessibleName(name);
}

}  // namespace grid
