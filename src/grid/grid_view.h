#pragma once

#include <QTableView>

namespace grid {

// The grid style: a spreadsheet with one uniform row height, so a million rows scroll as smoothly as
// ten.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    // Commits and closes an open editor, as leaving the field does.
    void commitEditor();
    // Closes an open editor, dropping what it holds.
    void discardEditor();
    // Every cell of a column (from 0) added to the selection, the current row kept.
    void selectWholeColumn(int column);

signals:
    // The user tried to type into a cell that cannot be changed (by a key, F2 or a double-click).
    void editRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Typed letters never move to a row that starts with them: the find bar finds text.
    void keyboardSearch(const QString&) override {}
};

}  // namespace grid
