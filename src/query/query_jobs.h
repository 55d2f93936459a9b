#pragma once

#include <QString>
#include <QStringList>

#include "grid/driver_traits.h"
#include "grid/engine_error.h"
#include "query/editable_rows.h"
#include "table/table_catalog.h"

namespace querysheet {

class JobContext;

// The work the query sheet does on its connection, each run on the connection's worker thread
// (QueryConnection::run). None touches a widget; each reports into its outcome.

// How a call ended that could fail.
struct CallOutcome {
    bool ok = false;
    bool cancelled = false;
    // The failure found the connection gone (the transaction object now says so too).
    bool connectionLost = false;
    grid::EngineError error;
};

// Connects the sheet's transaction with the DBMS and DBParm set on it, and learns its driver.
void connectJob(JobContext& context, CallOutcome& out);
// Drops a connection the server ended and connects again.
void reconnectJob(JobContext& context, CallOutcome& out);
void commitJob(JobContext& context, CallOutcome& out);
void rollbackJob(JobContext& context, CallOutcome& out);

struct StatementOutcome : CallOutcome {
    // The statement returns rows: it was only prepared, and the grid runs it.
    bool returnsRows = false;
    // Rows the statement changed; -1 when the driver says nothing of them.
    long long rows = -1;
    // What the server said beside a success: notices, warnings.
    QStringList notes;
    // Rows of a result that came only once the statement ran (a procedure's), as text lines.
    QStringList resultLines;
};
// Prepares the statement and runs it unless it returns rows. With endRead, the transaction a
// statement that changes nothing opened is ended, as after any read.
void statementJob(JobContext& context, const QString& sql, bool endRead, StatementOutcome& out);

struct DescribeOutcome : CallOutcome {
    // The grid definition for the SELECT; empty when it could not be described.
    QString syntax;
    // What the catalog says of the one table the SELECT reads, when its shape may be edited and the
    // grid's definition alone does not settle it.
    TableFacts table;
    // The statement prepared without a result: it is run as one that changes data.
    bool returnsNoRows = false;
};
// Describes a SELECT for the grid as the table sheet's is described, and looks up its table.
void describeJob(JobContext& context, const QString& select, const QString& style, DescribeOutcome& out);

// Whether the work waiting in the transaction survived a failed or cancelled statement: SQLite
// rolls the whole transaction back when a change is interrupted, PostgreSQL aborts it on some
// errors, MariaDB on a deadlock.
enum class Pending { Intact, Gone, Unknown };
void pendingCheckJob(JobContext& context, grid::Dbms dbms, Pending& out);

// PostgreSQL, after a SELECT read in the transaction: whether the transaction has written anything
// (a function the SELECT called may); when it has not, the transaction is ended as after any read.
void endReadJob(JobContext& context, bool& wrote);

// Names for completion: the tables and views of the connection's current database or schema and
// their columns, each at most once, sorted without case.
struct CatalogNames {
    QStringList tables;
    QStringList columns;
};
void catalogNamesJob(JobContext& context, CatalogNames& out);

// "SELECT a, b FROM t" for one table of the picker's list, every name quoted as the server needs it.
void selectOfTableJob(JobContext& context, const TableEntry& table, const CatalogScope& scope, QString& out);

}  // namespace querysheet
