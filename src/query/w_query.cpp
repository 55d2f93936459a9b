#include "w_query.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/sheet_style.h"
#include "grid/data_grid.h"
#include "grid/sql_text.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "odbc/core/identifier_rules.h"
#include "query/editable_rows.h"
#include "query/error_place.h"
#include "query/grid_save.h"
#include "query/history_dialog.h"
#include "query/query_connection.h"
#include "query/sql_editor.h"
#include "query/sql_file.h"
#include "query/sql_script.h"
#include "runtime/dialogs.h"
#include "runtime/frame_window.h"

using querysheet::CallOutcome;
using querysheet::JobContext;
using querysheet::StatementKind;

namespace {

constexpr int kDesignedWidth = 2661;
constexpr int kDesignedHeight = 1900;

QString plural(long long n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// What a statement that changed rows did, in words: "3 rows updated."
QString changedText(const QString& verb, long long rows) {
    if (rows < 0) return QStringLiteral("Done.");
    const char* done = verb == QLatin1String("INSERT")   ? "inserted"
                       : verb == QLatin1String("UPDATE") ? "updated"
                       : verb == QLatin1String("DELETE") ? "deleted"
                                                         : "affected";
    return plural(rows, "row", "rows") + QLatin1Char(' ') + QLatin1String(done) + QLatin1Char('.');
}

// The same for the status line, its number last: "Rows updated : 3".
QString statusText(const QString& verb, long long rows) {
    if (rows < 0) return verb + QStringLiteral(" done");
    const char* done = verb == QLatin1String("INSERT")   ? "Rows inserted : "
                       : verb == QLatin1String("UPDATE") ? "Rows updated : "
                       : verb == QLatin1String("DELETE") ? "Rows deleted : "
                                                         : "Rows affected : ";
    return QLatin1String(done) + QString::number(rows);
}

QString firstLine(const QString& text) {
    QString line = text.section(QLatin1Char('\n'), 0, 0).simplified();
    if (line.size() > 80) line = line.left(79) + QChar(0x2026);
    if (text.contains(QLatin1Char('\n'))) line += QStringLiteral(" ") + QChar(0x2026);
    return line;
}

}  // namespace

WQuery::WQuery(Program& program, int number, std::optional<TableToQuery> table)
    : host_(program), tableToQuery_(std::move(table)) {
    setObjectName(QStringLiteral("w_query"));
    setWindowTitle(QStringLiteral("Query %1").arg(number));
    connection_ = new querysheet::QueryConnection(this);

    editor = new querysheet::SqlEditor(this);
    auto* lower = new QWidget(this);
    auto* pendingBar = new QWidget(lower);
    pendingBar->setObjectName(QStringLiteral("query_pending"));
    pendingBar->setAutoFillBackground(true);
    QPalette p = pendingBar->palette();
    p.setColor(QPalette::Window, QColor(255, 236, 200));
    p.setColor(QPalette::WindowText, Qt::black);
    pendingBar->setPalette(p);
    pendingLine = new QLabel(pendingBar);
    pendingLine->setObjectName(QStringLiteral("query_pending_line"));
    cb_commit = new QPushButton(QStringLiteral("Commit"), pendingBar);
    cb_commit->setObjectName(QStringLiteral("cb_commit"));
    cb_rollback = new QPushButton(QStringLiteral("Rollback"), pendingBar);
    cb_rollback->setObjectName(QStringLiteral("cb_rollback"));
    auto* bar = new QHBoxLayout(pendingBar);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->addWidget(pendingLine, 1);
    bar->addWidget(cb_commit);
    bar->addWidget(cb_rollback);
    pendingBar->hide();

    dw_1 = new grid::DataGrid(host_.dialogs(), lower);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setPrinter(&host_.printer());
    dw_1->hide();
    messagesPane = new QPlainTextEdit(this);
    messagesPane->setObjectName(QStringLiteral("query_messages"));
    messagesPane->setAccessibleName(QStringLiteral("Messages"));
    messagesPane->setReadOnly(true);
    messagesPane->setFont(editor->font());
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(pendingBar);
    lowerLayout->addWidget(dw_1, 1);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(editor);
    splitter_->addWidget(lower);
    splitter_->addWidget(messagesPane);
    splitter_->setStretchFactor(0, 2);
    splitter_->setStretchFactor(1, 3);
    splitter_->setStretchFactor(2, 1);
    splitter_->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter_);

    connect(dw_1, &grid::DataGrid::retrievestart, this, &WQuery::retrievestart);
    connect(dw_1, &grid::DataGrid::retrieverow, this, &WQuery::retrieverow);
    connect(dw_1, &grid::DataGrid::retrieveend, this, &WQuery::retrieveend);
    cancelWatch_.setInterval(100);
    connect(&cancelWatch_, &QTimer::timeout, this, &WQuery::stopIfAsked);
    connect(dw_1, &grid::DataGrid::clicked, this, &WQuery::clicked);
    connect(dw_1, &grid::DataGrid::itemchanged, this, &WQuery::itemchanged);
    connect(dw_1, &grid::DataGrid::changesundone, this, &WQuery::changesundone);
    connect(dw_1, &grid::DataGrid::rowsdeleted, this, &WQuery::rowsdeleted);
    connect(cb_commit, &QPushButton::clicked, this, &WQuery::commit);
    connect(cb_rollback, &QPushButton::clicked, this, &WQuery::rollback);
    connect(connection_, &querysheet::QueryConnection::freed, this, [this] {
        // A closed sheet only waits to be deleted: it runs nothing more (a wait here would let that happen).
        if (closed_) return;
        say(QStringLiteral("The server has answered at last: the sheet's connection is free again."));
        if (!leftMayHaveChanged_) return;
        leftMayHaveChanged_ = false;
        // The statement given up on may have changed rows after all: counted as waiting until the
        // server says the transaction holds nothing.
        transaction().noteChanges();
        ++pending_.statements;
        checkPending(true);
        if (pending_.statements > 0)
            say(QStringLiteral("  Whatever the statement given up on changed waits for Commit or Rollback."));
        showPending();
    });

