#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

namespace grid {

// How the engine treats a column's values; every kind is held as the driver's text (UTF-8), binary
// as its bytes.
enum class ValueKind { Text, Integer, Decimal, Float, Bit, Date, Time, Timestamp, Binary };

// A value as the buffers hold it: nullopt is NULL, distinct from "".
using Value = std::optional<std::string>;

ValueKind kindOfSqlType(int sqlType);
// Types whose values have no useful upper size: never bound at their reported size, never compared
// in a WHERE clause.
bool isLongSqlType(int sqlType);

// Lower-case ODBC name of a type ("integer", "wvarchar", ...); empty for a type without a name.
QString sqlTypeName(int sqlType);
// The type a name (case-insensitive) or a decimal number stands for.
std::optional<int> sqlTypeFromName(QStringView name);

// What a cell shows: binary as "(binary, 12 bytes) 00 ff ...", long text cut to its first lines.
QString displayText(ValueKind kind, std::string_view bytes);
// Whether displayText shows less than the whole of a text value.
bool displayCutsText(std::string_view bytes);
// What an editor starts from: the whole value (binary as hex pairs).
QString editText(ValueKind kind, std::string_view bytes);

// Checks what the user typed into a column of this kind and returns the text to keep (trimmed and in
// the form the drivers read: "2024-01-31", "-12.50"). On refusal returns nullopt with a message for
// the user.
std::optional<std::string> acceptInput(ValueKind kind, int sqlType, qulonglong size, int decimals,
                                       const QString& input, QString& error);

// Order of two non-NULL values of one kind: numbers as numbers (exact for integers and decimals),
// dates and times in time order, text and binary by code point / byte. A value that is not of its
// column's kind (SQLite keeps any value anywhere) sorts after those that are, among themselves as text.
int compareValues(ValueKind kind, std::string_view a, std::string_view b);

// Order of two values both read as the kind, for the filter's comparisons: numbers as numbers (exact
// but for floats, which compare as doubles), dates and times in time order (a bare date is midnight of
// a timestamp, and zeros ending a fraction of a second count for nothing), text and binary by code
// point / byte. nullopt when either is not a value of the kind, or a float is not a number.
std::optional<int> compareAsKind(ValueKind kind, std::string_view a, std::string_view b);

// Exact comparison of two decimal numbers written as text; nullopt when either is not one.
std::optional<int> compareDecimalText(std::string_view a, std::string_view b);

}  // namespace grid
