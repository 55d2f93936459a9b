#pragma once

#include <QString>

class Program;

namespace grid {
class Transaction;
}
namespace runtime {
class ApplicationPrinter;
class Dialogs;
class FrameWindow;
class Window;
}  // namespace runtime

namespace querysheet {

// Everything the query sheet asks of the frame, its menu and the program's shared state, in one
// place, all of it through Program: the sheet reaches them through nothing else. Whatever the frame
// or its menu is asked once they have gone (a sheet's last steps as the frame closes) does nothing.
class QueryHost {
public:
    explicit QueryHost(Program& program) : program_(program) {}

    runtime::Dialogs& dialogs() const;
    runtime::ApplicationPrinter& printer() const;
    runtime::FrameWindow* frame() const;

    // The status line.
    void status(const QString& text) const;
    void status(const QString& lead, qint64 number) const;
    // The Retrieve item and its button while the sheet runs a statement: the cancel picture, so that
    // Retrieve asks for a cancel; and back.
    void showRunning(bool running) const;
    // A retrieval or run of some sheet shows the cancel picture now.
    bool anotherRuns() const;
    // The user chose Retrieve while the sheet ran something: true once, then forgotten.
    bool takeCancel() const;
    // What the status line shows now is to stay past the next refresh of the menu state (a cancel's
    // report, a statement's count).
    void keepStatus() const;
    bool statusKept() const;
    void dropKeptStatus() const;

    // The table items of the menu as the table sheet sets them from its rows.
    void showRowState(long row, long rows, bool modified) const;
    void enableSave(bool enabled) const;
    // Next and Previous after a move to row of rows, as the table sheet's moves set them.
    void showMove(long row, long rows, bool first, bool last, bool forward) const;
    void showClicked(long row, long rows) const;
    // Cascade and Tile, by the sheets open.
    void afterSheetOpened() const;
    void beforeSheetCloses() const;

    // The print dialog's side.
    void setPrintInfo(const QString& printer, const QString& page) const;
    void closePrintDialog() const;

    // A connection of the sheet's own, made as the program's transaction object was made: the same
    // database interface, connect parameters (the typed login, quoted the same way) and timeouts.
    void copyLogin(grid::Transaction& to) const;

    // Opens a sheet in the frame and makes it active; false when that failed.
    bool openSheet(runtime::Window* sheet) const;
    // Asks the program for a new query sheet (of a table as the picker's list names it, when given).
    void openQuerySheet(const QString& listedTable = QString()) const;

private:
    Program& program_;
};

}  // namespace querysheet
