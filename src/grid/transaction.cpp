#include "transaction.h"

#include <optional>

#include "odbc/core/connect_string.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"

namespace grid {

namespace {
constexpr int kLoginTimeoutSeconds = 15;
}

std::optional<QString> connectStringOf(const QString& dbparm) {
    static const QString key = QStringLiteral("connectstring");
    const QString lower = dbparm.toLower();
    qsizetype at = lower.indexOf(key);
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
        if (braces == 0 && c == '\'')
            return value;
        if (c == '{' && braces == 0 && (value.isEmpty() || value.back() == '=')) {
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

Transaction::Transaction() = default;

Transaction::~Transaction() {
    connection_.reset();
    env_.reset();
}

bool Transaction::connected() const { return connection_ && connection_->connected(); }

odbc::Connection* Transaction::connection() { return connected() ? connection_.get() : nullptr; }

void Transaction::succeed() {
    SQLCode = 0;
    SQLDBCode = 0;
    SQLState.clear();
    SQLErrText.clear();
}

void Transaction::fail(const QString& state, const QString& text, long native) {
    SQLCode = -1;
    SQLDBCode = native;
    SQLState = state;
    SQLErrText = text;
}

int Transaction::Connect() {
    if (connected()) {
        fail(QStringLiteral("08002"), QStringLiteral("The transaction object is already connected."));
        return -1;
    }
    if (DBMS.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0) {
        fail(QString(), QStringLiteral("Unknown database interface \"%1\": only ODBC is supported.").arg(DBMS));
        return -1;
    }
    const std::optional<QString> connectString = connectStringOf(DBParm);
    if (!connectString) {
        fail(QString(), QStringLiteral("The connect parameters hold no Connectstring='...'."));
        return -1;
    }
    env_ = std::make_unique<odbc::Environment>();
    if (!env_->valid()) {
        const auto& r = env_->allocation();
        fail(QString::fromStdString(r.sqlstate()), QString::fromStdString(r.message()));
        env_.reset();
        return -1;
    }
    auto connection = std::make_unique<odbc::Connection>(*env_);
    if (!connection->valid()) {
        const auto& r = connection->allocation();
        fail(QString::fromStdString(r.sqlstate()), QString::fromStdString(r.message()));
        return -1;
    }
    connection->setLoginTimeout(kLoginTimeoutSeconds);
    const odbc::Result r =
        connection->driverConnect(odbc::withLoginTimeout(connectString->toStdString(), kLoginTimeoutSeconds));
    if (!r.ok()) {
        fail(QString::fromStdString(r.sqlstate()), QString::fromStdString(r.message()),
             r.diagnostics.empty() ? 0 : r.diagnostics.front().nativeError);
        connection.reset();
        env_.reset();
        return -1;
    }
    const odbc::Result mode = connection->setAutocommit(AutoCommit);
    if (!mode.ok()) {
        fail(QString::fromStdString(mode.sqlstate()), QString::fromStdString(mode.message()));
        connection.reset();
        env_.reset();
        return -1;
    }
    connection_ = std::move(connection);
    succeed();
    return 0;
}

int Transaction::Disconnect() {
    if (!connected()) {
        fail(QStringLiteral("08003"), QStringLiteral("The transaction object is not connected."));
        return -1;
    }
    // Work not committed is rolled back, never committed behind the user's back.
    connection_->rollback();
    const odbc::Result r = connection_->disconnect();
    connection_.reset();
    env_.reset();
    if (!r.ok()) {
        fail(QString::fromStdString(r.sqlstate()), QString::fromStdString(r.message()));
        return -1;
    }
    succeed();
    return 0;
}

int Transaction::Commit() {
    if (!connected()) {
        fail(QStringLiteral("08003"), QStringLiteral("The transaction object is not connected."));
        return -1;
    }
    const odbc::Result r = connection_->commit();
    if (!r.ok()) {
        fail(QString::fromStdString(r.sqlstate()), QString::fromStdString(r.message()));
        return -1;
    }
    succeed();
    return 0;
}

int Transaction::Rollback() {
    if (!connected()) {
        fail(QStringLiteral("08003"), QStringLiteral("The transaction object is not connected."));
        return -1;
    }
    const odbc::Result r = connection_->rollback();
    if (!r.ok()) {
        fail(QString::fromStdString(r.sqlstate()), QString::fromStdString(r.message()));
        return -1;
    }
    succeed();
    return 0;
}

}  // namespace grid
