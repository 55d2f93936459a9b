#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/result.h"
#include "odbc/core/statement.h"

// The ODBC calls of the program's catalog side (data sources, the test connection, tables, columns,
// the database name, error reports) over the three handle globals henv, hdbc and hstmt. Each returns
// the ODBC return code its callers test. The handles are owned here and released once they are no
// longer of use, children first, so freeing the environment succeeds and nothing leaks across connects.
class OdbcFunctions {
public:
    // Login timeout, in seconds, for every connection made here: a server that does not answer must
    // not hang the program.
    static constexpr int kLoginTimeoutSeconds = 15;

    OdbcFunctions();
    ~OdbcFunctions();

    bool henv() const { return env_ && env_->valid(); }
    bool hdbc() const { return dbc_ && dbc_->valid(); }
    bool hstmt() const { return stmt_ && stmt_->valid(); }

    int SQLAllocEnv();
    int SQLFreeEnv();
    // Next entry of the data-source list. A name or description longer than any buffer is read whole.
    int SQLDataSources(int fdirection, QString& szdsn, QString& szdescription);
    // A fresh connection handle in hdbc; the one it replaces is released first.
    int SQLAllocConnect();
    int SQLConnect(const QString& szdsn, const QString& szuid, const QString& szpwd);
    // Disconnects hdbc and releases it with its statement.
    int SQLDisconnect();
    int SQLAllocStmt();
    // A missing (nullopt) argument places no restriction on the result.
    int SQLTables(const std::optional<QString>& qualifier, const std::optional<QString>& owner,
                  const std::optional<QString>& name, const std::optional<QString>& type);
    int SQLColumns(const std::optional<QString>& qualifier, const std::optional<QString>& owner,
                   const std::optional<QString>& name, const std::optional<QString>& column);
    // The same lookup through the driver's one-byte entry point, for names the wide one misses.
    int SQLColumnsNarrow(const std::optional<QString>& qualifier, const std::optional<QString>& owner,
                         const std::optional<QString>& name, const std::optional<QString>& column);
    // The names of the result columns of select, prepared on hstmt and not run.
    int describeColumns(const QString& select, QStringList& names);
    // Each fetch stores the column's whole text (empty for NULL) into *target.
    int SQLBindCol(int colnum, QString* target);
    int SQLFetch();
    // The next diagnostic record of the last call that did not succeed outright, from the handle that
    // call used; SQL_NO_DATA when none is left.
    int SQLError(QString& sqlstate, qint32& nativeerror, QString& errormsg);
    // 0 closes the cursor, 1 releases the statement, 2 drops the column bindings.
    int SQLFreeStmt(int options);
    int SQLGetInfo(int infotype, QString& value);

    // The return code of the last call; with SQLError it tells an error report what happened when the
    // driver left no record.
    int lastReturnCode() const { return lastRc_; }
    // hstmt = 0: the statement is released, as an error report leaves it.
    void dropStatement();

    // The connection in hdbc, for callers that need more of it than these calls (quote character).
    odbc::Connection* connection() { return hdbc() ? dbc_.get() : nullptr; }
    // Hands the connected hdbc over, with the environment it lives on; hdbc is then absent, as after
    // SQLDisconnect. Null when hdbc is not connected.
    struct LiveConnection {
        std::shared_ptr<odbc::Environment> environment;
        std::unique_ptr<odbc::Connection> connection;
    };
    LiveConnection releaseConnection();

private:
    int record(const odbc::Result& result);

    // Shared: a connection handed over to the transaction object keeps its environment alive.
    std::shared_ptr<odbc::Environment> env_;
    std::unique_ptr<odbc::Connection> dbc_;
    std::unique_ptr<odbc::Statement> stmt_;
    std::map<int, QString*> bindings_;
    std::vector<odbc::DiagRecord> pending_;
    int lastRc_ = SQL_SUCCESS;
};
