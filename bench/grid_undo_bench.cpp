// Undo speed of the grid on a 1,000,000-row × 8-column SQLite table retrieved once, each change against
// its own undo in the same run (median of five): a paste of 100,000 cells (12,500 rows × 8) and its
// one Undo; a delete of 1,000 selected rows spread over the table and its one Undo; Revert all after
// both. The baseline of each undo is the change it takes back: an undo should cost no more.
//
//   build/bench/grid_undo_bench [rows]
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QItemSelectionModel>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_grid.h"
#include "bench_support.h"
#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"

namespace {

using bench::median;
using bench::PrintedDialogs;
using bench::run;
using bench::scalar;

constexpr const char* kTable = "grid_undo_rows";
constexpr int kColumns = 8;
constexpr int kPasteRows = 12500;
constexpr int kDeleted = 1000;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;

    const QString dir = bench::benchDir();
    grid::Transaction sqlca;
    if (!bench::connectSqliteFile(sqlca, dir + QStringLiteral("/undo.sqlite"))) return 1;
    const QString note = QStringLiteral("CASE WHEN i % 10 = 2 THEN NULL ELSE 'note ' || i END");
    if (!bench::ensureTable(sqlca, kTable, rows, bench::eightColumns(), bench::eightColumnRows(note))) return 1;

    PrintedDialogs dialogs;
    grid::DataGrid dw_1(dialogs);
    const long got = bench::showAndRetrieve(dw_1, sqlca, bench::eightColumnSelect(kTable));
    if (got < 0) return 1;
    QElapsedTimer timer;
    if (got < kPasteRows * 2) return 1;

    // Values every column takes, the key column's beyond the table's.
    QString text;
    for (int r = 0; r < kPasteRows; ++r) {
        text += QString::number(rows + 1 + r);
        text += QStringLiteral("\tpasted\tc\tn\tX\t7\t1.25\t0.5\n");
    }
    QGuiApplication::clipboard()->setText(text);

    std::vector<double> pastes, pasteUndos, deletes, deleteUndos, reverts;
    for (int i = 0; i < 5; ++i) {
        // Pasted in the middle of the table, so each undone cell's row is far from both ends.
        dw_1.SetRow(got / 2);
        dw_1.SetColumn(1);
        timer.restart();
        if (dw_1.Paste() != 1) {
            std::printf("Paste failed: %s\n", qPrintable(dw_1.errorText()));
            return 1;
        }
        pastes.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        dw_1.Undo();
        pasteUndos.push_back(timer.nsecsElapsed() / 1e9);
        if (dw_1.hasChanges()) return 1;

        QItemSelectionModel* selection = dw_1.view()->selectionModel();
        selection->clearSelection();
        const long step = got / kDeleted;
        for (long r = 0; r < kDeleted; ++r)
            selection->select(dw_1.view()->model()->index(static_cast<int>(r * step), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        timer.restart();
        if (dw_1.DeleteSelectedRows() != kDeleted) return 1;
        deletes.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        dw_1.Undo();
        deleteUndos.push_back(timer.nsecsElapsed() / 1e9);
        if (dw_1.RowCount() != got || dw_1.hasChanges()) return 1;

        dw_1.SetRow(got / 2);
        dw_1.SetColumn(1);
        dw_1.Paste();
        selection->clearSelection();
        for (long r = 0; r < kDeleted; ++r)
            selection->select(dw_1.view()->model()->index(static_cast<int>(r * step), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dw_1.DeleteSelectedRows();
        timer.restart();
        dw_1.RevertAll();
        reverts.push_back(timer.nsecsElapsed() / 1e9);
        if (dw_1.RowCount() != got || dw_1.hasChanges()) return 1;
        std::printf("run %d: paste %.3f s, its undo %.3f s; delete %.3f s, its undo %.3f s; revert all %.3f s\n", i + 1,
                    pastes.back(), pasteUndos.back(), deletes.back(), deleteUndos.back(), reverts.back());
    }
    const double paste = median(pastes), pasteUndo = median(pasteUndos), del = median(deletes), delUndo = median(deleteUndos);
    std::printf("paste of %d cells: %.3f s; its Undo %.3f s (undo/change %.2f)\n", kPasteRows * kColumns, paste, pasteUndo,
                pasteUndo / paste);
    std::printf("delete of %d rows: %.3f s; its Undo %.3f s (undo/change %.2f)\n", kDeleted, del, delUndo, delUndo / del);
    std::printf("Revert all of both: %.3f s (against both changes %.3f s)\n", median(reverts), paste + del);
    return 0;
}
