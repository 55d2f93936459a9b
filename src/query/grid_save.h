#pragma once

namespace grid {
class DataGrid;
class Transaction;
}  // namespace grid
namespace runtime {
class Dialogs;
}

namespace querysheet {

// The table sheet's save of a grid, in one place for the query sheet: the changes written in the
// transaction by the grid's Update (with its conflict check and its reconnect), committed, a commit
// whose answer was lost kept for the next save to find out, rolled back when anything failed, and
// the box that says how it went ("Record Saved !", "Could not save data"). True when saved and
// committed; every change stays in the grid otherwise.
bool saveAndCommit(grid::DataGrid& grid, grid::Transaction& transaction, runtime::Dialogs& dialogs);

}  // namespace querysheet
