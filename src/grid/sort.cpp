#include "sort.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string_view>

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
        // NaN ties with every number; compareValues gives it its place after them.
        if (ec == std::errc() && at == end && !bytes.empty() && !std::isnan(k.number)) k.cls = KeyCell::Number;
    }
    return k;
}

int compareCells(ValueKind kind, const KeyCell& a, const KeyCell& b) {
    if (a.cls == KeyCell::Null || b.cls == KeyCell::Null) return (a.cls != KeyCell::Null) - (b.cls != KeyCell::Null);
    if (a.cls == KeyCell::Integer && b.cls == KeyCell::Integer) return (a.integer > b.integer) - (a.integer < b.integer);
    if (a.cls == KeyCell::Number && b.cls == KeyCell::Number) return (a.number > b.number) - (a.number < b.number);
    return compareValues(kind, a.bytes, b.bytes);
}

// A sort column as one number per row: 0 for NULL, then 1, 2, ... up to top in the column's order,
// values that compare equal sharing theirs.
struct Ranks {
    std::vector<std::uint32_t> of;
    std::uint32_t top = 0;
};

// Distinct byte strings, each with its index; open addressing over the strings' hashes.
class Distinct {
public:
    std::vector<std::string_view> values;

    std::uint32_t add(std::string_view v) {
        if ((values.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t h = std::hash<std::string_view>{}(v);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const std::uint32_t s = slots_[i];
            if (s == 0) {
                slots_[i] = static_cast<std::uint32_t>(values.size() + 1);
                values.push_back(v);
                hashes_.push_back(h);
                return static_cast<std::uint32_t>(values.size() - 1);
            }
            if (hashes_[s - 1] == h && values[s - 1] == v) return s - 1;
        }
    }

private:
    void grow() {
        const std::size_t size = std::max<std::size_t>(64, slots_.size() * 2);
        std::vector<std::uint32_t> table(size, 0u);
        const std::size_t mask = size - 1;
        for (std::size_t d = 0; d < values.size(); ++d) {
            std::size_t i = hashes_[d] & mask;
            while (table[i] != 0) i = (i + 1) & mask;
            table[i] = static_cast<std::uint32_t>(d + 1);
        }
        slots_.swap(table);
    }

    std::vector<std::uint32_t> slots_;  // 0 empty, else index + 1
    std::vector<std::size_t> hashes_;
};

// The first eight bytes, big-endian and zero-padded: where two of these differ, the strings differ in
// the same direction byte by byte.
std::uint64_t prefixOf(std::string_view v) {
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i)
        p = p << 8 | (i < v.size() ? static_cast<unsigned char>(v[i]) : 0u);
    return p;
}

// Ranks of plain numbers: sorted as numbers, equal ones (0 and -0 too) sharing a rank.
template <typename Number>
Ranks rankNumbers(const std::vector<KeyCell>& cells, Number KeyCell::*field) {
    struct Entry {
        Number value;
        std::uint32_t position;
    };
    std::vector<Entry> entries;
    entries.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].cls != KeyCell::Null) entries.push_back({cells[i].*field, static_cast<std::uint32_t>(i)});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.value < b.value; });
    Ranks r;
    r.of.assign(cells.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i - 1].value < entries[i].value) ++r.top;
        r.of[entries[i].position] = r.top;
    }
    return r;
}

Ranks rankCells(ValueKind kind, const std::vector<KeyCell>& cells) {
    bool allIntegers = true, allNumbers = true;
    for (const KeyCell& c : cells) {
        if (c.cls == KeyCell::Null) continue;
        allIntegers = allIntegers && c.cls == KeyCell::Integer;
        allNumbers = allNumbers && c.cls == KeyCell::Number;
    }
    if (allIntegers) return rankNumbers(cells, &KeyCell::integer);
    if (allNumbers) return rankNumbers(cells, &KeyCell::number);

    // Anything else: each distinct value ordered once, by the column's own comparison.
    constexpr std::uint32_t kNull = 0xFFFFFFFFu;
    Ranks r;
    r.of.resize(cells.size());
    Distinct distinct;
    std::vector<std::uint32_t> firstRow;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].cls == KeyCell::Null) {
            r.of[i] = kNull;
            continue;
        }
        r.of[i] = distinct.add(cells[i].bytes);
        if (r.of[i] == firstRow.size()) firstRow.push_back(static_cast<std::uint32_t>(i));
    }
    const std::size_t d = distinct.values.size();
    std::vector<std::uint32_t> sorted(d);
    std::iota(sorted.begin(), sorted.end(), 0u);
    auto cellOf = [&](std::uint32_t v) -> const KeyCell& { return cells[firstRow[v]]; };
    std::vector<std::uint32_t> rankOf(d, 0);
    if (kind == ValueKind::Text || kind == ValueKind::Binary) {
        // Compared byte by byte: most pairs are told apart by their first eight bytes, kept inline.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byPrefix(d);
        for (std::uint32_t v = 0; v < d; ++v) byPrefix[v] = {prefixOf(distinct.values[v]), v};
        std::sort(byPrefix.begin(), byPrefix.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return compareCells(kind, cellOf(a.second), cellOf(b.second)) < 0;
        });
        for (std::size_t i = 0; i < d; ++i) sorted[i] = byPrefix[i].second;
    } else {
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return compareCells(kind, cellOf(a), cellOf(b)) < 0; });
    }
    for (std::size_t i = 0; i < d; ++i) {
        if (i == 0 || compareCells(kind, cellOf(sorted[i - 1]), cellOf(sorted[i])) != 0) ++r.top;
        rankOf[sorted[i]] = r.top;
    }
    for (std::uint32_t& v : r.of) v = v == kNull ? 0 : rankOf[v];
    return r;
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
    // Each key a rank per row, then one stable counting pass per key, the last key first: the
    // passes before a key's order its ties, and the rows' own order orders what ties on every key.
    std::vector<std::uint32_t> positions(n), scratch(n);
    std::iota(positions.begin(), positions.end(), 0u);
    std::vector<KeyCell> cells(n);
    for (std::size_t k = keys.size(); k-- > 0;) {
        const auto column = static_cast<std::size_t>(keys[k].column);
        const ValueKind kind = definition.columns[column].kind();
        for (std::size_t i = 0; i < n; ++i) {
            std::string_view bytes;
            const bool present = rows.value(rows.idAt(i), column, bytes);
            cells[i] = keyCell(kind, present, bytes);
        }
        const Ranks ranks = rankCells(kind, cells);
        if (ranks.top == 0) continue;  // all NULL: every row ties
        std::vector<std::uint32_t> count(static_cast<std::size_t>(ranks.top) + 2, 0);
        const bool ascending = keys[k].ascending;
        auto rankOf = [&](std::uint32_t p) { return ascending ? ranks.of[p] : ranks.top - ranks.of[p]; };
        for (std::uint32_t p : positions) ++count[rankOf(p) + 1];
        for (std::size_t r = 1; r < count.size(); ++r) count[r] += count[r - 1];
        for (std::uint32_t p : positions) scratch[count[rankOf(p)]++] = p;
        positions.swap(scratch);
    }
    std::vector<RowBuffer::RowId> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = rows.idAt(positions[i]);
    rows.setOrder(std::move(order));
}

}  // namespace grid
