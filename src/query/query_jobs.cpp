#include "query_jobs.h"

#include <QSet>

#include <algorithm>

#include "grid/definition.h"
#include "grid/sql_text.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "odbc/core/connection_lost.h"
#include "odbc/core/identifier_rules.h"
#include "odbc/core/statement.h"
#include "query/query_connection.h"
#include "query/sql_script.h"

namespace querysheet {

namespace {

// No more names than this are offered for completion: a catalog of thousands of tables would
// otherwise be read whole before the first list shows.
constexpr int kMostNames = 50000;
// Rows of a result that comes only from running a statement are shown as text, at most these.
constexpr int kMostResultLines = 200;

// The statement whose call a cancel may reach, for as long as this lives.
class Running {
public:
    Running(JobContext& context, odbc::Statement& statement) : context_(context) { context_.running(&statement); }
    ~Running() { context_.running(nullptr); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    JobContext& context_;
};

void fromTransaction(grid::Transaction& tx, int code, CallOutcome& out) {
    out.ok = code == 0;
    if (!out.ok) {
        out.error = tx.lastError();
        if (out.error.message.isEmpty()) out.error.message = tx.SQLErrText;
        out.connectionLost = tx.connectionLost();
    }
}

void failWith(grid::Transaction& tx, const odbc::Result& r, JobContext& context, CallOutcome& out) {
    tx.report(r);
    out.ok = false;
    out.error = grid::EngineError::of(QString(), r);
    out.connectionLost = odbc::connectionLost(r);
    out.cancelled = context.cancelAsked() && !out.connectionLost;
}

void learnDriver(grid::Transaction& tx) {
    // Learnt here, off the window's thread: later calls answer from what was learnt.
    tx.traits();
    tx.identifierRules();
}

QString folded(const grid::NamePart& part, int identifierCase) {
    if (part.quoted) return part.text;
    if (identifierCase == SQL_IC_LOWER) return part.text.toLower();
    if (identifierCase == SQL_IC_UPPER) return part.text.toUpper();
    return part.text;
}

std::optional<std::string> textOf(odbc::Statement& statement, SQLUSMALLINT column) {
    std::optional<std::string> value;
    statement.getText(column, value);
    return value;
}

// The server says the named object is a view (or a materialized one).
bool isView(odbc::Connection& connection, const grid::FromTable& from, const grid::DriverTraits& traits) {
    const auto& p = from.parts;
    const auto part = [&](std::size_t i) { return folded(p[i], traits.identifierCase).toStdString(); };
    odbc::Statement::Name catalog, schema;
    if (p.size() == 3) {
        catalog = part(0);
        schema = part(1);
    } else if (p.size() == 2) {
        (traits.schemas ? schema : catalog) = part(0);
    }
    const std::string table = part(p.size() - 1);
    odbc::Statement statement(connection);
    if (!statement.tables(catalog, schema, table, std::nullopt).ok()) return false;
    bool view = false;
    while (statement.fetch().ok()) {
        const auto name = textOf(statement, 3);
        const auto type = textOf(statement, 4);
        if (name && QString::fromStdString(*name).compare(QString::fromStdString(table), Qt::CaseInsensitive) == 0 && type &&
            QString::fromStdString(*type).contains(QLatin1String("VIEW"), Qt::CaseInsensitive))
            view = true;
    }
    statement.closeCursor();
    return view;
}

// The table's name as the SELECT wrote it, each quoted part quoted again with the server's quote.
QString nameAsWritten(const grid::FromTable& from, const std::string& quote) {
    const QString q = QString::fromStdString(quote);
    QStringList parts;
    for (const grid::NamePart& part : from.parts)
        parts << (part.quoted && !q.isEmpty() ? q + QString(part.text).replace(q, q + q) + q : part.text);
    return parts.join(QLatin1Char('.'));
}

// The select list is "*" alone (or "t.*"): every column of the table, each under its own name.
bool selectsEveryColumn(const QString& select, grid::Dbms dbms) {
    const std::vector<SqlToken> t = sqlTokens(select, dbms);
    std::size_t i = 1;
    if (i < t.size() && t[i].is("all")) ++i;
    if (i + 2 < t.size() && (t[i].kind == SqlToken::Word || t[i].kind == SqlToken::Quoted) && t[i + 1].text == QLatin1String("."))
        i += 2;
    return i + 1 < t.size() && t[i].kind == SqlToken::Punct && t[i].text == QLatin1String("*") && t[i + 1].is("from");
}

TableFacts factsOf(const grid::GridDefinition& full, bool sqlite) {
    TableFacts facts;
    for (const grid::ColumnDef& c : full.columns) facts.columns << c.name;
    facts.hasRowId = !full.tableRowId.isEmpty();
    if (!full.updatable()) return facts;
    if (full.keySource == grid::KeySource::PrimaryKey || (full.keySource == grid::KeySource::RowId && full.rowIdColumn.isEmpty()))
        for (const grid::ColumnDef& c : full.columns)
            if (c.key) facts.key << c.name;
    // The SQLite driver checks typed values only for a lone INTEGER PRIMARY KEY of a table with a
    // rowid: that key is the rowid.
    const auto keys = std::count_if(full.columns.begin(), full.columns.end(), [](const grid::ColumnDef& c) { return c.key; });
    facts.rowIdIsKey = sqlite && full.keySource == grid::KeySource::PrimaryKey && keys == 1 &&
                       std::any_of(full.columns.begin(), full.columns.end(),
                                   [](const grid::ColumnDef& c) { return c.key && c.typeChecked; });
    return facts;
}

}  // namespace

void connectJob(JobContext& context, CallOutcome& out) {
    grid::Transaction& tx = context.transaction;
    fromTransaction(tx, tx.Connect(), out);
    if (out.ok) learnDriver(tx);
}

void reconnectJob(JobContext& context, CallOutcome& out) {
    grid::Transaction& tx = context.transaction;
    fromTransaction(tx, tx.Reconnect(), out);
    if (out.ok) learnDriver(tx);
}

void commitJob(JobContext& context, CallOutcome& out) { fromTransaction(context.transaction, context.transaction.Commit(), out); }

void rollbackJob(JobContext& context, CallOutcome& out) {
    fromTransaction(context.transaction, context.transaction.Rollback(), out);
}

void statementJob(JobContext& context, const QString& sql, bool endRead, StatementOutcome& out) {
    grid::Transaction& tx = context.transaction;
    odbc::Connection* connection = tx.connection();
    if (!connection) {
        // The engine's own refusal: no driver record is made up for it.
        tx.report(grid::EngineError::plain(QStringLiteral("The sheet is not connected.")));
        out.error = tx.lastError();
        return;
    }
    const bool maria = tx.traits().dbms == grid::Dbms::MariaDB;
    grid::ConnectionLoan loan(tx, grid::ConnectionLoan::Use::Write);
    if (!loan) {
        out.error = grid::EngineError::plain(loan.whyNot());
        return;
    }
    odbc::Statement statement(*connection);
    if (!statement.valid()) {
        failWith(tx, statement.allocation(), context, out);
        return;
    }
    Running running(context, statement);
    const std::string text = sql.toStdString();
    odbc::Result r = statement.prepare(text);
    bool ran = false;
    // Statements MariaDB cannot prepare on the server (1295) are sent as they are.
    if (!r.ok() && maria && !r.diagnostics.empty() && r.diagnostics.front().nativeError == 1295) {
        r = statement.execDirect(text);
        ran = true;
    }
    if (r.ok() && !ran) {
        SQLSMALLINT columns = 0;
        statement.numResultCols(columns);
        if (columns > 0) {
            statement.closeCursor();
            out.ok = true;
            out.returnsRows = true;
            return;
        }
        r = context.cancelAsked() ? odbc::Result{SQL_ERROR, {{"HY008", 0, "Cancelled."}}} : statement.execute();
    }
    // psqlODBC answers a change that touched no row with SQL_NO_DATA.
    if (!r.ok() && !r.noData()) {
        failWith(tx, r, context, out);
        return;
    }
    if (r.hasWarnings())
        for (const odbc::DiagRecord& d : r.diagnostics) out.notes << QString::fromStdString(d.message);
    SQLLEN count = -1;
    if (r.noData()) count = 0;
    else if (!statement.rowCount(count).ok()) count = -1;
    out.rows = count;
    // A procedure's result sets, as text.
    for (;;) {
        SQLSMALLINT columns = 0;
        if (!statement.numResultCols(columns).ok() || columns <= 0) break;
        int shown = 0;
        while (statement.fetch().ok()) {
            if (shown++ >= kMostResultLines) continue;
            QStringList values;
            for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
                const auto value = textOf(statement, c);
                values << (value ? QString::fromStdString(*value) : QStringLiteral("NULL"));
            }
            out.resultLines << values.join(QLatin1Char('\t'));
        }
        if (shown > kMostResultLines) out.resultLines << QStringLiteral("(%1 more rows not shown)").arg(shown - kMostResultLines);
        if (!statement.moreResults().ok()) break;
    }
    statement.closeCursor();
    out.ok = true;
    tx.succeed();
    loan.end();
    if (endRead) tx.endReadTransaction();
}

void describeJob(JobContext& context, const QString& select, const QString& style, DescribeOutcome& out) {
    grid::Transaction& tx = context.transaction;
    QString error;
    out.syntax = tx.SyntaxFromSQL(select, style, error);
    if (out.syntax.isEmpty()) {
        out.error = tx.lastError();
        out.error.message = error;
        out.connectionLost = tx.connectionLost();
        out.returnsNoRows = error.startsWith(QLatin1String("The statement returns no columns"));
        return;
    }
    out.ok = true;
    const std::optional<grid::FromTable> from = grid::singleTableOf(select);
    if (!from || context.cancelAsked()) return;
    const grid::DriverTraits traits = tx.traits();
    if (!shapeReason(select, traits.dbms).isEmpty()) return;
    // The table itself is looked up only where the answer could change: its key found among the
    // columns and every column read whole (SELECT *) need no more.
    const std::optional<grid::GridDefinition> shown = grid::parseDefinition(out.syntax, error);
    const bool keyed = shown && shown->updatable() &&
                       (shown->keySource == grid::KeySource::PrimaryKey ||
                        (shown->keySource == grid::KeySource::RowId && shown->rowIdColumn.isEmpty()));
    if (keyed && selectsEveryColumn(select, traits.dbms)) return;
    const QString all = QStringLiteral("SELECT * FROM ") + nameAsWritten(*from, tx.identifierRules().quoteChar());
    QString ignored;
    const QString full = tx.SyntaxFromSQL(all, style, ignored);
    const std::optional<grid::GridDefinition> d = grid::parseDefinition(full, ignored);
    if (d) out.table = factsOf(*d, traits.dbms == grid::Dbms::SQLite);
    const bool keyless = !d || !d->updatable() || d->keySource == grid::KeySource::AllColumns;
    if (keyless) {
        if (odbc::Connection* connection = tx.connection()) {
            grid::ConnectionLoan loan(tx, grid::ConnectionLoan::Use::Describe);
            if (loan) out.table.view = isView(*connection, *from, traits);
        }
    }
    tx.succeed();
}

void pendingCheckJob(JobContext& context, grid::Dbms dbms, Pending& out) {
    grid::Transaction& tx = context.transaction;
    out = Pending::Unknown;
    if (tx.connectionLost() || !tx.connection()) {
        out = Pending::Gone;
        return;
    }
    grid::ConnectionLoan loan(tx, grid::ConnectionLoan::Use::Write);
    if (!loan) return;
    odbc::Statement statement(loan.connection());
    if (dbms == grid::Dbms::SQLite) {
        // The driver still takes its transaction for open; a BEGIN the server accepts says it is
        // not, and opens one again, so driver and server agree once more.
        out = statement.execDirect("BEGIN").ok() ? Pending::Gone : Pending::Intact;
        return;
    }
    const char* probe = dbms == grid::Dbms::PostgreSQL ? "SELECT txid_current_if_assigned()"
                        : dbms == grid::Dbms::MariaDB  ? "SELECT @@in_transaction"
                                                       : nullptr;
    if (!probe) return;
    const odbc::Result r = statement.execDirect(probe);
    if (!r.ok()) {
        // PostgreSQL: a transaction aborted by the error takes no statement until it is rolled back.
        if (r.hasSqlstate("25P02")) {
            statement.free();
            loan.end();
            tx.Rollback();
            out = Pending::Gone;
        } else if (odbc::connectionLost(r)) {
            tx.report(r);
            out = Pending::Gone;
        }
        return;
    }
    std::optional<std::string> value;
    if (statement.fetch().ok()) statement.getText(1, value);
    statement.closeCursor();
    if (dbms == grid::Dbms::PostgreSQL) out = value ? Pending::Intact : Pending::Gone;
    else out = value && *value != "0" ? Pending::Intact : Pending::Gone;
}

void endReadJob(JobContext& context, bool& wrote) {
    wrote = false;
    grid::Transaction& tx = context.transaction;
    if (!tx.connection()) return;
    {
        grid::ConnectionLoan loan(tx, grid::ConnectionLoan::Use::Write);
        if (!loan) return;
        odbc::Statement statement(loan.connection());
        std::optional<std::string> value;
        if (statement.execDirect("SELECT txid_current_if_assigned()").ok() && statement.fetch().ok()) statement.getText(1, value);
        statement.closeCursor();
        wrote = value.has_value();
    }
    if (!wrote) tx.Rollback();
}

void catalogNamesJob(JobContext& context, CatalogNames& out) {
    grid::Transaction& tx = context.transaction;
    if (!tx.connection()) return;
    const grid::DriverTraits traits = tx.traits();
    grid::ConnectionLoan loan(tx, grid::ConnectionLoan::Use::Describe);
    if (!loan) return;
    odbc::Connection& connection = loan.connection();
    // The current database (MariaDB) or schema (PostgreSQL); SQLite lists its own tables anyway.
    odbc::Statement::Name catalog, schema;
    std::string text;
    if (traits.dbms == grid::Dbms::MariaDB && connection.getInfo(SQL_DATABASE_NAME, text).ok() && !text.empty()) catalog = text;
    if (traits.dbms == grid::Dbms::PostgreSQL) {
        odbc::Statement current(connection);
        std::optional<std::string> value;
        if (current.execDirect("SELECT current_schema()").ok() && current.fetch().ok() && current.getText(1, value).ok() && value)
            schema = *value;
        current.closeCursor();
    }
    QSet<QString> tables, columns;
    {
        odbc::Statement statement(connection);
        Running running(context, statement);
        if (statement.tables(catalog, schema, std::string("%"), std::string("TABLE,VIEW")).ok())
            while (!context.cancelAsked() && tables.size() < kMostNames && statement.fetch().ok())
                if (const auto name = textOf(statement, 3)) tables.insert(QString::fromStdString(*name));
        statement.closeCursor();
    }
    {
        odbc::Statement statement(connection);
        Running running(context, statement);
        if (!context.cancelAsked() && statement.columns(catalog, schema, std::string("%"), std::string("%")).ok())
            while (!context.cancelAsked() && columns.size() < kMostNames && statement.fetch().ok())
                if (const auto name = textOf(statement, 4)) columns.insert(QString::fromStdString(*name));
        statement.closeCursor();
    }
    const auto sorted = [](const QSet<QString>& names) {
        QStringList list(names.begin(), names.end());
        std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return list;
    };
    out.tables = sorted(tables);
    out.columns = sorted(columns);
    loan.end();
    tx.endReadTransaction();
}

void selectOfTableJob(JobContext& context, const TableEntry& table, const CatalogScope& scope, QString& out) {
    grid::Transaction& tx = context.transaction;
    if (!tx.connection()) return;
    const odbc::IdentifierRules& rules = tx.identifierRules();
    grid::ConnectionLoan loan(tx, grid::ConnectionLoan::Use::Describe);
    if (!loan) return;
    odbc::Connection& connection = loan.connection();
    std::string escape;
    connection.getInfo(SQL_SEARCH_PATTERN_ESCAPE, escape);
    const QString esc = QString::fromStdString(escape);
    const auto part = [](const QString& s) { return s.isEmpty() ? odbc::Statement::Name() : s.toStdString(); };
    QStringList names;
    odbc::Statement statement(connection);
    Running running(context, statement);
    if (statement.columns(part(table.catalog), part(exactPattern(table.schema, esc)), exactPattern(table.name, esc).toStdString(),
                          std::string("%"))
            .ok()) {
        while (statement.fetch().ok()) {
            const auto schema = textOf(statement, 2);
            const auto name = textOf(statement, 3);
            const auto column = textOf(statement, 4);
            // A driver that ignores the escape may still return look-alikes: this table's own only.
            if (!column || !name || QString::fromStdString(*name) != table.name) continue;
            if (!table.schema.isEmpty() && schema && QString::fromStdString(*schema) != table.schema) continue;
            names << QString::fromStdString(rules.quoted(*column));
        }
    }
    statement.closeCursor();
    const QString from = fromName(table, scope, rules);
    out = QStringLiteral("SELECT ") + (names.isEmpty() ? QStringLiteral("*") : names.join(QStringLiteral(", "))) +
          QStringLiteral(" FROM ") + from;
    loan.end();
    tx.endReadTransaction();
}

}  // namespace querysheet