    addUserEvent(QStringLiteral("ue_retrieve"), [this](const runtime::EventArgs&) { ue_retrieve(); });
    addUserEvent(QStringLiteral("ue_insert"), [this](const runtime::EventArgs&) { ue_insert(); });
    addUserEvent(QStringLiteral("ue_delete"), [this](const runtime::EventArgs&) { ue_delete(); });
    addUserEvent(QStringLiteral("ue_save"), [this](const runtime::EventArgs&) { ue_save(); });
    addUserEvent(QStringLiteral("ue_sort"), [this](const runtime::EventArgs&) { ue_sort(); });
    addUserEvent(QStringLiteral("ue_first"), [this](const runtime::EventArgs&) { ue_first(); });
    addUserEvent(QStringLiteral("ue_prev"), [this](const runtime::EventArgs&) { ue_prev(); });
    addUserEvent(QStringLiteral("ue_next"), [this](const runtime::EventArgs&) { ue_next(); });
    addUserEvent(QStringLiteral("ue_last"), [this](const runtime::EventArgs&) { ue_last(); });
    addUserEvent(QStringLiteral("ue_infoprt"), [this](const runtime::EventArgs&) { ue_infoprt(); });
    addUserEvent(QStringLiteral("ue_print"), [this](const runtime::EventArgs& args) { ue_print(args.stringArg()); });

    buildCommands();
    editor->setCompletionSource([this] { return completionWords(); });
    Resize(kDesignedWidth, kDesignedHeight);
}

WQuery::~WQuery() {
    // The grid lends the transaction until it goes: it goes first.
    delete dw_1;
    dw_1 = nullptr;
}

void WQuery::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), QColor(192, 192, 192)); }

grid::Transaction& WQuery::transaction() { return connection_->transaction(); }

bool WQuery::connected() const { return connection_->transaction().connected(); }

grid::Dbms WQuery::dbms() const { return dbms_; }

void WQuery::learnDbms() {
    // Read here, between jobs: a job may be connecting the transaction whenever the GUI thread asks later.
    dbms_ = connected() ? transaction().traits().dbms : grid::Dbms::Other;
}

QString WQuery::messages() const { return messagesPane->toPlainText(); }

void WQuery::say(const QString& text) {
    messagesPane->appendPlainText(text);
    messagesPane->ensureCursorVisible();
}

void WQuery::buildCommands() {
    const auto command = [this](const char* name, const QString& text, QList<QKeySequence> keys, QWidget* scope,
                                auto slot) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(scope == this ? Qt::WidgetWithChildrenShortcut : Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, slot);
        scope->addAction(action);
        editor->passKeys(keys);
        return action;
    };
    runStatementAction_ = command("query_run", QStringLiteral("Run statement"),
                                  {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}, this,
                                  &WQuery::runStatement);
    runScriptAction_ = command("query_run_script", QStringLiteral("Run script"),
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter)},
                               this, &WQuery::runScript);
    commitAction_ = command("query_commit", QStringLiteral("Commit"), {QKeySequence(Qt::Key_F11)}, this, &WQuery::commit);
    rollbackAction_ = command("query_rollback", QStringLiteral("Rollback"), {QKeySequence(Qt::Key_F12)}, this, &WQuery::rollback);
    historyAction_ = command("query_history", QStringLiteral("History..."), {QKeySequence(Qt::Key_F8)}, this,
                             &WQuery::chooseFromHistory);
    command("query_switch", QStringLiteral("Editor or rows"), {QKeySequence(Qt::Key_F6)}, this, [this] {
        QAbstractItemView* rows = dw_1->isVisible() ? dw_1->view() : nullptr;
        if (editor->hasFocus() && rows) rows->setFocus(Qt::ShortcutFocusReason);
        else editor->setFocus(Qt::ShortcutFocusReason);
    });
    completeAction_ = command("query_complete", QStringLiteral("Complete"), {QKeySequence(Qt::CTRL | Qt::Key_Space)}, editor,
                              &WQuery::complete);
    previousAction_ = command("query_previous", QStringLiteral("Previous statement"), {QKeySequence(Qt::CTRL | Qt::Key_Up)},
                              editor, [this] { recall(-1); });
    nextAction_ = command("query_next", QStringLiteral("Next statement"), {QKeySequence(Qt::CTRL | Qt::Key_Down)}, editor,
                          [this] { recall(1); });
    openFileAction_ = command("query_open_file", QStringLiteral("Open SQL file..."), {QKeySequence(Qt::CTRL | Qt::Key_O)},
                              editor, &WQuery::openSqlFile);
    saveFileAction_ = command("query_save_file", QStringLiteral("Save SQL as..."),
                              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, editor, &WQuery::saveSqlFile);
    editor->setMenuCommands([this](QMenu& menu) {
        const bool idle = !running_;
        runStatementAction_->setEnabled(idle);
        runScriptAction_->setEnabled(idle);
        commitAction_->setEnabled(idle && pending_.statements > 0);
        rollbackAction_->setEnabled(idle && pending_.statements > 0);
        menu.addAction(runStatementAction_);
        menu.addAction(runScriptAction_);
        menu.addSeparator();
        menu.addAction(commitAction_);
        menu.addAction(rollbackAction_);
        menu.addSeparator();
        menu.addAction(completeAction_);
        menu.addAction(previousAction_);
        menu.addAction(nextAction_);
        menu.addAction(historyAction_);
        menu.addSeparator();
        menu.addAction(openFileAction_);
        menu.addAction(saveFileAction_);
    });
}

