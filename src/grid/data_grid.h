#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "grid/definition.h"
#include "grid/engine_error.h"
#include "grid/grid_engine.h"
#include "grid/print_settings.h"
#include "grid/row_buffer.h"
#include "grid/sort.h"
#include "grid/transaction.h"
#include "runtime/application_printer.h"
#include "runtime/layout_units.h"

class QAbstractItemView;
class QEventLoop;
class QLabel;
class QStackedLayout;

namespace runtime {
class Dialogs;
}

namespace grid {

class Transaction;
class CellLook;
class GridModel;
class FindBar;
class FormView;
class GridContextMenu;
class RowFilter;
class GridView;
class PageLayout;
class RowsView;

// The data grid control (dw_1): rows of one SELECT shown as a spreadsheet (Style Type=Grid) or as a
// sequence of record forms (Type=Form), edited in buffers and saved with Update. Rows and columns are
// numbered from 1; row 0 means none. Calls return 1 (or a count or row) on success and -1 on failure,
// the reason then in errorText() and, for the database's errors, in the transaction's SQL fields.
//
// The rows, their retrieval and their save are the engine's (GridEngine, which needs no widget); this
// widget holds the views over them, the find bar, the context menu, the clipboard, export and print,
// and turns the engine's errors into the boxes the user sees.
//
// Events are Qt signals, emitted on the GUI thread in order and synchronously: a handler of
// retrieverow may call DBCancel and read RowCount.
//
// Retrieve blocks its caller while a worker thread fetches; the GUI thread raises retrieverow for
// each row and turns the event loop between slices of rows, so the user's input is handled
// throughout. While a retrieval runs, calls that would change the rows (Retrieve, InsertRow,
// DeleteRow, Update, Sort, Create) are refused with -1, on this grid and, through the busy
// transaction, on every other grid sharing it; nothing is queued.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(runtime::Dialogs& dialogs, QWidget* parent = nullptr);
    ~DataGrid() override;

    // The rows, their retrieval and their save, without the widget.
    GridEngine& engine() { return *engine_; }
    const GridEngine& engine() const { return *engine_; }
    // What a save asks the user when a lost COMMIT's work cannot be told: a box, Cancel its default.
    AskUnknowable askUnknowable();
    // Shows what a failed save shows ("Update Error", or "Commit Error" with the driver's reason;
    // nothing for a refusal or the user's own choice), errorText() then saying why.
    void reportSaveError(const EngineError& error);

    int Create(const QString& syntax, QString& error);
    int SetTransObject(Transaction& transaction);
    long Retrieve();
    // From a retrieverow handler (or any time during a retrieval): no row after the current one is
    // raised, the rows raised so far stay, the statement ends on the server and retrieveend follows.
    // A driver call that does not return half a second after it (a server that stopped answering)
    // is left to the transaction, which stays busy until the call ends; Retrieve returns meanwhile.
    int DBCancel();

    long RowCount() const;
    long GetRow() const { return currentRow_; }
    int SetRow(long row);
    int GetColumn() const { return currentColumn_; }
    int SetColumn(int column);
    // Inserts an empty row before row (0: after the last) and returns its number.
    long InsertRow(long row);
    // Deletes the row (0: the current one).
    int DeleteRow(long row);
    long DeletedCount() const;
    long ModifiedCount() const;
    // Writes every change in the open transaction; never commits. 1 on success, -1 on failure, when
    // every change stays in the buffers for the next Update. With resetFlags false the buffers still
    // count the changes as unsaved after a success, until ResetUpdate: for a caller whose commit may
    // yet fail.
    //
    // A connection the server ended (found before the save or by one of its statements) is made again
    // and everything is sent once more in the new transaction; when connecting fails, the box says why
    // and every change stays.
    int Update(bool resetFlags = true);
    int ResetUpdate();
    // The commit of a save was sent and its answer never came: the database may hold the changes
    // already. The next Update first finds out which it holds, by what the last Update read back of
    // each row, and sends only the others; where that cannot be told (a table with neither key nor
    // rowid) it asks. ResetUpdate and Retrieve end it, as the changes are then no longer kept.
    void setOutcomeUnknown() { engine_->setOutcomeUnknown(); }
    bool outcomeUnknown() const { return engine_->outcomeUnknown(); }
    // What the last Update found the database to hold already of the kept changes, for the user;
    // empty when it held none or nothing was asked.
    const QString& foundHeld() const { return engine_->foundHeld(); }
    // Commits what an open editor holds, as leaving the field would.
    int AcceptText();

