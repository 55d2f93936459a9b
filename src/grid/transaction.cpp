#include "transaction.h"

#include <QObject>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "odbc/core/connect_string.h"
#include "odbc/core/connection.h"
#include "odbc/core/connection_lost.h"
#include "odbc/core/environment.h"
#include "odbc/core/identifier_rules.h"

namespace grid {

namespace {
constexpr int kLoginTimeoutSeconds = 15;
// How long a closing transaction waits for a retrieval stuck on a server that stopped answering.
constexpr std::chrono::seconds kAbandonAfter{2};

// A typed user id or password in the string cannot add or change an attribute (see Connection::login).
odbc::Result logIn(odbc::Environment& env, odbc::Connection& connection, const QString& connectString) {
    return connection.login(env, connectString.toStdString(), kLoginTimeoutSeconds);
}

}  // namespace

std::optional<QString> connectStringOf(const QString& dbparm) {
    // Found without case in dbparm itself: a lower-cased copy can differ in length (U+0130 becomes two
    // characters) and would put every position after it out of step.
    const QLatin1String key("connectstring");
    qsizetype at = dbparm.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    at += key.size();
    while (at < dbparm.size() && dbparm[at] == ' ')
        ++at;
    if (at >= dbparm.size() || dbparm[at] != '=')
        return std::nullopt;
    ++at;
    while (at < dbparm.size() && dbparm[at] == ' ')
        ++at;
    if (at >= dbparm.size() || dbparm[at] != '\'')
        return std::nullopt;
    ++at;
    QString value;
    int braces = 0;
    for (; at < dbparm.size(); ++at) {
        const QChar c = dbparm[at];
        if (braces == 0 && c == '\'') {
            if (at + 1 >= dbparm.size() || dbparm[at + 1] != '\'')
                return value;
            ++at;
        } else if (c == '{' && braces == 0 && (value.isEmpty() || value.back() == '=')) {
            braces = 1;
        } else if (c == '}' && braces == 1) {
            if (at + 1 < dbparm.size() && dbparm[at + 1] == '}') {
                value += c;
                ++at;
            } else {
                braces = 0;
            }
        }
        value += c;
    }
    return std::nullopt;  // no closing quote
}

QString dbparmOf(const QString& connectString) {
    QString out = QStringLiteral("Connectstring='");
    bool braced = false;
    for (qsizetype i = 0; i < connectString.size(); ++i) {
        const QChar c = connectString[i];
        if (!braced && c == '\'') {
            out += c;
        } else if (!braced && c == '{' && (i == 0 || connectString[i - 1] == '=')) {
            braced = true;
        } else if (braced && c == '}') {
            if (i + 1 < connectString.size() && connectString[i + 1] == '}') {
                out += c;
                ++i;
            } else {
                braced = false;
            }
        }
        out += c;
    }
    return out + QLatin1Char('\'');
}

Transaction::Transaction() = default;

Transaction::~Transaction() {
    if (kept_ && !stopKeptRetrieval()) {
        // A server that answers neither the call nor its cancel must not keep the program from
        // closing.
        abandonKeptRetrieval();
        return;
    }
    // The kept worker still uses the connection: it must end before the connection goes.
    endKeptRetrieval();
    rules_.reset();
    connection_.reset();
    env_.reset();
}

bool Transaction::stopKeptRetrieval() {
    if (!kept_ || kept_->returned())
        return true;
    kept_->interrupt();
    const auto giveUp = std::chrono::steady_clock::now() + kAbandonAfter;
    while (!kept_->returned() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return kept_->returned();
}

void Transaction::abandonKeptRetrieval() {
    struct Abandoned {
        std::unique_ptr<StuckCall> call;
        std::unique_ptr<odbc::IdentifierRules> rules;
        std::unique_ptr<odbc::Connection> connection;
        std::shared_ptr<odbc::Environment> env;
    };
    // Held from a static that is never destroyed: no exit-time destructor may pull the connection
    // from under the worker, and a leak checker sees them as still in use.
    static auto* abandoned = new std::vector<std::unique_ptr<Abandoned>>;
    static std::mutex guard;
    std::lock_guard lock(guard);
    if (keptLoan_) keptLoan_->forget();
    keptLoan_.reset();
    kept_->abandon();
    abandoned->push_back(std::make_unique<Abandoned>(
        Abandoned{std::move(kept_), std::move(rules_), std::move(connection_), std::move(env_)}));
    traits_.reset();
    busy_ = false;
}

bool Transaction::connected() const { return connection_ && connection_->connected(); }

odbc::Connection* Transaction::connection() { return connected() ? connection_.get() : nullptr; }

void Transaction::succeed() {
    SQLCode = 0;
    SQLDBCode = 0;
    SQLState.clear();
    SQLErrText.clear();
    lastError_ = {};
}

void Transaction::refuse(const QString& state, const QString& text) {
    SQLCode = -1;
    SQLDBCode = 0;
    SQLState = state;
    SQLErrText = text;
    lastError_ = EngineError::plain(text);
}

int Transaction::Connect() {
    if (refuseWhenBusy())
        return -1;
    if (connected()) {
        refuse(QStringLiteral("08002"), QStringLiteral("The transaction object is already connected."));
        return -1;
    }
    if (DBMS.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0) {
        refuse(QString(), QStringLiteral("Unknown database interface \"%1\": only ODBC is supported.").arg(DBMS));
        return -1;
    }
    const std::optional<QString> connectString = connectStringOf(DBParm);
    if (!connectString) {
        refuse(QString(), QStringLiteral("The connect parameters hold no Connectstring='...'."));
        return -1;
    }
    env_ = std::make_shared<odbc::Environment>();
    if (!env_->valid()) {
        const auto& r = env_->allocation();
        failWith(r);
        env_.reset();
        return -1;
    }
    auto connection = std::make_unique<odbc::Connection>(*env_);
    if (!connection->valid()) {
        const auto& r = connection->allocation();
        failWith(r);
        return -1;
    }
    const odbc::Result r = logIn(*env_, *connection, *connectString);
    if (!r.ok()) {
        failWith(r);
        connection.reset();
        env_.reset();
        return -1;
    }
    const odbc::Result mode = connection->setAutocommit(AutoCommit);
    if (!mode.ok()) {
        failWith(mode);
        connection.reset();
        env_.reset();
        return -1;
    }
    takeConnection(std::move(connection));
    return 0;
}

int Transaction::Reconnect() {
    if (kept_ && !stopKeptRetrieval())
        abandonKeptRetrieval();
    if (refuseWhenBusy())
        return -1;
    if (connection_) {
        // Rolled back first: a connection that is not gone after all would refuse to disconnect with
        // a transaction open.
        connection_->rollback();
        connection_.reset();
    }
    rules_.reset();
    traits_.reset();
    env_.reset();
    pendingChanges_ = false;
    lost_ = true;
    return Connect();
}

void Transaction::takeConnection(std::unique_ptr<odbc::Connection> connection) {
    connection_ = std::move(connection);
    lost_ = false;
    // What was learnt of the last connection's driver does not carry over.
    rules_.reset();
    traits_.reset();
    pendingChanges_ = false;
    succeed();
}

int Transaction::Adopt(std::shared_ptr<odbc::Environment> environment, std::unique_ptr<odbc::Connection> connection) {
    if (refuseWhenBusy())
        return -1;
    if (connected()) {
        refuse(QStringLiteral("08002"), QStringLiteral("The transaction object is already connected."));
        return -1;
    }
    if (!environment || !connection || !connection->connected()) {
        refuse(QStringLiteral("08003"), QStringLiteral("There is no live connection to take over."));
        return -1;
    }
    const odbc::Result mode = connection->setAutocommit(AutoCommit);
    if (!mode.ok()) {
        failWith(mode);
        return -1;
    }
    env_ = std::move(environment);
    takeConnection(std::move(connection));
    return 0;
}

int Transaction::Disconnect() {
    if (refuseWhenBusy())
        return -1;
    lost_ = false;  // not to be made again behind the user's back
    if (!connected()) {
        refuse(QStringLiteral("08003"), QStringLiteral("The transaction object is not connected."));
        return -1;
    }
    // Work not committed is rolled back, never committed behind the user's back.
    connection_->rollback();
    const odbc::Result r = connection_->disconnect();
    connection_.reset();
    env_.reset();
    rules_.reset();
    traits_.reset();
    pendingChanges_ = false;
    if (!r.ok()) {
        failWith(r);
        return -1;
    }
    succeed();
    return 0;
}

int Transaction::Commit() { return endTransaction(true); }

int Transaction::Rollback() { return endTransaction(false); }

int Transaction::endTransaction(bool commit) {
    if (refuseWhenBusy())
        return -1;
    if (!connected()) {
        refuse(QStringLiteral("08003"), QStringLiteral("The transaction object is not connected."));
        return -1;
    }
    const odbc::Result r = commit ? connection_->commit() : connection_->rollback();
    if (!r.ok()) {
        report(r);
        return -1;
    }
    pendingChanges_ = false;
    succeed();
    return 0;
}

bool Transaction::busy() {
    return busy_ && !(kept_ && kept_->returned());
}

void Transaction::keepUntilEnded(std::unique_ptr<StuckCall> call, ConnectionLoan&& loan) {
    kept_ = std::move(call);
    keptLoan_.emplace(std::move(loan));
    if (!keeper_)
        keeper_ = std::make_unique<QObject>();
    // Through the keeper: the call is let go after its report, not from inside it.
    kept_->whenReturned(keeper_.get(), [this] { releaseEndedKept(); });
}

void Transaction::releaseEndedKept() {
    if (!kept_ || !kept_->returned())
        return;
    // The worker has ended: its thread is joined at once.
    kept_.reset();
    keptLoan_.reset();
}

void Transaction::endKeptRetrieval() {
    kept_.reset();
    keptLoan_.reset();
}

bool Transaction::refuseWhenBusy() {
    releaseEndedKept();
    if (!busy_)
        return false;
    refuse(QStringLiteral("HY010"), QStringLiteral("The transaction object is busy: a retrieval is using its connection."));
    return true;
}

bool Transaction::acquire(QString& whyNot) {
    releaseEndedKept();
    if (!connected()) {
        whyNot = QStringLiteral("The transaction object is not connected.");
        return false;
    }
    if (busy_) {
        whyNot = QStringLiteral("The transaction object is busy: another retrieval is using its connection.");
        return false;
    }
    busy_ = true;
    return true;
}

void Transaction::release() { busy_ = false; }

void Transaction::noteChanges() {
    if (!AutoCommit)
        pendingChanges_ = true;
}

void Transaction::endReadTransaction() {
    if (AutoCommit || pendingChanges_ || busy_ || !connected())
        return;
    // Nothing was written, so ending the transaction either way gives up only its locks and snapshot.
    connection_->rollback();
}

bool Transaction::beginRead() {
    if (AutoCommit || pendingChanges_ || !connected() || !traits().readsWholeResultInTransaction)
        return false;
    connection_->rollback();  // nothing is written, so this only ends what a read left open
    return connection_->setAutocommit(true).ok();
}

void Transaction::endRead(bool switched) {
    if (switched && connected())
        connection_->setAutocommit(false);
}

const DriverTraits& Transaction::traits() {
    static const DriverTraits unknown;
    releaseEndedKept();
    if (!connected() || busy_)
        return traits_ ? *traits_ : unknown;
    if (!traits_) traits_ = readDriverTraits(*connection_);
    return *traits_;
}

const odbc::IdentifierRules& Transaction::identifierRules() {
    static const odbc::IdentifierRules plain;
    releaseEndedKept();
    if (!rules_ && connected() && !busy_)
        rules_ = std::make_unique<odbc::IdentifierRules>(odbc::IdentifierRules::of(*connection_));
    return rules_ ? *rules_ : plain;
}

void Transaction::report(const odbc::Result& result) {
    if (result.ok()) {
        succeed();
        return;
    }
    report(EngineError::of(QString(), result));
}

void Transaction::report(const EngineError& error) {
    if (error.connectionLost)
        lost_ = true;
    failWith(error);
}

void Transaction::failWith(const odbc::Result& result) { failWith(EngineError::of(QString(), result)); }

void Transaction::failWith(const EngineError& error) {
    SQLCode = -1;
    SQLDBCode = error.nativeCode();
    SQLState = error.sqlstate();
    SQLErrText = error.reason();
    lastError_ = error.fromDriver() ? error.withMessage(SQLErrText) : error;
}

bool Transaction::connectAgainIfLost() { return !lost_ || busy() || Reconnect() == 0; }

ConnectionLoan::ConnectionLoan(Transaction& transaction, Use use) : transaction_(&transaction), use_(use) {
    // Learnt before the loan: while lent, the transaction answers only from what it knows.
    if (use_ == Use::Read) transaction.traits();
    held_ = transaction.acquire(whyNot_);
    if (held_ && use_ == Use::Read) switched_ = transaction.beginRead();
}

ConnectionLoan::ConnectionLoan(ConnectionLoan&& other) noexcept
    : transaction_(other.transaction_), use_(other.use_), held_(other.held_), switched_(other.switched_),
      whyNot_(std::move(other.whyNot_)) {
    other.held_ = false;
}

ConnectionLoan::~ConnectionLoan() { end(); }

odbc::Connection& ConnectionLoan::connection() const { return *transaction_->connection(); }

void ConnectionLoan::end() {
    if (!held_) return;
    held_ = false;
    transaction_->release();
    if (use_ == Use::Write) return;
    transaction_->endRead(switched_);
    transaction_->endReadTransaction();
}

void ConnectionLoan::keepUntilEnded(std::unique_ptr<StuckCall> call) {
    transaction_->keepUntilEnded(std::move(call), std::move(*this));
}

}  // namespace grid