void WQuery::openStep() {
    // The text, the rows and the messages take the frame's whole client area, as in a workbench.
    if (frame() && frame()->isVisible()) {
        const QSize area = frame()->mdiArea()->viewport()->size();
        Resize(std::max(kDesignedWidth / 2, runtime::pixelsToUnitsX(area.width())),
               std::max(kDesignedHeight / 2, runtime::pixelsToUnitsY(area.height())));
        if (isSheet()) sheetFrame()->move(0, 0);
    }
    // The rows get half the height, the text and the messages a quarter each.
    const int total = std::max(splitter_->height(), 400);
    splitter_->setSizes({total / 4, total / 2, total / 4});
    editor->setFocus();
    say(QStringLiteral("Ctrl+Enter runs the statement at the cursor (or the selection), Ctrl+Shift+Enter the whole text; "
                       "F11 commits, F12 rolls back."));
    QTimer::singleShot(0, this, &WQuery::connectNow);
}

bool WQuery::beginRun(bool tell) {
    if (host_.anotherRuns()) {
        if (tell)
            say(QStringLiteral("Another sheet is retrieving or running a statement: wait for it, or cancel it (Ctrl+R)."));
        return false;
    }
    running_ = true;
    ownRun_ = true;
    host_.showRunning(true);
    return true;
}

void WQuery::endRun() {
    running_ = false;
    ownRun_ = false;
    host_.showRunning(false);
}

bool WQuery::onConnection(const std::function<void(JobContext&)>& job) {
    // A retrieval of the grid that the server never answered still holds the transaction.
    if (transaction().busy()) {
        say(QStringLiteral("The server has not answered the cancel of an earlier retrieval: the sheet's connection is "
                           "busy until it does."));
        return false;
    }
    cancelAsked_ = false;
    const auto ended = connection_->run(job, [this] {
        // The Cancel of another sheet's retrieval or run is left for it.
        if (ownRun_ && host_.takeCancel()) cancelAsked_ = true;
        return cancelAsked_ || closeAfterRun_;
    });
    if (ended == querysheet::QueryConnection::Ended::Busy) {
        say(QStringLiteral("The server has not answered the cancel of an earlier statement: the sheet's connection is busy "
                           "until it does."));
        return false;
    }
    if (ended == querysheet::QueryConnection::Ended::GivenUp) {
        say(QStringLiteral("Cancelled. The server has not answered, so the sheet's connection stays busy until it does; the "
                           "text and the rows can still be worked on, and the sheet closed."));
        host_.status(QStringLiteral("Cancelled : the server has not answered"));
        host_.keepStatus();
        return false;
    }
    return true;
}

void WQuery::connectNow() {
    host_.copyLogin(transaction());
    say(QStringLiteral("Connecting..."));
    auto out = std::make_shared<CallOutcome>();
    // Another sheet's run keeps its Cancel: the connect then goes without one.
    const bool own = beginRun(false);
    running_ = true;
    const bool done = onConnection([out](JobContext& c) { querysheet::connectJob(c, *out); });
    if (own) endRun();
    running_ = false;
    connectAttempted_ = true;
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        QTimer::singleShot(0, this, [this] { Close(); });
        return;
    }
    if (!done) return;
    learnDbms();
    if (!out->ok) {
        sayError(QStringLiteral("Could not connect:"), out->error, nullptr);
        say(QStringLiteral("The next run connects again."));
        return;
    }
    editor->setDbms(dbms());
    say(QStringLiteral("Connected on a connection of this sheet's own: what its statements change waits for Commit."));
    if (tableToQuery_) {
        auto text = std::make_shared<QString>();
        const TableToQuery table = *tableToQuery_;
        if (onConnection([text, table](JobContext& c) { querysheet::selectOfTableJob(c, table.table, table.scope, *text); }) &&
            !text->isEmpty() && editor->text().isEmpty()) {
            editor->setText(*text);
            editor->setCursorOffset(text->size());
        }
        tableToQuery_.reset();
    }
}

bool WQuery::ready() {
    if (!connectAttempted_) {
        say(QStringLiteral("The sheet is still connecting."));
        return false;
    }
    if (connection_->busy()) {
        say(QStringLiteral("The server has not answered the cancel of an earlier statement: the sheet's connection is busy "
                           "until it does."));
        return false;
    }
    if (connected() && !transaction().connectionLost()) return true;
    auto out = std::make_shared<CallOutcome>();
    const bool lost = transaction().connectionLost();
    if (!lost) host_.copyLogin(transaction());
    say(lost ? QStringLiteral("Connecting again...") : QStringLiteral("Connecting..."));
    if (!onConnection([out, lost](JobContext& c) { lost ? querysheet::reconnectJob(c, *out) : querysheet::connectJob(c, *out); }))
        return false;
    learnDbms();
    if (!out->ok) {
        sayError(QStringLiteral("Could not connect:"), out->error, nullptr);
        return false;
    }
    editor->setDbms(dbms());
    say(QStringLiteral("Connected."));
    return true;
}