    // Make row current and visible, clamped to the rows there are; return the row made current.
    long ScrollToRow(long row);
    long ScrollNextRow();
    long ScrollPriorRow();

    // nullopt shows the sort dialog; a text sets the criteria (see parseSortCriteria). Sort applies them.
    int SetSort(const std::optional<QString>& criteria);
    int Sort();
    QString sortCriteria() const;
    // A click on the header of column (from 1) in the grid style: sorts by it alone, ascending, or
    // descending when it is already the ascending sort, as SetSort with that criteria and Sort do.
    int SortByHeader(int column);

    // "Set to NULL": the current cell becomes NULL as an edit the user made (itemchanged with "").
    // Only in a column that may hold NULL, of a row there is, in a grid that saves.
    bool canSetToNull() const;
    int SetToNull();

    // The current cell of a binary column, its exact bytes to a file and from one, through the
    // dialogs' file requests. Save refuses NULL with a box; Load takes the file's bytes as an edit
    // the user made (itemchanged with ""), saved with Update, and refuses with a box a file above
    // the column's fixed size or kMaxValueFileBytes. 1 when done, 0 when the user cancelled, -1 when
    // refused (errorText() says why).
    static constexpr qint64 kMaxValueFileBytes = 256LL * 1024 * 1024;
    bool currentCellIsBinary() const;
    bool canLoadValueFromFile() const;
    int SaveValueToFile();
    int LoadValueFromFile();

    // "View value": the current cell's whole value in a window of its own, run through the dialogs
    // (see ValueViewer). An edit there is kept as typed text is (checked, undone by Undo, announced
    // with itemchanged) or refused with the same box; a grid that cannot be changed only shows it.
    // 1 when the value changed, 0 when the window closed without a change, -1 without a cell.
    bool canViewValue() const;
    int ViewValue();
    // "Go to row": asks for a row number through the dialogs and makes that row current, in view, in
    // the current column. A row the filter hides is refused in the window. 1 when gone, 0 when
    // cancelled, -1 without rows.
    int GoToRow();

    // Why these rows cannot be changed, in the user's words. It is shown in a line above the rows
    // (never in a box) once the user tries to type into a cell, insert or delete a row; the grid's
    // own words stand until an owner gives better ones.
    void setReadOnlyReason(const QString& reason);
    QString readOnlyReason() const;
    // For a command that would change the rows and was refused: says why, when the grid is read-only.
    void tellIfReadOnly();
    // The line's text while it shows; empty while hidden.
    QString shownNotice() const;
    // Names the view of the rows for the screen reader: the table it shows.
    void setTableName(const QString& name);

    // Undo takes back the last change to the rows since the last retrieval or save: a value set
    // (typed, pasted, set to NULL or by SetItem), a row inserted or deleted; a paste and a delete of
    // several rows are one change each. The current row moves to it. Refused while a retrieval
    // runs. Each of these calls raises changesundone afterwards.
    bool canUndo() const;
    int Undo();
    // The current row back to its values as retrieved or last saved; a new row goes. Undo brings
    // the row's changes back.
    bool canRevertRow() const;
    int RevertRow();
    // Every change since the last retrieval or save taken back, with nothing left to undo.
    int RevertAll();
    // Any change that Update would write.
    bool hasChanges() const { return rows().hasChanges(); }

    // Values: text as the buffers hold it ("" also for NULL in GetItemString).
    QString GetItemString(long row, int column) const;
    std::optional<QString> GetItem(long row, int column) const;
    // Sets a value as typed (checked against the column's type; nullopt sets NULL). No itemchanged.
    int SetItem(long row, int column, const std::optional<QString>& value);
    RowStatus GetRowStatus(long row) const;
    bool GetItemModified(long row, int column) const;
    // What the user typed into a field, when leaving it: checked, kept and announced with itemchanged,
    // or refused with a message box. True when kept (or unchanged).
    bool acceptUserText(long row, int column, const QString& text);
    QString displayValue(long row, int column) const;
    QString editValue(long row, int column) const;

