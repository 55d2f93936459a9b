// Export to CSV: the rows shown, streamed from the buffers into a file that appears only when whole.
#include <QDir>
#include <QItemSelectionModel>
#include <QSaveFile>

#include <algorithm>

#include "grid/csv_export.h"
#include "grid/data_grid.h"
#include "grid/grid_model.h"
#include "grid/rows_view.h"
#include "runtime/dialogs.h"

namespace grid {

namespace {

const QString kTitle = QStringLiteral("Export to CSV");

}  // namespace

std::vector<long> DataGrid::selectedRows() const {
    std::vector<long> rows;
    const QItemSelectionModel* cells = rowsView_ ? rowsView_->cellSelection() : nullptr;
    if (!cells) return rows;
    const QItemSelectionModel& selection = *cells;
    const QModelIndexList whole = selection.selectedRows();
    // A click selects the cell it makes current; in a grid of one column that cell is a whole row,
    // and it says nothing about which rows the user wants.
    const QModelIndexList picked = selection.selectedIndexes();
    if (whole.isEmpty() || (picked.size() == 1 && picked.front() == selection.currentIndex())) return rows;
    rows.reserve(static_cast<std::size_t>(whole.size()));
    for (const QModelIndex& i : whole) rows.push_back(modelRowAt(i.row() + 1));
    std::sort(rows.begin(), rows.end());
    return rows;
}

int DataGrid::ExportCsv() {
    if (refuseWhileRetrieving("Export to CSV")) return -1;
    if (refuseWithoutDefinition()) return -1;
    if (exporting_ || printing_) {
        errorText_ = QStringLiteral("Export to CSV is not possible while the grid is being written out.");
        return -1;
    }
    AcceptText();
    syncModel();

    QString path, file;
    const int chosen = dialogs_.saveFile({kTitle, QStringLiteral("csv"), QStringLiteral("CSV Files (*.csv),*.csv")}, path, file);
    if (chosen == 0) return 0;
    if (chosen < 0 || path.isEmpty()) {
        errorText_ = QStringLiteral("No file was chosen to export to.");
        return -1;
    }

    // Taken before the progress report turns the event loop, which may change the selection.
    const std::vector<long> selected = selectedRows();
    std::vector<std::size_t> only;
    only.reserve(selected.size());
    for (long row : selected) only.push_back(static_cast<std::size_t>(row - 1));
    // Under a filter the rows shown are the ones it lets through.
    const bool some = !selected.empty() || filterActive();
    if (selected.empty() && filterActive()) {
        only.reserve(static_cast<std::size_t>(viewRowCount()));
        for (long v = 1; v <= viewRowCount(); ++v) only.push_back(static_cast<std::size_t>(modelRowAt(v) - 1));
    }
    const std::size_t total = some ? only.size() : model_->rows().rowCount();

    const QString shownPath = QDir::toNativeSeparators(path);
    const auto fail = [&](const QString& why) {
        errorText_ = why;
        dialogs_.messageBox({kTitle, why, runtime::MessageIcon::StopSign, runtime::MessageButtons::Ok});
        return -1;
    };

    // Written beside the file and renamed over it at the end: a cancelled or failed export leaves
    // no partial file, and a file that was there stays as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("The file %1 cannot be written: %2.").arg(shownPath, out.errorString()));

    exporting_ = true;
    const std::shared_ptr<bool> alive = alive_;
    const int steps = static_cast<int>(std::min<std::size_t>(total, INT_MAX));
    std::unique_ptr<runtime::Progress> progress =
        dialogs_.progress({kTitle, QStringLiteral("Exporting %1 rows to %2").arg(total).arg(shownPath), steps});
    bool gone = false;
    const CsvOutcome outcome = writeCsv(out, *definition(), model_->rows(), some ? &only : nullptr,
                                        [&](std::size_t done) {
                                            progress->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
                                            // The report lets events through: the sheet may have been closed.
                                            if (!*alive) gone = true;
                                            return !gone && !progress->wasCancelled();
                                        });
    progress.reset();
    if (gone) {
        out.cancelWriting();
        return -1;
    }
    exporting_ = false;
    if (outcome == CsvOutcome::Cancelled) {
        out.cancelWriting();
        errorText_.clear();
        return 0;
    }
    if (outcome == CsvOutcome::Failed) {
        const QString why = out.errorString();
        out.cancelWriting();
        return fail(QStringLiteral("The file %1 could not be written: %2.").arg(shownPath, why));
    }
    if (!out.commit()) return fail(QStringLiteral("The file %1 could not be written: %2.").arg(shownPath, out.errorString()));
    errorText_.clear();
    return 1;
}

}  // namespace grid