void WQuery::runStatement() {
    // Refused as run() refuses it; nothing of the transaction is asked while a job may use it.
    if (running_) return;
    qsizetype begin = 0, end = 0;
    const QString text = editor->text();
    if (!editor->selectedRange(begin, end)) {
        const auto at = querysheet::statementAt(text, editor->cursorOffset(), dbms());
        if (!at) return;
        begin = at->begin;
        end = at->end;
    }
    // A selection may hold several statements: each runs, in order.
    std::vector<Piece> pieces;
    for (const querysheet::StatementSpan& s : querysheet::splitStatements(QStringView(text).mid(begin, end - begin), dbms()))
        pieces.push_back({text.mid(begin + s.begin, s.end - s.begin), begin + s.begin});
    history_.add(text.mid(begin, end - begin).trimmed());
    run(pieces);
}

void WQuery::runScript() {
    if (running_) return;
    qsizetype begin = 0, end = 0;
    const QString text = editor->text();
    if (!editor->selectedRange(begin, end)) {
        begin = 0;
        end = text.size();
    }
    std::vector<Piece> pieces;
    for (const querysheet::StatementSpan& s : querysheet::splitStatements(QStringView(text).mid(begin, end - begin), dbms()))
        pieces.push_back({text.mid(begin + s.begin, s.end - s.begin), begin + s.begin});
    history_.add(text.mid(begin, end - begin).trimmed());
    run(pieces);
}

void WQuery::run(const std::vector<Piece>& pieces) {
    if (running_ || pieces.empty()) return;
    if (!beginRun(true)) return;
    if (!ready()) {
        endRun();
        return;
    }
    editor->clearErrorMark();
    const int count = static_cast<int>(pieces.size());
    for (int i = 0; i < count; ++i) {
        say(count > 1 ? QStringLiteral("[%1/%2] %3").arg(i + 1).arg(count).arg(firstLine(pieces[i].text))
                      : QStringLiteral("> %1").arg(firstLine(pieces[i].text)));
        if (runOne(pieces[i], i + 1, count) == Outcome::Stopped) {
            if (i + 1 < count)
                say(QStringLiteral("The script stopped at statement %1: %2 after it did not run.")
                        .arg(i + 1)
                        .arg(plural(count - i - 1, "statement", "statements")));
            break;
        }
        if (closeAfterRun_) break;
    }
    endRun();
    showPending();
    TriggerEvent(QStringLiteral("activate"));
    if (closeAfterRun_)
        QTimer::singleShot(0, this, [this] {
            closeAfterRun_ = false;
            Close();
        });
}

WQuery::Outcome WQuery::runOne(const Piece& piece, int number, int count) {
    const StatementKind kind = querysheet::kindOf(piece.text, dbms());
    if (kind == StatementKind::Commit || kind == StatementKind::Rollback)
        return endTransaction(kind == StatementKind::Commit) ? Outcome::Ran : Outcome::Stopped;
    if (kind == StatementKind::CommitsFirst && pending_.statements > 0) {
        const int answer = host_.dialogs().messageBox(
            {title(),
             QStringLiteral("Changes Not Committed !\n\nThe server commits the work waiting in this sheet's transaction "
                            "before it runs %1. Commit it and run the statement ?")
                 .arg(querysheet::verbOf(piece.text, dbms())),
             runtime::MessageIcon::Question, runtime::MessageButtons::YesNo, 2});
        if (answer != 1) {
            say(QStringLiteral("  Not run: the work waiting still waits for Commit or Rollback."));
            return Outcome::Stopped;
        }
    }
    // A SELECT goes to the grid at once: describing it is the one preparing it needs.
    const QString verb = querysheet::verbOf(piece.text, dbms());
    if (kind == StatementKind::Reads && (verb == QLatin1String("SELECT") || verb == QLatin1String("WITH") ||
                                         verb == QLatin1String("VALUES") || verb == QLatin1String("TABLE")))
        return runRows(piece, kind, number, count);
    return runChange(piece, kind, number, count, true);
}

WQuery::Outcome WQuery::runChange(const Piece& piece, StatementKind kind, int number, int count, bool mayShowRows) {
    auto out = std::make_shared<querysheet::StatementOutcome>();
    const QString sql = piece.text;
    const bool endRead = kind == StatementKind::Reads && pending_.statements == 0;
    if (!onConnection([out, sql, endRead](JobContext& c) { querysheet::statementJob(c, sql, endRead, *out); })) {
        // Given up on: whether it changed anything is asked once the server answers.
        if (kind != StatementKind::Reads && connection_->busy()) leftMayHaveChanged_ = true;
        return Outcome::Stopped;
    }
    const QString where = count > 1 ? QStringLiteral("statement %1").arg(number) : QStringLiteral("the statement");
    if (!out->ok) {
        if (out->connectionLost) {
            connectionLost(out->error);
            return Outcome::Stopped;
        }
        sayError(out->cancelled ? QStringLiteral("  Cancelled %1.").arg(where) : QStringLiteral("  Error in %1:").arg(where),
                 out->error, &piece);
        checkPending(kind != StatementKind::Reads);
        return Outcome::Stopped;
    }
    if (out->returnsRows) {
        if (mayShowRows) return runRows(piece, kind, number, count);
        say(QStringLiteral("  The driver describes the statement both with and without rows: not run."));
        return Outcome::Stopped;
    }
    for (const QString& note : out->notes) say(QStringLiteral("  ") + note);
    for (const QString& line : out->resultLines) say(QStringLiteral("  ") + line);
    const QString verb = querysheet::verbOf(piece.text, dbms());
    say(QStringLiteral("  ") + changedText(verb, out->rows));
    host_.status(statusText(verb, out->rows));
    host_.keepStatus();
    if (kind == StatementKind::Changes) {
        transaction().noteChanges();
        ++pending_.statements;
        pending_.rows += std::max<long long>(0, out->rows);
    } else if (kind == StatementKind::CommitsFirst) {
        // The server committed what waited, and the statement itself: the transaction object learns so.
        if (pending_.statements > 0 || transaction().hasPendingChanges()) {
            auto end = std::make_shared<CallOutcome>();
            onConnection([end](JobContext& c) { querysheet::commitJob(c, *end); });
        }
        if (pending_.statements > 0) say(QStringLiteral("  The server committed the work that waited, and this statement."));
        pending_ = {};
    }
    return Outcome::Ran;
}

