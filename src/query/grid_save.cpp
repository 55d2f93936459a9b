#include "grid_save.h"

#include <QString>

#include "grid/data_grid.h"
#include "grid/grid_engine.h"
#include "runtime/dialogs.h"

namespace querysheet {

bool saveAndCommit(grid::DataGrid& grid, runtime::Dialogs& dialogs) {
    grid.AcceptText();
    const grid::SaveResult result = grid.engine().save(grid.askUnknowable());
    if (!result.ok()) {
        grid.reportSaveError(*result.error);
        dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("Could not save data")});
        return false;
    }
    if (!result.foundHeld.isEmpty())
        dialogs.messageBox({QStringLiteral("Marvolent"), result.foundHeld});
    dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("Record Saved !")});
    return true;
}

}  // namespace querysheet
