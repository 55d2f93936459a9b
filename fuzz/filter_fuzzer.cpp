// What the user types into the filter field (FilterCondition) and the cells it is asked of. The first
// byte picks the column and Match case; the first line is the filter text, the lines after it are
// cells of that column (\N for NULL).
#include "fuzz_support.h"

#include <memory>

#include <sql.h>
#include <sqlext.h>

#include "grid/filter_condition.h"
#include "grid/pattern_match.h"
#include "grid/text_match.h"
#include "grid/value.h"

namespace {

using grid::FilterCondition;
using Test = FilterCondition::Test;

grid::ColumnDef column(const char* name, int sqlType, bool typeChecked = true) {
    grid::ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.sqlType = sqlType;
    c.typeChecked = typeChecked;
    return c;
}

const std::vector<grid::ColumnDef>& columns() {
    static const std::vector<grid::ColumnDef> all = {
        column("t", SQL_VARCHAR),       column("w", SQL_WLONGVARCHAR),  column("c", SQL_CHAR),
        column("i", SQL_INTEGER),       column("n", SQL_DECIMAL),       column("f", SQL_DOUBLE),
        column("r", SQL_REAL),          column("bit", SQL_BIT),         column("d", SQL_TYPE_DATE),
        column("tm", SQL_TYPE_TIME),    column("ts", SQL_TYPE_TIMESTAMP), column("b", SQL_VARBINARY),
        column("si", SQL_INTEGER, false),  // SQLite's: any value in any column
    };
    return all;
}

std::optional<FilterCondition> read(const QString& text, bool matchCase, int column) {
    QString why;
    std::optional<FilterCondition> c = FilterCondition::read(text, matchCase, columns(), column, why);
    FUZZ_CHECK_SAYING(c.has_value() == why.isEmpty(), fuzz::shown(text) + QStringLiteral(": ") + why);
    return c;
}

bool fits(const FilterCondition& c, std::size_t column, const std::optional<std::string_view>& cell) {
    return c.fits(column, cell ? &*cell : nullptr);
}

bool validUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdString() == s;
}

