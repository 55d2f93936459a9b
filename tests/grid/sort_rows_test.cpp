// The order sortRows gives over many rows, held against a plain stable sort by compareValues: ties
// among many duplicates, values of another kind in a column, several keys, both directions.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <numeric>

#include "grid/definition.h"
#include "grid/row_buffer.h"
#include "grid/sort.h"
#include "grid/value.h"

namespace {

using grid::Value;

// Rows of two columns, a value of the column under test and a small number that repeats, in a
// scrambled order so that no input is sorted already.
struct Fixture {
    grid::GridDefinition definition;
    grid::RowBuffer rows;
    std::vector<Value> values, small;
};

Fixture make(int sqlType, const std::vector<Value>& pool, std::size_t count) {
    Fixture f;
    f.definition.columns = {grid::ColumnDef{QStringLiteral("v"), sqlType}, grid::ColumnDef{QStringLiteral("s"), SQL_INTEGER}};
    f.rows.reset(2);
    grid::BlockWriter writer(512);
    unsigned seed = 7;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const Value& v = pool[(seed >> 8) % pool.size()];
        const Value s = std::to_string((seed >> 20) % 4);
        const grid::CellRef cells[] = {v ? grid::CellRef{v->data(), v->size(), false} : grid::CellRef{},
                                       grid::CellRef{s->data(), s->size(), false}};
        writer.writeRow(cells, 2);
        f.values.push_back(v);
        f.small.push_back(s);
    }
    for (grid::PackedBlock& b : writer.takeFull()) f.rows.store().append(std::move(b));
    f.rows.store().append(writer.takeCurrent());
    f.rows.showRetrieved(count);
    return f;
}

// NULL before every value, then compareValues; descending reverses both.
int compare(grid::ValueKind kind, const Value& a, const Value& b) {
    if (!a || !b) return int(bool(a)) - int(bool(b));
    return grid::compareValues(kind, *a, *b);
}

std::vector<grid::RowBuffer::RowId> identity(std::size_t n) {
    std::vector<grid::RowBuffer::RowId> order(n);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

std::vector<grid::RowBuffer::RowId> expected(const Fixture& f, const std::vector<grid::SortKey>& keys) {
    std::vector<grid::RowBuffer::RowId> order = identity(f.values.size());
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) {
        for (const grid::SortKey& k : keys) {
            const auto& column = k.column == 0 ? f.values : f.small;
            const int c = compare(f.definition.columns[static_cast<std::size_t>(k.column)].kind(), column[a], column[b]);
            if (c != 0) return k.ascending ? c < 0 : c > 0;
        }
        return false;
    });
    return order;
}

std::vector<Value> numbered(const char* stem, int count) {
    std::vector<Value> out;
    for (int i = 0; i < count; ++i) out.push_back(stem + std::to_string(i * 37 % count));
    return out;
}

std::vector<Value> with(std::vector<Value> pool, std::initializer_list<Value> more) {
    pool.insert(pool.end(), more);
    return pool;
}

TEST(SortRows, AgreesWithAStableSortByTheColumnsComparison) {
    struct Case {
        const char* what;
        int sqlType;
        std::vector<Value> pool;
    };
    const std::string zeroByte("a\0b", 3);
    const Case cases[] = {
        {"text sharing long prefixes", SQL_VARCHAR,
         with(numbered("group 0", 150), {"", "a", "ab", zeroByte, "a", std::nullopt, "\xc3\xa9t\xc3\xa9", "group 0", "Group"})},
        {"plain integers", SQL_INTEGER, {"-5", "0", "7", "10", "9", "-40", "9223372036854775807", "-9223372036854775808", std::nullopt}},
        {"integers among stray values", SQL_INTEGER, {"5", "1.5", "2", "1e1", "abc", "-3", "", "07", std::nullopt}},
        {"doubles with both zeros", SQL_DOUBLE, {"-0", "0", "1.5", "-2.25", "1e300", "-inf", "inf", std::nullopt}},
        {"doubles among NaN and words", SQL_DOUBLE, {"NaN", "1", "-1", "nan", "x", "0.5", std::nullopt}},
        {"decimals written differently", SQL_DECIMAL, {"2.50", "2.5", "-1", "10", "0.001", "-0.0", "0", "1e2", "100", std::nullopt}},
        {"dates and stray text", SQL_TYPE_DATE, {"2024-03-01", "2023-12-31", "2024-01-15", "soon", "", std::nullopt}},
    };
    for (const Case& c : cases) {
        Fixture f = make(c.sqlType, c.pool, 600);
        for (const auto& keys : {std::vector<grid::SortKey>{{0, true}}, std::vector<grid::SortKey>{{0, false}},
                                 std::vector<grid::SortKey>{{1, true}, {0, false}}, std::vector<grid::SortKey>{{0, true}, {1, false}}}) {
            f.rows.setOrder(identity(f.values.size()));
            grid::sortRows(f.rows, f.definition, keys);
            ASSERT_EQ(f.rows.order(), expected(f, keys)) << c.what << ", " << keys.size() << " keys, first "
                                                         << (keys[0].ascending ? "ascending" : "descending");
        }
    }
}

}  // namespace
