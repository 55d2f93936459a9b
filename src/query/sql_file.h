#pragma once

#include <QString>

namespace querysheet {

// A .sql file larger than this is not loaded into the editor.
constexpr qint64 kMostSqlFileBytes = 16LL * 1024 * 1024;

// Writes the text as UTF-8; the file appears only when whole, and an earlier one stays as it was
// when writing fails. False with the reason in words.
bool writeSqlFile(const QString& path, const QString& text, QString& error);
// Reads a UTF-8 text file (a byte order mark is dropped); refuses one too large or not UTF-8.
bool readSqlFile(const QString& path, QString& text, QString& error);

}  // namespace querysheet
