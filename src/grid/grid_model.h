#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <vector>

#include "grid/row_buffer.h"
#include "grid/sort.h"

namespace grid {

class DataGrid;

// The rows of a DataGrid (store, edit overlay, order) and the one place they change: each insert,
// delete, value set and sort is announced around itself, so any view or proxy over the model stays
// whole. Values become QStrings only here, for the rows on screen. rowCount() lags the retrieved rows
// during a retrieval and catches up once per slice of rows (growTo).
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(DataGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Read access for the engine, the save and the printer; changes go through the calls below.
    const RowBuffer& rows() const { return rows_; }
    // The retrieval's hand-over: blocks appended, rows shown up to a count, then growTo.
    RowStore& store() { return rows_.store(); }
    void showRetrieved(std::size_t count) { rows_.showRetrieved(count); }
    // Empties the rows, for a definition of columns columns.
    void resetRows(std::size_t columns);
    void growTo(long rows);
    // Rows from 1. insertRow puts an empty row before row (rowCount()+1 appends).
    void insertRow(long row);
    void deleteRow(long row);
    // True when the value differs from the one it replaces.
    bool setValue(long row, int column, const Value& value);
    void sort(const GridDefinition& definition, const std::vector<SortKey>& keys);
    // Cuts the retrieved rows to count, after a retrieval that ended early.
    void truncateRetrieved(std::size_t count) { rows_.store().truncate(count); }
    // After a successful save: the values written become the originals.
    void acceptSaved();
    long shown() const { return shown_; }
    void setHeaderFont(const QFont& font) { headerFont_ = font; }

private:
    void rowChanged(long row);

    DataGrid& grid_;
    RowBuffer rows_;
    long shown_ = 0;
    QFont headerFont_;
};

// The grid style: a spreadsheet with one uniform row height, so a million rows scroll as smoothly as
// ten.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    // Commits and closes an open editor, as leaving the field does.
    void commitEditor();
};

// The form style: one record block per row (a label and a field per column, one under another), all
// blocks the same height and painted only when on screen. The current row's block holds editors.
class FormView : public QListView {
    Q_OBJECT
public:
    FormView(DataGrid& grid, QWidget* parent = nullptr);
    void setFonts(const QFont& label, const QFont& field, bool fieldBorder);
    void commitEditor();
    void currentRowChanged(const QModelIndex& current);

private:
    DataGrid& grid_;
    QPersistentModelIndex editing_;
};

}  // namespace grid
