#pragma once

#include <QString>

#include "grid/driver_traits.h"
#include "grid/engine_error.h"

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace odbc {
class Connection;
class Environment;
class IdentifierRules;
struct Result;
}  // namespace odbc

namespace grid {

class Transaction;

// Work that borrowed the connection and is still inside a driver call its owner gave up waiting for
// (a retrieval cancelled on a server that stopped answering). The transaction keeps it, with the
// loan, until the call returns.
class StuckCall {
public:
    virtual ~StuckCall() = default;
    virtual bool returned() = 0;
    // Asks the driver to end the call (SQLCancel); it may or may not return then.
    virtual void interrupt() = 0;
    // done runs queued on context's thread once the call has returned, unless context is gone by then.
    virtual void whenReturned(QObject* context, std::function<void()> done) = 0;
    // Nothing is reported any more, and the object is never destroyed: what it is inside stays as it is.
    virtual void abandon() = 0;
};

// One lending of the connection: to a retrieval (Read), a save (Write) or a statement described
// without fetching (Describe). Held from construction; the end undoes what the kind began, in
// order: the loan, then the read's auto-commit switch, then the transaction the read opened (which
// would hold SQLite's shared lock and PostgreSQL's snapshot). A save leaves its transaction open.
class ConnectionLoan {
public:
    enum class Use { Read, Write, Describe };
    ConnectionLoan(Transaction& transaction, Use use);
    ~ConnectionLoan();
    ConnectionLoan(ConnectionLoan&& other) noexcept;
    ConnectionLoan(const ConnectionLoan&) = delete;
    ConnectionLoan& operator=(const ConnectionLoan&) = delete;
    ConnectionLoan& operator=(ConnectionLoan&&) = delete;

    explicit operator bool() const { return held_; }
    // Why the connection could not be lent (not connected, or lent already).
    const QString& whyNot() const { return whyNot_; }
    odbc::Connection& connection() const;
    void end();
    // Work whose call did not come back from the driver: the transaction keeps it, and this loan,
    // until its call returns; the connection stays lent meanwhile.
    void keepUntilEnded(std::unique_ptr<StuckCall> call);

private:
    friend class Transaction;
    // The connection went with the worker: nothing is left to give back.
    void forget() { held_ = false; }

    Transaction* transaction_;
    Use use_;
    bool held_ = false;
    bool switched_ = false;
    QString whyNot_;
};

// The transaction object through which data grids read and write: connect parameters in, a return
// code and the database's error text out. Auto-commit off means every change waits for Commit or
// Rollback.
//
// The connection serves one caller at a time: while a retrieval's worker thread uses it the
// transaction is busy, and Commit, Rollback, Disconnect and every other grid's Retrieve and Update
// are refused (SQLCode -1) rather than run beside it.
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
    // Seconds each statement of an Update may run, waiting for another session's lock included,
    // before it fails; 0 waits without end.
    int UpdateTimeout = 30;

    // After each call: 0 success, -1 error, 100 not found.
    long SQLCode = 0;
    long SQLDBCode = 0;
    QString SQLState;
    QString SQLErrText;

    int Connect();
    // Drops a connection the server ended and connects again through Connect, with the same DBMS,
    // DBParm and AutoCommit. Work the old connection held uncommitted went with it. A retrieval still
    // inside a driver call on the old connection is interrupted, and left with it when the call does
    // not end. 0 on success; otherwise the SQL fields say why and connectionLost() stays true.
    int Reconnect();
    // The one rule for a connection found gone by an earlier call: connected again before anything
    // is sent on it, unless a retrieval holds it. False only when connecting again failed (the SQL
    // fields say why).
    bool connectAgainIfLost();
    // A call found the connection gone (see odbc::connectionLost), or connecting again failed, and no
    // connect has succeeded since.
    bool connectionLost() const { return lost_; }
    // Takes over a live connection to the same data source with the same login, as Connect would make
    // it, so a login just proved need not be made twice. 0 on success.
    int Adopt(std::shared_ptr<odbc::Environment> environment, std::unique_ptr<odbc::Connection> connection);
    int Disconnect();
    int Commit();
    int Rollback();

