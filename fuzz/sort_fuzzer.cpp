// Sort criteria as SetSort takes them, and the order Sort gives. The first line is the criteria; the
// lines after it are rows for the grid below, cells separated by tabs, \N for NULL.
#include "fuzz_support.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

#include "grid/row_buffer.h"
#include "grid/row_store.h"
#include "grid/sort.h"

namespace {

constexpr std::size_t kMaxRows = 64;

grid::ColumnDef column(const char* name, int sqlType) { return {QString::fromUtf8(name), sqlType, 10, 2, 1, false}; }

// Names that differ only in case, contain a blank, or read like an order word.
const grid::GridDefinition& wide() {
    static const grid::GridDefinition d = [] {
        grid::GridDefinition g;
        g.select = QStringLiteral("SELECT * FROM t");
        g.columns = {column("id", SQL_INTEGER),        column("name", SQL_VARCHAR),   column("amount", SQL_DECIMAL),
                     column("Amount", SQL_NUMERIC),    column("price", SQL_DOUBLE),   column("born", SQL_TYPE_DATE),
                     column("at", SQL_TYPE_TIME),      column("stamp", SQL_TYPE_TIMESTAMP), column("flag", SQL_BIT),
                     column("raw", SQL_VARBINARY),     column("first name", SQL_WVARCHAR), column("D", SQL_BIGINT),
                     column("desc", SQL_SMALLINT),     column("x a", SQL_REAL)};
        return g;
    }();
    return d;
}

const grid::GridDefinition& narrow() {
    static const grid::GridDefinition d = [] {
        grid::GridDefinition g;
        g.select = QStringLiteral("SELECT n FROM t");
        g.columns = {column("n", SQL_INTEGER)};
        return g;
    }();
    return d;
}

std::vector<grid::SortKey> criteria(const QString& text, const grid::GridDefinition& d) {
    QString error;
    const auto keys = grid::parseSortCriteria(text, d, error);
    if (!keys) {
        FUZZ_CHECK(!error.isEmpty());
        return {};
    }
    for (const grid::SortKey& k : *keys) FUZZ_CHECK(k.column >= 0 && k.column < static_cast<int>(d.columns.size()));
    const QString again = grid::sortCriteriaText(*keys, d);
    const auto back = grid::parseSortCriteria(again, d, error);
    FUZZ_CHECK_SAYING(back && *back == *keys, fuzz::shown(again) + QLatin1Char(' ') + error);
    return *keys;
}

// NULL first, then compareValues: the order sortRows promises.
int compare(grid::ValueKind kind, bool aPresent, std::string_view a, bool bPresent, std::string_view b) {
    if (!aPresent || !bPresent) return int(aPresent) - int(bPresent);
    return grid::compareValues(kind, a, b);
}

void checkSort(const std::vector<std::string_view>& lines, const grid::GridDefinition& d,
               const std::vector<grid::SortKey>& keys) {
    const std::size_t columns = d.columns.size();
    std::vector<std::vector<std::optional<std::string_view>>> table;
    grid::BlockWriter writer(256);
    for (std::size_t l = 1; l < lines.size() && table.size() < kMaxRows; ++l) {
        std::vector<std::optional<std::string_view>> row(columns);
        std::vector<grid::CellRef> cells(columns);
        std::string_view rest = lines[l];
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t tab = rest.find('\t');
            const std::string_view cell = rest.substr(0, tab);
            rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
            if (cell != "\\N") {
                row[c] = cell;
                cells[c] = {cell.data(), cell.size(), false};
            }
        }
        writer.writeRow(cells.data(), columns);
        table.push_back(std::move(row));
    }
    grid::RowBuffer rows;
    rows.reset(columns);
    for (grid::PackedBlock& block : writer.takeFull()) rows.store().append(std::move(block));
    rows.store().append(writer.takeCurrent());
    rows.showRetrieved(table.size());
    FUZZ_CHECK(rows.rowCount() == table.size());
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            std::string_view bytes;
            const bool present = rows.value(static_cast<grid::RowBuffer::RowId>(r), c, bytes);
            FUZZ_CHECK(present == table[r][c].has_value());
            FUZZ_CHECK(!present || bytes == *table[r][c]);
        }

    grid::sortRows(rows, d, keys);
    std::vector<grid::RowBuffer::RowId> order = rows.order();
    FUZZ_CHECK(order.size() == table.size());
    for (std::size_t i = 1; i < order.size(); ++i) {
        const auto& a = table[order[i - 1]];
        const auto& b = table[order[i]];
        int c = 0;
        for (const grid::SortKey& k : keys) {
            const auto at = static_cast<std::size_t>(k.column);
            c = compare(d.columns[at].kind(), a[at].has_value(), a[at].value_or(""), b[at].has_value(), b[at].value_or(""));
            if (!k.ascending) c = -c;
            if (c != 0) break;
        }
        FUZZ_CHECK_SAYING(keys.empty() || c < 0 || (c == 0 && order[i - 1] < order[i]),
                          QStringLiteral("rows %1 and %2 out of order").arg(order[i - 1]).arg(order[i]));
    }
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i) FUZZ_CHECK(order[i] == i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> lines = fuzz::lines(fuzz::bytes(data, size));
    const QString text = fuzz::text(lines.front());
    criteria(text, narrow());
    checkSort(lines, wide(), criteria(text, wide()));
    return 0;
}
