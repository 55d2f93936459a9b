#pragma once

#include <optional>

#include "table/table_catalog.h"

struct AppState;
class QAction;
class WQuery;
class WTable;

namespace query {

// Opens a new query sheet, "Query N" with the lowest N no open query sheet has, on a connection of
// its own. Given a table of the picker's list, the editor is filled with a SELECT of it once the
// sheet is connected. Null when the frame could not open it.
WQuery* openQuerySheet(AppState& state, std::optional<TableEntry> table = std::nullopt, const CatalogScope& scope = {});

// The frame's command for a new query sheet (Ctrl+Shift+N, while connected), made once; also
// offered on the picker's list.
QAction* newQueryAction(AppState& state);

// The picker's list gets a context menu (right button, Menu, Shift+F10) with "New query" and
// "Query this table" (Shift+Enter on a table); the picker's buttons and steps stay as they are.
void addQueryCommands(WTable& picker, AppState& state);

}  // namespace query
