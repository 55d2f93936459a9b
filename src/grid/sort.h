#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "grid/definition.h"
#include "grid/row_buffer.h"

namespace grid {

struct SortKey {
    int column = 0;  // index into the definition's columns
    bool ascending = true;
    bool operator==(const SortKey&) const = default;
};

// Reads sort criteria: "name A, #2 D" — columns by name or by "#number" (from 1), each followed by
// A (ascending, the default) or D (descending), separated by commas. "" clears the criteria.
std::optional<std::vector<SortKey>> parseSortCriteria(const QString& text, const GridDefinition& definition,
                                                      QString& error);
QString sortCriteriaText(const std::vector<SortKey>& keys, const GridDefinition& definition);

// Puts the shown rows in the order of keys: stable, each column compared by its kind (compareValues),
// NULL before every value; a descending key reverses all of that.
void sortRows(RowBuffer& rows, const GridDefinition& definition, const std::vector<SortKey>& keys);

}  // namespace grid
