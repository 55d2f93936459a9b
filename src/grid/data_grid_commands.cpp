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
    };
    return commands;
}

}  // namespace grid
