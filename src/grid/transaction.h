#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace odbc {
class Connection;
class Environment;
}  // namespace odbc

namespace grid {

// The transaction object through which data grids read and write: connect parameters in, a return
// code and the database's error text out. Auto-commit off means every change waits for Commit or
// Rollback.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Set before Connect.
    QString DBMS;
    // "Connectstring='...'": an ODBC connection string in single quotes.
    QString DBParm;
    bool AutoCommit = false;

    // After each call: 0 success, -1 error, 100 not found.
    long SQLCode = 0;
    long SQLDBCode = 0;
    QString SQLState;
    QString SQLErrText;

    int Connect();
    int Disconnect();
    int Commit();
    int Rollback();

    bool connected() const;
    // The live connection, for the data grid engine; null when not connected.
    odbc::Connection* connection();

private:
    void succeed();
    void fail(const QString& state, const QString& text, long native = 0);

    std::unique_ptr<odbc::Environment> env_;
    std::unique_ptr<odbc::Connection> connection_;
};

// The ODBC connection string inside "Connectstring='...'" (a quote inside a braced value does not end
// it); nullopt when DBParm holds none.
std::optional<QString> connectStringOf(const QString& dbparm);

}  // namespace grid
