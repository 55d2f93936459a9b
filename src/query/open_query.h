#pragma once

#include <optional>

#include "table/table_catalog.h"

class Program;
class QAction;
class WQuery;

namespace runtime {
class ListBox;
}

namespace querysheet {

// Opens a new query sheet, "Query N" with the lowest N no open query sheet has, on a connection of
// its own. Given a table of the picker's list, the editor is filled with a SELECT of it once the
// sheet is connected. Null when the frame could not open it.
WQuery* openQuerySheet(Program& program, std::optional<TableEntry> table = std::nullopt, const CatalogScope& scope = {});

// The frame's command for a new query sheet (Ctrl+Shift+N, while connected), made once; also
// offered on the picker's list.
QAction* newQueryAction(Program& program);

// The picker's list gets a context menu (right button, Menu, Shift+F10) with "New query" and
// "Query this table" (Shift+Enter on a table); the picker's buttons and steps stay as they are.
void addQueryCommands(runtime::ListBox& list, Program& program);

}  // namespace querysheet
