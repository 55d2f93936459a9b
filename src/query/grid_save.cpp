#include "grid_save.h"

#include <QString>

#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "runtime/dialogs.h"

namespace querysheet {

bool saveAndCommit(grid::DataGrid& grid, grid::Transaction& transaction, runtime::Dialogs& dialogs) {
    grid.AcceptText();
    // The grid counts the changes as saved only once the commit made them so.
    bool saved = grid.Update(false) == 1;
    if (saved && transaction.Commit() != 0) {
        saved = false;
        dialogs.messageBox({QStringLiteral("Commit Error"), transaction.SQLErrText, runtime::MessageIcon::StopSign});
        if (transaction.connectionLost()) {
            // The commit went out and no answer came back: the next save asks the database first.
            grid.setOutcomeUnknown();
            transaction.Reconnect();
        }
    }
    if (saved) {
        const QString found = grid.foundHeld();
        grid.ResetUpdate();
        if (!found.isEmpty()) dialogs.messageBox({QStringLiteral("Marvolent"), found});
        dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("Record Saved !")});
    } else {
        transaction.Rollback();
        dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("Could not save data")});
    }
    return saved;
}

}  // namespace querysheet
