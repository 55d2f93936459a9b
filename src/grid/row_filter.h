#pragma once

#include <QSortFilterProxyModel>

#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "grid/row_buffer.h"
#include "grid/text_match.h"

namespace grid {

class GridModel;

// The rows a sheet shows under its filter: those with a cell containing the filter's text (in every
// column, or in one). It sits between the grid's model and its views and never sorts: the rows stay
// in the model's order, which the model's own sort sets. Rows inserted are shown whether or not they
// match, and so is a row the user changed under the filter until the filter changes, so an edit
// never makes its row vanish. Rows arriving from a retrieval are filtered as they come.
class RowFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RowFilter(GridModel& model, QObject* parent = nullptr);

    // column from 1; 0 for every column. An empty text shows every row.
    void setFilter(const QString& text, bool matchCase, int column = 0);
    bool active() const { return !match_.empty(); }
    const TextMatch& match() const { return match_; }
    int column() const { return column_; }

    // The model's row (from 1) shown at view row (from 1), 0 when there is none.
    long modelRow(long viewRow) const;
    // The view row (from 1) of the model's row (from 1), 0 when it is not shown.
    long viewRow(long modelRow) const;
    // Whether a cell of the model's row (from 1) holds the text; column 0: any cell.
    bool cellMatches(long modelRow, int column, const TextMatch& match) const;
    // "12 of 1,000,000 rows".
    QString countText() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    GridModel& model_;
    TextMatch match_;
    int column_ = 0;
    bool cellMatches(std::size_t column, std::string_view bytes, const TextMatch& match) const;

    std::unordered_set<RowBuffer::RowId> kept_;
    // Per column of the definition: whether it is binary, which is matched by its shown text. With
    // the row's cells, read in one walk: the filter asks for every row.
    mutable std::vector<char> binary_;
    mutable std::vector<std::string_view> cells_;
    mutable std::unique_ptr<bool[]> present_;
};

}  // namespace grid
