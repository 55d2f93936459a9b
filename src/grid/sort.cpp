#include "sort.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <numeric>

namespace grid {

namespace {

// A sort column's value per row, read once so comparisons need no decoding.
struct KeyCell {
    std::string_view bytes;
    long long integer = 0;
    double number = 0;
    enum : unsigned char { Null, Integer, Number, Other } cls = Null;
};

KeyCell keyCell(ValueKind kind, bool present, std::string_view bytes) {
    KeyCell k;
    if (!present) return k;
    k.bytes = bytes;
    k.cls = KeyCell::Other;
    const char* end = bytes.data() + bytes.size();
    if (kind == ValueKind::Integer || kind == ValueKind::Bit) {
        if (!bytes.empty() && bytes.front() != '+') {
            const auto [at, ec] = std::from_chars(bytes.data(), end, k.integer);
            if (ec == std::errc() && at == end) k.cls = KeyCell::Integer;
        }
    } else if (kind == ValueKind::Float) {
        const auto [at, ec] = std::from_chars(bytes.data(), end, k.number);
        if (ec == std::errc() && at == end && !bytes.empty()) k.cls = KeyCell::Number;
    }
    return k;
}

int compareCells(ValueKind kind, const KeyCell& a, const KeyCell& b) {
    if (a.cls == KeyCell::Null || b.cls == KeyCell::Null) return (a.cls != KeyCell::Null) - (b.cls != KeyCell::Null);
    if (a.cls == KeyCell::Integer && b.cls == KeyCell::Integer) return (a.integer > b.integer) - (a.integer < b.integer);
    if (a.cls == KeyCell::Number && b.cls == KeyCell::Number) return (a.number > b.number) - (a.number < b.number);
    return compareValues(kind, a.bytes, b.bytes);
}

}  // namespace

std::optional<std::vector<SortKey>> parseSortCriteria(const QString& text, const GridDefinition& definition,
                                                      QString& error) {
    std::vector<SortKey> keys;
    if (text.trimmed().isEmpty()) return keys;
    for (const QString& part : text.split(QLatin1Char(','))) {
        QString item = part.trimmed();
        SortKey key;
        const qsizetype space = item.lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            const QString order = item.mid(space + 1).toUpper();
            if (order == QLatin1String("A") || order == QLatin1String("ASC")) {
                item = item.left(space).trimmed();
            } else if (order == QLatin1String("D") || order == QLatin1String("DESC")) {
                key.ascending = false;
                item = item.left(space).trimmed();
            } else if (definition.columnIndex(item) < 0) {
                error = QStringLiteral("'%1' is not an order: use A (ascending) or D (descending).").arg(item.mid(space + 1));
                return std::nullopt;
            }
        }
        if (item.isEmpty()) {
            error = QStringLiteral("A sort criterion names no column.");
            return std::nullopt;
        }
        if (item.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const int number = item.mid(1).toInt(&ok);
            if (!ok || number < 1 || number > static_cast<int>(definition.columns.size())) {
                error = QStringLiteral("There is no column %1.").arg(item);
                return std::nullopt;
            }
            key.column = number - 1;
        } else {
            key.column = definition.columnIndex(item);
            if (key.column < 0) {
                error = QStringLiteral("There is no column named '%1'.").arg(item);
                return std::nullopt;
            }
        }
        keys.push_back(key);
    }
    return keys;
}

QString sortCriteriaText(const std::vector<SortKey>& keys, const GridDefinition& definition) {
    QStringList parts;
    for (const SortKey& k : keys) {
        if (k.column < 0 || k.column >= static_cast<int>(definition.columns.size())) continue;
        parts << definition.columns[static_cast<std::size_t>(k.column)].name + (k.ascending ? QStringLiteral(" A") : QStringLiteral(" D"));
    }
    return parts.join(QStringLiteral(", "));
}

void sortRows(RowBuffer& rows, const GridDefinition& definition, const std::vector<SortKey>& keys) {
    if (keys.empty() || rows.rowCount() < 2) return;
    const std::size_t n = rows.rowCount();
    std::vector<std::vector<KeyCell>> cells(keys.size());
    std::vector<ValueKind> kinds;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto column = static_cast<std::size_t>(keys[k].column);
        const ValueKind kind = definition.columns[column].kind();
        kinds.push_back(kind);
        cells[k].resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::string_view bytes;
            const bool present = rows.value(rows.idAt(i), column, bytes);
            cells[k][i] = keyCell(kind, present, bytes);
        }
    }
    std::vector<std::uint32_t> positions(n);
    std::iota(positions.begin(), positions.end(), 0u);
    std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int c = compareCells(kinds[k], cells[k][a], cells[k][b]);
            if (c != 0) return keys[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<RowBuffer::RowId> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = rows.idAt(positions[i]);
    rows.setOrder(std::move(order));
}

}  // namespace grid