WQuery::Outcome WQuery::runRows(const Piece& piece, StatementKind kind, int number, int count) {
    const QString where = count > 1 ? QStringLiteral("statement %1").arg(number) : QStringLiteral("the statement");
    dw_1->AcceptText();
    if (ib_modified || dw_1->hasChanges()) {
        const int answer = host_.dialogs().messageBox({title(), QStringLiteral("Unsaved Changes !\n\nRetrieve anyway ?"),
                                                       runtime::MessageIcon::Question, runtime::MessageButtons::YesNo, 2});
        if (answer != 1) {
            say(QStringLiteral("  Not run: the rows' changes are not saved yet."));
            return Outcome::Stopped;
        }
    }
    auto described = std::make_shared<querysheet::DescribeOutcome>();
    const QString sql = piece.text;
    // The table sheet's grid style: the same fonts and headers.
    const QString style = gridSheetStyle();
    if (!onConnection([described, sql, style](JobContext& c) {
            querysheet::describeJob(c, sql, style, *described);
        }))
        return Outcome::Stopped;
    if (!described->ok) {
        if (described->connectionLost) {
            connectionLost(described->error);
            return Outcome::Stopped;
        }
        if (described->returnsNoRows) return runChange(piece, kind, number, count, false);
        sayError(QStringLiteral("  Error in %1:").arg(where), described->error, &piece);
        checkPending(false);
        return Outcome::Stopped;
    }
    QString error;
    const std::optional<grid::GridDefinition> parsed = grid::parseDefinition(described->syntax, error);
    readOnlyReason_ = parsed ? querysheet::whyReadOnly(piece.text, *parsed, described->table, dbms()) : QString();
    const QString definition = readOnlyReason_.isEmpty() ? described->syntax : writableOnlyAs(described->syntax, TableEntry{});
    dw_1->Create(definition, error);
    dw_1->SetTransObject(transaction());
    const QString table = querysheet::tableAsWritten(piece.text);
    dw_1->setTableName(table.isEmpty() ? title() : table);
    if (!readOnlyReason_.isEmpty()) {
        dw_1->setReadOnlyReason(readOnlyReason_);
        if (dw_1->view()) dw_1->view()->setAccessibleDescription(QStringLiteral("Read-only"));
    }
    dw_1->show();

    const int before = pending_.statements;
    odbc::Connection* connection = transaction().connection();
    const std::uint64_t session = connection ? connection->session() : 0;
    // Rows read in a transaction of their own are let go of after the read; a statement that may
    // keep something (locks, a RETURNING's rows written) keeps its transaction, and on PostgreSQL
    // any SELECT does until the server says it wrote nothing (a function it calls may).
    const bool pg = dbms() == grid::Dbms::PostgreSQL;
    const bool kept = kind == StatementKind::Changes || (pg && before == 0);
    if (kept) transaction().noteChanges();
    cancelledRetrieval_ = false;
    host_.dropKeptStatus();
    const long got = dw_1->Retrieve();
    cancelWatch_.stop();
    il_nrow = dw_1->RowCount();
    il_row = il_nrow > 0 ? 1 : 0;
    ib_modified = false;
    odbc::Connection* now = transaction().connection();
    if (transaction().connectionLost() || (session != 0 && (!now || now->session() != session))) {
        connectionLost(transaction().lastError());
        return Outcome::Stopped;
    }
    const auto letGo = [this] {
        auto end = std::make_shared<CallOutcome>();
        onConnection([end](JobContext& c) { querysheet::rollbackJob(c, *end); });
    };
    if (got < 0 && !cancelledRetrieval_ && !dw_1->stoppedAtMemoryLimit()) {
        sayError(QStringLiteral("  Error in %1:").arg(where), transaction().lastError(), &piece);
        if (before > 0) checkPending(kind != StatementKind::Reads);
        else if (kept) letGo();
        return Outcome::Stopped;
    }
    if (cancelledRetrieval_) {
        say(QStringLiteral("  Cancelled at row %1; the rows read are kept.").arg(il_nrow));
        if (before > 0) checkPending(false);
        else if (kept) letGo();
        return Outcome::Stopped;
    }
    QString line = QStringLiteral("  ") + plural(il_nrow, "row", "rows") + QLatin1Char('.');
    if (dw_1->stoppedAtMemoryLimit()) line += QStringLiteral(" Stopped at the memory limit.");
    say(line);
    say(readOnlyReason_.isEmpty() ? QStringLiteral("  Editable: Save (Ctrl+S) writes the changes to %1 and commits them.").arg(table)
                                  : QStringLiteral("  ") + readOnlyReason_);
    if (kind == StatementKind::Changes) {
        ++pending_.statements;
    } else if (kept) {
        auto wrote = std::make_shared<bool>(false);
        if (onConnection([wrote](JobContext& c) { querysheet::endReadJob(c, *wrote); }) && *wrote) {
            ++pending_.statements;
            say(QStringLiteral("  The statement changed data (a function it called wrote): the work waits for Commit or Rollback."));
        }
    }
    return Outcome::Ran;
}

