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
};

}  // namespace grid
