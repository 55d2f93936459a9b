#include "csv_export.h"

#include <QIODevice>

#include "grid/definition.h"
#include "grid/row_buffer.h"

namespace grid {

namespace {

constexpr std::size_t kFlushBytes = 256 * 1024;

bool needsQuotes(std::string_view text) {
    if (text.empty() || text == "\\.") return true;
    for (const char c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') return true;
    return false;
}

bool flush(QIODevice& device, std::string& buffer) {
    const char* p = buffer.data();
    qint64 left = static_cast<qint64>(buffer.size());
    while (left > 0) {
        const qint64 n = device.write(p, left);
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    buffer.clear();
    return true;
}

}  // namespace

void appendCsvText(std::string& out, std::string_view text) {
    if (!needsQuotes(text)) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (std::size_t from = 0;;) {
        const std::size_t quote = text.find('"', from);
        if (quote == std::string_view::npos) {
            out.append(text.substr(from));
            break;
        }
        out.append(text.substr(from, quote + 1 - from));
        out.push_back('"');
        from = quote + 1;
    }
    out.push_back('"');
}

void appendCsvBinary(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.append("\\x");
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
}

CsvOutcome writeCsv(QIODevice& device, const GridDefinition& definition, const RowBuffer& rows,
                    const std::vector<std::size_t>* only, const std::function<bool(std::size_t)>& progress) {
    const std::size_t columns = definition.columns.size();
    std::vector<bool> binary(columns);
    std::string buffer;
    buffer.reserve(kFlushBytes + 4096);
    for (std::size_t c = 0; c < columns; ++c) {
        binary[c] = definition.columns[c].kind() == ValueKind::Binary;
        if (c) buffer.push_back(',');
        appendCsvText(buffer, definition.columns[c].name.toStdString());
    }
    buffer.push_back('\n');

    const std::size_t total = only ? only->size() : rows.rowCount();
    for (std::size_t i = 0; i < total; ++i) {
        if (i % kCsvProgressRows == 0 && progress && !progress(i)) return CsvOutcome::Cancelled;
        const RowBuffer::RowId id = rows.idAt(only ? (*only)[i] : i);
        for (std::size_t c = 0; c < columns; ++c) {
            if (c) buffer.push_back(',');
            std::string_view bytes;
            if (!rows.value(id, c, bytes)) continue;
            if (binary[c])
                appendCsvBinary(buffer, bytes);
            else
                appendCsvText(buffer, bytes);
        }
        buffer.push_back('\n');
        if (buffer.size() >= kFlushBytes && !flush(device, buffer)) return CsvOutcome::Failed;
    }
    if (!flush(device, buffer)) return CsvOutcome::Failed;
    if (progress && !progress(total)) return CsvOutcome::Cancelled;
    return CsvOutcome::Written;
}

}  // namespace grid
