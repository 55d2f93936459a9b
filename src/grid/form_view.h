#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <functional>

#include "grid/rows_view.h"

namespace grid {

class GridModel;

// The form style: one record block per row (a label and a field per column, one under another), all
// blocks the same height and painted only when on screen. The current row's block holds editors.
// currentRow names the row (from 1) whose block is marked; it can be ahead of the view's own current
// index while a retrieval's rows are still being shown. currentColumn (from 1) names the field a key
// typed on the form itself goes to, until the user has been in one of the record's fields.
class FormView : public QListView, public RowsView {
    Q_OBJECT
public:
    FormView(GridModel& model, std::function<long()> currentRow, std::function<int()> currentColumn,
             QWidget* parent = nullptr);
    void setFonts(const QFont& label, const QFont& field, bool fieldBorder);
    void commitEditor() override;
    // The current record's fields show the row's values again.
    void reloadEditor() override;
    // The current record's field (column from 1) shows the row's value again, dropping what was typed.
    void dropTyped(int column);
    void dropTypingInto(int column) override {
        dropTyped(column);
        commitEditor();
    }
    // The current record's field (column from 1) the user was last in; 0 when none.
    int lastField() const override;
    // Records are picked whole, never cells.
    QItemSelectionModel* cellSelection() const override { return nullptr; }
    void showSortOrder(int, bool) override {}
    void currentRowChanged(const QModelIndex& current);
    // Records are never looked for by typed text: a key belongs to the current record.
    void keyboardSearch(const QString&) override {}

signals:
    // The user typed into a field that cannot be changed.
    void editRefused();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The current record's field for column (from 1), nullptr when there is none.
    QWidget* field(int column) const;

    GridModel& model_;
    std::function<int()> currentColumn_;
    QPersistentModelIndex editing_;
    bool forwarding_ = false;
};

}  // namespace grid
