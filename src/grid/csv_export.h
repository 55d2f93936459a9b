#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace grid {

struct GridDefinition;
class RowBuffer;

// CSV as both database clients of the machine write it (sqlite3 -csv, psql --csv) and RFC 4180
// reads it: UTF-8 without a byte order mark, a header row of column names, fields separated by
// commas, rows ended by LF (both clients end rows so, and every reader takes it). A field is quoted
// when it holds a comma, a quote, CR or LF, with its quotes doubled; the empty string is written
// "" so that it stays apart from NULL, which is an empty field; a lone \. is quoted too, as psql
// does, since a COPY reading the file would take it for the end of the data.
// Values go as the buffers hold them (the driver's text); binary as \x and lower-case hex pairs,
// as psql writes bytea.
void appendCsvText(std::string& out, std::string_view text);
void appendCsvBinary(std::string& out, std::string_view bytes);

enum class CsvOutcome { Written, Cancelled, Failed };

// Writes the header and the rows shown, in their order (only: those indexes, in order), one row at
// a time through a small buffer into device. progress is told the rows written now and then and
// stops the export by returning false.
CsvOutcome writeCsv(QIODevice& device, const GridDefinition& definition, const RowBuffer& rows,
                    const std::vector<std::size_t>* only, const std::function<bool(std::size_t)>& progress);

// Rows written between two calls of progress.
inline constexpr std::size_t kCsvProgressRows = 4096;

}  // namespace grid
