#include "sql_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace querysheet {

bool writeSqlFile(const QString& path, const QString& text, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool readSqlFile(const QString& path, QString& text, QString& error) {
    const QFileInfo info(path);
    if (info.isDir()) {
        error = QStringLiteral("%1 is a folder, not a file.").arg(path);
        return false;
    }
    if (info.size() > kMostSqlFileBytes) {
        error = QStringLiteral("%1 is larger than %2 MB, too large for the editor.").arg(path).arg(kMostSqlFileBytes / (1024 * 1024));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 could not be read: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray bytes = file.read(kMostSqlFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("%1 could not be read: %2").arg(path, file.errorString());
        return false;
    }
    if (bytes.size() > kMostSqlFileBytes) {
        error = QStringLiteral("%1 is larger than %2 MB, too large for the editor.").arg(path).arg(kMostSqlFileBytes / (1024 * 1024));
        return false;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Stateless: a sequence cut off at the end is an error, not bytes kept for a next call.
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decode(bytes);
    if (decode.hasError() || bytes.contains('\0')) {
        error = QStringLiteral("%1 is not UTF-8 text, so it is not loaded.").arg(path);
        return false;
    }
    text = decoded;
    return true;
}

}  // namespace querysheet
