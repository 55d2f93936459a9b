// The commands of the grid's context menu, beside the calls they run.
#include "grid/data_grid.h"
#include "grid/grid_context_menu.h"

namespace grid {

namespace {

bool canWriteOut(const DataGrid& grid) { return grid.definition() && !grid.isRetrieving(); }

bool hasDefinition(const DataGrid& grid) { return grid.definition() != nullptr; }

bool hasRows(const DataGrid& grid) { return grid.definition() && grid.RowCount() > 0; }
bool canChangeRows(const DataGrid& grid) {
    return hasRows(grid) && !grid.isRetrieving() && grid.definition()->updatable();
}

}  // namespace

void commandRefused(DataGrid& grid, const GridCommand& command) {
    if (command.changesRows) grid.tellIfReadOnly();
}

const std::vector<GridCommand>& gridCommands() {
    static const std::vector<GridCommand> commands = {
        {"grid_export_csv", "Export to CSV...", "", "Writes the rows shown (or the selected rows) to a CSV file",
         [](DataGrid& g) { g.ExportCsv(); }, canWriteOut},
        // The clipboard and the selected rows.
        {"grid_copy", "Copy", "Ctrl+C", "Copies the selected cells (or the current cell) as tab-separated text and as a table",
         [](DataGrid& g) { g.Copy(false); }, hasRows, true},
        {"grid_copy_with_headers", "Copy with headers", "Ctrl+Shift+C", "Copies as Copy does, the column names as the first line",
         [](DataGrid& g) { g.Copy(true); }, hasRows},
        {"grid_paste", "Paste", "Ctrl+V", "Sets the cells from the current cell on from tab-separated text, each as if typed",
         [](DataGrid& g) { g.Paste(); }, canChangeRows, false, true},
        {"grid_delete_selected_rows", "Delete selected rows", "", "Deletes every row with a selected cell; Save deletes them in the table",
         [](DataGrid& g) { g.DeleteSelectedRows(); }, canChangeRows, false, true},
        // Taking changes back before they are saved.
        {"grid_undo", "Undo", "Ctrl+Z", "Takes back the last change not yet saved: a value, a paste, an inserted or deleted row",
         [](DataGrid& g) { g.Undo(); }, [](const DataGrid& g) { return g.canUndo(); }, true},
        {"grid_revert_row", "Revert row", "", "Puts the current row back as retrieved or last saved; a new row goes",
         [](DataGrid& g) { g.RevertRow(); }, [](const DataGrid& g) { return g.canRevertRow(); }},
        {"grid_revert_all", "Revert all", "", "Takes back every change since the last retrieval or save, deleted rows too",
         [](DataGrid& g) { g.RevertAll(); }, [](const DataGrid& g) { return g.canUndo(); }},
        // Find and filter, in the bar above the rows.
        {"grid_find", "Find...", "Ctrl+F", "Opens the find bar: finds a text in the cells, from the current cell on",
         [](DataGrid& g) { g.showFindBar(false); }, hasDefinition, true},
        {"grid_find_next", "Find next", "F3", "Finds the find bar's text again, after the current cell",
         [](DataGrid& g) { g.FindAgain(true); }, hasDefinition},
        {"grid_find_previous", "Find previous", "Shift+F3", "Finds the find bar's text again, before the current cell",
         [](DataGrid& g) { g.FindAgain(false); }, hasDefinition},
        {"grid_filter", "Filter...", "Ctrl+Shift+F",
         "Opens the find bar at its filter: shows only the rows with a cell holding a text, fitting a pattern or a comparison",
         [](DataGrid& g) { g.showFindBar(true); }, hasDefinition},
        {"grid_filter_by_value", "Filter by this value", "",
         "Shows only the rows holding the current cell's value in its column (`= value`, or `is null`)",
         [](DataGrid& g) { g.FilterByValue(false); }, [](const DataGrid& g) { return g.canFilterByValue(); }},
        {"grid_filter_out_value", "Filter out this value", "",
         "Shows only the rows not holding the current cell's value in its column (`<> value`, or `is not null`)",
         [](DataGrid& g) { g.FilterByValue(true); }, [](const DataGrid& g) { return g.canFilterByValue(); }},
        // NULL, seen and set.
        {"grid_set_null", "Set to NULL", "Ctrl+Shift+0", "Sets the current cell to NULL, in a column that may hold NULL",
         [](DataGrid& g) { g.SetToNull(); }, [](const DataGrid& g) { return g.canSetToNull(); }, false, true},
        // A binary cell's bytes, to and from a file.
        {"grid_save_value", "Save value to file...", "", "Writes the exact bytes of the current binary cell to a file",
         [](DataGrid& g) { g.SaveValueToFile(); }, [](const DataGrid& g) { return g.currentCellIsBinary(); }, true},
        {"grid_load_value", "Load value from file...", "", "Sets the current binary cell to a file's bytes, as if typed",
         [](DataGrid& g) { g.LoadValueFromFile(); }, [](const DataGrid& g) { return g.canLoadValueFromFile(); }, false, true},
        // Reading the rows: a value whole, a row by its number.
        {"grid_view_value", "View value...", "Shift+F2", "Shows the current cell's whole value: text wrapped, binary as hex with its length, a PNG, JPEG or GIF as its picture; edits there count as typed",
         [](DataGrid& g) { g.ViewValue(); }, [](const DataGrid& g) { return g.canViewValue(); }, true},
        {"grid_go_to_row", "Go to row...", "Ctrl+G", "Asks for a row number and makes that row current",
         [](DataGrid& g) { g.GoToRow(); }, hasRows},
    };
    return commands;
}

}  // namespace grid
