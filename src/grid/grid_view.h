#pragma once

#include <QPersistentModelIndex>
#include <QTableView>
#include <QTimer>

#include "grid/rows_view.h"

namespace grid {

// The grid style: a spreadsheet with one uniform row height, so a million rows scroll as smoothly as
// ten.
class GridView : public QTableView, public RowsView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    // Commits and closes an open editor, as leaving the field does.
    void commitEditor() override;
    // Closes an open editor, dropping what it holds.
    void discardEditor();
    void dropTypingInto(int) override { discardEditor(); }
    void reloadEditor() override {}
    int lastField() const override { return 0; }
    QItemSelectionModel* cellSelection() const override { return selectionModel(); }
    void showSortOrder(int column, bool ascending) override;
    // Every cell of a column (from 0) added to the selection, the current row kept.
    void selectWholeColumn(int column);

    // Rows are never looked for by typed text: a key belongs to the current cell.
    void keyboardSearch(const QString&) override {}

signals:
    // The user tried to type into a cell that cannot be changed (by a key, F2 or a double-click).
    void editRefused();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    using QTableView::edit;

private:
    // A click on the current cell opens its editor once no double-click can follow; a key, a
    // shortcut, another press or the focus leaving before then drops it. Qt's own delayed edit
    // would instead keep keys from the cell meanwhile and open the editor wherever the focus is.
    void dropDelayedEdit();
    void openDelayedEdit();
    QTimer delayedEdit_;
    QPersistentModelIndex clickedCurrent_;
    bool pressedOnCurrent_ = false;
};

}  // namespace grid
