#pragma once

#include <QAbstractProxyModel>
#include <QPersistentModelIndex>

#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "grid/filter_condition.h"
#include "grid/row_buffer.h"
#include "grid/text_match.h"

namespace grid {

class GridModel;

// The rows a sheet shows under its filter: those with a cell that fits the filter's condition (in
// every column, or in one; see FilterCondition). It sits between the grid's model and its views and never sorts: the rows stay
// in the model's order, which the model's own sort sets. Rows inserted are shown whether or not they
// match, and so is a row the user changed under the filter until the filter changes, so an edit
// never makes its row vanish. Rows arriving from a retrieval are filtered as they come.
//
// Without a filter it passes the model through row for row and holds nothing per row; with one it
// holds the model's rows it shows, ascending (4 bytes a row shown).
class RowFilter : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit RowFilter(GridModel& model, QObject* parent = nullptr);

    // column from 1; 0 for every column. An empty text shows every row, and so does a text that
    // asks what its column cannot answer: false then, with the reason in problem().
    bool setFilter(const QString& text, bool matchCase, int column = 0);
    bool active() const { return !condition_.empty(); }
    int column() const { return column_; }
    // Why the text last set is no filter, in words for the bar; empty when it is one (or empty).
    const QString& problem() const { return problem_; }

    // The model's row (from 1) shown at view row (from 1), 0 when there is none.
    long modelRow(long viewRow) const;
    // The view row (from 1) of the model's row (from 1), 0 when it is not shown.
    long viewRow(long modelRow) const;
    // Whether a cell of the model's row (from 1) holds the text; column 0: any cell.
    bool cellMatches(long modelRow, int column, const TextMatch& match) const;
    // "12 of 1,000,000 rows".
    QString countText() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The model's answer would count the rows the filter hides.
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    bool accepts(int sourceRow) const;
    bool cellMatches(std::size_t column, std::string_view bytes, const TextMatch& match) const;
    void readRowsDefinition() const;
    // The condition of the text set, for the definition the model has now.
    void readCondition();
    // The first position in shown_ of a model row (from 0) at or after row.
    int positionOf(int row) const;
    void refilter();
    // A change of which rows are shown, as one layout change the views and persistent indexes follow.
    void beginLayout();
    void endLayout();

    GridModel& model_;
    QString text_;
    bool matchCase_ = false;
    FilterCondition condition_;
    QString problem_;
    int column_ = 0;
    std::unordered_set<RowBuffer::RowId> kept_;
    std::vector<int> shown_;  // with a filter: the model's rows shown (from 0), ascending
    QModelIndexList layoutBefore_;
    std::vector<QPersistentModelIndex> layoutSources_;
    int removing_ = 0;  // proxy rows announced as going, until the model's rows have gone
    // Per column of the definition: whether it is binary, which is matched by its shown text. With
    // the row's cells, read in one walk: the filter asks for every row.
    mutable std::vector<char> binary_;
    mutable std::vector<std::string_view> cells_;
    mutable std::unique_ptr<bool[]> present_;
};

}  // namespace grid