bool WQuery::endTransaction(bool commitIt) {
    auto out = std::make_shared<CallOutcome>();
    const int statements = pending_.statements;
    if (!onConnection([out, commitIt](JobContext& c) { commitIt ? querysheet::commitJob(c, *out) : querysheet::rollbackJob(c, *out); }))
        return false;
    if (out->ok) {
        const QString what = plural(statements, "statement", "statements");
        say(statements == 0 ? (commitIt ? QStringLiteral("  Committed: nothing waited.") : QStringLiteral("  Rolled back: nothing waited."))
            : commitIt      ? QStringLiteral("  Committed: the work of %1.").arg(what)
                            : QStringLiteral("  Rolled back: the work of %1 is undone.").arg(what));
        pending_ = {};
        return true;
    }
    if (out->connectionLost) {
        if (commitIt && statements > 0) {
            const QString text = QStringLiteral("The connection to the server was lost as the commit was sent: whether the work "
                                                "of %1 was committed cannot be told here. Look at the data from another "
                                                "connection.")
                                     .arg(plural(statements, "statement", "statements"));
            say(QStringLiteral("  ") + text);
            host_.dialogs().messageBox({title(), text, runtime::MessageIcon::StopSign});
            pending_ = {};
        } else {
            connectionLost(out->error);
        }
        return false;
    }
    sayError(commitIt ? QStringLiteral("  The commit failed:") : QStringLiteral("  The rollback failed:"), out->error, nullptr);
    checkPending(false);
    return false;
}

void WQuery::commit() {
    if (running_) return;
    if (pending_.statements == 0 && !transaction().hasPendingChanges()) {
        say(QStringLiteral("Nothing waits for Commit."));
        return;
    }
    if (!beginRun(true)) return;
    if (ready()) {
        say(QStringLiteral("> Commit"));
        endTransaction(true);
    }
    endRun();
    showPending();
}

void WQuery::rollback() {
    if (running_) return;
    if (pending_.statements == 0 && !transaction().hasPendingChanges()) {
        say(QStringLiteral("Nothing waits for Rollback."));
        return;
    }
    if (!beginRun(true)) return;
    if (ready()) {
        say(QStringLiteral("> Rollback"));
        endTransaction(false);
    }
    endRun();
    showPending();
}

void WQuery::checkPending(bool failedStatementChanged) {
    const bool sqlite = dbms() == grid::Dbms::SQLite;
    if (pending_.statements == 0 && !sqlite) return;
    if (!connected() || transaction().connectionLost()) return;
    auto state = std::make_shared<querysheet::Pending>(querysheet::Pending::Unknown);
    const grid::Dbms kind = dbms();
    if (!onConnection([state, kind](JobContext& c) { querysheet::pendingCheckJob(c, kind, *state); })) return;
    if (pending_.statements == 0) {
        // SQLite only: driver and server agree on the transaction again; nothing of the sheet's waited.
        forgetPending();
        return;
    }
    if (*state == querysheet::Pending::Gone) {
        say(QStringLiteral("  The failure ended the transaction on the server: the work of %1 not committed is gone.")
                .arg(plural(pending_.statements, "statement", "statements")));
        forgetPending();
    } else if (*state == querysheet::Pending::Intact) {
        say(QStringLiteral("  The work waiting for Commit is still there."));
    } else if (failedStatementChanged) {
        say(QStringLiteral("  Whether the work waiting for Commit survived the failure cannot be told: Rollback is the safe way on."));
    }
}

void WQuery::forgetPending() {
    pending_ = {};
    // The transaction object and the driver learn that nothing waits.
    auto end = std::make_shared<CallOutcome>();
    onConnection([end](JobContext& c) { querysheet::rollbackJob(c, *end); });
}

