#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "app/table_entry.h"

struct AppState;
class MUtama;

namespace runtime {
class FrameWindow;
class Window;
}  // namespace runtime

// All that a window of the program reaches beyond its own controls: the state the windows share,
// the frame with its sheets and status line, the frame's menu, and each step by which one window
// opens or touches another, named for what it does. A window is handed this and includes no other
// window's header; the application object implements it, and it alone makes the windows.
//
// A new kind of window takes a Program& as the table sheet does: it reads and writes the shared
// state, opens itself in the frame (frame()->OpenSheet), sets the menu's states from its own when
// it becomes active, and writes its status texts with frame()->SetMicroHelp.
class Program {
public:
    // The globals of the application object.
    virtual AppState& state() = 0;
    // The frame w_utama and its menu m_utama. Null before the frame opens and from the moment it
    // starts to go, when a sheet's last steps (a cell editor committing on its way out) find neither.
    virtual runtime::FrameWindow* frame() = 0;
    virtual MUtama* menu() = 0;

    // File > Connect: the connect dialog w_connect, opened as a sheet of the frame.
    virtual void openConnectDialog() = 0;
    // The table picker w_table for the connection just made, opened as a sheet of the frame; its list,
    // not redrawn meanwhile, then gets the tables readTables reads (the catalog's rows, fetched once
    // the picker is open) and counts them. Null, nothing read, when the frame did not take it.
    virtual runtime::Window* openTablePicker(const std::function<QList<TableEntry>()>& readTables) = 0;
    // Table > Open: the picker's Open button pressed; nothing happens without a picker.
    virtual void openPickedTable() = 0;
    // A table sheet that closes gives its table back to the picker's list (by the name shown there).
    virtual void listTableAgain(const QString& name) = 0;
    // File > Print: the print dialog w_print, modal over the frame; returns once it has closed.
    virtual void openPrintDialog() = 0;
    // The print dialog closed once a sheet has taken its settings; nothing when it is not open.
    virtual void closePrintDialog() = 0;
    // Help > About: the about box w_about, modal over the frame; returns once it has closed.
    virtual void openAboutBox() = 0;
    // A new query sheet w_query ("Query N") on a connection of its own, made as SQLCA was, opened as a
    // sheet of the frame. listedTable, when not empty, is a table as the picker's list shows it: once
    // connected, the sheet's editor is filled with a SELECT of it. Nothing without an open connection
    // (no picker); null then, or when the frame did not take it.
    virtual runtime::Window* openQuerySheet(const QString& listedTable) = 0;

protected:
    ~Program() = default;
};
