#pragma once

namespace grid {
class DataGrid;
}  // namespace grid
namespace runtime {
class Dialogs;
}

namespace querysheet {

// The table sheet's save of a grid, for the query sheet: the engine's one save (the changes written
// in the grid's transaction with their conflict check and reconnect, committed, a commit whose answer
// was lost kept for the next save to find out, rolled back when anything failed), then the boxes
// that say how it went ("Record Saved !", "Could not save data"). True when saved and committed;
// every change stays in the grid otherwise. The query sheet refuses before this while its
// statements' work waits, as this commits the whole transaction.
bool saveAndCommit(grid::DataGrid& grid, runtime::Dialogs& dialogs);

}  // namespace querysheet
