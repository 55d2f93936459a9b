#include "odbc_functions.h"

#include <algorithm>

#include "odbc/core/connect_string.h"

namespace {

std::optional<std::string> utf8(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

OdbcFunctions::OdbcFunctions() = default;

OdbcFunctions::~OdbcFunctions() {
    stmt_.reset();
    dbc_.reset();
    env_.reset();
}

int OdbcFunctions::record(const odbc::Result& result) {
    lastRc_ = result.rc;
    pending_ = result.diagnostics;
    return result.rc;
}

int OdbcFunctions::SQLAllocEnv() {
    stmt_.reset();
    dbc_.reset();
    env_ = std::make_shared<odbc::Environment>();
    const int rc = record(env_->allocation());
    if (!env_->valid()) {
        env_.reset();
        return SQL_ERROR;
    }
    return rc;
}

int OdbcFunctions::SQLFreeEnv() {
    if (!henv())
        return record(odbc::Result::noHandle("environment"));
    stmt_.reset();
    dbc_.reset();
    // A connection handed over still lives on the environment; it is freed after that connection.
    const int rc = env_.use_count() > 1 ? record(odbc::Result{}) : record(env_->free());
    env_.reset();
    return rc;
}

int OdbcFunctions::SQLDataSources(int fdirection, QString& szdsn, QString& szdescription) {
    if (!henv())
        return record(odbc::Result::noHandle("environment"));
    std::string name, description;
    const odbc::Result result = env_->dataSource(static_cast<SQLUSMALLINT>(fdirection), name, description);
    record(result);
    if (!result.ok())
        return result.rc;
    szdsn = fromUtf8(name);
    szdescription = fromUtf8(description);
    // The entry was read whole, so it counts as a plain success and the listing goes on.
    return SQL_SUCCESS;
}

int OdbcFunctions::SQLAllocConnect() {
    if (!henv())
        return record(odbc::Result::noHandle("environment"));
    stmt_.reset();
    dbc_.reset();
    auto dbc = std::make_unique<odbc::Connection>(*env_);
    const int rc = record(dbc->allocation());
    if (!dbc->valid())
        return SQL_ERROR;
    dbc->setLoginTimeout(kLoginTimeoutSeconds);
    dbc_ = std::move(dbc);
    return rc;
}

int OdbcFunctions::SQLConnect(const QString& szdsn, const QString& szuid, const QString& szpwd) {
    if (!hdbc())
        return record(odbc::Result::noHandle("connection"));
    const std::string dsn = szdsn.toStdString();
    // Names the driver manager can only find in their one-byte form keep the plain connect call.
    const bool ascii = std::all_of(dsn.begin(), dsn.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii || dsn.find_first_of(odbc::kDsnSpecials) != std::string::npos)
        return record(dbc_->connect(dsn, szuid.toStdString(), szpwd.toStdString()));
    // Otherwise as a connection string, so the login timeout reaches every driver (see
    // withLoginTimeout); a typed value that would need braces is sent on its own instead.
    const std::string connectString = "DSN=" + dsn + ";UID=" + odbc::connectValue(szuid.toStdString()) +
                                      ";PWD=" + odbc::connectValue(szpwd.toStdString()) + ";";
    return record(dbc_->login(*env_, connectString, kLoginTimeoutSeconds));
}

int OdbcFunctions::SQLDisconnect() {
    if (!hdbc())
        return record(odbc::Result::noHandle("connection"));
    stmt_.reset();
    bindings_.clear();
    const int rc = record(dbc_->disconnect());
    dbc_.reset();
    return rc;
}

int OdbcFunctions::SQLAllocStmt() {
    if (!hdbc())
        return record(odbc::Result::noHandle("connection"));
    stmt_.reset();
    bindings_.clear();
    auto stmt = std::make_unique<odbc::Statement>(*dbc_);
    const int rc = record(stmt->allocation());
    if (!stmt->valid())
        return SQL_ERROR;
    stmt_ = std::move(stmt);
    return rc;
}

int OdbcFunctions::SQLTables(const std::optional<QString>& qualifier, const std::optional<QString>& owner,
                             const std::optional<QString>& name, const std::optional<QString>& type) {
    if (!hstmt())
        return record(odbc::Result::noHandle("statement"));
    return record(stmt_->tables(utf8(qualifier), utf8(owner), utf8(name), utf8(type)));
}

int OdbcFunctions::SQLColumns(const std::optional<QString>& qualifier, const std::optional<QString>& owner,
                              const std::optional<QString>& name, const std::optional<QString>& column) {
    if (!hstmt())
        return record(odbc::Result::noHandle("statement"));
    return record(stmt_->columns(utf8(qualifier), utf8(owner), utf8(name), utf8(column)));
}

int OdbcFunctions::SQLColumnsNarrow(const std::optional<QString>& qualifier, const std::optional<QString>& owner,
                                    const std::optional<QString>& name, const std::optional<QString>& column) {
    if (!hstmt())
        return record(odbc::Result::noHandle("statement"));
    return record(stmt_->columnsNarrow(utf8(qualifier), utf8(owner), utf8(name), utf8(column)));
}

int OdbcFunctions::describeColumns(const QString& select, QStringList& names) {
    names.clear();
    if (!hstmt())
        return record(odbc::Result::noHandle("statement"));
    odbc::Result r = stmt_->prepare(select.toStdString());
    SQLSMALLINT count = 0;
    if (r.ok())
        r = stmt_->numResultCols(count);
    for (SQLUSMALLINT i = 1; r.ok() && i <= static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(count, 0)); ++i) {
        odbc::ColumnDescription description;
        r = stmt_->describeColumn(i, description);
        if (r.ok())
            names << fromUtf8(description.name);
    }
    // psqlODBC frees a prepared description only when the cursor is closed.
    stmt_->closeCursor();
    if (!r.ok())
        names.clear();
    return record(r);
}

int OdbcFunctions::SQLBindCol(int colnum, QString* target) {
    if (!hstmt())
        return record(odbc::Result::noHandle("statement"));
    if (colnum < 1 || !target)
        return record(odbc::Result{SQL_ERROR, {{"07009", 0, "Invalid column number or target"}}});
    bindings_[colnum] = target;
    return record(odbc::Result{});
}

int OdbcFunctions::SQLFetch() {
    if (!hstmt())
        return record(odbc::Result::noHandle("statement"));
    const odbc::Result fetched = stmt_->fetch();
    if (!fetched.ok())
        return record(fetched);
    for (auto& [column, target] : bindings_) {
        std::optional<std::string> value;
        const odbc::Result read = stmt_->getText(static_cast<SQLUSMALLINT>(column), value);
        if (!read.ok())
            return record(read);
        *target = value ? fromUtf8(*value) : QString();
    }
    // Every bound value was read whole: no entry is cut or dropped.
    return record(odbc::Result{});
}

int OdbcFunctions::SQLError(QString& sqlstate, qint32& nativeerror, QString& errormsg) {
    if (pending_.empty())
        return SQL_NO_DATA;
    const odbc::DiagRecord next = pending_.front();
    pending_.erase(pending_.begin());
    sqlstate = fromUtf8(next.sqlstate);
    nativeerror = next.nativeError;
    errormsg = fromUtf8(next.message);
    return SQL_SUCCESS;
}

int OdbcFunctions::SQLFreeStmt(int options) {
    if (!hstmt())
        return record(odbc::Result::noHandle("statement"));
    switch (options) {
    case SQL_CLOSE:
        return record(stmt_->closeCursor());
    case SQL_DROP:
        dropStatement();
        return record(odbc::Result{});
    case SQL_UNBIND:
        bindings_.clear();
        return record(odbc::Result{});
    default:
        return record(odbc::Result{SQL_ERROR, {{"HY092", 0, "Invalid option for SQLFreeStmt"}}});
    }
}

int OdbcFunctions::SQLGetInfo(int infotype, QString& value) {
    if (!hdbc())
        return record(odbc::Result::noHandle("connection"));
    std::string text;
    const odbc::Result result = dbc_->getInfo(static_cast<SQLUSMALLINT>(infotype), text);
    if (result.ok())
        value = fromUtf8(text);
    return record(result);
}

OdbcFunctions::LiveConnection OdbcFunctions::releaseConnection() {
    if (!hdbc() || !dbc_->connected())
        return {};
    stmt_.reset();
    bindings_.clear();
    return {env_, std::move(dbc_)};
}

void OdbcFunctions::dropStatement() {
    stmt_.reset();
    bindings_.clear();
}