QString escaped(const QString& text) {
    QString out;
    for (QChar ch : text) {
        if (ch == '*' || ch == '?' || ch == '\\') out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

// The six comparisons of one value: exactly one of <, =, > fits a cell of the column's type, none
// fits any other, and <> is never =.
void checkComparisons(const QString& value, bool matchCase, std::size_t at, const std::optional<std::string_view>& cell) {
    const int column = static_cast<int>(at) + 1;
    const auto less = read(QStringLiteral("< ") + value, matchCase, column);
    const auto equal = read(QStringLiteral("= ") + value, matchCase, column);
    const auto greater = read(QStringLiteral("> ") + value, matchCase, column);
    const auto notEqual = read(QStringLiteral("<> ") + value, matchCase, column);
    const auto lessOrEqual = read(QStringLiteral("<= ") + value, matchCase, column);
    const auto greaterOrEqual = read(QStringLiteral(">= ") + value, matchCase, column);
    // Any one of them reads when the others do, but for = and <> in a column that keeps any value.
    FUZZ_CHECK(less.has_value() == greater.has_value() && less.has_value() == lessOrEqual.has_value() &&
               less.has_value() == greaterOrEqual.has_value());
    FUZZ_CHECK(equal.has_value() == notEqual.has_value());
    if (!equal) return;
    const QString why = fuzz::shown(value) + QStringLiteral(" on ") + (cell ? fuzz::shown(*cell) : QStringLiteral("NULL"));
    const bool eq = fits(*equal, at, cell), ne = fits(*notEqual, at, cell);
    if (!cell) {
        FUZZ_CHECK_SAYING(!eq && !ne, why);
        if (less) FUZZ_CHECK_SAYING(!fits(*less, at, cell) && !fits(*greaterOrEqual, at, cell), why);
        return;
    }
    FUZZ_CHECK_SAYING(eq != ne, why);
    if (!less) return;
    const bool lt = fits(*less, at, cell), gt = fits(*greater, at, cell);
    const bool le = fits(*lessOrEqual, at, cell), ge = fits(*greaterOrEqual, at, cell);
    const int count = int(lt) + int(eq) + int(gt);
    FUZZ_CHECK_SAYING(count <= 1, why);
    FUZZ_CHECK_SAYING(le == (lt || eq) && ge == (gt || eq), why);
    // Not of the type: unlike the value, and neither before nor after it.
    if (count == 0) FUZZ_CHECK_SAYING(ne && !le && !ge, why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t at = data[0] % columns().size();
    const bool matchCase = data[0] & 0x80;
    const grid::ColumnDef& def = columns()[at];
    const std::vector<std::string_view> lines = fuzz::lines(fuzz::bytes(data + 1, size - 1));
    const QString text = fuzz::text(lines[0]);
    std::vector<std::optional<std::string_view>> cells;
    for (std::size_t i = 1; i < lines.size() && i <= 8; ++i)
        cells.push_back(lines[i] == "\\N" ? std::nullopt : std::optional<std::string_view>(lines[i]));

    // Any text, in every column and in this one, reads or says why, and is asked of any cell; a row
    // of the cells, one to a column, fits when a cell asked fits.
    for (int column : {0, static_cast<int>(at) + 1}) {
        const auto c = read(text, matchCase, column);
        if (!c || cells.empty()) continue;
        const std::size_t n = columns().size();
        std::vector<std::string_view> row(n);
        std::unique_ptr<bool[]> present(new bool[n]);
        bool any = false;
        for (std::size_t k = 0; k < n; ++k) {
            const auto& cell = cells[k % cells.size()];
            present[k] = cell.has_value();
            if (cell) row[k] = *cell;
            any = any || (c->asks(k) && fits(*c, k, cell));
        }
        FUZZ_CHECK_SAYING(c->fitsAny(row.data(), present.get()) == any, fuzz::shown(text));
    }

    for (const auto& cell : cells) {
        // A cell's own filter text reads for its column whenever the grid would keep that value, and
        // fits the cell; "filter out" never does.
        const grid::Value value = cell ? grid::Value(std::string(*cell)) : std::nullopt;
        const bool readable = !cell || validUtf8(*cell) || def.kind() == grid::ValueKind::Binary;
        QString ignored;
        const bool kept = !cell || def.kind() == grid::ValueKind::Binary ||
                          (readable && grid::acceptInput(def.kind(), def.sqlType, 0, 0, fuzz::text(*cell), ignored) ==
                                           std::optional<std::string>(*cell));
        const auto by = read(grid::valueFilterText(def, value, false), matchCase, static_cast<int>(at) + 1);
        const auto out = read(grid::valueFilterText(def, value, true), matchCase, static_cast<int>(at) + 1);
        const QString why = cell ? fuzz::shown(*cell) : QStringLiteral("NULL");
        if (kept) FUZZ_CHECK_SAYING(by && out, why);
        // A cell not of its column's type is like no value of it, but in a column that keeps any value.
        const bool ofKind = !cell || !def.typeChecked || grid::compareAsKind(def.kind(), *cell, *cell).has_value();
        if (by && readable && ofKind) FUZZ_CHECK_SAYING(fits(*by, at, cell), why);
        if (out && readable && ofKind) FUZZ_CHECK_SAYING(!fits(*out, at, cell), why);

        checkComparisons(text.trimmed(), matchCase, at, cell);

        if (!cell || !validUtf8(*cell) || def.kind() == grid::ValueKind::Binary) continue;
        const QString cellText = fuzz::text(*cell);
        // The cell escaped is a pattern that fits it (padding aside, with Match case).
        if (def.sqlType != SQL_CHAR) {
            const grid::PatternMatch self(escaped(cellText), true);
            FUZZ_CHECK_SAYING(self(*cell), why);
        }
        // A text inside stars fits as the same text is contained.
        if (!text.isEmpty()) {
            const grid::PatternMatch around(QLatin1Char('*') + escaped(text) + QLatin1Char('*'), matchCase);
            const grid::TextMatch contains(text, matchCase);
            FUZZ_CHECK_SAYING(around(*cell) == contains(*cell), fuzz::shown(text) + QStringLiteral(" in ") + why);
        }
    }
    return 0;
}
