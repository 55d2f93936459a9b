#include "grid_clipboard.h"

#include <QDataStream>
#include <QIODevice>

namespace grid {

namespace {

constexpr quint32 kCellsMagic = 0x4d564331;  // "MVC1"

}  // namespace

void beginCells(QDataStream& out) {
    out.setVersion(QDataStream::Qt_6_0);
    out << kCellsMagic;
}

void appendCellsRow(QDataStream& out, const std::vector<std::optional<QString>>& row) {
    out << static_cast<quint32>(row.size());
    for (const auto& cell : row) {
        out << static_cast<quint8>(cell ? 1 : 0);
        if (cell) out << *cell;
    }
}

QByteArray toCells(const CellBlock& block) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    beginCells(out);
    for (const auto& row : block) appendCellsRow(out, row);
    return bytes;
}

std::optional<CellBlock> parseCells(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    in >> magic;
    if (in.status() != QDataStream::Ok || magic != kCellsMagic) return std::nullopt;
    CellBlock block;
    while (!in.atEnd()) {
        quint32 count = 0;
        in >> count;
        // Every cell takes a byte at least: a count past what is left is no block.
        if (in.status() != QDataStream::Ok || count > static_cast<quint32>(bytes.size())) return std::nullopt;
        std::vector<std::optional<QString>> row;
        row.reserve(count);
        for (quint32 c = 0; c < count; ++c) {
            quint8 present = 0;
            in >> present;
            if (present > 1) return std::nullopt;
            if (!present) {
                row.emplace_back(std::nullopt);
                continue;
            }
            QString value;
            in >> value;
            row.emplace_back(std::move(value));
        }
        if (in.status() != QDataStream::Ok) return std::nullopt;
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