    // The definition text (see definition.h) of a grid over select in the given style, its columns
    // described by preparing select without fetching a row. On failure returns "" and error says why;
    // the reason also stays in lastSyntaxError() for the grid that is then created from "".
    QString SyntaxFromSQL(const QString& select, const QString& style, QString& error);
    const QString& lastSyntaxError() const { return lastSyntaxError_; }

    bool connected() const;
    // The live connection, for the data grid engine; null when not connected.
    odbc::Connection* connection();

    // For the engine, through ConnectionLoan. acquire() lends the connection to one user (false with
    // the reason when it is not connected or already lent); release() ends the loan.
    bool acquire(QString& whyNot);
    void release();
    // Whether the connection is lent: a check that returns at once. A kept session whose worker has
    // ended no longer counts; it is let go by its own end report or by the next call that lends.
    bool busy();
    // A statement wrote through the connection: the work now waits for Commit or Rollback.
    void noteChanges();
    // Written work waits for Commit or Rollback (a query sheet's statements).
    bool hasPendingChanges() const { return pendingChanges_; }
    // Ends the transaction a read opened (which would hold SQLite's shared lock and PostgreSQL's
    // snapshot) unless written work waits in it for the caller's Commit or Rollback.
    void endReadTransaction();
    // Around a retrieval: reads in auto-commit where the driver needs it and no change waits, so the
    // read holds no transaction at all. Returns whether the mode was switched (and must be restored).
    bool beginRead();
    void endRead(bool switched);
    const DriverTraits& traits();
    const odbc::IdentifierRules& identifierRules();

    // Fills SQLCode, SQLDBCode, SQLState and SQLErrText from a call's outcome; a failure that found
    // the connection gone marks it lost.
    void report(const odbc::Result& result);
    // The same from a failure the engine kept (its connectionLost says whether to mark the connection
    // lost). SQLErrText holds every record's text, or the message where the driver posted none.
    void report(const EngineError& error);
    void succeed();
    // The last call's failure whole: every record the driver posted, where SQLState and SQLDBCode
    // hold the first one's. Empty after a success.
    const EngineError& lastError() const { return lastError_; }

private:
    // A call of the transaction object refused on its own: SQLState is the object's code for it
    // (08002, 08003, HY010); no driver record is made up for it.
    void refuse(const QString& state, const QString& text);
    // report() of a failure, without marking the connection lost.
    void failWith(const odbc::Result& result);
    void failWith(const EngineError& error);
    int endTransaction(bool commit);
    void takeConnection(std::unique_ptr<odbc::Connection> connection);
    bool refuseWhenBusy();
    // Lets the kept session go once its worker has ended; never waits for one that has not.
    void releaseEndedKept();
    // Lets the kept session go, waiting for its worker to end.
    void endKeptRetrieval();
    // Interrupts a kept retrieval and waits a while for its call to return; false when it did not.
    bool stopKeptRetrieval();
    // Leaves the kept retrieval with the connection it is inside, for good.
    void abandonKeptRetrieval();

    std::shared_ptr<odbc::Environment> env_;
    std::unique_ptr<odbc::Connection> connection_;
    std::unique_ptr<odbc::IdentifierRules> rules_;
    std::optional<DriverTraits> traits_;
    bool busy_ = false;
    // A cancelled retrieval whose driver call has not returned (the server does not answer), with
    // its loan: ended, as after any other read, once the call returns.
    friend class ConnectionLoan;
    void keepUntilEnded(std::unique_ptr<StuckCall> call, ConnectionLoan&& loan);
    std::unique_ptr<StuckCall> kept_;
    std::optional<ConnectionLoan> keptLoan_;
    // Receives the kept call's end report; gone with the transaction, and the report with it.
    std::unique_ptr<QObject> keeper_;
    bool pendingChanges_ = false;
    bool lost_ = false;
    QString lastSyntaxError_;
    EngineError lastError_;
};

// The same as Transaction::SyntaxFromSQL.
QString SyntaxFromSQL(Transaction& transaction, const QString& select, const QString& style, QString& error);

// The ODBC connection string inside "Connectstring='...'"; nullopt when DBParm holds none. A quote
// inside a braced value is itself; outside one (a data source name may hold one) it is doubled.
std::optional<QString> connectStringOf(const QString& dbparm);
// The DBParm that holds connectString, as connectStringOf reads it.
QString dbparmOf(const QString& connectString);

}  // namespace grid
