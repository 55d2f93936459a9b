#include "grid/engine_error.h"

#include <QStringList>

#include "odbc/core/connection_lost.h"
#include "odbc/core/result.h"

namespace grid {

EngineError EngineError::of(const QString& message, const odbc::Result& result) {
    EngineError e = plain(message);
    if (!result.ok()) e.records = result.diagnostics;
    e.connectionLost = !result.ok() && odbc::connectionLost(result);
    return e;
}

QString EngineError::sqlstate() const { return records.empty() ? QString() : QString::fromStdString(records.front().sqlstate); }

long EngineError::nativeCode() const { return records.empty() ? 0 : records.front().nativeError; }

QString EngineError::driverText() const {
    QStringList lines;
    for (const auto& r : records) lines << QString::fromStdString(r.message);
    return lines.join(QLatin1Char('\n'));
}

QString EngineError::diagnosticsText() const {
    QStringList blocks;
    for (const auto& r : records)
        blocks << QStringLiteral("SQLSTATE = %1\n%2").arg(QString::fromStdString(r.sqlstate), QString::fromStdString(r.message));
    return blocks.join(QStringLiteral("\n\n"));
}

QString EngineError::text() const {
    if (records.empty()) return message;
    return message + QStringLiteral("\n\n") + diagnosticsText();
}

QString EngineError::boxText() const {
    QString said = message;
    if (!note.isEmpty()) said += QStringLiteral("\n\n") + note;
    if (records.empty()) return said;
    return said + QStringLiteral("\n\n") + diagnosticsText();
}

}  // namespace grid
