#include "grid_clipboard.h"

#include <QtEndian>

#include <cstring>

namespace grid {

namespace {

constexpr quint32 kCellsMagic = 0x4d564331;  // "MVC1"

// Little-endian throughout; a text is its length in UTF-16 units and those units, as QString holds them.
void appendU32(QByteArray& out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

bool readU32(const QByteArray& in, qsizetype& at, quint32& v) {
    if (in.size() - at < static_cast<qsizetype>(sizeof v)) return false;
    v = qFromLittleEndian<quint32>(in.constData() + at);
    at += sizeof v;
    return true;
}

}  // namespace

void beginCells(QByteArray& out) { appendU32(out, kCellsMagic); }

void appendCellsRow(QByteArray& out, const std::vector<std::optional<QString>>& row) {
    appendU32(out, static_cast<quint32>(row.size()));
    for (const auto& cell : row) {
        out.append(static_cast<char>(cell ? 1 : 0));
        if (!cell) continue;
        appendU32(out, static_cast<quint32>(cell->size()));
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            out.append(reinterpret_cast<const char*>(cell->constData()), cell->size() * 2);
        } else {
            for (QChar c : *cell) {
                const quint16 le = qToLittleEndian(c.unicode());
                out.append(reinterpret_cast<const char*>(&le), 2);
            }
        }
    }
}

QByteArray toCells(const CellBlock& block) {
    QByteArray bytes;
    beginCells(bytes);
    for (const auto& row : block) appendCellsRow(bytes, row);
    return bytes;
}

std::optional<CellBlock> parseCells(const QByteArray& bytes) {
    qsizetype at = 0;
    quint32 magic = 0;
    if (!readU32(bytes, at, magic) || magic != kCellsMagic) return std::nullopt;
    CellBlock block;
    while (at < bytes.size()) {
        quint32 count = 0;
        // Every cell takes a byte at least: a count past what is left is no block.
        if (!readU32(bytes, at, count) || count > static_cast<quint64>(bytes.size() - at)) return std::nullopt;
        std::vector<std::optional<QString>> row;
        row.reserve(count);
        for (quint32 c = 0; c < count; ++c) {
            if (at >= bytes.size()) return std::nullopt;
            const char present = bytes[at++];
            if (present == 0) {
                row.emplace_back(std::nullopt);
                continue;
            }
            quint32 length = 0;
            if (present != 1 || !readU32(bytes, at, length) || length > static_cast<quint64>(bytes.size() - at) / 2)
                return std::nullopt;
            QString value(static_cast<qsizetype>(length), Qt::Uninitialized);
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                std::memcpy(value.data(), bytes.constData() + at, 2 * static_cast<std::size_t>(length));
            } else {
                for (quint32 k = 0; k < length; ++k) value[k] = QChar(qFromLittleEndian<quint16>(bytes.constData() + at + 2 * k));
            }
            at += 2 * static_cast<qsizetype>(length);
            row.emplace_back(std::move(value));
        }
        block.push_back(std::move(row));
    }
    return block;
}

std::optional<CellBlock> ownCells(const QByteArray& bytes, const QString& text) {
    std::optional<CellBlock> block = parseCells(bytes);
    if (!block || toTabSeparated(*block) != text) return std::nullopt;
    return block;
}

QString tabSeparatedField(const QString& value) {
    bool quote = false;
    for (QChar c : value)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('"')) {
            quote = true;
            break;
        }
    if (!quote) return value;
    QString out;
    out.reserve(value.size() + 4);
    out += QLatin1Char('"');
    for (QChar c : value) {
        if (c == QLatin1Char('"')) out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

void appendTabSeparatedRow(QString& out, const std::vector<std::optional<QString>>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0) out += QLatin1Char('\t');
        if (row[c]) out += tabSeparatedField(*row[c]);
    }
}

QString toTabSeparated(const CellBlock& block) {
    QString out;
    for (std::size_t r = 0; r < block.size(); ++r) {
        if (r > 0) out += QLatin1Char('\n');
        appendTabSeparatedRow(out, block[r]);
    }
    return out;
}

namespace {

QString htmlCell(const QString& value) {
    QString escaped = value.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
    return escaped;
}

}  // namespace

void beginHtmlTable(QString& out) { out += QLatin1String("<html><head><meta charset=\"utf-8\"></head><body><table>"); }

void appendHtmlRow(QString& out, const std::vector<std::optional<QString>>& row, bool header) {
    const QLatin1String open = header ? QLatin1String("<th>") : QLatin1String("<td>");
    const QLatin1String close = header ? QLatin1String("</th>") : QLatin1String("</td>");
    out += QLatin1String("<tr>");
    for (const auto& cell : row) {
        out += open;
        if (cell) out += htmlCell(*cell);
        out += close;
    }
    out += QLatin1String("</tr>");
}

void endHtmlTable(QString& out) { out += QLatin1String("</table></body></html>"); }

QString toHtmlTable(const CellBlock& block, const QStringList& headers) {
    QString out;
    beginHtmlTable(out);
    if (!headers.isEmpty()) appendHtmlRow(out, std::vector<std::optional<QString>>(headers.begin(), headers.end()), true);
    for (const auto& row : block) appendHtmlRow(out, row);
    endHtmlTable(out);
    return out;
}

std::vector<QStringList> parseTabSeparated(const QString& text) {
    std::vector<QStringList> rows;
    if (text.isEmpty()) return rows;
    QStringList row;
    QString field;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool rowOpen = false;
    while (i < n) {
        rowOpen = true;
        bool taken = false;
        if (text[i] == QLatin1Char('"')) {
            // Quoted: up to the quote that is not doubled.
            qsizetype j = i + 1;
            QString quoted;
            bool closed = false;
            while (j < n) {
                if (text[j] == QLatin1Char('"')) {
                    if (j + 1 < n && text[j + 1] == QLatin1Char('"')) {
                        quoted += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += text[j++];
            }
            const bool ends = j >= n || text[j] == QLatin1Char('\t') || text[j] == QLatin1Char('\n') ||
                              (text[j] == QLatin1Char('\r') && j + 1 < n && text[j + 1] == QLatin1Char('\n'));
            if (closed && ends) {
                field = quoted;
                taken = true;
                i = j;
            }
        }
        if (!taken) {
            // Unquoted (or a quote that does not close a field): as it stands, to the tab or line end.
            const qsizetype start = i;
            while (i < n && text[i] != QLatin1Char('\t') && text[i] != QLatin1Char('\n') &&
                   !(text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')))
                ++i;
            field = text.mid(start, i - start);
        }
        row << field;
        if (i >= n) break;
        if (text[i] == QLatin1Char('\t')) {
            ++i;
            if (i >= n) row << QString();
            continue;
        }
        // A line break ends the row.
        i += text[i] == QLatin1Char('\r') ? 2 : 1;
        rows.push_back(row);
        row.clear();
        rowOpen = false;
    }
    if (rowOpen) rows.push_back(row);
    return rows;
}

}  // namespace grid