    // Print properties in the engine's syntax, e.g. "Grid.Print.Copies=2 Grid.Print.Collate=Yes":
    // an empty string when every setting was accepted and applied; otherwise an error text saying
    // what is wrong and where, and nothing is applied.
    QString Modify(const QString& settings);
    // "Evaluate('Page()', N)": the page, as text, on which row N prints with the current settings
    // and printer; "Grid.Printer": the printer's name. An unknown request gives "!".
    QString Describe(const QString& request);
    // The printer this grid prints to: the application's, or the system's default when none was set.
    void setPrinter(runtime::ApplicationPrinter* printer);
    QString printerName();
    // Prints every row with the print settings, to the printer or to the print file. With
    // showCancel a progress report lets the user cancel. 1 when printed, 0 when the user cancelled
    // (nothing more is sent and a partial file is removed), -1 on failure (errorText() says why).
    int Print(bool showCancel);

    // "Export to CSV...": the rows shown, in their order, or only the selected rows when whole rows
    // are selected, to a file the user picks (see csv_export.h for the format). Rows to be deleted
    // are left out. 1 when written, 0 when the user cancelled (no file is left), -1 on failure
    // (the box said why; errorText() too).
    int ExportCsv();
    // The rows (from 1, in the order shown) whose every cell is selected in the view; empty when
    // none are, or when the selection is just the current cell.
    std::vector<long> selectedRows() const;
    GridContextMenu& contextMenu() const { return *contextMenu_; }

    // The clipboard. Copy puts the selected cells (the rectangle around them, or the current cell)
    // on the clipboard as tab-separated text and as an HTML table, the column names first with
    // headers; NULL is an empty field. 1 when copied, -1 when there is nothing to copy.
    int Copy(bool withHeaders = false);
    // Tab-separated text from the clipboard sets the cells from the current cell on, each as if
    // typed (checked, kept, itemchanged raised), to be saved by Update. Text that does not fit the
    // rows or columns there are, or a value a column refuses, is refused whole with a box saying why:
    // nothing of it is kept. 1 when pasted, -1 when refused.
    int Paste();
    // Deletes every row that has a selected cell (the current row when nothing else is selected),
    // of the rows shown: a row the filter hides is never deleted. Update deletes them in the database;
    // rowsdeleted tells the owner. The number of rows deleted, or -1.
    long DeleteSelectedRows();
    // The rows (from 1, ascending) with at least one selected cell; the current row when none has.
    std::vector<long> rowsOfSelection() const;

    // Find and filter. Find looks for text in the cells' shown texts (NULL holds none) from the cell
    // after the current one, in the order the rows are shown (under the filter: only the rows it
    // shows), wrapping at the end, and makes the cell it finds current as a click would. The row
    // found (from 1), 0 when the text is in no cell, -1 without a definition.
    long Find(const QString& text, bool forward = true, bool matchCase = false);
    // Shows only the rows with a cell holding text (in column, from 1; 0 for every column); an
    // empty text shows every row. Rows inserted, and rows the user changes while it is on, stay
    // shown. Rows retrieved while it is on are filtered as they come. The numbered calls (GetRow,
    // SetRow, RowCount, GetItemString...) keep counting every row, shown or not.
    // The text may also be a pattern, a comparison or a test for NULL (see FilterCondition); one that
    // asks what its column cannot answer shows every row, the bar saying why, and returns -1.
    int SetFilter(const QString& text, bool matchCase = false, int column = 0);
    // "Filter by this value" (out false) and "Filter out this value" (out true): the filter set, as
    // if typed into the bar, to the current cell's value (= or <>; NULL: is null, is not null) on
    // its column, with the bar's Match case. A value too long for the bar's field cannot be one.
    bool canFilterByValue() const;
    int FilterByValue(bool out);
    bool filterActive() const;
    // The row (from 1) is one the user can see: there is such a row and the filter shows it.
    bool rowShown(long row) const;
    // "12 of 1,000,000 rows", as the find bar shows beside the filter.
    QString filterCountText() const;
    // The find bar, with the focus in its find text or its filter text. Closing it drops the
    // filter, so rows are never hidden without the bar saying how many are shown.
    void showFindBar(bool atFilter = false);
    void closeFindBar();
    FindBar* findBar() const { return findBar_; }
    // Find again with the bar's text and Match case; false when the bar has no text.
    bool canFindAgain() const;
    long FindAgain(bool forward);

    void Resize(int unitWidth, int unitHeight);
    int unitWidth() const;
    int unitHeight() const;

