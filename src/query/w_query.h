#pragma once

#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include "grid/driver_traits.h"
#include "query/query_history.h"
#include "query/sql_editor.h"
#include "query/query_host.h"
#include "query/query_jobs.h"
#include "query/statement_kind.h"
#include "runtime/window.h"
#include "table/table_catalog.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace grid {
class DataGrid;
class Transaction;
}  // namespace grid

namespace querysheet {
class QueryConnection;
class SqlEditor;
}  // namespace querysheet

// The query sheet: the user's own SQL in an editor, run on a connection of the sheet's own, its rows
// in the data grid dw_1 and what the server said below them. It answers the table sheet's requests
// (Retrieve runs the statement at the cursor, Save, Insert, Delete, Sort, the moves, Print), so the
// whole menu works on it; its own commands are on the editor's context menu and its keys. Work that
// changes data waits in the sheet's transaction, shown above the rows, until Commit or Rollback.
class WQuery : public runtime::Window {
    Q_OBJECT
public:
    // A SELECT of a table of the picker's list, to fill the editor with once connected.
    struct TableToQuery {
        TableEntry table;
        CatalogScope scope;
    };

    WQuery(Program& program, int number, std::optional<TableToQuery> table = std::nullopt);
    ~WQuery() override;

    void openStep() override;
    void activateStep() override;
    int closeQueryStep() override;
    void closeStep() override;

    // The sheet's own connection is made (or its attempt has ended).
    bool connectAttempted() const { return connectAttempted_; }
    bool connected() const;
    bool running() const { return running_; }
    grid::Transaction& transaction();
    // Statements run since the last commit or rollback whose work still waits in the transaction.
    int pendingStatements() const { return pending_.statements; }
    const querysheet::QueryHistory& history() const { return history_; }
    QString messages() const;
    // The grid's rows cannot be edited, and why (empty when they can, or there are none).
    QString readOnlyReason() const { return readOnlyReason_; }

    // Runs the selection, or the statement at the cursor.
    void runStatement();
    // Runs the selection, or the whole text, statement by statement, to the first error.
    void runScript();
    void commit();
    void rollback();
    // The previous (-1) or next (+1) statement of the history into the editor.
    void recall(int step);
    void chooseFromHistory();
    void saveSqlFile();
    void openSqlFile();
    void complete();

    querysheet::SqlEditor* editor = nullptr;
    grid::DataGrid* dw_1 = nullptr;
    QPlainTextEdit* messagesPane = nullptr;
    QLabel* pendingLine = nullptr;
    QPushButton* cb_commit = nullptr;
    QPushButton* cb_rollback = nullptr;

    long il_row = 0;
    long il_nrow = 0;
    long brs = 0;
    bool ib_modified = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Piece {
        QString text;
        qsizetype at = 0;  // where it starts in the editor's text
    };
    enum class Outcome { Ran, Stopped };

    void ue_retrieve();
    void ue_insert();
    void ue_delete();
    bool ue_save();
    void ue_sort();
    void ue_first();
    void ue_prev();
    void ue_next();
    void ue_last();
    void ue_infoprt();
    void ue_print(const QString& settings);

    void buildCommands();
    // Takes the Retrieve button's Cancel for a run of this sheet; false (said in the messages when
    // tell) while another sheet's retrieval or run has it.
    bool beginRun(bool tell);
    void endRun();
    void connectNow();
    // The sheet's connection is there: made again first when the server ended it. False, said in
    // the messages, when it is not.
    bool ready();
    void run(const std::vector<Piece>& pieces);
    Outcome runOne(const Piece& piece, int number, int count);
    // A statement that may return rows, through the grid.
    Outcome runRows(const Piece& piece, querysheet::StatementKind kind, int number, int count);
    // A statement run on the connection's worker; one that turns out to return rows goes to the grid
    // when mayShowRows.
    Outcome runChange(const Piece& piece, querysheet::StatementKind kind, int number, int count, bool mayShowRows);
    // Commit or Rollback of the work waiting; true when done, said in the messages either way.
    bool endTransaction(bool commit);
    // Runs a job on the sheet's connection, the user's Retrieve (Cancel) and a close asked for
    // meanwhile reaching it; false when it was given up or could not start (said in the messages).
    bool onConnection(const std::function<void(querysheet::JobContext&)>& job);
    // After a failed or cancelled statement: whether the work waiting in the transaction survived.
    void checkPending(bool failedStatementChanged);
    // The connection was lost: says whether work waiting went with it.
    void connectionLost(const grid::EngineError& error);
    void forgetPending();
    void showPending();
    void say(const QString& text);
    void sayError(const QString& lead, const grid::EngineError& error, const Piece* piece);
    void markErrorPlace(const grid::EngineError& error, const Piece& piece);
    void afterRows();
    // The server's kind, as learnt when the sheet last connected (Other before, or when that failed).
    grid::Dbms dbms() const;
    void learnDbms();
    querysheet::CompletionWords completionWordsOf(const querysheet::CatalogNames& names);
    querysheet::CompletionWords completionWords() const;

    void retrievestart();
    void retrieverow(long row);
    void retrieveend();
    void stopIfAsked();
    void clicked(long row);
    void itemchanged();
    void changesundone();
    void rowsdeleted();

    querysheet::QueryHost host_;
    querysheet::QueryConnection* connection_ = nullptr;
    std::optional<TableToQuery> tableToQuery_;
    querysheet::QueryHistory history_;
    struct Pending {
        int statements = 0;
        long long rows = 0;
    } pending_;
    QString readOnlyReason_;
    bool connectAttempted_ = false;
    bool running_ = false;
    // The run shows the Cancel picture for this sheet (beginRun), so the Cancel asked is its own.
    bool ownRun_ = false;
    bool cancelAsked_ = false;
    bool cancelledRetrieval_ = false;
    bool closeAfterRun_ = false;
    // A statement that may change data was given up on while the server did not answer.
    bool leftMayHaveChanged_ = false;
    bool closed_ = false;
    grid::Dbms dbms_ = grid::Dbms::Other;
    // The connection's names, each with what completion inserts for it.
    std::optional<querysheet::CompletionWords> names_;
    QTimer cancelWatch_;
    QSplitter* splitter_ = nullptr;
    QAction* runStatementAction_ = nullptr;
    QAction* runScriptAction_ = nullptr;
    QAction* commitAction_ = nullptr;
    QAction* rollbackAction_ = nullptr;
    QAction* historyAction_ = nullptr;
    QAction* previousAction_ = nullptr;
    QAction* nextAction_ = nullptr;
    QAction* completeAction_ = nullptr;
    QAction* openFileAction_ = nullptr;
    QAction* saveFileAction_ = nullptr;
};
