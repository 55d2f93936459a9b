#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/definition.h"
#include "grid/pattern_match.h"
#include "grid/text_match.h"

namespace grid {

// What the filter field asks of a row's cells, read from what the user typed:
//
//   plain text          a cell holds it (as before operators came)
//   a text with * or ?  a cell's whole text fits the pattern (PatternMatch)
//   is null, is not null
//   = <> != < <= > >=   and a value: compared as the column's type; a value in single quotes keeps
//                       its blanks, '' standing for one quote and '' alone for the empty text
//
// Match case counts for text, patterns and text compared. NULL fits only `is null`; a cell that is
// not of its column's type is unlike every value and never before or after one, but where the column
// keeps any value (SQLite), = and <> compare it as text with the value as typed. In one column the value must suit the column; in every column a value is compared
// in the columns of the type it reads as (a number in the number columns, a date, date and time, or
// time in those columns) and any other value, or one no column's type takes, in the text columns.
class FilterCondition {
public:
    enum class Test { Contains, Pattern, IsNull, IsNotNull, Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    // No condition: every row fits.
    FilterCondition() = default;

    // The condition text asks of columns (column from 1, 0 for every column); nullopt, with why in
    // words for the bar, when it asks what a column cannot answer. An empty text is no condition.
    static std::optional<FilterCondition> read(const QString& text, bool matchCase, const std::vector<ColumnDef>& columns,
                                               int column, QString& why);

    bool empty() const { return text_.isEmpty(); }
    const QString& text() const { return text_; }
    bool matchCase() const { return matchCase_; }
    Test test() const { return test_; }
    // Whether the condition looks at the column (index into the definition's columns).
    bool asks(std::size_t column) const { return column < columns_.size() && columns_[column].asked; }
    // Whether a cell of the column fits; cell null for NULL.
    bool fits(std::size_t column, const std::string_view* cell) const;
    // Whether any cell of a row that the condition asks fits: cells and present (false for NULL) as
    // RowBuffer::values gives them, one per column.
    bool fitsAny(const std::string_view* cells, const bool* present) const;

private:
    struct Column {
        bool asked = false;
        ValueKind kind = ValueKind::Text;  // the kind values are compared as
        bool binary = false;               // text and patterns look at what the cell shows
        bool padded = false;               // CHAR(n): blanks at the end count for nothing
        bool asText = false;               // compared as text, in a column of another type
        std::string value;                 // the value compared with, in the form cells hold it
        // In a column that keeps any value: the value as typed, which = and <> compare as text with a
        // cell not of the column's type.
        std::optional<std::string> typed;
        ColumnDef definition;
    };
    std::optional<int> order(const Column& column, std::string_view cell) const;
    int textOrder(std::string_view cell, std::string_view value) const;

    QString text_;
    bool matchCase_ = false;
    Test test_ = Test::Contains;
    TextMatch contains_;
    PatternMatch pattern_;
    std::vector<Column> columns_;
};

// The text the filter field takes for "Filter by this value" (out false) and "Filter out this
// value" (out true) of a cell: = or <> and its value (quoted where its blanks would be lost, binary
// as 0x and hex), is null or is not null for NULL. Read back for its column it fits exactly the
// cells holding that value (without Match case, also in other letter case), or all the others.
QString valueFilterText(const ColumnDef& column, const Value& value, bool out);

}  // namespace grid
