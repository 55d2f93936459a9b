#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <functional>

namespace grid {

class GridModel;

// The form style: one record block per row (a label and a field per column, one under another), all
// blocks the same height and painted only when on screen. The current row's block holds editors.
// currentRow names the row (from 1) whose block is marked; it can be ahead of the view's own current
// index while a retrieval's rows are still being shown.
class FormView : public QListView {
    Q_OBJECT
public:
    FormView(GridModel& model, std::function<long()> currentRow, QWidget* parent = nullptr);
    void setFonts(const QFont& label, const QFont& field, bool fieldBorder);
    void commitEditor();
    // The current record's fields show the row's values again.
    void reloadEditor();
    // The current record's field (column from 1) shows the row's value again, dropping what was typed.
    void dropTyped(int column);
    // The current record's field (column from 1) the user was last in; 0 when none.
    int lastField() const;
    void currentRowChanged(const QModelIndex& current);

signals:
    // The user typed into a field that cannot be changed.
    void editRefused();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    GridModel& model_;
    QPersistentModelIndex editing_;
};

}  // namespace grid