void WQuery::connectionLost(const grid::EngineError& error) {
    sayError(QStringLiteral("  The connection to the server was lost:"), error, nullptr);
    if (pending_.statements > 0) {
        const QString text = QStringLiteral("The connection to the server was lost.\n\nThe work of %1 not committed is gone: the "
                                            "server rolled it back when the connection ended.")
                                 .arg(plural(pending_.statements, "statement", "statements"));
        say(QStringLiteral("  ") + QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
        host_.dialogs().messageBox({title(), text, runtime::MessageIcon::Exclamation});
    } else {
        say(QStringLiteral("  No work was waiting for Commit, so nothing is lost. The next statement connects again."));
    }
    pending_ = {};
    showPending();
}

void WQuery::showPending() {
    QWidget* bar = pendingLine->parentWidget();
    if (pending_.statements == 0) {
        bar->hide();
        return;
    }
    QString text = QStringLiteral("Not committed : %1").arg(plural(pending_.statements, "statement", "statements"));
    if (pending_.rows > 0) text += QStringLiteral(", ") + plural(pending_.rows, "row", "rows") + QStringLiteral(" changed");
    pendingLine->setText(text);
    // SQLite lets one connection write at a time: the others' saves wait for this one.
    pendingLine->setToolTip(dbms() == grid::Dbms::SQLite
                                ? QStringLiteral("Until Commit or Rollback no other sheet can save to this SQLite database.")
                                : QString());
    bar->show();
}

void WQuery::sayError(const QString& lead, const grid::EngineError& error, const Piece* piece) {
    QString text = lead;
    if (!error.message.isEmpty() && !error.fromDriver()) text += QStringLiteral("\n    ") + error.message;
    for (const odbc::DiagRecord& record : error.records) {
        text += QStringLiteral("\n    SQLSTATE %1").arg(QString::fromStdString(record.sqlstate));
        if (record.nativeError != 0) text += QStringLiteral(" (%1)").arg(record.nativeError);
        text += QStringLiteral(": ") + QString::fromStdString(record.message).trimmed().replace('\n', QStringLiteral("\n    "));
    }
    say(text);
    if (piece) markErrorPlace(error, *piece);
}

void WQuery::markErrorPlace(const grid::EngineError& error, const Piece& piece) {
    const QString message = error.fromDriver() ? error.driverText() : error.message;
    const std::optional<querysheet::ErrorPlace> place = querysheet::errorPlace(message, piece.text, dbms());
    if (!place) {
        editor->markError(piece.at, piece.at + piece.text.size());
        return;
    }
    editor->markError(piece.at + place->begin, piece.at + place->end);
    const int line = querysheet::lineOf(editor->text(), piece.at + place->begin) + 1;
    say(QStringLiteral("    The server points at line %1: %2").arg(line).arg(editor->markedText()));
}

void WQuery::recall(int step) {
    const std::optional<QString> text = step < 0 ? history_.previous(editor->text()) : history_.next();
    if (text) editor->replaceAll(*text);
}

void WQuery::chooseFromHistory() {
    if (history_.entries().empty()) {
        say(QStringLiteral("No statement has been run in this sheet yet."));
        return;
    }
    querysheet::HistoryDialog dialog(history_, this);
    if (host_.dialogs().runModal(dialog) != QDialog::Accepted || dialog.chosen() < 0) return;
    editor->replaceAll(history_.entries()[static_cast<std::size_t>(dialog.chosen())].text);
    editor->setFocus();
}

void WQuery::saveSqlFile() {
    QString path, file, error;
    if (host_.dialogs().saveFile({QStringLiteral("Save SQL"), QStringLiteral("sql"), QStringLiteral("SQL Files (*.sql),*.sql")},
                                 path, file) != 1)
        return;
    if (!querysheet::writeSqlFile(path, editor->text(), error)) {
        host_.dialogs().messageBox({QStringLiteral("Marvolent"), error, runtime::MessageIcon::StopSign});
        return;
    }
    say(QStringLiteral("Saved to %1.").arg(path));
}

void WQuery::openSqlFile() {
    QString path, file, text, error;
    if (host_.dialogs().openFile({QStringLiteral("Open SQL File"), QStringLiteral("SQL Files (*.sql),*.sql")}, path, file) != 1)
        return;
    if (!querysheet::readSqlFile(path, text, error)) {
        host_.dialogs().messageBox({QStringLiteral("Marvolent"), error, runtime::MessageIcon::StopSign});
        return;
    }
    // One step Undo takes back: the text written before is never lost to a file.
    editor->replaceAll(text);
    say(QStringLiteral("Loaded %1.").arg(path));
}

void WQuery::complete() {
    if (!names_ && !running_ && connected() && !connection_->busy() && !transaction().busy()) {
        auto names = std::make_shared<querysheet::CatalogNames>();
        running_ = true;
        const bool done = onConnection([names](JobContext& c) { querysheet::catalogNamesJob(c, *names); });
        running_ = false;
        if (done) names_ = completionWordsOf(*names);
    }
    editor->complete();
}

querysheet::CompletionWords WQuery::completionWordsOf(const querysheet::CatalogNames& names) {
    // Quoted now, while no job uses the transaction: the completion list may be asked for during one.
    querysheet::CompletionWords words;
    const odbc::IdentifierRules& rules = transaction().identifierRules();
    for (const QStringList* list : {&names.tables, &names.columns}) {
        for (const QString& name : *list) {
            words.words << name;
            const QString quoted = QString::fromStdString(rules.quoted(name.toStdString()));
            if (quoted != name) words.inserted.insert(name, quoted);
        }
    }
    return words;
}

querysheet::CompletionWords WQuery::completionWords() const { return names_ ? *names_ : querysheet::CompletionWords{}; }

void WQuery::ue_retrieve() { runStatement(); }

void WQuery::ue_insert() {
    if (!dw_1->definition()) return;
    dw_1->ScrollToRow(dw_1->InsertRow(0));
    dw_1->SetColumn(1);
}

void WQuery::ue_delete() {
    const long ll_row = dw_1->GetRow();
    if (ll_row < 1 || !dw_1->rowShown(ll_row)) return;
    if (dw_1->DeleteRow(ll_row) != 1) return;
    ib_modified = true;
    host_.enableSave(true);
}

bool WQuery::ue_save() {
    dw_1->AcceptText();
    if (running_ || !dw_1->definition()) return false;
    if (pending_.statements > 0) {
        host_.dialogs().messageBox(
            {title(),
             QStringLiteral("Changes Not Committed !\n\nStatements run in this sheet changed data that waits for Commit. "
                            "Save commits, and would commit that work with the rows: commit it (F11) or roll it back (F12) "
                            "first."),
             runtime::MessageIcon::Exclamation});
        return false;
    }
    if (connection_->busy() || transaction().busy()) {
        host_.dialogs().messageBox({title(),
                                    QStringLiteral("The server has not answered the cancel of an earlier statement: nothing "
                                                   "can be saved until it does. Every change stays in the grid."),
                                    runtime::MessageIcon::Exclamation});
        return false;
    }
    const bool saved = querysheet::saveAndCommit(*dw_1, host_.dialogs());
    ib_modified = !saved;
    il_nrow = dw_1->RowCount();
    il_row = il_nrow < 1 ? 0 : 1;
    TriggerEvent(QStringLiteral("activate"));
    return saved;
}

void WQuery::ue_sort() {
    if (!dw_1->definition()) return;
    dw_1->SetSort(std::nullopt);
    dw_1->Sort();
}

void WQuery::ue_first() {
    dw_1->ScrollToRow(1);
    il_row = 1;
    host_.showMove(il_row, il_nrow, true, false, false);
}

void WQuery::ue_last() {
    dw_1->ScrollToRow(il_nrow);
    il_row = il_nrow;
    host_.showMove(il_row, il_nrow, false, true, false);
}

void WQuery::ue_next() {
    dw_1->ScrollNextRow();
    ++il_row;
    host_.showMove(il_row, il_nrow, false, false, true);
}

void WQuery::ue_prev() {
    dw_1->ScrollPriorRow();
    --il_row;
    host_.showMove(il_row, il_nrow, false, false, false);
}

void WQuery::ue_infoprt() {
    host_.setPrintInfo(dw_1->Describe(QStringLiteral("Grid.Printer")),
                       dw_1->Describe(QStringLiteral("Evaluate('Page()', ") + QString::number(dw_1->GetRow()) + QLatin1Char(')')));
}

void WQuery::ue_print(const QString& settings) {
    const QString szreturn = dw_1->Modify(settings);
    if (!szreturn.isEmpty()) {
        host_.dialogs().messageBox({QStringLiteral("Grid Syntax Error"), szreturn});
        return;
    }
    host_.closePrintDialog();
    if (dw_1->Print(true) == -1)
        host_.dialogs().messageBox({QStringLiteral("Marvolent"), QStringLiteral("Print Error"), runtime::MessageIcon::StopSign});
}

void WQuery::retrievestart() {
    brs = 0;
    host_.dropKeptStatus();
    cancelWatch_.start();
}

void WQuery::retrieverow(long) {
    ++brs;
    host_.status(QStringLiteral("Click Cancel to stop retrieval, rows retrieved : "), brs);
    stopIfAsked();
    il_nrow = brs;
}

void WQuery::stopIfAsked() {
    if (host_.takeCancel()) cancelAsked_ = true;
    if (!cancelAsked_ && !closeAfterRun_) return;
    if (cancelledRetrieval_) return;
    cancelledRetrieval_ = true;
    cancelWatch_.stop();
    dw_1->DBCancel();
    host_.status(QStringLiteral("Retrieval Canceled at row : ") + QString::number(brs));
    host_.keepStatus();
}

void WQuery::retrieveend() {
    cancelWatch_.stop();
    if (dw_1->stoppedAtMemoryLimit()) {
        host_.status(QStringLiteral("Retrieval Canceled at row : ") + QString::number(brs));
        host_.keepStatus();
    }
    dw_1->SetColumn(1);
}

void WQuery::activateStep() {
    host_.showRowState(il_row, il_nrow, ib_modified);
    if (!host_.statusKept())
        host_.status(QStringLiteral("Number of rows : "), il_nrow);
    else
        host_.dropKeptStatus();
}

void WQuery::clicked(long row) {
    il_row = row;
    host_.showClicked(il_row, il_nrow);
}

void WQuery::itemchanged() {
    ib_modified = true;
    host_.enableSave(true);
}

void WQuery::rowsdeleted() {
    ib_modified = true;
    host_.enableSave(true);
}

void WQuery::changesundone() {
    ib_modified = dw_1->hasChanges();
    host_.enableSave(ib_modified);
}

int WQuery::closeQueryStep() {
    if (running_ || dw_1->isRetrieving() || connection_->running()) {
        // Stop what runs first; the sheet closes once it has let go.
        closeAfterRun_ = true;
        deferClose();
        if (dw_1->isRetrieving()) dw_1->DBCancel();
        return 1;
    }
    closeAfterRun_ = false;
    dw_1->AcceptText();
    const QString judul = title();
    if (pending_.statements > 0) {
        if (connection_->busy()) {
            const int answer = host_.dialogs().messageBox(
                {judul,
                 QStringLiteral("Changes Not Committed !\n\nThe server has not answered, so the work waiting cannot be "
                                "committed now; the server rolls it back when the connection ends. Close anyway ?"),
                 runtime::MessageIcon::Question, runtime::MessageButtons::YesNo, 2});
            if (answer != 1) return 1;
        } else {
            const int answer = host_.dialogs().messageBox(
                {judul, QStringLiteral("Changes Not Committed !\n\nCommit your changes before closing ?"),
                 runtime::MessageIcon::Question, runtime::MessageButtons::YesNoCancel});
            if (answer == 3) return 1;
            running_ = true;
            const bool ended = endTransaction(answer == 1);
            running_ = false;
            showPending();
            // A commit that failed keeps the sheet open with its work; a rollback that failed has
            // lost nothing that would stay.
            if (!ended && answer == 1 && pending_.statements > 0) return 1;
        }
    }
    if (ib_modified) {
        const int ret = host_.dialogs().messageBox({judul, QStringLiteral("Unsaved Changes !\n\nSave your changes before exiting ?"),
                                                    runtime::MessageIcon::Question, runtime::MessageButtons::YesNoCancel});
        if (ret == 1) return ue_save() ? 0 : 1;
        if (ret == 2) return 0;
        return 1;
    }
    return 0;
}

void WQuery::closeStep() {
    closed_ = true;
    host_.beforeSheetCloses();
    // The connection goes with the sheet; work that still waits is rolled back by the disconnect.
    if (!connection_->busy() && !transaction().busy() && connected()) transaction().Disconnect();
}
