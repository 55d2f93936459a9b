#include "grid/engine_error.h"

#include <QStringList>

#include "odbc/core/result.h"

namespace grid {

EngineError EngineError::of(const QString& message, const odbc::Result& result) {
    return {message, result.ok() ? std::vector<odbc::DiagRecord>{} : result.diagnostics};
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

QString EngineError::boxText() const {
    if (records.empty()) return message;
    return message + QStringLiteral("\n\n") + diagnosticsText();
}

}  // namespace grid
