#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace grid {

class DataGrid;

// The rows of a DataGrid as Qt's views see them. Values become QStrings only here, for the rows on
// screen. rowCount() lags the grid's rows during a retrieval and catches up once per slice of rows.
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

    void resetTo(long rows);
    void growTo(long rows);
    void insertAt(long row);  // from 1
    void removeAt(long row);
    void rowChanged(long row);
    void everythingChanged();
    long shown() const { return shown_; }
    void setHeaderFont(const QFont& font) { headerFont_ = font; }

private:
    DataGrid& grid_;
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
