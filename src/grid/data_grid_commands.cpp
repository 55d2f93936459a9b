// The commands of the grid's context menu, beside the calls they run.
#include "grid/data_grid.h"
#include "grid/grid_context_menu.h"

namespace grid {

namespace {

bool canWriteOut(const DataGrid& grid) { return grid.definition() && !grid.isRetrieving(); }

}  // namespace

const std::vector<GridCommand>& gridCommands() {
    static const std::vector<GridCommand> commands = {
        {"grid_export_csv", "Export to CSV...", "", "Writes the rows shown (or the selected rows) to a CSV file",
         [](DataGrid& g) { g.ExportCsv(); }, canWriteOut},
        // NULL, seen and set.
        {"grid_set_null", "Set to NULL", "Ctrl+Shift+0", "Sets the current cell to NULL, in a column that may hold NULL",
         [](DataGrid& g) { g.SetToNull(); }, [](const DataGrid& g) { return g.canSetToNull(); }},
    };
    return commands;
}

}  // namespace grid