    const GridDefinition* definition() const;
    QString errorText() const { return errorText_; }
    // The text shown in place of the rows, empty when the rows are shown.
    QString shownError() const;
    bool isRetrieving() const { return engine_->retrieving(); }
    // The last retrieval stopped by itself, as a cancel does, before the rows held by every grid
    // together would pass the memory limit; the box said so.
    bool stoppedAtMemoryLimit() const { return engine_->retrieved().stoppedAtLimit > 0; }
    QAbstractItemView* view() const;
    std::size_t bytesHeld() const;
    void setRetrieveOptions(const Retriever::Options& options) { engine_->setRetrieveOptions(options); }
    // Rows the view knows of; during a retrieval it catches up with RowCount() once a screen frame,
    // and whenever a call needs the rows shown.
    long shownRows() const;

signals:
    void retrievestart();
    void retrieverow(long row);
    void retrieveend(long rowcount);
    void clicked(long row);
    void itemchanged(long row, int column, const QString& data);
    // Changes were taken back by Undo, RevertRow or RevertAll; hasChanges() says whether any is left.
    void changesundone();
    // DeleteSelectedRows deleted count rows, for Update to delete in the table.
    void rowsdeleted(long count);

private:
    void retrieveStarted();
    void rowRetrieved(long row);
    void showRows();
    void showError(const QString& text);
    void buildView();
    // The views are told of every row retrieved so far.
    void syncModel();
    // Shows error in a stop box titled title; the driver's records, when there are any, below its message.
    void reportDatabaseError(const QString& title, const EngineError& error);
    void refuseEntry(int column, const QString& why);
    void setCurrent(long row, bool scroll);
    bool refuseWhileRetrieving(const char* what);
    // True, with the reason in errorText(), when the engine refuses (a retrieval runs, no definition).
    bool refused(const char* what);
    // True, with the reason in errorText(), when the grid writes to no table.
    bool refuseWithoutDefinition();
    bool refuseReadOnly();
    void tellReadOnly();
    void nameView();
    // After Undo and the reverts: the current row is row (clamped), and the owner is told.
    void undone(long row);
    // The first and last row and column (from 1) of the selection's bounding rectangle, or of the
    // current cell; false when there is none.
    bool selectedRectangle(long& top, int& left, long& bottom, int& right) const;
    int refusePaste(const QString& why);
    void viewClicked(long row);
    // The header's sort arrow follows the sort keys: on the first key's column, none without keys.
    void showSortIndicator();
    // The column "Set to NULL" and the value files act on.
    int nullTarget() const;
    int refuseValueFile(const QString& title, const QString& why);
    bool validRow(long row) const;
    // Rows as the views number them (from 1; the filter's rows) and as the model does.
    long modelRowAt(long viewRow) const;
    long viewRowOf(long modelRow) const;
    long viewRowCount() const;
    void applyBarFilter();
    void showFilterCount();
    // The count of rows shown beside the filter, or why its text is no filter.
    void showFilterState();
    const RowBuffer& rows() const;
    bool validColumn(int column) const;
    runtime::ApplicationPrinter& printerSource();
    PageLayout printLayout();

    runtime::Dialogs& dialogs_;
    runtime::ApplicationPrinter* printer_ = nullptr;
    // The system's default printer, for a grid given none; made when first asked for.
    std::unique_ptr<runtime::ApplicationPrinter> ownPrinter_;
    PrintSettings printSettings_;
    bool printing_ = false;
    bool exporting_ = false;
    GridContextMenu* contextMenu_ = nullptr;
    std::vector<SortKey> sortKeys_;
    // The rows stand in the order of sortKeys_: since a Sort, until the next retrieval.
    bool sorted_ = false;
    QString errorText_;
    long currentRow_ = 0;
    int currentColumn_ = 1;
    runtime::UnitGeometry units_;

    GridEngine* engine_ = nullptr;
    GridModel* model_ = nullptr;  // the engine's
    std::unique_ptr<CellLook> look_;
    RowFilter* filter_ = nullptr;
    FindBar* findBar_ = nullptr;
    // The view of the current style, as a widget and as what the grid asks of any view.
    QAbstractItemView* view_ = nullptr;
    RowsView* rowsView_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLabel* notice_ = nullptr;
    QString readOnlyReason_;
    QString tableName_;
    QStackedLayout* stack_ = nullptr;

    // Retrieve's wait for the engine's retrieval to end.
    QEventLoop* loop_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace grid
